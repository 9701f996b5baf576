// A library planted under a model library's name where a careless loader would look; its open
// answers a code no real library gives.
#include "pfcam.h"

inline constexpr int PF_FAKE_PLANTED_CODE = -4242;

int pfOpenCamera(intptr_t, PfHandle*) { return PF_FAKE_PLANTED_CODE; }

// A model library that lacks pfOpenCamera.
#include "pfcam.h"

const char* pfGetVersion() { return "fake"; }

// The keys of the A102K and A202K: the model keys (also their XML element names) and the
// offsets' keys. Defined with the creators in TbBaslerA202KModels.cpp, keys first.
#pragma once

#include "TbString.h"

extern const TbString sKeyBaslerA202K;
extern const TbString sKeyBaslerA102K;
extern const TbString sKeyOffsetX;
extern const TbString sKeyOffsetY;

class TbCameraLimits;
// The models' limits, for tests that build a camera without the registry.
const TbCameraLimits& TbBaslerA102KLimits();
const TbCameraLimits& TbBaslerA202KLimits();

// The SI1280's element and parameter keys, shared by its sources.
#pragma once

#include "TbString.h"

extern const TbString sKeySI1280;
extern const TbString sKeySI1280DualSlope;
extern const TbString sKeySI1280KneePoint;
extern const TbString sKeySI1280TimeBase;
extern const TbString sKeySI1280ClockRate;
extern const TbString sKeySI1280BlackLevelFine;

inline constexpr const char* SI1280_DISPLAY_NAME = "Silicon Imaging SI1280";

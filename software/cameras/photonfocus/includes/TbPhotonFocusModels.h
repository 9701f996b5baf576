// The limits of the MV-D1024 cameras: the -28 on one tap with four pixel types, the -80 and
// -160 on two taps with 8-bit grey only, each with its highest frame rate.
#pragma once

#include "TbCameraLimits.h"

namespace tbphotonfocus {

TbCameraLimits MVD1024Limits(UCHAR aTaps, double aMaxFrameRate);

}  // namespace tbphotonfocus

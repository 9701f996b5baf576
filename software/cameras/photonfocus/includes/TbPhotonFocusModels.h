// The limits of the MV-D1024 cameras: the -28 on one tap with four pixel types, the -80 and
// -160 on two taps with 8-bit grey only, each with its highest frame rate. Exported: the
// cameras other makers build on the MV-D1024 have the same limits.
#pragma once

#include "TbCameraCreator.h"
#include "TbCameraLimits.h"

namespace tbphotonfocus {

TB_CAMERA_PLUGIN_CLASS_EXPORT TbCameraLimits MVD1024Limits(UCHAR aTaps, double aMaxFrameRate);

}  // namespace tbphotonfocus

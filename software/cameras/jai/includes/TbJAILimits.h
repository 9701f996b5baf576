// The limits every JAI model starts from, before it sets its own ranges.
#pragma once

#include "TbCameraLimits.h"
#include "Win32Types.h"

namespace tbjai {

// Area scan; sizes from 1 to aSizeX × aSizeY, offsets from 0 to one less; decimation 1,
// decimation blocks 1 to 16, one tap; black level, offset and digital shift 0; the
// synchronisation modes 0, 2 and 3; frame rates 0.1 to 0.2; no test pattern, no flip; limit
// flags 1 and 1; an empty pixel-type list.
TbCameraLimits AreaLimits(ULONG aSizeX, ULONG aSizeY);

}  // namespace tbjai

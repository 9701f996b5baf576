// The limits most camera models start from before they set their own ranges.
#pragma once

#include "TbCameraLimits.h"

namespace tbcamlib {

// Line scan or area scan only; sizes and offsets 0 to 0; no decimation, decimation blocks of 1
// to 16, one tap; black level, gain, offset and digital shift 0 to 0; the synchronisation modes
// 0 (free run, programmable), 2 and 3 (external sync, level-controlled and programmable); no
// test pattern, no flip; limit flags 1 and 1; no pixel types.
TbCameraLimits StartingLimits(bool aLineScan);

}  // namespace tbcamlib

// What the limits of every Pulnix model share: an area camera without decimation or digital
// shift, decimation blocks 1 to 16, free-run programmable and external-sync level-controlled
// and programmable synchronisation, no test pattern, no image flip, frame rates from 0.1. Each
// model then sets its sizes, taps, gains, offsets, exposure and pixel types.
#pragma once

#include "TbCameraLimits.h"

TbCameraLimits PulnixAreaLimits();

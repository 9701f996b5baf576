// The pixel clock setting of the SI1280, SI3170, SI-1300 and SI-1920: 10 to 110 MHz.
#pragma once

#include "TbErrorInterface.h"
#include "Win32Types.h"

namespace tbsi {

inline constexpr float MIN_CLOCK_RATE = 10.0f;
inline constexpr float MAX_CLOCK_RATE = 110.0f;

// Stores aRate in aMember: 0, or 18 with "Invalid clock rate, must be between 10 and 110."
// recorded in aCamera and aMember unchanged.
ULONG StoreClockRate(const TbErrorInterface& aCamera, float& aMember, float aRate);

}  // namespace tbsi

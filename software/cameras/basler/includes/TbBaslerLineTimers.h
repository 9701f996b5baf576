// The timers of the Basler line-scan cameras: 24 bits counting sixteenths of a µs, timer 1 the
// exposure, timer 2 the rest of the line period. An exposure or rest longer than the timers
// hold (1048575 µs) is held to that; counts are to the nearest sixteenth, so a camera's timers
// read and written back stay the same.
#pragma once

#include "Win32Types.h"

namespace tbbasler {

inline constexpr double TIMER_UNIT = 0.0625;
inline constexpr double MICROSECONDS = 1000000.0;
// The longest time the 24-bit timers hold, in whole µs.
inline constexpr ULONG MAX_TIMER_MICROSECONDS = 1048575;

ULONG Timer1Of(ULONG aExposure);
// Timer 2 for a line rate and exposure, the rest held to aMinimumRest .. the timer's longest.
ULONG Timer2Of(double aLineRate, ULONG aExposure, double aMinimumRest);
// The exposure (µs, fractional) of timer 1, at most aMaximum.
double ExposureOf(ULONG aTimer1, ULONG aMaximum);
double LineRateOf(ULONG aTimer2, double aExposure);

}  // namespace tbbasler

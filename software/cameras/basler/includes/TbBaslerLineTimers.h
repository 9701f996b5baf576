// The timers of the Basler line-scan cameras: 24 bits counting sixteenths of a µs, timer 1 the
// exposure, timer 2 the rest of the line period. An exposure or rest longer than the timers
// hold (1048575 µs) is held to that; counts are to the nearest sixteenth, so a camera's timers
// read and written back stay the same.
#pragma once

#include "Win32Types.h"

class TbBaslerCam;
class TbCameraInterface;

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

// How a line-scan camera is read and updated alike. The readings leave a setting the camera
// does not answer, or holds an unknown value for, as it was.
// The camera's exposure control mode into aCamera's synchronisation mode (0 to 4).
void ReadControlMode(const TbBaslerCam& aCam, TbCameraInterface& aCamera);
// Timer 1 into aCamera's exposure: the exposure in µs (fractional), or aCamera's own when
// timer 1 cannot be read.
double ReadExposure(const TbBaslerCam& aCam, TbCameraInterface& aCamera);
// The AOI's offset and width into aCamera's offset X and size X.
void ReadLine(const TbBaslerCam& aCam, TbCameraInterface& aCamera);
// aCamera's synchronisation mode as the control mode, its exposure as timer 1, the rest of its
// line period (at least aMinimumRest µs) as timer 2, and its size X and offset X as the AOI's
// width and offset: 0, or the first failure's code.
ULONG WriteTimingAndLine(const TbBaslerCam& aCam, const TbCameraInterface& aCamera, double aMinimumRest);

}  // namespace tbbasler

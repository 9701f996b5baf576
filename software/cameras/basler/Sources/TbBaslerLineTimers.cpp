/*
 * Converts between exposure in µs or lines per second and the counts of the camera's two timers,
 * and carries timing, offset X and width between the camera object and a TbBaslerCam. Timer 1
 * holds the exposure and timer 2 the rest of the line period, so a line rate can only be worked
 * out together with an exposure. Reading passes over a value the camera does not deliver, while
 * writing stops at the first failure.
 */
#include "TbBaslerLineTimers.h"

#include <cmath>

#include "TbBaslerCam.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace tbbasler {

namespace {

// Clamps while the value is still a double, since converting one that ULONG cannot hold is
// undefined.
ULONG Counts(double aMicroseconds) {
  const double lCounts = std::round(aMicroseconds / TIMER_UNIT);
  if (lCounts < 0.0) return 0;
  if (lCounts > TbBaslerCam::MAX_TIMER) return TbBaslerCam::MAX_TIMER;
  return static_cast<ULONG>(lCounts);
}

// The control modes by synchronisation mode.
constexpr TbBaslerCam::ExposureTimeControlMode CONTROL_MODES[] = {
    TbBaslerCam::FREE_RUN_PROGRAMMABLE, TbBaslerCam::FREE_RUN_EDGE_CONTROLLED, TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED,
    TbBaslerCam::EX_SYNC_PROGRAMMABLE, TbBaslerCam::EX_SYNC_EDGE_CONTROLLED};

}  // namespace

ULONG Timer1Of(ULONG aExposure) {
  return Counts(static_cast<double>(aExposure < MAX_TIMER_MICROSECONDS ? aExposure : MAX_TIMER_MICROSECONDS));
}

// Timer 2 gets what the exposure leaves of the period: 1000 lines per second with 300 µs of
// exposure leaves 700 µs. A rate of 0 gives the longest rest; a rate too fast for the exposure
// gives aMinimumRest, so the line then runs slower than asked.
ULONG Timer2Of(double aLineRate, ULONG aExposure, double aMinimumRest) {
  double lRest = aLineRate > 0.0 ? MICROSECONDS / aLineRate - static_cast<double>(aExposure) : MAX_TIMER_MICROSECONDS;
  if (lRest < aMinimumRest) lRest = aMinimumRest;
  if (lRest > MAX_TIMER_MICROSECONDS) lRest = MAX_TIMER_MICROSECONDS;
  return Counts(lRest);
}

double ExposureOf(ULONG aTimer1, ULONG aMaximum) {
  const double lExposure = static_cast<double>(aTimer1) * TIMER_UNIT;
  return lExposure < static_cast<double>(aMaximum) ? lExposure : static_cast<double>(aMaximum);
}

double LineRateOf(ULONG aTimer2, double aExposure) {
  const double lPeriod = static_cast<double>(aTimer2) * TIMER_UNIT + aExposure;
  return lPeriod > 0.0 ? MICROSECONDS / lPeriod : 0.0;
}

void ReadControlMode(const TbBaslerCam& aCam, TbCameraInterface& aCamera) {
  TbBaslerCam::ExposureTimeControlMode lControl{};
  if (aCam.GetExposureTimeControlMode(lControl) != TB_RESULT_OK) return;
  for (ULONG lMode = 0; lMode < 5; ++lMode) {
    if (lControl == CONTROL_MODES[lMode]) aCamera.SetSynchronizationMode(lMode);
  }
}

// The result keeps the fraction that the stored setting loses: 20.5 µs is set as 20 but returned
// as 20.5. When timer 1 cannot be read, the present setting is returned instead.
double ReadExposure(const TbBaslerCam& aCam, TbCameraInterface& aCamera) {
  ULONG lTimer = 0;
  if (aCam.GetTimer1(lTimer) == TB_RESULT_OK) {
    const double lExposure = ExposureOf(lTimer, aCamera.GetLimits().mMaxExposureTime);
    aCamera.SetExposureTime(static_cast<ULONG>(lExposure));
    return lExposure;
  }
  ULONG lSet = 0;
  return aCamera.GetExposureTime(lSet) == TB_RESULT_OK ? lSet : 0.0;
}

void ReadLine(const TbBaslerCam& aCam, TbCameraInterface& aCamera) {
  USHORT lValue = 0;
  if (aCam.GetAOIOffsetX(lValue) == TB_RESULT_OK) aCamera.SetOffsetX(lValue);
  if (aCam.GetAOIWidth(lValue) == TB_RESULT_OK) aCamera.SetSizeX(lValue);
}

// Registers written before a failure keep their new values.
ULONG WriteTimingAndLine(const TbBaslerCam& aCam, const TbCameraInterface& aCamera, double aMinimumRest) {
  ULONG lResult = TB_RESULT_OK;
  ULONG lSync = 0;
  if ((lResult = aCamera.GetSynchronizationMode(lSync)) != TB_RESULT_OK) return lResult;
  // A mode beyond the table leaves the control mode register alone, and the timers are still
  // written.
  if (lSync < 5 && (lResult = aCam.SetExposureTimeControlMode(CONTROL_MODES[lSync])) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = aCamera.GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = aCam.SetTimer1(Timer1Of(lExposure))) != TB_RESULT_OK) return lResult;
  double lLineRate = 0.0;
  if ((lResult = aCamera.GetFrameRate(lLineRate)) != TB_RESULT_OK) return lResult;
  if ((lResult = aCam.SetTimer2(Timer2Of(lLineRate, lExposure, aMinimumRest))) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = aCamera.GetSizeX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = aCam.SetAOIWidth(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = aCamera.GetOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  return aCam.SetAOIOffsetX(lValue);
}

}  // namespace tbbasler

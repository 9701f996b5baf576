#include "TbBaslerLineTimers.h"

#include <cmath>

#include "TbBaslerCam.h"

namespace tbbasler {

namespace {

ULONG Counts(double aMicroseconds) {
  const double lCounts = std::round(aMicroseconds / TIMER_UNIT);
  if (lCounts < 0.0) return 0;
  if (lCounts > TbBaslerCam::MAX_TIMER) return TbBaslerCam::MAX_TIMER;
  return static_cast<ULONG>(lCounts);
}

}  // namespace

ULONG Timer1Of(ULONG aExposure) {
  return Counts(static_cast<double>(aExposure < MAX_TIMER_MICROSECONDS ? aExposure : MAX_TIMER_MICROSECONDS));
}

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

}  // namespace tbbasler

// Exposure, frame and line timing in seconds over the tick registers.
#include <cmath>

#include "Mv1024Camera.h"

namespace {

// Converts between seconds and 24-bit tick counts and keeps exposure plus readout within the frame
// time. A longer exposure first stretches the frame, and a shorter frame first cuts the exposure;
// both setters work out the readout from the current window and line pause. The public calls that
// convert ask MvTimingUsable first, because the arithmetic divides by the clock period and the
// sensor taps. Errors are negative, even when they travel as a float, while corrections are
// positive results.
constexpr int EXPOSURE = 15;
constexpr int LINLOG2_TIME = 18;
constexpr int FRAME = 21;
constexpr int LINE_PAUSE = 32;
// The most that three byte registers hold, 16777215; at 25 ns a tick that is about 0.42 s.
constexpr int TICKS_MAX = 0xFFFFFF;

// Seconds to ticks, truncated toward zero and clamped (result 1 when clamped).
int Clamp(double aTicks, int aLow, int& aClamped) {
  // Written as a negated comparison so that NaN, which compares false with everything, also ends
  // at aLow instead of reaching the cast.
  if (!(aTicks >= aLow)) {
    aClamped = PF_CORRECTED;
    return aLow;
  }
  if (aTicks > TICKS_MAX) {
    aClamped = PF_CORRECTED;
    return TICKS_MAX;
  }
  aClamped = PF_OK;
  return static_cast<int>(aTicks);
}

double TicksOf(PfHandle aHandle, double aSeconds) { return aSeconds / MvOf(aHandle).mCommon.mClockPeriod; }

// The old exposure has to be read before the new one is written, since the LinLog2 time is scaled
// by their ratio. The clamp result is returned, but pfSetExposureTime passes on only errors.
int WriteExposureTicks(PfHandle aHandle, double aTicks) {
  int lClamped = PF_OK;
  const int lTicks = Clamp(aTicks, 16, lClamped);
  const int lOld = MvRead24(aHandle, EXPOSURE);
  if (lOld < 0) return lOld;
  int lResult = MvWrite24(aHandle, EXPOSURE, lTicks);
  if (lResult != PF_OK) return lResult;
  if ((MvOf(aHandle).mCommon.mFlags & MV_FLAG_LINLOG2) != 0) {
    // LinLog2 at 24000 of 40000 ticks becomes 48000 when the exposure goes to 80000. The product
    // needs 64 bits, as two 24-bit factors can fill 48.
    const int lLinLog2 = MvRead24(aHandle, LINLOG2_TIME);
    if (lLinLog2 < 0) return lLinLog2;
    // The LinLog2 share of the exposure stays the same.
    const long long lScaled = lOld > 0 ? static_cast<long long>(lLinLog2) * lTicks / lOld : lLinLog2;
    lResult = MvWrite24(aHandle, LINLOG2_TIME, static_cast<int>(lScaled > TICKS_MAX ? TICKS_MAX : lScaled));
    if (lResult != PF_OK) return lResult;
  }
  return lClamped;
}

// Here the clamp result does reach the caller of pfSetFrameTime, so a frame below 256 ticks
// answers PF_CORRECTED.
int WriteFrameTicks(PfHandle aHandle, double aTicks) {
  int lClamped = PF_OK;
  const int lTicks = Clamp(aTicks, 256, lClamped);
  const int lResult = MvWrite24(aHandle, FRAME, lTicks);
  return lResult != PF_OK ? lResult : lClamped;
}

}  // namespace

bool MvTimingUsable(PfHandle aHandle) {
  const Mv1024Record& lRecord = MvOf(aHandle);
  return (lRecord.mCommon.mFlags & PF_FLAG_HEADER_VALID) != 0 && lRecord.mSensorTaps > 0 && lRecord.mCommon.mClockPeriod > 0.0f;
}

float MvReadoutTime(PfHandle aHandle, int aWidth, int aHeight, int aPause) {
  const Mv1024Record& lRecord = MvOf(aHandle);
  // Each row costs its columns per tap plus the pause, and 64 ticks and one more pause are added
  // once. A 1024 x 1024 window with one tap and pause 8 takes 1024 * 1032 + 72 = 1056840 ticks, or
  // 26.4 ms at 25 ns.
  const double lTicks = static_cast<double>(aHeight) * (aWidth / lRecord.mSensorTaps + aPause) + 64 + aPause;
  return static_cast<float>(lTicks * lRecord.mCommon.mClockPeriod);
}

float pfGetJiffy(PfHandle aHandle) {
  return MvTimingUsable(aHandle) ? MvOf(aHandle).mCommon.mClockPeriod : static_cast<float>(PF_ERR_HEADER);
}

float pfReadExposureTime(PfHandle aHandle) {
  if (!MvTimingUsable(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  const int lTicks = MvRead24(aHandle, EXPOSURE);
  // A negative reading is an error code and is passed on unscaled; multiplied by the period it
  // would shrink to almost zero and lose its meaning.
  return lTicks < 0 ? static_cast<float>(lTicks) : static_cast<float>(lTicks) * MvOf(aHandle).mCommon.mClockPeriod;
}

float pfReadFrameTime(PfHandle aHandle) {
  if (!MvTimingUsable(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  const int lTicks = MvRead24(aHandle, FRAME);
  return lTicks < 0 ? static_cast<float>(lTicks) : static_cast<float>(lTicks) * MvOf(aHandle).mCommon.mClockPeriod;
}

// Works with the pause now in register 32. pfSetLinePause calls MvReadoutTime directly, because
// its new pause is not written yet at that point.
float pfCalcReadoutDelay(PfHandle aHandle, int aWidth, int aHeight) {
  if (!MvTimingUsable(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  const int lPause = pfReadReg(aHandle, LINE_PAUSE);
  return lPause < 0 ? static_cast<float>(lPause) : MvReadoutTime(aHandle, aWidth, aHeight, lPause);
}

int pfSetExposureTime(PfHandle aHandle, float aTime) {
  if (!MvTimingUsable(aHandle)) return PF_ERR_HEADER;
  PfWindow lWindow{};
  int lResult = pfReadWOI(aHandle, &lWindow);
  if (lResult != PF_OK) return lResult;
  const int lFrame = MvRead24(aHandle, FRAME);
  if (lFrame < 0) return lFrame;
  const float lReadout = pfCalcReadoutDelay(aHandle, lWindow.mWidth, lWindow.mHeight);
  if (lReadout < 0) return static_cast<int>(lReadout);
  int lRemembered = PF_OK;
  // With a 26.4 ms readout and a 1 ms frame, an exposure of 10 ms does not fit, so the frame grows
  // to about 36.4 ms. This comes before the exposure write, so that the longer exposure already
  // finds room.
  if (static_cast<float>(lFrame) * MvOf(aHandle).mCommon.mClockPeriod - lReadout < aTime) {
    lResult = WriteFrameTicks(aHandle, TicksOf(aHandle, static_cast<double>(aTime) + lReadout));
    // Tests for errors only: a clamped frame is a positive result and the exposure is still
    // written.
    if (lResult < 0) return lResult;
    lRemembered = PF_CORRECTED;
  }
  lResult = WriteExposureTicks(aHandle, TicksOf(aHandle, aTime));
  return lResult < 0 ? lResult : lRemembered;
}

int pfSetFrameTime(PfHandle aHandle, float aTime) {
  if (!MvTimingUsable(aHandle)) return PF_ERR_HEADER;
  PfWindow lWindow{};
  int lResult = pfReadWOI(aHandle, &lWindow);
  if (lResult != PF_OK) return lResult;
  const float lExposure = pfReadExposureTime(aHandle);
  if (lExposure < 0) return static_cast<int>(lExposure);
  const float lReadout = pfCalcReadoutDelay(aHandle, lWindow.mWidth, lWindow.mHeight);
  if (lReadout < 0) return static_cast<int>(lReadout);
  int lRemembered = PF_OK;
  // The exposure is cut before the frame shrinks. If the frame is shorter than the readout alone,
  // the tick count is negative and Clamp lifts it to 16.
  if (lExposure + lReadout > aTime) {
    lResult = WriteExposureTicks(aHandle, TicksOf(aHandle, static_cast<double>(aTime) - lReadout));
    if (lResult < 0) return lResult;
    lRemembered = PF_CORRECTED;
  }
  lResult = WriteFrameTicks(aHandle, TicksOf(aHandle, aTime));
  return lResult != PF_OK ? lResult : lRemembered;
}

int pfSetLinePause(PfHandle aHandle, unsigned aClocks) {
  int lResult = PF_OK;
  unsigned lPause = aClocks;
  // The upper limit is what the single line-pause register can hold.
  if (lPause < 8 || lPause > 255) {
    lPause = lPause < 8 ? 8 : 255;
    lResult = PF_CORRECTED;
  }
  const int lFlags = pfReadReg(aHandle, 12);
  if (lFlags < 0) return lFlags;
  if ((lFlags & 0x02) != 0) {  // constant frame rate: the frame must hold the whole sensor's readout
    if (!MvTimingUsable(aHandle)) return PF_ERR_HEADER;
    const float lExposure = pfReadExposureTime(aHandle);
    if (lExposure < 0) return static_cast<int>(lExposure);
    const float lFrame = pfReadFrameTime(aHandle);
    if (lFrame < 0) return static_cast<int>(lFrame);
    const PfCommonRecord& lCommon = MvOf(aHandle).mCommon;
    const float lReadout = MvReadoutTime(aHandle, lCommon.mResolution[0], lCommon.mResolution[1], static_cast<int>(lPause));
    if (lFrame - lExposure < lReadout) {
      pfSetFrameTime(aHandle, lExposure + lReadout);
      // Replaces an earlier PF_CORRECTED: a moved frame time outranks a clamped pause.
      lResult = PF_SIDE_EFFECT;
    }
  }
  const int lWritten = pfWriteReg(aHandle, LINE_PAUSE, static_cast<int>(lPause));
  return lWritten != PF_OK ? lWritten : lResult;
}

int pfReadLinePause(PfHandle aHandle) { return pfReadReg(aHandle, LINE_PAUSE); }

// The longest frame less the whole sensor's readout, whatever the current window: about 0.419 -
// 0.026 = 0.393 s at 25 ns, one tap and pause 8.
int PfReadMaxExposure(PfHandle aHandle, PfValue* aValue) {
  if (!MvTimingUsable(aHandle)) return PF_ERR_HEADER;
  const PfCommonRecord& lCommon = MvOf(aHandle).mCommon;
  const float lReadout = pfCalcReadoutDelay(aHandle, lCommon.mResolution[0], lCommon.mResolution[1]);
  if (lReadout < 0) return static_cast<int>(lReadout);
  aValue->mValue.mFloat = 16777215.0f * lCommon.mClockPeriod - lReadout;
  return PF_OK;
}

// A fixed 10 microseconds that does not depend on the clock; the floor applied on writing is 16
// ticks.
int PfReadMinExposure(PfHandle, PfValue* aValue) {
  aValue->mValue.mFloat = 1e-5f;
  return PF_OK;
}

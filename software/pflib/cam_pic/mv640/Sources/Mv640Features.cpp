// Timing, window, bit modes, synchronisation and the features the MV640 lacks.
#include "Mv640Camera.h"

namespace {

constexpr int ROW_TICKS = 671;  // clock ticks of a row beside the line pause

}  // namespace

// The line pause is in clock ticks here and is added to the fixed part directly: a pause of 9
// makes a row of 680 ticks.
float Mv64RowTime(const Mv640Record& aRecord) {
  return static_cast<float>(aRecord.mLinePause + ROW_TICKS) * aRecord.mCommon.mClockPeriod;
}

// Window rows and blank rows last equally long, and one more clock tick is added for the whole
// frame.
float Mv64FrameTime(const Mv640Record& aRecord) {
  return static_cast<float>(aRecord.mWindowHeight + aRecord.mVerticalBlank) * Mv64RowTime(aRecord) + aRecord.mCommon.mClockPeriod;
}

// An error comes back as a negative code in a float, so a caller must test the sign before using
// the result as seconds.
float pfGetJiffy(PfHandle aHandle) {
  if (!Mv64Timed(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  return Mv64RowTime(Mv64Of(aHandle));
}

float pfCalcReadoutDelay(PfHandle aHandle, int, int) {
  if (!Mv64Timed(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  const int lFrames = pfReadReg(aHandle, 0x08);
  // Register 8 counts whole frames. Zero gives a delay of 0, and a negative read result is passed
  // on as the error code.
  return lFrames > 0 ? static_cast<float>(lFrames) * Mv64FrameTime(Mv64Of(aHandle)) : static_cast<float>(lFrames);
}

// Goes through the property table, so the checks of the "SensorExposure" handler apply here as
// well.
int pfSetExposureTime(PfHandle aHandle, float aTime) {
  PfValue lValue{};
  lValue.mValue.mFloat = aTime;
  lValue.mType = PF_TYPE_FLOAT;
  return pfSetProperty(aHandle, "SensorExposure", &lValue);
}

float pfReadExposureTime(PfHandle aHandle) {
  PfValue lValue{};
  const int lResult = pfGetProperty(aHandle, "SensorExposure", &lValue);
  return lResult != PF_OK ? static_cast<float>(lResult) : lValue.mValue.mFloat;
}

// No frame time is set; the caller learns from PF_CORRECTED that the value was not taken as given.
int pfSetFrameTime(PfHandle, float) { return PF_CORRECTED; }
float pfReadFrameTime(PfHandle aHandle) { return pfReadExposureTime(aHandle); }

// The whole window is checked before anything changes: a corner left of or above the sensor
// would go out as eight hexadecimal digits.
int pfSetWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_ARGUMENT;
  // Checks and writes work on one copy, so they see the same numbers.
  const PfWindow lWindow = *aWindow;
  // The window lies on the 667 x 502 sensor: its last column and row at most 667 and 502,
  // counted from 1 (so the whole sensor is 0, 0, 667, 502).
  if (lWindow.mX < 0 || lWindow.mY < 0 || lWindow.mWidth <= 0 || lWindow.mHeight <= 0 || lWindow.mX >= MV64_WIDTH ||
      lWindow.mY >= MV64_HEIGHT || lWindow.mX + lWindow.mWidth > MV64_WIDTH || lWindow.mY + lWindow.mHeight > MV64_HEIGHT) {
    return PF_ERR_INVALID_VALUE;
  }
  // Mv64FrameTime multiplies by this height, so the readout delay follows the window.
  Mv64Of(aHandle).mWindowHeight = lWindow.mHeight;
  // The registers count from 1. Columns are stored as first and last: x 10 with width 100 gives 11
  // and 110. Rows are stored as first and one past the last: the full height gives 1 and 503. Each
  // write waits for the one before to succeed.
  int lResult = pfWriteReg(aHandle, 0x02, lWindow.mX + 1);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x01, lWindow.mY + 1);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x04, lWindow.mX + lWindow.mWidth);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x03, lWindow.mY + 1 + lWindow.mHeight);
  return lResult;
}

int pfReadWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_ARGUMENT;
  int lValues[4];
  // The order is x, y, column end, row end, which the arithmetic below relies on. Width needs + 1
  // because both columns are included, 110 - 11 + 1 = 100; height does not, 503 - 1 = 502. The
  // caller's window is filled after all four reads have succeeded.
  const int kRegisters[4] = {0x02, 0x01, 0x04, 0x03};
  for (int lAt = 0; lAt < 4; ++lAt) {
    lValues[lAt] = pfReadReg(aHandle, kRegisters[lAt]);
    if (lValues[lAt] < 0) return lValues[lAt];
  }
  *aWindow = PfWindow{lValues[0] - 1, lValues[1] - 1, lValues[2] - lValues[0] + 1, lValues[3] - lValues[1]};
  return PF_OK;
}

int pfSetBitMode(PfHandle aHandle, int aMode) {
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  int lBits = 0;
  switch (aMode) {
    case 0: lBits = 0x00; break;
    case 2: lBits = 0x20; break;
    case 9: lBits = 0x40; break;
    case 10: lBits = 0x80; break;
    // Mode 31 keeps the three mode bits as they are and is told apart by register 0x81 alone.
    case 31: lBits = lControl & 0xE0; break;
    default: return PF_ERR_INVALID_VALUE;
  }
  const int lResult = pfWriteReg(aHandle, 0x81, aMode == 31 ? 3 : 1);
  if (lResult != PF_OK) return lResult;
  // The old mode bits are cleared before the new one goes in, and the lower five stay: 0x48
  // becomes 0x88 for mode 10.
  return pfWriteReg(aHandle, 0x80, (lControl & ~0xE0) | lBits);
}

int pfReadBitMode(PfHandle aHandle) {
  const int lTaps = pfReadReg(aHandle, 0x81);
  if (lTaps < 0) return lTaps;
  // Must be asked first: switching from mode 9 to 31 leaves 0x40 set in register 0x80, which would
  // otherwise be reported as 9.
  if ((lTaps & 0x02) != 0) return 31;
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  if ((lControl & 0x40) != 0) return 9;
  if ((lControl & 0x80) != 0) return 10;
  if ((lControl & 0x20) != 0) return 2;
  return 0;
}

int pfSetSync(PfHandle aHandle, int aValue) {
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  // Any other value leaves the camera unchanged and still reports success.
  if (aValue != 0 && aValue != 1) return PF_OK;
  // Register 7 goes first, and a refusal there leaves register 0x80 untouched. The control value
  // read at the start supplies the bits that must survive.
  const int lResult = pfWriteReg(aHandle, 0x07, aValue == 0 ? 5 : 6);
  if (lResult != PF_OK) return lResult;
  return pfWriteReg(aHandle, 0x80, aValue == 0 ? lControl & ~0x08 : lControl | 0x08);
}

int pfReadSync(PfHandle aHandle) {
  const int lMode = pfReadReg(aHandle, 0x07);
  if (lMode < 0) return lMode;
  // Decided by register 7 alone; a value other than the two pfSetSync writes is reported as an
  // error.
  return lMode == 5 ? 0 : lMode == 6 ? 1 : PF_ERR_UNKNOWN_CASE;
}

// What the camera does not have, answered without traffic.
int pfSetCFR(PfHandle, int) { return PF_NOT_SUPPORTED; }
// In this group the setters answer PF_NOT_SUPPORTED and the readers PF_ERR_UNSUPPORTED, except for
// pfReadCLKSrc and pfReadLinLog2.
int pfReadCFR(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetCLKSrc(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadCLKSrc(PfHandle) { return 0; }
int pfSetLinLog(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadLinLog(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetLinLog2(PfHandle, int, int, float) { return PF_NOT_SUPPORTED; }
// A null pointer is allowed for each output. Those given are zeroed, so a caller that ignores the
// result does not work with leftover values.
int pfReadLinLog2(PfHandle, int* aLow, int* aHigh, float* aPercent) {
  if (aLow != nullptr) *aLow = 0;
  if (aHigh != nullptr) *aHigh = 0;
  if (aPercent != nullptr) *aPercent = 0.0f;
  return PF_NOT_SUPPORTED;
}
int pfSetGain(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadGain(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetSkim(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadSkim(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetDAC(PfHandle, unsigned, unsigned) { return PF_NOT_SUPPORTED; }
int pfReadDACDefaults(PfHandle, int) { return PF_ERR_UNSUPPORTED; }

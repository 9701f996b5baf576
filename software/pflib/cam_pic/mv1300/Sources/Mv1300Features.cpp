// Timing, window, synchronisation and the features the MV1300 lacks.
#include "Mv1300Camera.h"

namespace {

// The flag follows the sync mode: pfSetSync sets it for 0 and clears it for 1. Exposure calls
// therefore reach a different property after a mode change.
const char* ExposureProperty(PfHandle aHandle) {
  return (Mv13Of(aHandle).mCommon.mFlags & MV13_FLAG_SENSOR_EXPOSURE) != 0 ? "SensorExposure" : "CameraExposure";
}

}  // namespace

// The time unit here is one sensor row: row ticks times the clock period. Without usable timing
// the error code comes back as a float, so callers must check for it before calculating with the
// result.
float pfGetJiffy(PfHandle aHandle) {
  if (!Mv13Timed(aHandle)) return static_cast<float>(PF_ERR_HEADER);
  const Mv1300Record& lRecord = Mv13Of(aHandle);
  return static_cast<float>(Mv13RowTicks(lRecord)) * lRecord.mCommon.mClockPeriod;
}

int pfSetExposureTime(PfHandle aHandle, float aTime) {
  PfValue lValue{};
  lValue.mValue.mFloat = aTime;
  lValue.mType = PF_TYPE_FLOAT;
  return pfSetProperty(aHandle, ExposureProperty(aHandle), &lValue);
}

// A failed read returns its error code converted to float, in place of a time.
float pfReadExposureTime(PfHandle aHandle) {
  PfValue lValue{};
  const int lResult = pfGetProperty(aHandle, ExposureProperty(aHandle), &lValue);
  return lResult != PF_OK ? static_cast<float>(lResult) : lValue.mValue.mFloat;
}

// The requested frame time is not used, and PF_CORRECTED tells the caller so. Reading the frame
// time gives the exposure time.
int pfSetFrameTime(PfHandle, float) { return PF_CORRECTED; }
float pfReadFrameTime(PfHandle aHandle) { return pfReadExposureTime(aHandle); }
float pfCalcReadoutDelay(PfHandle, int, int) { return 0.0f; }

int pfSetWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_ARGUMENT;
  Mv1300Record& lRecord = Mv13Of(aHandle);
  lRecord.mWindow = *aWindow;
  const PfWindow lWindow = *aWindow;
  int lResult = Mv13Write16(aHandle, 0x08, lWindow.mX);
  if (lResult == PF_OK) lResult = Mv13Write16(aHandle, 0x0A, lWindow.mY);
  // Callers give the size in output pixels, while the registers hold it in sensor pixels. With a
  // decimation of 2, a width of 320 is written as 640; pfReadWOI divides it back.
  if (lResult == PF_OK) lResult = Mv13Write16(aHandle, 0x0C, lWindow.mWidth * lRecord.mDecimation);
  if (lResult == PF_OK) lResult = Mv13Write16(aHandle, 0x0E, lWindow.mHeight * lRecord.mDecimation);
  if (lResult != PF_OK) return lResult;
  // Reached only when all four writes succeeded, so a failure leaves the previous height in place.
  lRecord.mWindowHeight = lWindow.mHeight;
  return PF_OK;
}

int pfReadWOI(PfHandle aHandle, PfWindow* aWindow) {
  if (aWindow == nullptr) return PF_ERR_ARGUMENT;
  Mv1300Record& lRecord = Mv13Of(aHandle);
  // A decimation of 0 or less counts as 1, which keeps the divisions below from dividing by zero.
  const int lDecimation = lRecord.mDecimation > 0 ? lRecord.mDecimation : 1;
  int lValues[4];
  const int kRegisters[4] = {0x08, 0x0A, 0x0C, 0x0E};
  for (int lAt = 0; lAt < 4; ++lAt) {
    lValues[lAt] = Mv13Read16(aHandle, kRegisters[lAt]);
    // Negative values are error codes. Returning here leaves the caller's window and the record
    // unchanged, since both are filled only after all four reads.
    if (lValues[lAt] < 0) return lValues[lAt];
  }
  *aWindow = PfWindow{lValues[0], lValues[1], lValues[2] / lDecimation, lValues[3] / lDecimation};
  lRecord.mWindow = *aWindow;
  return PF_OK;
}

int pfSetSync(PfHandle aHandle, int aValue) {
  // Both registers are read before either is written, so a failed read leaves the mode as it was.
  // The values read also preserve the bits that the masks below do not touch.
  const int lMode = pfReadReg(aHandle, 0x06);
  if (lMode < 0) return lMode;
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  Mv1300Record& lRecord = Mv13Of(aHandle);
  int lResult = PF_OK;
  // Each branch switches the old mode off before the new one on: 0 clears bits 7 and 5 of 0x80 and
  // then sets bit 0 of 0x06, while 1 clears that bit first. The flag changes only after both
  // writes succeed, so ExposureProperty does not switch on a half-finished change. Values other
  // than 0 and 1 write nothing and return PF_OK.
  if (aValue == 0) {
    lResult = pfWriteReg(aHandle, 0x80, lControl & ~0xA0);
    if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x06, lMode | 0x01);
    if (lResult == PF_OK) lRecord.mCommon.mFlags |= MV13_FLAG_SENSOR_EXPOSURE;
  } else if (aValue == 1) {
    lResult = pfWriteReg(aHandle, 0x06, lMode & ~0x01);
    if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x80, lControl | 0xB0);
    if (lResult == PF_OK) lRecord.mCommon.mFlags &= ~MV13_FLAG_SENSOR_EXPOSURE;
  }
  return lResult;
}

// Bit 7 of register 0x80 is one that pfSetSync clears for 0 and sets for 1.
int pfReadSync(PfHandle aHandle) { return (pfReadReg(aHandle, 0x80) & 0x80) != 0 ? 1 : 0; }

// What the camera does not have, answered without traffic.
int pfSetBitMode(PfHandle, int) { return PF_ERR_UNSUPPORTED; }
int pfReadBitMode(PfHandle) { return PF_ERR_UNSUPPORTED; }
// Setters from here on answer PF_NOT_SUPPORTED and readers PF_ERR_UNSUPPORTED, except
// pfReadCLKSrc, which reports source 0. Callers that compare codes must allow for both.
int pfSetCFR(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadCFR(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetCLKSrc(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadCLKSrc(PfHandle) { return 0; }
int pfSetLinLog(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadLinLog(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetLinLog2(PfHandle, int, int, float) { return PF_NOT_SUPPORTED; }
// The outputs are zeroed even though the call reports an error, so a caller that ignores the
// result does not read unset values. Each pointer may be null.
int pfReadLinLog2(PfHandle, int* aLow, int* aHigh, float* aPercent) {
  if (aLow != nullptr) *aLow = 0;
  if (aHigh != nullptr) *aHigh = 0;
  if (aPercent != nullptr) *aPercent = 0.0f;
  return PF_ERR_UNSUPPORTED;
}
int pfSetGain(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadGain(PfHandle) { return PF_ERR_UNSUPPORTED; }
int pfSetSkim(PfHandle, int) { return PF_NOT_SUPPORTED; }
int pfReadSkim(PfHandle) { return PF_ERR_UNSUPPORTED; }

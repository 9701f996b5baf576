// The calls the dispatcher hands on, by name, to the library it opened the camera with, and the
// corner form of the window that it builds on the handed-on window calls.
#include <cstdio>

#include "CamWrapper.h"

namespace {

// A null handle never reaches a look-up; a name the library lacks answers -957 with a line.
template <class Result, class... Args>
Result Forward(const char* aName, Result aMissing, PfHandle aHandle, Args... aArgs) {
  // The error code is converted to the return type, so a float call answers it as a plain number.
  if (aHandle == nullptr) return static_cast<Result>(PF_ERR_PORT);
  using Function = Result (*)(PfHandle, Args...);
  // Nothing checks this cast. Args are deduced from the caller's arguments, so their types must be
  // exactly those of the library's function: an int passed where it takes a float would arrive
  // wrong.
  const auto lFunction = reinterpret_cast<Function>(CwModelFunction(aHandle, aName));
  if (lFunction == nullptr) {
    std::printf("Symbol %s missing\n", aName);
    return aMissing;
  }
  return lFunction(aHandle, aArgs...);
}

template <class... Args>
int ForwardInt(const char* aName, PfHandle aHandle, Args... aArgs) {
  return Forward<int>(aName, PF_ERR_NO_SYMBOL, aHandle, aArgs...);
}

template <class... Args>
float ForwardFloat(const char* aName, PfHandle aHandle, Args... aArgs) {
  return Forward<float>(aName, static_cast<float>(PF_ERR_NO_SYMBOL), aHandle, aArgs...);
}

}  // namespace

const PfProperty* getPropertyList(PfHandle aHandle) {
  if (aHandle == nullptr) return nullptr;
  using Function = const PfProperty* (*)(PfHandle);
  // Not sent through Forward, whose error codes are numbers: here a null handle and a missing name
  // both give a null pointer, and no line is printed.
  const auto lFunction = reinterpret_cast<Function>(CwModelFunction(aHandle, "getPropertyList"));
  return lFunction != nullptr ? lFunction(aHandle) : nullptr;
}

// In these calls the string has to equal the library's export and the parameter types its
// signature; a mistake in either shows only when the call is made. Results come back as the
// library gave them, positive remarks such as PF_CORRECTED included.
int pfEepromWriteEnable(PfHandle aHandle, int aEnable) { return ForwardInt("pfEepromWriteEnable", aHandle, aEnable); }
int pfWriteEeprom(PfHandle aHandle, unsigned aAddress, unsigned aValue) { return ForwardInt("pfWriteEeprom", aHandle, aAddress, aValue); }
int pfReadEeprom(PfHandle aHandle, unsigned aAddress) { return ForwardInt("pfReadEeprom", aHandle, aAddress); }
int pfWriteReg(PfHandle aHandle, int aRegister, int aValue) { return ForwardInt("pfWriteReg", aHandle, aRegister, aValue); }
int pfReadReg(PfHandle aHandle, int aRegister) { return ForwardInt("pfReadReg", aHandle, aRegister); }
int pfSetDAC(PfHandle aHandle, unsigned aDac, unsigned aLevel) { return ForwardInt("pfSetDAC", aHandle, aDac, aLevel); }
int pfReadDACDefaults(PfHandle aHandle, int aDac) { return ForwardInt("pfReadDACDefaults", aHandle, aDac); }
// With no further arguments Args is empty and the function is called with the handle alone.
int pfResetCamera(PfHandle aHandle) { return ForwardInt("pfResetCamera", aHandle); }
int pfSaveConfig(PfHandle aHandle) { return ForwardInt("pfSaveConfig", aHandle); }
int pfRestoreDefault(PfHandle aHandle) { return ForwardInt("pfRestoreDefault", aHandle); }
// The float stays a float, because the function type is built from Args and is not variadic: no
// promotion to double takes place.
int pfSetExposureTime(PfHandle aHandle, float aTime) { return ForwardInt("pfSetExposureTime", aHandle, aTime); }
int pfSetFrameTime(PfHandle aHandle, float aTime) { return ForwardInt("pfSetFrameTime", aHandle, aTime); }
int pfSetLinePause(PfHandle aHandle, unsigned aClocks) { return ForwardInt("pfSetLinePause", aHandle, aClocks); }
int pfReadLinePause(PfHandle aHandle) { return ForwardInt("pfReadLinePause", aHandle); }
// The pointer goes on as it is, so the library works on the caller's own window.
int pfSetWOI(PfHandle aHandle, PfWindow* aWindow) { return ForwardInt("pfSetWOI", aHandle, aWindow); }
int pfReadWOI(PfHandle aHandle, PfWindow* aWindow) { return ForwardInt("pfReadWOI", aHandle, aWindow); }
int pfSetWindowMask(PfHandle aHandle, int aMask, int aStart, int aEnd) { return ForwardInt("pfSetWindowMask", aHandle, aMask, aStart, aEnd); }
int pfReadWindowMask(PfHandle aHandle, int aMask, int* aStart, int* aEnd) { return ForwardInt("pfReadWindowMask", aHandle, aMask, aStart, aEnd); }
// No length goes along with the pointer, so caller and library must agree on the table's size.
int pfWriteLUT(PfHandle aHandle, int aTable, unsigned char* aBytes) { return ForwardInt("pfWriteLUT", aHandle, aTable, aBytes); }
int pfReadLUT(PfHandle aHandle, int aTable, unsigned char* aBytes) { return ForwardInt("pfReadLUT", aHandle, aTable, aBytes); }
int pfReadBitMode(PfHandle aHandle) { return ForwardInt("pfReadBitMode", aHandle); }
int pfSetBitMode(PfHandle aHandle, int aMode) { return ForwardInt("pfSetBitMode", aHandle, aMode); }
int pfSetLUT(PfHandle aHandle, int aValue) { return ForwardInt("pfSetLUT", aHandle, aValue); }
int pfReadSkim(PfHandle aHandle) { return ForwardInt("pfReadSkim", aHandle); }
int pfSetSkim(PfHandle aHandle, int aMode) { return ForwardInt("pfSetSkim", aHandle, aMode); }
int pfReadCLKSrc(PfHandle aHandle) { return ForwardInt("pfReadCLKSrc", aHandle); }
int pfSetCLKSrc(PfHandle aHandle, int aValue) { return ForwardInt("pfSetCLKSrc", aHandle, aValue); }
int pfReadLVDSClkInv(PfHandle aHandle) { return ForwardInt("pfReadLVDSClkInv", aHandle); }
int pfSetLVDSClkInv(PfHandle aHandle, int aValue) { return ForwardInt("pfSetLVDSClkInv", aHandle, aValue); }
int pfReadSync(PfHandle aHandle) { return ForwardInt("pfReadSync", aHandle); }
int pfSetSync(PfHandle aHandle, int aValue) { return ForwardInt("pfSetSync", aHandle, aValue); }
int pfReadCFR(PfHandle aHandle) { return ForwardInt("pfReadCFR", aHandle); }
int pfSetCFR(PfHandle aHandle, int aValue) { return ForwardInt("pfSetCFR", aHandle, aValue); }
int pfReadGain(PfHandle aHandle) { return ForwardInt("pfReadGain", aHandle); }
int pfSetGain(PfHandle aHandle, int aValue) { return ForwardInt("pfSetGain", aHandle, aValue); }
int pfReadFlipImage(PfHandle aHandle) { return ForwardInt("pfReadFlipImage", aHandle); }
int pfSetFlipImage(PfHandle aHandle, int aValue) { return ForwardInt("pfSetFlipImage", aHandle, aValue); }
int pfReadADCResolution(PfHandle aHandle) { return ForwardInt("pfReadADCResolution", aHandle); }
int pfSetADCResolution(PfHandle aHandle, int aBits) { return ForwardInt("pfSetADCResolution", aHandle, aBits); }
int pfReadLinLog(PfHandle aHandle) { return ForwardInt("pfReadLinLog", aHandle); }
int pfSetLinLog(PfHandle aHandle, int aLevel) { return ForwardInt("pfSetLinLog", aHandle, aLevel); }
// The library gets the caller's own three pointers; when the name is missing or the handle null,
// the variables keep their old values.
int pfReadLinLog2(PfHandle aHandle, int* aLow, int* aHigh, float* aPercent) { return ForwardInt("pfReadLinLog2", aHandle, aLow, aHigh, aPercent); }
int pfSetLinLog2(PfHandle aHandle, int aLow, int aHigh, float aPercent) { return ForwardInt("pfSetLinLog2", aHandle, aLow, aHigh, aPercent); }

// Time and error share one float: a missing name comes back as -957.0, so a caller has to test for
// errors before using the result as a time.
float pfGetJiffy(PfHandle aHandle) { return ForwardFloat("pfGetJiffy", aHandle); }
float pfReadExposureTime(PfHandle aHandle) { return ForwardFloat("pfReadExposureTime", aHandle); }
float pfReadFrameTime(PfHandle aHandle) { return ForwardFloat("pfReadFrameTime", aHandle); }
float pfCalcReadoutDelay(PfHandle aHandle, int aWidth, int aHeight) { return ForwardFloat("pfCalcReadoutDelay", aHandle, aWidth, aHeight); }

// Turns position and size into inclusive corners: x 8 with width 64 gives 8 and 71.
int pfReadROI(PfHandle aHandle, int* aX0, int* aY0, int* aX1, int* aY1) {
  // All four are checked before the camera is asked, and nothing is written to them unless the
  // window was read.
  if (aX0 == nullptr || aY0 == nullptr || aX1 == nullptr || aY1 == nullptr) return PF_ERR_ARGUMENT;
  PfWindow lWindow{};
  const int lResult = pfReadWOI(aHandle, &lWindow);
  // Only negative results stop here; a positive remark from the library still yields corners, and
  // PF_OK.
  if (lResult < 0) return lResult;
  *aX0 = lWindow.mX;
  *aY0 = lWindow.mY;
  *aX1 = lWindow.mX + lWindow.mWidth - 1;
  *aY1 = lWindow.mY + lWindow.mHeight - 1;
  return PF_OK;
}

int pfSetROI(PfHandle aHandle, int aX0, int aY0, int aX1, int aY1) {
  // Both corners belong to the window, hence the + 1: corners 8, 4 and 71, 35 give a width of 64
  // and a height of 32, and equal corners a single pixel. Reversed corners give a size of 0 or
  // less, which goes to the library as it is.
  PfWindow lWindow{aX0, aY0, aX1 - aX0 + 1, aY1 - aY0 + 1};
  return pfSetWOI(aHandle, &lWindow);
}

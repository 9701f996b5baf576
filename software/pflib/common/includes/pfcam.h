// The Photonfocus camera-library interface: flat C functions that every camera library exports
// under the same names. A camera handle is opaque; every operation returns a result code (0
// success, small positive codes for corrected values and side effects, negative codes for
// errors), float operations the error converted to a float. Times are in seconds.
#pragma once

#include <cstdint>

// Sets the contract between callers and the camera libraries. An open call yields a handle, which
// the camera operations then take; settings go either through named properties carried in a tagged
// value or through dedicated functions. The macro gives each function C linkage, so its exported
// name is not mangled and can be looked up by that name, and default visibility keeps it exported
// when the rest is compiled hidden. Changing a signature, a struct layout or a code value
// therefore breaks callers that are already built.
#define PF_API extern "C" __attribute__((visibility("default")))

// The libraries cast it to their camera record without a check, so only a handle that the same
// library gave out may be passed.
typedef void* PfHandle;

// A property value: an integer, a float or a pointer to count 32-bit elements.
enum PfValueType : int32_t {
  PF_TYPE_NONE = 0,
  PF_TYPE_BYTE = 1,
  // A wildcard for writing: pfSetProperty replaces it with the type of the entry found.
  PF_TYPE_ANY = 2,
  // One byte wide when read from the EEPROM; PF_TYPE_INT32 is the four-byte type.
  PF_TYPE_INT = 3,
  PF_TYPE_INT16 = 4,
  PF_TYPE_INT24 = 5,
  PF_TYPE_INT32 = 6,
  // Has no byte width, so reading one takes a handler even when the entry is of EEPROM kind.
  PF_TYPE_ARRAY = 7,
  PF_TYPE_FLOAT = 8,
};

// mType tells which union member is in use. An array is passed by pointer and the value does not
// own it: "WOI" points into storage inside the library, so copy the numbers before the next read.
struct PfValue {
  union {
    int32_t mInt;
    float mFloat;
    int32_t* mArray;
  } mValue;  // pointer-sized, so an array value fits on every platform
  int32_t mType;
  // Matters for arrays; writing "WOI", for instance, is refused unless it is 4.
  int32_t mCount;
};

// The order of the members is part of the interface, since the "WOI" array carries them as x, y,
// width, height.
struct PfWindow {
  int32_t mX;
  int32_t mY;
  int32_t mWidth;
  int32_t mHeight;
};
// Rules out padding, which the array view of a window relies on when it hands out the address of
// mX for four elements.
static_assert(sizeof(PfWindow) == 16, "four 32-bit integers");

// Held per camera handle and replaced through pfSetFeedback; the built-in one returns 0.
typedef int (*PfFeedback)(int aProgress);

// Result codes.
inline constexpr int PF_OK = 0;
// Positive codes are not errors, so test for a result below 0 where a corrected value is
// acceptable; a comparison with PF_OK treats them as failures, as PfGetInt does.
inline constexpr int PF_CORRECTED = 1;
inline constexpr int PF_BAD_HEADER = 2;
inline constexpr int PF_SIDE_EFFECT = 3;
// pfSelectLUT gives this for every failure, whatever the underlying code was.
inline constexpr int PF_NOT_SUPPORTED = 32;
inline constexpr int PF_ERR_GENERAL = -2;
inline constexpr int PF_ERR_COMMUNICATION = -1023;
inline constexpr int PF_ERR_NOT_ACKNOWLEDGED = -1022;
inline constexpr int PF_ERR_INVALID_REGISTER = -1021;
inline constexpr int PF_ERR_RETURN_CODE = -1020;
inline constexpr int PF_ERR_PORT = -1019;
inline constexpr int PF_ERR_TIMEOUT = -1018;
// Also the code for a refused plain command in the text exchange, and for a refused value command
// in the MV640 form.
inline constexpr int PF_ERR_EEPROM_BUSY = -990;
inline constexpr int PF_ERR_OUT_OF_RANGE = -988;
inline constexpr int PF_ERR_LOAD = -958;
// The property functions give this too, when the library has no property table for the handle.
inline constexpr int PF_ERR_NO_SYMBOL = -957;
inline constexpr int PF_ERR_UNKNOWN_PROPERTY = -926;
inline constexpr int PF_ERR_READ_ONLY = -925;
inline constexpr int PF_ERR_TYPE_MISMATCH = -923;
inline constexpr int PF_ERR_NO_HANDLER = -922;
inline constexpr int PF_ERR_INVALID_VALUE = -921;
inline constexpr int PF_ERR_UNKNOWN_MODEL = -894;
inline constexpr int PF_ERR_UNSUPPORTED_MODEL = -893;
// What a header property reads as while the record's header is not marked valid.
inline constexpr int PF_ERR_HEADER = -892;
inline constexpr int PF_ERR_EEPROM_SIZE = -891;
inline constexpr int PF_ERR_MEMORY = -890;
inline constexpr int PF_ERR_CANCELLED = -862;
inline constexpr int PF_ERR_UNKNOWN_CASE = -861;
inline constexpr int PF_ERR_UNSUPPORTED = -860;
// The lowest 32-bit integer, far from the other codes. Besides null arguments, it reports a
// property entry whose type has no byte width.
inline constexpr int PF_ERR_ARGUMENT = INT32_MIN;

// Declared without its members, so users of this interface can pass the table pointer on but not
// look inside an entry.
struct PfProperty;

// Library information.
PF_API const char* pfGetVersion();
PF_API void pfGetVersionMajorMinor(int* aMajor, int* aMinor);
PF_API const char* pfGetCopyright();
// Texts may contain line breaks. The text for an unknown code sits in a shared buffer, so copy it
// before asking about another such code.
PF_API const char* pfGetErrorString(int aCode);
PF_API const char* pfPortList();

// Opening and closing.
PF_API int pfOpenCamera(intptr_t aPort, PfHandle* aHandle);
PF_API PfHandle pfInitCom(intptr_t aPort);
PF_API int pfCloseCamera(PfHandle aHandle);
PF_API void pfCloseCom(PfHandle aHandle);
PF_API PfHandle pfOpenCameraRaw(intptr_t aSerial);

// Properties.
PF_API const PfProperty* getPropertyList(PfHandle aHandle);
PF_API int pfGetProperty(PfHandle aHandle, const char* aName, PfValue* aValue);
PF_API int pfSetProperty(PfHandle aHandle, const char* aName, PfValue* aValue);
// Call this first, then pfGetNextProperty until it gives 0. The cursor belongs to the library and
// not to the handle, so finish one listing before starting another.
PF_API int pfGetFirstProperty(PfHandle aHandle, const char** aName, PfValue* aValue);
// Steps past an entry whose read failed, so a caller can go on after a negative result;
// pfGetFirstProperty stays on such an entry instead.
PF_API int pfGetNextProperty(PfHandle aHandle, const char** aName, PfValue* aValue);
PF_API int pfSelectLUT(PfHandle aHandle, int aTable);
// Gives back the previous callback, so a caller can restore it later; the result is null for a
// null handle.
PF_API PfFeedback pfSetFeedback(PfHandle aHandle, PfFeedback aCallback);

// Registers and EEPROM.
PF_API int pfReadReg(PfHandle aHandle, int aRegister);
PF_API int pfWriteReg(PfHandle aHandle, int aRegister, int aValue);
// One byte per call, or a negative error; wider properties are put together from successive
// addresses.
PF_API int pfReadEeprom(PfHandle aHandle, unsigned aAddress);
PF_API int pfWriteEeprom(PfHandle aHandle, unsigned aAddress, unsigned aValue);
PF_API int pfEepromWriteEnable(PfHandle aHandle, int aEnable);
PF_API int pfSetEepromWEnable(PfHandle aHandle);
PF_API int pfSetEepromWDisable(PfHandle aHandle);

// Camera functions.
PF_API int pfSetExposureTime(PfHandle aHandle, float aTime);
PF_API int pfSetFrameTime(PfHandle aHandle, float aTime);
// Time and error share the result: a timeout comes back as -1018.0, so check for a negative number
// before using it.
PF_API float pfReadExposureTime(PfHandle aHandle);
PF_API float pfReadFrameTime(PfHandle aHandle);
PF_API float pfGetJiffy(PfHandle aHandle);
PF_API float pfCalcReadoutDelay(PfHandle aHandle, int aWidth, int aHeight);
PF_API int pfSetLinePause(PfHandle aHandle, unsigned aClocks);
PF_API int pfReadLinePause(PfHandle aHandle);
PF_API int pfSetWOI(PfHandle aHandle, PfWindow* aWindow);
PF_API int pfReadWOI(PfHandle aHandle, PfWindow* aWindow);
PF_API int pfSetROI(PfHandle aHandle, int aX0, int aY0, int aX1, int aY1);
PF_API int pfReadROI(PfHandle aHandle, int* aX0, int* aY0, int* aX1, int* aY1);
PF_API int pfSetWindowMask(PfHandle aHandle, int aMask, int aStart, int aEnd);
PF_API int pfReadWindowMask(PfHandle aHandle, int aMask, int* aStart, int* aEnd);
PF_API int pfSetFlag(PfHandle aHandle, int aRegister, unsigned aBit, unsigned aValue);
PF_API int pfReadFlag(PfHandle aHandle, int aRegister, unsigned aBit);
PF_API int pfSetSkim(PfHandle aHandle, int aMode);
PF_API int pfSetCLKSrc(PfHandle aHandle, int aValue);
PF_API int pfSetGain(PfHandle aHandle, int aValue);
PF_API int pfSetCFR(PfHandle aHandle, int aValue);
PF_API int pfSetSync(PfHandle aHandle, int aValue);
PF_API int pfSetFlipImage(PfHandle aHandle, int aValue);
PF_API int pfSetLVDSClkInv(PfHandle aHandle, int aValue);
PF_API int pfSetLinLog(PfHandle aHandle, int aLevel);
PF_API int pfSetADCResolution(PfHandle aHandle, int aBits);
PF_API int pfSetBitMode(PfHandle aHandle, int aMode);
PF_API int pfSetLUT(PfHandle aHandle, int aValue);
PF_API int pfReadSkim(PfHandle aHandle);
PF_API int pfReadCLKSrc(PfHandle aHandle);
PF_API int pfReadGain(PfHandle aHandle);
PF_API int pfReadCFR(PfHandle aHandle);
PF_API int pfReadSync(PfHandle aHandle);
PF_API int pfReadFlipImage(PfHandle aHandle);
PF_API int pfReadLVDSClkInv(PfHandle aHandle);
PF_API int pfReadLinLog(PfHandle aHandle);
PF_API int pfReadADCResolution(PfHandle aHandle);
PF_API int pfReadBitMode(PfHandle aHandle);
PF_API int pfSetDAC(PfHandle aHandle, unsigned aDac, unsigned aLevel);
PF_API int pfReadDACDefaults(PfHandle aHandle, int aDac);
PF_API int pfSetLinLog2(PfHandle aHandle, int aLow, int aHigh, float aPercent);
PF_API int pfReadLinLog2(PfHandle aHandle, int* aLow, int* aHigh, float* aPercent);
PF_API int pfSetLinLog2Ex(PfHandle aHandle, int aLow, int aHigh, float aTime, float aPercent);
PF_API int pfWriteLUT(PfHandle aHandle, int aTable, unsigned char* aBytes);
PF_API int pfReadLUT(PfHandle aHandle, int aTable, unsigned char* aBytes);
PF_API int pfSaveConfig(PfHandle aHandle);
PF_API int pfRestoreDefault(PfHandle aHandle);
PF_API int pfResetCamera(PfHandle aHandle);

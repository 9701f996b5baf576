// The dispatcher's inner parts: the camera probe and the model library behind a handle.
// Internal to pfcamwrap.
#pragma once

#include <cstdint>

#include "PfCore.h"

// The camera types the probe tells apart.
inline constexpr int CW_TYPE_MV1024 = 1;
inline constexpr int CW_TYPE_MV640_OLD = 16;
inline constexpr int CW_TYPE_MV1300 = 17;
inline constexpr int CW_TYPE_MV640 = 18;

// The camera type behind an open serial handle, or an error: the byte 0x01 answered with 0x18
// or 0x46 is an MV-D1024, any other answer an ASCII camera asked for EEPROM address 0.
int CwDetectCameraType(intptr_t aSerial);

// The file of a camera type's library ("pfcam_mv640.so"), or null for a type without one.
const char* CwLibraryOf(int aType);

// The model library a handle was opened through (its first word).
inline void* CwModuleOf(PfHandle aHandle) { return *static_cast<void**>(aHandle); }
// A function of that library by name, or null (a look-up on every call: nothing is kept).
void* CwModelFunction(PfHandle aHandle, const char* aName);

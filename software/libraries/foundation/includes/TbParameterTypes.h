// Type codes, attribute bits and callback identifiers of the parameter repository, and the
// user callback's signature. The numbers are stored in XML files and pass every interface.
#pragma once

#include "Win32Types.h"

using TbParameterType = ULONG;

inline constexpr TbParameterType TB_PARAMETER_STRING = 0;
inline constexpr TbParameterType TB_PARAMETER_INT = 1;
inline constexpr TbParameterType TB_PARAMETER_DOUBLE = 2;
inline constexpr TbParameterType TB_PARAMETER_BOOL = 3;
inline constexpr TbParameterType TB_PARAMETER_ENUM = 4;
inline constexpr TbParameterType TB_PARAMETER_UCHAR = 5;
inline constexpr TbParameterType TB_PARAMETER_CHAR = 6;
inline constexpr TbParameterType TB_PARAMETER_SHORT = 7;
inline constexpr TbParameterType TB_PARAMETER_USHORT = 8;
inline constexpr TbParameterType TB_PARAMETER_UINT = 9;
inline constexpr TbParameterType TB_PARAMETER_LONG = 10;
inline constexpr TbParameterType TB_PARAMETER_ULONG = 11;
inline constexpr TbParameterType TB_PARAMETER_FLOAT = 12;
// Answered for a parameter that does not exist; never stored.
inline constexpr TbParameterType TB_PARAMETER_INVALID = 13;

// Attribute bit 0; the other bits are stored and not interpreted.
inline constexpr ULONG TB_ATTRIBUTE_READ_ONLY = 0x1;

// The three notification slots, and the callback identifier a callback is called with.
inline constexpr ULONG TB_CALLBACK_SET = 0;
inline constexpr ULONG TB_CALLBACK_GET = 1;
inline constexpr ULONG TB_CALLBACK_CHANGED = 2;

// A user callback: 0 accepts. aNotifyOnly is the writer's flag (0 for reads and change
// notices); the texts are valid during the call only.
using TbParameterCallback = ULONG (*)(ULONG aCallbackId, ULONG aIndex, ULONG aIdentifier,
                                      const char* aName, void* aContext, INT aNotifyOnly,
                                      const char* aValueText, LONGLONG aValue, double aRealValue);

// The three type classes that decide which operations apply to a parameter.
constexpr bool IsStringOrEnumType(ULONG aType) {
  return aType == TB_PARAMETER_STRING || aType == TB_PARAMETER_ENUM;
}
// Bool and enumeration included: both are stored as 64-bit integers.
constexpr bool IsIntegerType(ULONG aType) {
  return aType == TB_PARAMETER_INT || (aType >= TB_PARAMETER_BOOL && aType <= TB_PARAMETER_ULONG);
}
constexpr bool IsFloatingPointType(ULONG aType) {
  return aType == TB_PARAMETER_DOUBLE || aType == TB_PARAMETER_FLOAT;
}

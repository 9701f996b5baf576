// What the repository's source files share: the message texts, the type limits and the
// forwarding of the by-name and by-identifier forms.
#pragma once

#include <limits>

#include "TbParameterRepository.h"

// Records a text and code at the recording site and gives the code.
#define TB_PARAMETER_RECORD(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

namespace tbparameter {

inline constexpr const char* TEXT_NO_PARAMETER = "Parameter does not exists!";
inline constexpr const char* TEXT_NO_NAME = "Parameter with given name does not exists";
inline constexpr const char* TEXT_NO_IDENTIFIER = "Parameter with given identifier does not exists";
inline constexpr const char* TEXT_NOT_INTEGER = "Parameter type is not an integer!";
inline constexpr const char* TEXT_NOT_FLOATING = "Parameter type is not a floating point!";
inline constexpr const char* TEXT_NOT_ENUMERATION = "Parameter type is not an enumeration!";
inline constexpr const char* TEXT_BAD_LIMITS =
    "Given limits must be within the limits for the type!";
inline constexpr const char* TEXT_BAD_POSITION = "Invalid enumeration value index";
inline constexpr const char* TEXT_READ_ONLY = "Parameter is read-only!";

inline constexpr double DOUBLE_LIMIT = std::numeric_limits<double>::max();
inline constexpr double FLOAT_LIMIT = std::numeric_limits<float>::max();

// The answer of the name and description lookups for a parameter that does not exist, and the
// text of notifications that carry none; it lives as long as the program.
const TbString& EmptyText();

inline bool IsEnumType(ULONG aType) { return aType == TB_PARAMETER_ENUM; }

// Within [aMinimum, aMaximum]; NaN never is.
inline bool InRange(double aValue, double aMinimum, double aMaximum) {
  return aValue >= aMinimum && aValue <= aMaximum;
}

// The text an enumeration holds at the position, or null.
inline const TbString* EnumText(const TbParameterEntry& aEntry, LONGLONG aPosition) {
  bool lHeld = aPosition >= 0 && static_cast<ULONGLONG>(aPosition) < aEntry.mEnumTexts.size();
  return lHeld ? &aEntry.mEnumTexts[static_cast<std::size_t>(aPosition)] : nullptr;
}

}  // namespace tbparameter

template <typename Key, typename Call>
ULONG TbParameterRepository::Forward(const Key& aKey, Call aCall) const {
  ULONG lIndex = 0;
  ULONG lResult = Resolve(aKey, lIndex);
  return lResult != TB_RESULT_OK ? lResult : aCall(lIndex);
}

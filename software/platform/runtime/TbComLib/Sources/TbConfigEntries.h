// The table of a configuration entry's parameters, shared by the list and its XML form.
#pragma once

#include "TbConfig.h"
#include "TbParameterTypes.h"

namespace tbconfig {

struct ParameterInfo {
  ULONG mIdentifier;
  const char* mName;  // repository name and XML element name
  ULONG mType;
  LONGLONG mMinimum;
  LONGLONG mMaximum;
  LONGLONG mDefault;
};

inline constexpr LONGLONG kULongMax = 0xFFFFFFFFLL;

// Parameters 2 to 18: what an entry holds, in identifier order.
extern const ParameterInfo kEntryParameters[TbConfig::ID_LAST - 1];

inline bool IsText(ULONG aType) { return aType == TB_PARAMETER_STRING; }

// An entry holding the defaults.
TbConfig::Entry DefaultEntry();

// The longest answer time-out the dialogs take, in ms.
inline constexpr ULONG kMaximumAnswerTimeout = 600000000;

// The name of the first connection value that the dialogs refuse (an answer time-out of 0 or
// beyond the longest, a packet size no channel may be set to), or null when both are valid.
const char* RefusedConnectionField(ULONG aAnswerTimeout, ULONG aPacketSize);

}  // namespace tbconfig

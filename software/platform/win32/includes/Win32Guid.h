// Globally unique identifiers, as the Windows API lays them out (16 bytes).
#pragma once

#include <cstring>

#include "Win32Types.h"

struct GUID {
  ULONG Data1;
  USHORT Data2;
  USHORT Data3;
  UCHAR Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& aLeft, const GUID& aRight) {
  return std::memcmp(&aLeft, &aRight, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& aLeft, const GUID& aRight) { return !(aLeft == aRight); }

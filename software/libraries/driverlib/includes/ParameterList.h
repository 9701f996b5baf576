// One group of a driver's registry parameters, read over a constant table. A number absent
// from the key takes its default and one out of range is clamped; a flag is on when non-zero;
// an address is a "a.b.c.d" string, its default text when absent or unparsable. Every entry
// is read even after one was wrong; Read says whether the group has to be reported.
#pragma once

#include <string>
#include <vector>

#include "IP.h"

class KRegistryKey;

struct ParameterEntry {
  enum Kind : ULONG { NUMBER = 0, FLAG = 1, ADDRESS = 2 };
  const char* mName;
  const char* mDefaultText;  // addresses: the default; numbers: the unit
  ULONG mDefault;
  ULONG mMaximum;
  ULONG mMinimum;
  Kind mKind;
};

class ParameterList {
 public:
  ParameterList(const ParameterEntry* aTable, ULONG aCount);

  // From the key (opened, and created when absent, by the caller). A key that is not open
  // gives every default and counts as read. False when the group is to be reported.
  bool Read(const KRegistryKey& aKey);

  ULONG GetValue(ULONG aIndex) const { return mValues.at(aIndex); }
  bool GetFlag(ULONG aIndex) const { return mValues.at(aIndex) != 0; }
  const IP::IPAddress& GetAddress(ULONG aIndex) const { return mAddresses.at(aIndex); }

 private:
  const ParameterEntry* mTable;
  ULONG mCount;
  std::vector<ULONG> mValues;
  std::vector<IP::IPAddress> mAddresses;
};

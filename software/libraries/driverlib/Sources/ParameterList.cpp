/*
 * Holds driver parameters described by a table of names, kinds, defaults and limits. The
 * constructor fills in the defaults, and Read replaces them with registry values where these
 * exist. Values and addresses sit in parallel arrays with the table's indexes, and the table is
 * kept by pointer, so it must outlive the list.
 */
#include "ParameterList.h"

#include <algorithm>

#include "AddressText.h"
#include "KRegistryKey.h"

ParameterList::ParameterList(const ParameterEntry* aTable, ULONG aCount)
    : mTable(aTable), mCount(aCount), mValues(aCount), mAddresses(aCount) {
  for (ULONG i = 0; i < aCount; ++i) {
    mValues[i] = aTable[i].mDefault;
    if (aTable[i].mKind == ParameterEntry::ADDRESS) TbParseIpAddress(aTable[i].mDefaultText, mAddresses[i]);
  }
}

bool ParameterList::Read(const KRegistryKey& aKey) {
  bool lInRange = true;
  for (ULONG i = 0; i < mCount; ++i) {
    const ParameterEntry& lEntry = mTable[i];
    // Going back to the default first means that a closed key or a missing value leaves no result
    // of an earlier Read behind.
    mValues[i] = lEntry.mDefault;
    TbParseIpAddress(lEntry.mKind == ParameterEntry::ADDRESS ? lEntry.mDefaultText : "0.0.0.0", mAddresses[i]);
    if (!aKey.IsOpen()) continue;
    if (lEntry.mKind == ParameterEntry::ADDRESS) {
      std::string lText;
      if (aKey.QueryValue(lEntry.mName, lText) != STATUS_SUCCESS) continue;
      if (!TbParseIpAddress(lText, mAddresses[i])) {
        TbParseIpAddress(lEntry.mDefaultText, mAddresses[i]);
        lInRange = false;
      }
      continue;
    }
    ULONG lValue = 0;
    if (aKey.QueryValue(lEntry.mName, lValue) != STATUS_SUCCESS) continue;
    if (lEntry.mKind == ParameterEntry::FLAG) {
      // Any non-zero number counts as 1 and is not reported as out of range.
      mValues[i] = lValue != 0 ? 1 : 0;
      continue;
    }
    // With a maximum of 100, a stored 500 becomes 100 and Read returns false. The table must keep
    // each minimum at or below its maximum, as std::clamp requires.
    ULONG lClamped = std::clamp(lValue, lEntry.mMinimum, lEntry.mMaximum);
    lInRange &= lClamped == lValue;
    mValues[i] = lClamped;
  }
  return lInRange;
}

// The records behind a parameter repository: one entry per parameter, and the data block the
// repository owns.
//
// Rules that always hold: names are non-empty and unique; identifiers are unique; both maps
// hold exactly the parameters of the table, each mapped to its current position; the index of
// every entry equals its position.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "TbParameterTypes.h"
#include "TbString.h"

struct TbParameterEntry {
  // Bit 3 is set on every new parameter; the repository does not interpret it.
  static constexpr ULONG DEFAULT_ATTRIBUTES = 0x8;

  TbString mName;
  ULONG mIdentifier = 0;
  ULONG mIndex = 0;
  ULONG mType = TB_PARAMETER_STRING;
  TbString mDescription;
  ULONG mAttributes = DEFAULT_ATTRIBUTES;
  bool mChanged = false;
  TbString mValueText;  // a string's value; the text of an enumeration's current position
  TbString mDefaultText;
  LONGLONG mIntValue = 0;
  LONGLONG mIntDefault = 0;
  LONGLONG mIntMinimum = 0;
  LONGLONG mIntMaximum = 0;
  double mRealValue = 0.0;
  double mRealDefault = 0.0;
  double mRealMinimum = 0.0;
  double mRealMaximum = 0.0;
  std::vector<TbString> mEnumTexts;  // position 0 first
};

struct TbParameterRepositoryData {
  static constexpr ULONG DEFAULT_FIRST_AUTOMATIC_ID = 0x80000000u;
  static constexpr ULONG CALLBACK_COUNT = 3;

  struct CallbackSlot {
    TbParameterCallback mCallback = nullptr;
    void* mContext = nullptr;
  };

  TbString mName;
  ULONG mIdentifier = 0;
  // Entries stay where they were allocated, so a name handed out by reference survives
  // additions.
  std::vector<std::unique_ptr<TbParameterEntry>> mEntries;
  std::map<ULONG, ULONG> mIdentifierMap;
  std::map<TbString, ULONG> mNameMap;
  ULONG mNextIdentifier = DEFAULT_FIRST_AUTOMATIC_ID;
  CallbackSlot mCallbacks[CALLBACK_COUNT];
  // Set while a hook or callback runs: they never nest. Reads run on several threads at once
  // (each grab thread asks its device for the channel count), so claiming it is one step.
  std::atomic<bool> mNotifying{false};
};

// The three value paths (64-bit integer, double, text) and the change flags. Derived classes
// rely on the order of the checks: index, type class, read-only, range, set notification.
#include <cinttypes>
#include <cstdio>

#include "TbParameterInternal.h"

using namespace tbparameter;

namespace {

// A notify-only call passes even on a read-only parameter, because Commit stores nothing for it
// and only runs the set notification.
bool RefusedAsReadOnly(const TbParameterEntry& aEntry, bool aNotifyOnly) {
  return !aNotifyOnly && (aEntry.mAttributes & TB_ATTRIBUTE_READ_ONLY) != 0;
}

}  // namespace

// The three writers share this ending and differ in the lambda passed as aStore, which compares,
// stores and reports a change. aStore runs inside this call, so the lambdas can capture the
// writer's locals by reference.
template <typename Store>
ULONG TbParameterRepository::Commit(TbParameterEntry* aEntry, bool aNotifyOnly,
                                    const TbString& aValueText, LONGLONG aValue, double aRealValue,
                                    Store aStore) {
  ULONG lResult = Notify(TB_CALLBACK_SET, *aEntry, aNotifyOnly, aValueText, aValue, aRealValue);
  // Leave before touching aEntry: a hook that refuses must stop the write, and after one that
  // removed the parameter aEntry no longer points at a live entry.
  if (lResult != TB_RESULT_OK || aNotifyOnly) return lResult;
  bool lChanged = aStore(*aEntry);
  // The flag is assigned, not or-ed, so it describes the latest write: going from 5 to 6 sets it,
  // and writing 6 again clears it.
  aEntry->mChanged = lChanged;
  if (!lChanged) return TB_RESULT_OK;
  // The value is already stored here, so an error from the change notification reaches the caller
  // without undoing the write.
  return Notify(TB_CALLBACK_CHANGED, *aEntry, false, aValueText, aValue, aRealValue);
}

ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, LONGLONG aValue, bool aNotifyOnly) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsIntegerType, TEXT_NOT_INTEGER, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  if (RefusedAsReadOnly(*lEntry, aNotifyOnly)) {
    return TB_PARAMETER_RECORD(TEXT_READ_ONLY, TB_RESULT_INVALID_ARGUMENT);
  }
  // Both limits belong to the range: with 0 to 10, the values 0 and 10 pass and 11 is refused. An
  // enumeration's position goes through this check too.
  if (aValue < lEntry->mIntMinimum || aValue > lEntry->mIntMaximum) {
    char lText[TbErrorInfo::TEXT_SIZE];
    // snprintf cuts the message to fit lText, terminator included, so a long parameter name cannot
    // overrun the buffer.
    std::snprintf(lText, sizeof(lText),
                  "Value %" PRId64 " does not fit in the range of %" PRId64 "-%" PRId64
                  " for property %s",
                  aValue, lEntry->mIntMinimum, lEntry->mIntMaximum, lEntry->mName.c_str_ascii());
    return TB_PARAMETER_RECORD(lText, TB_RESULT_INVALID_ARGUMENT);
  }
  TbString lText;
  if (lEntry->mType == TB_PARAMETER_ENUM) {
    // An enumeration position must also have a text, which the hooks receive and the lambda
    // stores. A failed lookup ends the write before Commit.
    lResult = GetEnumParameterValueByIndex(aIndex, aValue, lText);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  const bool lEnumeration = lEntry->mType == TB_PARAMETER_ENUM;
  return Commit(lEntry, aNotifyOnly, lText, aValue, 0.0, [&](TbParameterEntry& aStored) {
    // Compare before overwriting, or every write would look unchanged.
    bool lChanged = aStored.mIntValue != aValue;
    aStored.mIntValue = aValue;
    if (lEnumeration) aStored.mValueText = lText;
    return lChanged;
  });
}

ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, double aValue, bool aNotifyOnly) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsFloatingPointType, TEXT_NOT_FLOATING, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  if (RefusedAsReadOnly(*lEntry, aNotifyOnly)) {
    return TB_PARAMETER_RECORD(TEXT_READ_ONLY, TB_RESULT_INVALID_ARGUMENT);
  }
  // NaN lies in no range: it is refused with the range text.
  if (!InRange(aValue, lEntry->mRealMinimum, lEntry->mRealMaximum)) {
    char lText[TbErrorInfo::TEXT_SIZE];
    std::snprintf(lText, sizeof(lText),
                  "Value %f does not fit in the range of %f-%f for property %s", aValue,
                  lEntry->mRealMinimum, lEntry->mRealMaximum, lEntry->mName.c_str_ascii());
    return TB_PARAMETER_RECORD(lText, TB_RESULT_INVALID_ARGUMENT);
  }
  // The hooks get the new number in aRealValue; the text and integer arguments are only fillers
  // for this type.
  return Commit(lEntry, aNotifyOnly, EmptyText(), 0, aValue, [&](TbParameterEntry& aStored) {
    // The comparison is exact, without a tolerance: 0.5 to 0.5000001 counts as a change, while 0.0
    // to -0.0 does not, though the new sign is stored.
    bool lChanged = aStored.mRealValue != aValue;
    aStored.mRealValue = aValue;
    return lChanged;
  });
}

ULONG TbParameterRepository::SetParameterByIndex(ULONG aIndex, const TbString& aValue,
                                                 bool aNotifyOnly) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsStringOrEnumType, "Parameter type is not a string or enumeration!",
              TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  if (RefusedAsReadOnly(*lEntry, aNotifyOnly)) {
    return TB_PARAMETER_RECORD(TEXT_READ_ONLY, TB_RESULT_INVALID_ARGUMENT);
  }
  // Our own copy: the caller's text may belong to a parameter a hook removes.
  const TbString lText(aValue);
  LONGLONG lPosition = 0;
  const bool lEnumeration = lEntry->mType == TB_PARAMETER_ENUM;
  // Any lookup failure is reported with this one text and code. A plain string skips the lookup,
  // so its hooks see position 0.
  if (lEnumeration && FindEnumValueByIndex(aIndex, lText, lPosition) != TB_RESULT_OK) {
    return TB_PARAMETER_RECORD("Specified value was not found as an enumeration value!",
                               TB_RESULT_NOT_FOUND);
  }
  return Commit(lEntry, aNotifyOnly, lText, lPosition, 0.0, [&](TbParameterEntry& aStored) {
    bool lChanged = aStored.mValueText != lText;
    aStored.mValueText = lText;
    // Text and position must move together, because the text read resolves an enumeration through
    // mIntValue and not through mValueText.
    if (lEnumeration) aStored.mIntValue = lPosition;
    return lChanged;
  });
}

ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, LONGLONG& aValue) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry =
      EntryOf(aIndex, IsIntegerType, TEXT_NOT_INTEGER, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  // The notification runs before the value is read, so a hook can first write a fresh value into
  // the entry. If it refuses or removes the parameter, the error returns before lEntry is read
  // again and aValue keeps its content.
  lResult = Notify(TB_CALLBACK_GET, *lEntry, false, EmptyText(), 0, 0.0);
  if (lResult != TB_RESULT_OK) return lResult;
  aValue = lEntry->mIntValue;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, double& aValue) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry =
      EntryOf(aIndex, IsFloatingPointType, TEXT_NOT_FLOATING, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  lResult = Notify(TB_CALLBACK_GET, *lEntry, false, EmptyText(), 0, 0.0);
  if (lResult != TB_RESULT_OK) return lResult;
  aValue = lEntry->mRealValue;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetParameterByIndex(ULONG aIndex, TbString& aValue) const {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsStringOrEnumType, "Parameter type is not a string or an enumeration!",
              TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  lResult = Notify(TB_CALLBACK_GET, *lEntry, false, EmptyText(), 0, 0.0);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lEntry->mType == TB_PARAMETER_STRING) {
    aValue = lEntry->mValueText;
  } else {
    // The text is looked up from the current position, not taken from mValueText; a position
    // without a text reads as an empty string.
    const TbString* lText = EnumText(*lEntry, lEntry->mIntValue);
    aValue = lText != nullptr ? *lText : TbString();
  }
  // Reading the text also clears the change flag, which the two number reads leave alone. This is
  // why lEntry is not const here.
  lEntry->mChanged = false;
  return TB_RESULT_OK;
}

// Asking consumes the flag: after one change the first call gives true and the next false, until
// another write changes the value. An index without an entry gives false.
bool TbParameterRepository::HasParameterChangedByIndex(ULONG aIndex) const {
  TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return false;
  bool lChanged = lEntry->mChanged;
  lEntry->mChanged = false;
  return lChanged;
}

bool TbParameterRepository::HasParameterChanged(const TbString& aName) const {
  // An unknown name yields an index that no entry has, so the answer is false.
  return HasParameterChangedByIndex(GetIndex(aName));
}

bool TbParameterRepository::HasParameterChanged(ULONG aIdentifier) const {
  return HasParameterChangedByIndex(GetIndex(aIdentifier));
}

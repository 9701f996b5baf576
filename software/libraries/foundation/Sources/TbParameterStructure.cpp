// Shaping the parameters: adding, removing, ranges and descriptions.
#include <memory>

#include "TbParameterInternal.h"

using namespace tbparameter;

namespace {

// The full 64-bit range given to integer parameters that are added without limits of their own.
constexpr LONGLONG kInt64Minimum = std::numeric_limits<LONGLONG>::min();
constexpr LONGLONG kInt64Maximum = std::numeric_limits<LONGLONG>::max();

}  // namespace

// The common base of the three ways to add a parameter; the ranged forms below call it first and
// then fill in numbers. All checks come before the entry is made, so a refused call leaves the
// table and both maps as they were.
ULONG TbParameterRepository::AddParameter(const TbString& aName, ULONG aType, ULONG aIdentifier,
                                          const TbString& aDefault) {
  if (aName.empty()) {
    return TB_PARAMETER_RECORD("Invalid name, it must be non-empty!", TB_RESULT_INVALID_ARGUMENT);
  }
  if (HasParameter(aName)) {
    return TB_PARAMETER_RECORD("Parameter already exists!", TB_RESULT_STATE_ERROR);
  }
  if (aType > TB_PARAMETER_FLOAT) {
    return TB_PARAMETER_RECORD("Invalid property type!", TB_RESULT_INVALID_ARGUMENT);
  }
  // The counter advances even when the identifier turns out to be taken.
  ULONG lIdentifier = aIdentifier;
  if (lIdentifier == DEFAULT_AUTOMATIC_ID) lIdentifier = mData->mNextIdentifier++;
  if (HasParameter(lIdentifier)) {
    return TB_PARAMETER_RECORD("Parameter with the specified identifier already exists!",
                               TB_RESULT_STATE_ERROR);
  }

  // The table owns entries through pointers, so an entry keeps its address while the table grows
  // or others are removed. StillHeld depends on that.
  auto lEntry = std::make_unique<TbParameterEntry>();
  lEntry->mName = aName;
  lEntry->mIdentifier = lIdentifier;
  // New entries go to the end, so the current size is the index this one will have.
  lEntry->mIndex = static_cast<ULONG>(mData->mEntries.size());
  lEntry->mType = aType;
  if (IsFloatingPointType(aType)) {
    lEntry->mRealMinimum = -DOUBLE_LIMIT;
    lEntry->mRealMaximum = DOUBLE_LIMIT;
  } else if (aType == TB_PARAMETER_BOOL) {
    // Only the upper limit needs setting; the lower one keeps the entry's initial value. An
    // enumeration keeps both initial limits.
    lEntry->mIntMaximum = 1;
  } else if (IsIntegerType(aType) && aType != TB_PARAMETER_ENUM) {
    lEntry->mIntMinimum = kInt64Minimum;
    lEntry->mIntMaximum = kInt64Maximum;
  }
  lEntry->mDefaultText = aDefault;
  lEntry->mValueText = aDefault;

  // The index is read before the move, which leaves lEntry null.
  ULONG lIndex = lEntry->mIndex;
  mData->mEntries.push_back(std::move(lEntry));
  // Table, identifier map and name map must agree on the index. Whoever adds or removes entries
  // has to update all three.
  mData->mIdentifierMap[lIdentifier] = lIndex;
  mData->mNameMap[aName] = lIndex;
  return TB_RESULT_OK;
}

// Adds the parameter without a text, then sets its numbers and its range. A default outside the
// limits is replaced by the minimum, even when it lies above the maximum: with limits 10 to 20,
// both 5 and 25 become 10.
ULONG TbParameterRepository::AddParameter(const TbString& aName, ULONG aType, LONGLONG aMinimum,
                                          LONGLONG aMaximum, ULONG aIdentifier, LONGLONG aDefault) {
  if (!IsIntegerType(aType)) {
    return TB_PARAMETER_RECORD(TEXT_NOT_INTEGER, TB_RESULT_INVALID_ARGUMENT);
  }
  ULONG lResult = AddParameter(aName, aType, aIdentifier, TbString());
  if (lResult != TB_RESULT_OK) return lResult;
  // An enumeration's default names a position whose text may come later.
  LONGLONG lDefault = aDefault;
  if (aType != TB_PARAMETER_ENUM && (aDefault < aMinimum || aDefault > aMaximum)) {
    lDefault = aMinimum;
  }
  // Looked up by name, because with DEFAULT_AUTOMATIC_ID the identifier was chosen inside the call
  // above and is not known here.
  TbParameterEntry* lEntry = Held(GetIndex(aName));
  if (lEntry == nullptr) return TB_PARAMETER_RECORD(TEXT_NO_NAME, TB_RESULT_NOT_FOUND);
  // Value and default start out equal. They are written straight into the entry, so adding a
  // parameter runs no hook or callback.
  lEntry->mIntValue = lDefault;
  lEntry->mIntDefault = lDefault;
  return SetParameterRange(aName, aMinimum, aMaximum);
}

ULONG TbParameterRepository::AddParameter(const TbString& aName, ULONG aType, double aMinimum,
                                          double aMaximum, ULONG aIdentifier, double aDefault) {
  if (!IsFloatingPointType(aType)) {
    return TB_PARAMETER_RECORD(TEXT_NOT_FLOATING, TB_RESULT_INVALID_ARGUMENT);
  }
  ULONG lResult = AddParameter(aName, aType, aIdentifier, TbString());
  if (lResult != TB_RESULT_OK) return lResult;
  // InRange is false for NaN, so a NaN default also ends up as the minimum. With limits 0.0 to
  // 1.0, a default of 1.5 becomes 0.0.
  double lDefault = InRange(aDefault, aMinimum, aMaximum) ? aDefault : aMinimum;
  TbParameterEntry* lEntry = Held(GetIndex(aName));
  if (lEntry == nullptr) return TB_PARAMETER_RECORD(TEXT_NO_NAME, TB_RESULT_NOT_FOUND);
  lEntry->mRealValue = lDefault;
  lEntry->mRealDefault = lDefault;
  return SetParameterRange(aName, aMinimum, aMaximum);
}

// Everything behind the removed entry moves down by one, so indexes kept by a caller go stale
// while identifiers and names stay valid. To remove several by index, go from the highest to the
// lowest.
ULONG TbParameterRepository::RemoveParameterByIndex(ULONG aIndex) {
  TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  // The map entries go first because their keys are read from lEntry, which the erase from the
  // table destroys.
  mData->mIdentifierMap.erase(lEntry->mIdentifier);
  mData->mNameMap.erase(lEntry->mName);
  mData->mEntries.erase(mData->mEntries.begin() + aIndex);
  // Brings the moved entries and both maps back in line. After removing index 1 of three entries,
  // the one that was at 2 now sits at 1, and its mIndex and both map values are rewritten to 1.
  // The cost grows with the number of entries behind the gap.
  for (ULONG lIndex = aIndex; lIndex < mData->mEntries.size(); ++lIndex) {
    TbParameterEntry& lBehind = *mData->mEntries[lIndex];
    lBehind.mIndex = lIndex;
    mData->mIdentifierMap[lBehind.mIdentifier] = lIndex;
    mData->mNameMap[lBehind.mName] = lIndex;
  }
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::RemoveParameter(const TbString& aName) {
  return Forward(aName, [&](ULONG aIndex) { return RemoveParameterByIndex(aIndex); });
}

ULONG TbParameterRepository::RemoveParameter(ULONG aIdentifier) {
  return Forward(aIdentifier, [&](ULONG aIndex) { return RemoveParameterByIndex(aIndex); });
}

// Both limits are checked before either is stored, so a refused call leaves the old range whole.
// The current value and the default are not adjusted to a new range.
ULONG TbParameterRepository::SetParameterRangeByIndex(ULONG aIndex, double aMinimum,
                                                      double aMaximum) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsFloatingPointType, TEXT_NOT_FLOATING, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  // A float parameter is held to what a float can represent: a maximum of 1e39 is refused for it,
  // since the largest float is about 3.4e38, but accepted for a double. NaN and the infinities
  // fail InRange for both.
  double lLimit = lEntry->mType == TB_PARAMETER_FLOAT ? FLOAT_LIMIT : DOUBLE_LIMIT;
  if (!InRange(aMinimum, -lLimit, lLimit) || !InRange(aMaximum, -lLimit, lLimit)) {
    return TB_PARAMETER_RECORD(TEXT_BAD_LIMITS, TB_RESULT_INVALID_ARGUMENT);
  }
  lEntry->mRealMinimum = aMinimum;
  lEntry->mRealMaximum = aMaximum;
  return TB_RESULT_OK;
}

// As in the double form, value and default stay as they are. For a bool each limit must be 0 or 1,
// so 0 to 2 is refused while 1 to 1 is accepted and pins the range to true.
ULONG TbParameterRepository::SetParameterRangeByIndex(ULONG aIndex, LONGLONG aMinimum,
                                                      LONGLONG aMaximum) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsIntegerType, TEXT_NOT_INTEGER, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  // Only the bool has limits narrower than the 64-bit range.
  if (lEntry->mType == TB_PARAMETER_BOOL &&
      (aMinimum < 0 || aMinimum > 1 || aMaximum < 0 || aMaximum > 1)) {
    return TB_PARAMETER_RECORD(TEXT_BAD_LIMITS, TB_RESULT_INVALID_ARGUMENT);
  }
  lEntry->mIntMinimum = aMinimum;
  lEntry->mIntMaximum = aMaximum;
  return TB_RESULT_OK;
}

// The type of the limits picks the overload. Integer literals passed for a floating point
// parameter would not select this form, so write them as doubles.
ULONG TbParameterRepository::SetParameterRange(const TbString& aName, double aMinimum,
                                               double aMaximum) {
  return Forward(
      aName, [&](ULONG aIndex) { return SetParameterRangeByIndex(aIndex, aMinimum, aMaximum); });
}

ULONG TbParameterRepository::SetParameterRange(ULONG aIdentifier, double aMinimum,
                                               double aMaximum) {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return SetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
  });
}

ULONG TbParameterRepository::SetParameterRange(const TbString& aName, LONGLONG aMinimum,
                                               LONGLONG aMaximum) {
  return Forward(
      aName, [&](ULONG aIndex) { return SetParameterRangeByIndex(aIndex, aMinimum, aMaximum); });
}

ULONG TbParameterRepository::SetParameterRange(ULONG aIdentifier, LONGLONG aMinimum,
                                               LONGLONG aMaximum) {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return SetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
  });
}

// Assigns the text without notifying. References handed out earlier by the description getters
// show the new text.
ULONG TbParameterRepository::SetParameterDescriptionByIndex(ULONG aIndex, const TbString& aText) {
  TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  lEntry->mDescription = aText;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::SetParameterDescription(const TbString& aName, const TbString& aText) {
  return Forward(aName,
                 [&](ULONG aIndex) { return SetParameterDescriptionByIndex(aIndex, aText); });
}

ULONG TbParameterRepository::SetParameterDescription(ULONG aIdentifier, const TbString& aText) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return SetParameterDescriptionByIndex(aIndex, aText); });
}

// The base has no source of descriptions: it refuses and leaves no error record. Loading is up to
// a derived class.
ULONG TbParameterRepository::LoadParameterDescription(const TbString&, ULONG) {
  return TB_RESULT_NOT_SUPPORTED;
}

// The repository's life, its lookups, attributes and defaults.
#include <new>

#include "TbParameterInternal.h"

using namespace tbparameter;

// A function-local static is built on first use, so lookups that return a reference have something
// valid to refer to even during the start-up of other static objects.
const TbString& tbparameter::EmptyText() {
  static const TbString lEmpty;
  return lEmpty;
}

// Takes the data block from TbObject's allocator and builds the data in it by placement new. The
// destructor has to undo both steps separately.
TbParameterRepository::TbParameterRepository(const TbString& aName, ULONG aIdentifier) {
  void* lBlock = TbObject::operator new(sizeof(TbParameterRepositoryData));
  // This allocator can answer with null instead of throwing; building the data in a null block
  // would be undefined, so the failure becomes the standard exception here.
  if (lBlock == nullptr) throw std::bad_alloc();
  mData = new (lBlock) TbParameterRepositoryData();
  mData->mName = aName;
  mData->mIdentifier = aIdentifier;
}

TbParameterRepository::~TbParameterRepository() {
  mData->mNameMap.clear();
  mData->mIdentifierMap.clear();
  // Placement new has no matching delete expression: the destructor is called by hand, and only
  // then does the memory go back to the allocator it came from.
  mData->~TbParameterRepositoryData();
  TbObject::operator delete(mData);
}

// The checked way to an entry: a bad index leaves an error record and gives null. Callers can
// therefore return TB_RESULT_NOT_FOUND without recording again. Held is the silent counterpart.
// The pointer stays owned by the table and is valid until the parameter is removed.
TbParameterEntry* TbParameterRepository::EntryAt(ULONG aIndex) const {
  // The count is asked virtually; the table bounds the index whatever a derived class says.
  if (aIndex >= GetParameterCount() || aIndex >= mData->mEntries.size()) {
    TB_PARAMETER_RECORD(TEXT_NO_PARAMETER, TB_RESULT_NOT_FOUND);
    return nullptr;
  }
  return mData->mEntries[aIndex].get();
}

// EntryAt plus a check of the type by the predicate given. aResult is written only on failure, so
// callers set it to TB_RESULT_OK first and return it when the pointer is null. The text and code
// for a wrong type come from the caller because readers and writers report it differently: reading
// a range gives TB_RESULT_STATE_ERROR, setting one TB_RESULT_INVALID_ARGUMENT.
TbParameterEntry* TbParameterRepository::EntryOf(ULONG aIndex, bool (*aIsClass)(ULONG),
                                                 const char* aText, ULONG aCode,
                                                 ULONG& aResult) const {
  TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) {
    aResult = TB_RESULT_NOT_FOUND;
  } else if (!aIsClass(lEntry->mType)) {
    aResult = TB_PARAMETER_RECORD(aText, aCode);
    lEntry = nullptr;
  }
  return lEntry;
}

// Bounds the index by the table alone and records nothing, which suits lookups where a missing
// parameter is an ordinary answer. The by-name and by-identifier getters hand it the result of
// GetIndex unchecked and rely on DEFAULT_NOT_FOUND lying beyond the table.
TbParameterEntry* TbParameterRepository::Held(ULONG aIndex) const {
  return aIndex < mData->mEntries.size() ? mData->mEntries[aIndex].get() : nullptr;
}

// Tells whether the entry seen before a notification is still the one under its identifier. aEntry
// is compared and not dereferenced, as it may already be freed. Removing another parameter shifts
// indexes but not the entry's address, so the search goes by identifier. The type is compared as
// well, because a new entry can be given the address of a freed one.
bool TbParameterRepository::StillHeld(const TbParameterEntry* aEntry, ULONG aIdentifier,
                                      ULONG aType) const {
  const TbParameterEntry* lNow = Held(GetIndex(aIdentifier));
  return lNow != nullptr && lNow == aEntry && lNow->mType == aType;
}

// Turns a name into an index for Forward. aIndex is written only on success, and the record names
// the kind of key that failed, which EntryAt could not tell from an index.
ULONG TbParameterRepository::Resolve(const TbString& aName, ULONG& aIndex) const {
  if (!HasParameter(aName)) return TB_PARAMETER_RECORD(TEXT_NO_NAME, TB_RESULT_NOT_FOUND);
  aIndex = GetIndex(aName);
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::Resolve(ULONG aIdentifier, ULONG& aIndex) const {
  if (!HasParameter(aIdentifier)) {
    return TB_PARAMETER_RECORD(TEXT_NO_IDENTIFIER, TB_RESULT_NOT_FOUND);
  }
  aIndex = GetIndex(aIdentifier);
  return TB_RESULT_OK;
}

const TbString& TbParameterRepository::GetName() const { return mData->mName; }

ULONG TbParameterRepository::GetID() const { return mData->mIdentifier; }

// The base answer is the size of the table. EntryAt asks for this count through the virtual call,
// so an override that gives less hides the entries at the end from access by index, though not
// from Held.
ULONG TbParameterRepository::GetParameterCount() const {
  return static_cast<ULONG>(mData->mEntries.size());
}

bool TbParameterRepository::HasParameter(const TbString& aName) const {
  return mData->mNameMap.count(aName) != 0;
}

bool TbParameterRepository::HasParameter(ULONG aIdentifier) const {
  return mData->mIdentifierMap.count(aIdentifier) != 0;
}

// A missing key is not an error here: DEFAULT_NOT_FOUND comes back without a record. The index
// holds only until a parameter in front of it is removed; the identifier is the lasting key.
ULONG TbParameterRepository::GetIndex(ULONG aIdentifier) const {
  auto lFound = mData->mIdentifierMap.find(aIdentifier);
  return lFound == mData->mIdentifierMap.end() ? DEFAULT_NOT_FOUND : lFound->second;
}

ULONG TbParameterRepository::GetIndex(const TbString& aName) const {
  auto lFound = mData->mNameMap.find(aName);
  return lFound == mData->mNameMap.end() ? DEFAULT_NOT_FOUND : lFound->second;
}

ULONG TbParameterRepository::GetIdentifier(const TbString& aName) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aName));
  return lEntry == nullptr ? DEFAULT_NOT_FOUND : lEntry->mIdentifier;
}

// The number given here is an index, not an identifier, unlike in most overloads that take a
// ULONG. It goes through EntryAt, so a bad index is recorded, while an unknown name in the
// overload above is not.
ULONG TbParameterRepository::GetIdentifier(ULONG aIndex) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  return lEntry == nullptr ? DEFAULT_NOT_FOUND : lEntry->mIdentifier;
}

ULONG TbParameterRepository::GetParameterTypeByIndex(ULONG aIndex) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  return lEntry == nullptr ? TB_PARAMETER_INVALID : lEntry->mType;
}

// Unknown names answer TB_PARAMETER_INVALID without touching the error record, so this can serve
// as a silent probe; the form by index records.
ULONG TbParameterRepository::GetParameterType(const TbString& aName) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aName));
  return lEntry == nullptr ? TB_PARAMETER_INVALID : lEntry->mType;
}

ULONG TbParameterRepository::GetParameterType(ULONG aIdentifier) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aIdentifier));
  return lEntry == nullptr ? TB_PARAMETER_INVALID : lEntry->mType;
}

// The reference points into the entry itself. It must be copied if it is to outlive the removal of
// the parameter.
const TbString& TbParameterRepository::GetParameterNameByIndex(ULONG aIndex) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  return lEntry == nullptr ? EmptyText() : lEntry->mName;
}

const TbString& TbParameterRepository::GetParameterName(ULONG aIdentifier) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aIdentifier));
  return lEntry == nullptr ? EmptyText() : lEntry->mName;
}

const TbString& TbParameterRepository::GetParameterDescriptionByIndex(ULONG aIndex) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  return lEntry == nullptr ? EmptyText() : lEntry->mDescription;
}

// The reference shows later changes too: SetParameterDescription assigns to the same string.
const TbString& TbParameterRepository::GetParameterDescription(const TbString& aName) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aName));
  return lEntry == nullptr ? EmptyText() : lEntry->mDescription;
}

const TbString& TbParameterRepository::GetParameterDescription(ULONG aIdentifier) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aIdentifier));
  return lEntry == nullptr ? EmptyText() : lEntry->mDescription;
}

// The overload is chosen by the type of the output variables and must match the parameter: doubles
// for floating point types, LONGLONGs for integer types. On a mismatch or a bad index both outputs
// keep their old contents.
ULONG TbParameterRepository::GetParameterRangeByIndex(ULONG aIndex, double& aMinimum,
                                                      double& aMaximum) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry =
      EntryOf(aIndex, IsFloatingPointType, "Parameter is not a floating point type!",
              TB_RESULT_STATE_ERROR, lResult);
  if (lEntry == nullptr) return lResult;
  aMinimum = lEntry->mRealMinimum;
  aMaximum = lEntry->mRealMaximum;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetParameterRangeByIndex(ULONG aIndex, LONGLONG& aMinimum,
                                                      LONGLONG& aMaximum) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry = EntryOf(
      aIndex, IsIntegerType, "Parameter is not an integer type!", TB_RESULT_STATE_ERROR, lResult);
  if (lEntry == nullptr) return lResult;
  aMinimum = lEntry->mIntMinimum;
  aMaximum = lEntry->mIntMaximum;
  return TB_RESULT_OK;
}

// The lambda captures the outputs by reference, so the by-index form fills the caller's variables
// directly, and their type picks the double overload.
ULONG TbParameterRepository::GetParameterRange(const TbString& aName, double& aMinimum,
                                               double& aMaximum) const {
  return Forward(
      aName, [&](ULONG aIndex) { return GetParameterRangeByIndex(aIndex, aMinimum, aMaximum); });
}

ULONG TbParameterRepository::GetParameterRange(ULONG aIdentifier, double& aMinimum,
                                               double& aMaximum) const {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return GetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
  });
}

ULONG TbParameterRepository::GetParameterRange(const TbString& aName, LONGLONG& aMinimum,
                                               LONGLONG& aMaximum) const {
  return Forward(
      aName, [&](ULONG aIndex) { return GetParameterRangeByIndex(aIndex, aMinimum, aMaximum); });
}

ULONG TbParameterRepository::GetParameterRange(ULONG aIdentifier, LONGLONG& aMinimum,
                                               LONGLONG& aMaximum) const {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return GetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
  });
}

// DEFAULT_NOT_FOUND is the answer for a missing parameter, so compare with it before testing
// single bits.
ULONG TbParameterRepository::GetAttributesByIndex(ULONG aIndex) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  return lEntry == nullptr ? DEFAULT_NOT_FOUND : lEntry->mAttributes;
}

ULONG TbParameterRepository::GetAttributes(const TbString& aName) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aName));
  return lEntry == nullptr ? DEFAULT_NOT_FOUND : lEntry->mAttributes;
}

ULONG TbParameterRepository::GetAttributes(ULONG aIdentifier) const {
  const TbParameterEntry* lEntry = Held(GetIndex(aIdentifier));
  return lEntry == nullptr ? DEFAULT_NOT_FOUND : lEntry->mAttributes;
}

// Replaces the whole attribute word. To change one bit, read the word first and write it back
// combined. No hook or callback is told of the change.
ULONG TbParameterRepository::SetAttributesByIndex(ULONG aIndex, ULONG aAttributes) {
  TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  lEntry->mAttributes = aAttributes;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::SetAttributes(const TbString& aName, ULONG aAttributes) {
  return Forward(aName, [&](ULONG aIndex) { return SetAttributesByIndex(aIndex, aAttributes); });
}

ULONG TbParameterRepository::SetAttributes(ULONG aIdentifier, ULONG aAttributes) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return SetAttributesByIndex(aIndex, aAttributes); });
}

// There is no type check in the three default getters: the type of aDefault decides which field is
// read, so it has to match the kind of the parameter.
ULONG TbParameterRepository::GetDefaultByIndex(ULONG aIndex, double& aDefault) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  aDefault = lEntry->mRealDefault;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetDefaultByIndex(ULONG aIndex, LONGLONG& aDefault) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  aDefault = lEntry->mIntDefault;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetDefaultByIndex(ULONG aIndex, TbString& aDefault) const {
  const TbParameterEntry* lEntry = EntryAt(aIndex);
  if (lEntry == nullptr) return TB_RESULT_NOT_FOUND;
  aDefault = lEntry->mDefaultText;
  return TB_RESULT_OK;
}

// Forward has already recorded an unknown name and returns before the lambda runs, so aDefault is
// untouched in that case.
ULONG TbParameterRepository::GetDefault(const TbString& aName, double& aDefault) const {
  return Forward(aName, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

ULONG TbParameterRepository::GetDefault(ULONG aIdentifier, double& aDefault) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

ULONG TbParameterRepository::GetDefault(const TbString& aName, LONGLONG& aDefault) const {
  return Forward(aName, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

ULONG TbParameterRepository::GetDefault(ULONG aIdentifier, LONGLONG& aDefault) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

ULONG TbParameterRepository::GetDefault(const TbString& aName, TbString& aDefault) const {
  return Forward(aName, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

ULONG TbParameterRepository::GetDefault(ULONG aIdentifier, TbString& aDefault) const {
  return Forward(aIdentifier, [&](ULONG aIndex) { return GetDefaultByIndex(aIndex, aDefault); });
}

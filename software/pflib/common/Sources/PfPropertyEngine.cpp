// Finding, reading, writing and listing the entries of a library's property table.
#include <strings.h>

#include "PfCore.h"

namespace {

// One cursor per library: iterations over two handles of one library must not interleave.
const PfProperty* sCursor = nullptr;

// The table must end with an entry whose name is null, or the search runs past it. Case is
// ignored, so "serial" finds "Serial", and hidden entries are found too: hiding affects iteration
// only.
const PfProperty* Find(const PfProperty* aTable, const char* aName) {
  for (const PfProperty* lEntry = aTable; lEntry->mName != nullptr; ++lEntry) {
    if (strcasecmp(lEntry->mName, aName) == 0) return lEntry;
  }
  return nullptr;
}

// Bytes that a value type takes in the EEPROM. PF_TYPE_INT is a single byte, not a machine int; 0
// marks types such as float and array that have no byte width.
int WidthOf(int aType) {
  switch (aType) {
    case PF_TYPE_BYTE:
    case PF_TYPE_INT: return 1;
    case PF_TYPE_INT16: return 2;
    case PF_TYPE_INT24: return 3;
    case PF_TYPE_INT32: return 4;
    default: return 0;
  }
}

// Sets the type before reading, so aValue->mType is changed even when the read then fails.
int Read(PfHandle aHandle, const PfProperty& aEntry, PfValue* aValue) {
  aValue->mType = aEntry.mType;
  // The mask drops the hidden bit: "EepromCode" has kind 0x80, which becomes 0 and is read from
  // the EEPROM.
  switch (aEntry.mKind & 0x1F) {
    case PF_KIND_EEPROM: {
      if (aEntry.mType == PF_TYPE_ARRAY) return aEntry.mRead != nullptr ? aEntry.mRead(aHandle, aValue) : PF_ERR_NO_HANDLER;
      const int lWidth = WidthOf(aEntry.mType);
      if (lWidth == 0) return PF_ERR_ARGUMENT;
      uint32_t lValue = 0;
      for (int lByte = 0; lByte < lWidth; ++lByte) {
        const int lRead = pfReadEeprom(aHandle, static_cast<unsigned>(aEntry.mSource + lByte));
        if (lRead < 0) return lRead;
        // Least significant byte first: 0x34 followed by 0x12 gives 0x1234. Narrow values are not
        // sign-extended, so two bytes of 0xFF give 65535.
        lValue |= static_cast<uint32_t>(lRead & 0xFF) << (8 * lByte);
      }
      aValue->mValue.mInt = static_cast<int32_t>(lValue);
      return PF_OK;
    }
    case PF_KIND_REGISTER: {
      const int lRead = pfReadReg(aHandle, static_cast<int>(aEntry.mSource));
      // Negative results are error codes, so a register value must be 0 or more to get through.
      if (lRead < 0) return lRead;
      aValue->mValue.mInt = lRead;
      return PF_OK;
    }
    case PF_KIND_HEADER: {
      const PfCommonRecord& lRecord = *PfCommonOf(aHandle);
      // The stored header bytes count only while this flag is set; without it no field is read.
      if ((lRecord.mFlags & PF_FLAG_HEADER_VALID) == 0) return PF_ERR_HEADER;
      int32_t lValue = 0;
      if (!PfHeaderField(lRecord, static_cast<int>(aEntry.mSource), aEntry.mType, lValue)) return PF_ERR_ARGUMENT;
      // A serial number of 0x80000000 or more is a value like any other, not an error code.
      aValue->mValue.mInt = lValue;
      return PF_OK;
    }
    case PF_KIND_HANDLER:
      return aEntry.mRead != nullptr ? aEntry.mRead(aHandle, aValue) : PF_ERR_NO_HANDLER;
    default:
      return PF_ERR_UNKNOWN_CASE;
  }
}

// From the cursor on, the first entry that iteration shows (the end entry at the end).
const PfProperty* SkipHidden(const PfProperty* aEntry) {
  while (aEntry->mName != nullptr && (aEntry->mKind & PF_KIND_HIDDEN) != 0) ++aEntry;
  return aEntry;
}

}  // namespace

int pfGetProperty(PfHandle aHandle, const char* aName, PfValue* aValue) {
  const PfProperty* lTable = getPropertyList(aHandle);
  if (lTable == nullptr) return PF_ERR_NO_SYMBOL;
  if (aName == nullptr || aValue == nullptr) return PF_ERR_ARGUMENT;
  const PfProperty* lEntry = Find(lTable, aName);
  if (lEntry == nullptr) return PF_ERR_UNKNOWN_PROPERTY;
  return Read(aHandle, *lEntry, aValue);
}

// Checks in a fixed order: table, arguments, name, type, then write handler. A wrongly typed write
// to a read-only entry therefore reports the type mismatch. The range of the value is not checked
// here but left to the handler.
int pfSetProperty(PfHandle aHandle, const char* aName, PfValue* aValue) {
  const PfProperty* lTable = getPropertyList(aHandle);
  if (lTable == nullptr) return PF_ERR_NO_SYMBOL;
  if (aName == nullptr || aValue == nullptr) return PF_ERR_ARGUMENT;
  const PfProperty* lEntry = Find(lTable, aName);
  if (lEntry == nullptr) return PF_ERR_UNKNOWN_PROPERTY;
  if (aValue->mType == PF_TYPE_ANY) {
    // Written into the caller's own value, so a value reused for another property keeps this type
    // instead of PF_TYPE_ANY.
    aValue->mType = lEntry->mType;
  } else if (aValue->mType != lEntry->mType) {
    // Types must be equal, not just compatible: PF_TYPE_INT32 is refused for a PF_TYPE_INT16
    // entry.
    return PF_ERR_TYPE_MISMATCH;
  }
  if (lEntry->mWrite == nullptr) return PF_ERR_READ_ONLY;
  return lEntry->mWrite(aHandle, aValue);
}

// Restarts the shared cursor. Gives 1 with an entry, 0 with a null name at the end of the table,
// or a negative error.
int pfGetFirstProperty(PfHandle aHandle, const char** aName, PfValue* aValue) {
  const PfProperty* lTable = getPropertyList(aHandle);
  if (lTable == nullptr) return PF_ERR_NO_SYMBOL;
  if (aName == nullptr || aValue == nullptr) return PF_ERR_ARGUMENT;
  sCursor = SkipHidden(lTable);
  *aName = sCursor->mName;
  if (sCursor->mName == nullptr) return 0;
  const int lResult = Read(aHandle, *sCursor, aValue);
  if (lResult < 0) return lResult;  // the next call shows this entry again
  ++sCursor;
  return 1;
}

int pfGetNextProperty(PfHandle aHandle, const char** aName, PfValue* aValue) {
  const PfProperty* lTable = getPropertyList(aHandle);
  if (lTable == nullptr) return PF_ERR_NO_SYMBOL;
  if (aName == nullptr || aValue == nullptr) return PF_ERR_ARGUMENT;
  // Without an earlier pfGetFirstProperty, iteration begins at the top of the table.
  if (sCursor == nullptr) sCursor = lTable;
  const PfProperty* lEntry = SkipHidden(sCursor);
  *aName = lEntry->mName;
  // Parks the cursor on the end entry, so further calls keep giving 0 instead of walking past the
  // table.
  sCursor = lEntry;
  if (lEntry->mName == nullptr) return 0;
  ++sCursor;  // a failed read is skipped over
  const int lResult = Read(aHandle, *lEntry, aValue);
  return lResult < 0 ? lResult : 1;
}

// Leaves aValue untouched unless the result is exactly PF_OK, so a caller can preset a default.
int PfGetInt(PfHandle aHandle, const char* aName, int32_t& aValue) {
  PfValue lValue{};
  const int lResult = pfGetProperty(aHandle, aName, &lValue);
  if (lResult != PF_OK) return lResult;
  aValue = lValue.mValue.mInt;
  return PF_OK;
}

// The camera description header: its size code, its check and its two layouts.
#include "PfCore.h"

namespace {

// The seed the header check starts from, where the standard check starts from 0.
constexpr uint32_t HEADER_SEED = 0x0A260872;
constexpr int FIELD_COUNT = 14;
// Byte offsets indexed by field number, one table per layout. Field 3, for example, lies at 6 in
// the current layout and at 4 in the old one, so both tables must keep the same field order.
constexpr int kCurrentOffsets[FIELD_COUNT] = {0, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 24, 26, 30};
constexpr int kOldOffsets[FIELD_COUNT] = {0, 0, 2, 4, 9, 9, 6, 8, 10, 12, 7, 29, 25, 30};
// A word below this at offset 29 marks the old layout (its type code).
constexpr int OLD_LAYOUT_LIMIT = 100;

struct CrcTable {
  uint32_t mEntries[256];
  constexpr CrcTable() : mEntries() {
    for (uint32_t lByte = 0; lByte < 256; ++lByte) {
      uint32_t lValue = lByte;
      for (int lBit = 0; lBit < 8; ++lBit) lValue = (lValue & 1) != 0 ? 0xEDB88320u ^ (lValue >> 1) : lValue >> 1;
      mEntries[lByte] = lValue;
    }
  }
};
constexpr CrcTable kCrcTable;

// Width in header bytes, where PF_TYPE_INT takes just one. The 0 for other types makes
// PfHeaderField refuse them.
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

int WordAt(const uint8_t* aHeader, int aOffset) { return aHeader[aOffset] | (aHeader[aOffset + 1] << 8); }

}  // namespace

// The complement on entry undoes the one on exit, so an earlier result passed as aPrevious
// continues that check over further bytes. With aSize 0 it returns aPrevious unchanged.
uint32_t PfCrc32(uint32_t aPrevious, const uint8_t* aBytes, uint32_t aSize) {
  uint32_t lCrc = ~aPrevious;
  for (uint32_t lAt = 0; lAt < aSize; ++lAt) lCrc = kCrcTable.mEntries[(lCrc ^ aBytes[lAt]) & 0xFF] ^ (lCrc >> 8);
  return ~lCrc;
}

uint32_t PfEepromSize(int aCode) {
  switch (aCode) {
    case 3: case 130: return 256;
    case 4: case 131: return 512;
    case 5: case 132: return 1024;
    case 6: case 133: return 2048;
    case 134: return 4096;
    default: return 0;
  }
}

// Joins the bytes low first, without sign extension: FF FF as PF_TYPE_INT16 gives 65535, not -1.
// It trusts mHeaderLayout and does not look at the valid flag, so callers see to both. On false
// aValue keeps its old value.
bool PfHeaderField(const PfCommonRecord& aRecord, int aField, int aType, int32_t& aValue) {
  const int lWidth = WidthOf(aType);
  if (lWidth == 0 || aField < 0 || aField >= FIELD_COUNT) return false;
  const int lOffset = (aRecord.mHeaderLayout == PF_LAYOUT_OLD ? kOldOffsets : kCurrentOffsets)[aField];
  uint32_t lValue = 0;
  // A field that would run past the header's end is cut there, and its missing high bytes count as
  // zero.
  for (int lByte = 0; lByte < lWidth && lOffset + lByte < PF_HEADER_SIZE; ++lByte) {
    lValue |= static_cast<uint32_t>(aRecord.mHeader[lOffset + lByte]) << (8 * lByte);
  }
  aValue = static_cast<int32_t>(lValue);
  return true;
}

int PfReadHeader(PfHandle aHandle, uint32_t aAddressLimit) {
  PfCommonRecord& lRecord = *PfCommonOf(aHandle);
  // Cleared before the first read, so any early return leaves the header marked invalid, even if
  // an earlier call had succeeded.
  lRecord.mFlags = 0;
  const int lCode = pfReadEeprom(aHandle, 0);
  if (lCode < 0) return lCode;
  const uint32_t lSize = PfEepromSize(lCode);
  // A header the library cannot address is as unusable as one of an unknown size.
  if (lSize == 0 || lSize > aAddressLimit) return PF_BAD_HEADER;
  for (int lAt = 0; lAt < PF_HEADER_SIZE; ++lAt) {
    const int lByte = pfReadEeprom(aHandle, lSize - PF_HEADER_SIZE + static_cast<uint32_t>(lAt));
    if (lByte < 0) return lByte;
    lRecord.mHeader[lAt] = static_cast<uint8_t>(lByte);
  }
  // The check covers bytes 0 to 29 and is compared with the word at 30. Only bits 5 to 20 of the
  // CRC take part: 0x00200020 gives 0x0001.
  const uint32_t lCrc = PfCrc32(HEADER_SEED, lRecord.mHeader, 30);
  int32_t lWidth = 0, lHeight = 0;
  if (static_cast<int>((lCrc >> 5) & 0xFFFF) == WordAt(lRecord.mHeader, 30)) {
    // The layout has to be set before the fields are read, since it picks the offset table.
    lRecord.mHeaderLayout = PF_LAYOUT_CURRENT;
    lRecord.mFlags |= PF_FLAG_HEADER_VALID;
    PfHeaderField(lRecord, 1, PF_TYPE_INT16, lWidth);
    PfHeaderField(lRecord, 2, PF_TYPE_INT16, lHeight);
  } else {
    if (WordAt(lRecord.mHeader, 29) >= OLD_LAYOUT_LIMIT) return PF_BAD_HEADER;
    lRecord.mHeaderLayout = PF_LAYOUT_OLD;
    PfHeaderField(lRecord, 1, PF_TYPE_INT16, lWidth);
    PfHeaderField(lRecord, 2, PF_TYPE_INT16, lHeight);
    // The old layout stores one less than the real size.
    ++lWidth;
    ++lHeight;
    lRecord.mFlags |= PF_FLAG_HEADER_VALID;
  }
  lRecord.mResolution[0] = lWidth;
  lRecord.mResolution[1] = lHeight;
  return PF_OK;
}

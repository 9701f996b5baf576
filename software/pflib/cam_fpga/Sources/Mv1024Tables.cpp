// Look-up tables: stored ones through the EEPROM commands, working ones through the table data
// port, and the choice of the active table.
#include "Mv1024Camera.h"
#include "Win32Clock.h"

namespace {

// Moves look-up tables of up to 1024 bytes between the caller's buffer and the camera, and reads
// or switches the active one. Bit 7 of the table number picks the path: clear goes byte by byte to
// EEPROM addresses, set goes through registers 8 to 10 while register 6 holds the port open. Once
// its checks are passed, each public call raises bit 0 of register 14, and it writes that register
// to 0 at the end even after a failed transfer. An error from the transfer wins over one from the
// clean-up.
constexpr int HOLD = 14;
constexpr int MODE = 6;
constexpr int DATA_PORT = 0x01;
constexpr int TABLE_BITS = 0x06;
// In the caller's number, 0x81 is working table 1 and plain 1 is stored table 1.
constexpr int WORKING_TABLE = 0x80;
constexpr int TABLE_BYTES = 1024;  // what callers pass; longer tables would run past their buffers
// WaitForCamera does not sleep between polls, so its longest wait is the time of 30 register
// reads.
constexpr int BUSY_READINGS = 30;
constexpr DWORD ACCESS_SLEEP_MS = 2;

// mCount - 1 serves as a bit mask on table numbers: a count of 4 gives mask 3, so number 5 lands
// on table 1.
struct TableShape {
  int mLength;
  int mCount;
};

// The table length and count from "LUTFlags"; -921 for tables longer than a caller's buffer.
int ShapeOf(PfHandle aHandle, TableShape& aShape) {
  int32_t lFlags = 0;
  const int lResult = PfGetInt(aHandle, "LUTFlags", lFlags);
  if (lResult != PF_OK) return lResult;
  // The low four bits are the exponent of the length, the next four the count: 0x4A gives 1 << 10
  // = 1024 bytes and 4 tables.
  aShape.mLength = 1 << (lFlags & 0x0F);
  aShape.mCount = (lFlags >> 4) & 0x0F;
  return aShape.mLength > TABLE_BYTES ? PF_ERR_INVALID_VALUE : PF_OK;
}

// Stored tables lie back to back, so with 1024-byte tables number 2 starts at address 2048.
unsigned BaseOf(const TableShape& aShape, int aTable) {
  return static_cast<unsigned>(aShape.mLength) * static_cast<unsigned>(aTable & (aShape.mCount - 1));
}

// Keeps the other bits of register 14 and sleeps whether or not the write worked. Callers test for
// PF_OK before they touch the tables, and call AccessOff even when this failed.
int AccessOn(PfHandle aHandle) {
  const int lHold = pfReadReg(aHandle, HOLD);
  if (lHold < 0) return lHold;
  const int lResult = pfWriteReg(aHandle, HOLD, lHold | 1);
  Sleep(ACCESS_SLEEP_MS);
  return lResult;
}

int AccessOff(PfHandle aHandle) {
  const int lResult = pfWriteReg(aHandle, HOLD, 0);
  Sleep(ACCESS_SLEEP_MS);
  return lResult;
}

int WaitForCamera(PfHandle aHandle) {
  for (int lReading = 0; lReading < BUSY_READINGS; ++lReading) {
    const int lStatus = pfReadReg(aHandle, 4);
    // Must come before the mask: an error such as -924 has both low bits clear and would pass for
    // a ready camera.
    if (lStatus < 0) return lStatus;
    if ((lStatus & 0x03) == 0) return PF_OK;
  }
  return PF_ERR_EEPROM_BUSY;
}

// Reports the index of each byte after it is written. A failed enable keeps the loop from
// starting, so no byte is sent.
int WriteStored(PfHandle aHandle, const TableShape& aShape, int aTable, const unsigned char* aBytes) {
  int lResult = pfEepromWriteEnable(aHandle, 1);
  for (int lAt = 0; lResult == PF_OK && lAt < aShape.mLength; ++lAt) {
    lResult = pfWriteEeprom(aHandle, BaseOf(aShape, aTable) + static_cast<unsigned>(lAt), aBytes[lAt]);
    if (lResult == PF_OK && MvReport(aHandle, lAt) != 0) lResult = PF_ERR_CANCELLED;
  }
  // Runs after an error or a cancel too, so that the EEPROM does not stay writable.
  const int lDisabled = pfEepromWriteEnable(aHandle, 0);
  return lResult != PF_OK ? lResult : lDisabled;
}

// Register 6 with the data port open on the caller's working table. The data port reaches the
// table that bits 1-2 select: left at the active one, a write of another table would overwrite
// the active table instead. The transfers put register 6 back as they found it.
int PortOn(const TableShape& aShape, int aMode, int aTable) {
  // With four tables, 0x81 & 3 is 1; shifted that is 0x02, and with the port bit the low bits of
  // register 6 become 0x03.
  const int lTable = (aTable & (aShape.mCount - 1)) & 3;
  return (aMode & ~TABLE_BITS) | (lTable << 1) | DATA_PORT;
}

// aMode is register 6 as read before the port was opened: the base for PortOn and the value to put
// back. The address goes to registers 9 and 10 before the data goes to 8.
int WriteWorking(PfHandle aHandle, const TableShape& aShape, int aTable, int aMode, const unsigned char* aBytes) {
  int lResult = pfWriteReg(aHandle, MODE, PortOn(aShape, aMode, aTable));
  for (int lAt = 0; lResult == PF_OK && lAt < aShape.mLength; ++lAt) {
    lResult = pfWriteReg(aHandle, 9, lAt & 0xFF);
    if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 10, lAt >> 8);
    if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 8, aBytes[lAt]);
    // Counts bytes done, every sixteenth one: 16, 32 and so on. Bytes sent before a cancel are not
    // rolled back.
    if (lResult == PF_OK && (lAt + 1) % 16 == 0 && MvReport(aHandle, lAt + 1) != 0) lResult = PF_ERR_CANCELLED;
  }
  const int lClosed = pfWriteReg(aHandle, MODE, aMode & ~DATA_PORT);
  return lResult != PF_OK ? lResult : lClosed;
}

int ReadWorking(PfHandle aHandle, const TableShape& aShape, int aTable, unsigned char* aBytes) {
  const int lMode = pfReadReg(aHandle, MODE);
  if (lMode < 0) return lMode;
  int lResult = pfWriteReg(aHandle, MODE, PortOn(aShape, lMode, aTable));
  for (int lAt = 0; lResult == PF_OK && lAt < aShape.mLength; ++lAt) {
    lResult = pfWriteReg(aHandle, 9, lAt & 0xFF);
    if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 10, lAt >> 8);
    // Without this stop the next read would store a byte from a stale address.
    if (lResult != PF_OK) break;
    const int lByte = pfReadReg(aHandle, 8);
    if (lByte < 0) {
      lResult = lByte;
      break;
    }
    aBytes[lAt] = static_cast<unsigned char>(lByte);
    if (MvReport(aHandle, lAt) != 0) lResult = PF_ERR_CANCELLED;
  }
  const int lClosed = pfWriteReg(aHandle, MODE, lMode & ~DATA_PORT);
  return lResult != PF_OK ? lResult : lClosed;
}

}  // namespace

int pfWriteLUT(PfHandle aHandle, int aTable, unsigned char* aBytes) {
  if (aBytes == nullptr) return PF_ERR_INVALID_VALUE;
  TableShape lShape{};
  int lResult = ShapeOf(aHandle, lShape);
  if (lResult != PF_OK) return lResult;
  const int lBitMode = pfReadBitMode(aHandle);
  if (lBitMode < 0) return lBitMode;
  if ((lResult = pfSetBitMode(aHandle, 0)) != PF_OK) return lResult;
  lResult = AccessOn(aHandle);
  // Read after the switch to bit mode 0, so that WriteWorking puts back that mode's value before
  // pfSetBitMode restores the caller's mode.
  const int lMode = lResult == PF_OK ? pfReadReg(aHandle, MODE) : lResult;
  if (lMode < 0) {
    lResult = lMode;
  } else if ((aTable & WORKING_TABLE) == 0) {
    lResult = WriteStored(aHandle, lShape, aTable, aBytes);
  } else {
    lResult = WriteWorking(aHandle, lShape, aTable, lMode, aBytes);
  }
  const int lOff = AccessOff(aHandle);
  const int lRestored = pfSetBitMode(aHandle, lBitMode);
  return lResult != PF_OK ? lResult : lOff != PF_OK ? lOff : lRestored;
}

// Unlike pfWriteLUT it leaves the bit mode alone. After a cancel the bytes read so far stay in
// aBytes.
int pfReadLUT(PfHandle aHandle, int aTable, unsigned char* aBytes) {
  if (aBytes == nullptr) return PF_ERR_INVALID_VALUE;
  TableShape lShape{};
  int lResult = ShapeOf(aHandle, lShape);
  if (lResult != PF_OK) return lResult;
  lResult = AccessOn(aHandle);
  if (lResult == PF_OK && (aTable & WORKING_TABLE) == 0) {
    for (int lAt = 0; lResult == PF_OK && lAt < lShape.mLength; ++lAt) {
      // A failed byte keeps the low byte of its error, as the table's readers expect.
      aBytes[lAt] = static_cast<unsigned char>(pfReadEeprom(aHandle, BaseOf(lShape, aTable) + static_cast<unsigned>(lAt)) & 0xFF);
      if (MvReport(aHandle, lAt) != 0) lResult = PF_ERR_CANCELLED;
    }
  } else if (lResult == PF_OK) {
    lResult = ReadWorking(aHandle, lShape, aTable, aBytes);
  }
  const int lOff = AccessOff(aHandle);
  return lResult != PF_OK ? lResult : lOff;
}

// aValue is left as it was when the access, the wait or the read fails.
int MvReadActiveTable(PfHandle aHandle, PfValue* aValue) {
  if ((MvOf(aHandle).mCommon.mFlags & MV_FLAG_TABLES) == 0) return PF_NOT_SUPPORTED;
  int lResult = AccessOn(aHandle);
  if (lResult == PF_OK) lResult = WaitForCamera(aHandle);
  const int lMode = lResult == PF_OK ? pfReadReg(aHandle, MODE) : lResult;
  if (lMode >= 0) aValue->mValue.mInt = (lMode >> 1) & 3;
  const int lOff = AccessOff(aHandle);
  return lMode < 0 ? lMode : lOff;
}

int MvWriteActiveTable(PfHandle aHandle, PfValue* aValue) {
  if ((MvOf(aHandle).mCommon.mFlags & MV_FLAG_TABLES) == 0) return PF_ERR_UNSUPPORTED;
  if (aValue->mValue.mInt < 0) return PF_ERR_INVALID_VALUE;
  int lResult = AccessOn(aHandle);
  if (lResult == PF_OK) lResult = WaitForCamera(aHandle);
  const int lMode = lResult == PF_OK ? pfReadReg(aHandle, MODE) : lResult;
  if (lMode < 0) lResult = lMode;
  // Other bits of register 6 are kept: 0x21 with table 2 becomes 0x25. Only two bits of the number
  // count, so 5 selects table 1.
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, MODE, (lMode & ~TABLE_BITS) | ((aValue->mValue.mInt & 3) << 1));
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 4, 0xFF);
  const int lOff = AccessOff(aHandle);
  return lResult != PF_OK ? lResult : lOff;
}

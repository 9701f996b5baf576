// Sensor registers through the controller, the controller's own registers and the EEPROM's
// 16-bit words, each kept in the cache where the library may.
#include <cstdio>

#include "Mv640Camera.h"

void Mv64ClearCache(Mv640Record& aRecord) {
  for (uint8_t& lState : aRecord.mCacheState) lState = MV64_EMPTY;
  // pfReadReg takes both marks as not filled; for a controller register that means -1 until
  // Mv64Refresh or a write fills the slot.
  for (int lRegister = MV64_CONTROL; lRegister < MV64_CONTROL_END; ++lRegister) aRecord.mCacheState[lRegister - 0x40] = MV64_NEVER_CACHED;
}

// Sensor registers from 0x40 on would share slots with the controller registers: they go to the
// camera uncached. Controller registers are only what the library knows of them.
int pfReadReg(PfHandle aHandle, int aRegister) {
  Mv640Record& lRecord = Mv64Of(aHandle);
  if (aRegister < 0) return PF_ERR_INVALID_REGISTER;
  if (aRegister >= MV64_CONTROL) {
    if (aRegister >= MV64_CONTROL_END) return -1;
    const int lSlot = aRegister - 0x40;
    return lRecord.mCacheState[lSlot] == MV64_FILLED ? lRecord.mCache[lSlot] : -1;
  }
  const bool lCached = aRegister < MV64_CACHED_SENSOR;
  // A register that the camera changes by itself keeps its old value here until it is written or
  // the cache is cleared.
  if (lCached && lRecord.mCacheState[aRegister] == MV64_FILLED) return lRecord.mCache[aRegister];
  char lCommand[32];
  std::snprintf(lCommand, sizeof lCommand, "G %03X %02X", MV64_DEVICE, aRegister);
  const int lValue = PfPicValue(Mv64Serial(aHandle), PF_PIC_MV640, lCommand);
  if (lValue >= 0 && lCached) {
    lRecord.mCache[aRegister] = static_cast<uint16_t>(lValue);
    lRecord.mCacheState[aRegister] = MV64_FILLED;
  }
  return lValue;
}

int pfWriteReg(PfHandle aHandle, int aRegister, int aValue) {
  Mv640Record& lRecord = Mv64Of(aHandle);
  char lCommand[32];
  if (aRegister < 0 || aRegister >= MV64_CONTROL_END) return PF_ERR_INVALID_REGISTER;
  if (aRegister >= MV64_CONTROL) {
    const int lSlot = aRegister - 0x40;
    // The slot takes the value because pfReadReg never asks the camera for a controller register.
    // Register 0x82 with 7 uses slot 0x42 and sends "S 02 07".
    lRecord.mCache[lSlot] = static_cast<uint16_t>(aValue);
    lRecord.mCacheState[lSlot] = MV64_FILLED;
    std::snprintf(lCommand, sizeof lCommand, "S %02X %02X", (aRegister - MV64_CONTROL) & 3, aValue);
  } else {
    // Emptied, not filled with the new value, so the next read shows what the camera really holds,
    // also after a failed write.
    if (aRegister < MV64_CACHED_SENSOR) lRecord.mCacheState[aRegister] = MV64_EMPTY;
    std::snprintf(lCommand, sizeof lCommand, "P %03X %02X %04X", MV64_DEVICE, aRegister, aValue);
  }
  return PfPicCommand(Mv64Serial(aHandle), PF_PIC_MV640, lCommand);
}

int Mv64ChangeBits(PfHandle aHandle, int aRegister, int aSet, int aClear) {
  const int lValue = pfReadReg(aHandle, aRegister);
  if (lValue < 0) return lValue;
  // Clearing comes before setting, so a bit in both masks ends up set. 0x22 with 0x02 in aClear
  // becomes 0x20.
  return pfWriteReg(aHandle, aRegister, (lValue & ~aClear) | aSet);
}

int Mv64ReadWord(PfHandle aHandle, unsigned aWord) {
  // Word 0x7F is the last and uses slot 0xFF, the end of mCache.
  if (aWord >= MV64_EEPROM_WORDS) return PF_ERR_INVALID_VALUE;
  Mv640Record& lRecord = Mv64Of(aHandle);
  const unsigned lSlot = MV64_EEPROM_SLOT + aWord;
  if (lRecord.mCacheState[lSlot] == MV64_FILLED) return lRecord.mCache[lSlot];
  char lCommand[16];
  std::snprintf(lCommand, sizeof lCommand, "E %02X", aWord);
  const int lValue = PfPicValue(Mv64Serial(aHandle), PF_PIC_MV640, lCommand);
  if (lValue >= 0) {
    lRecord.mCache[lSlot] = static_cast<uint16_t>(lValue);
    lRecord.mCacheState[lSlot] = MV64_FILLED;
  }
  return lValue;
}

int Mv64WriteWord(PfHandle aHandle, unsigned aWord, unsigned aValue) {
  if (aWord >= MV64_EEPROM_WORDS) return PF_ERR_INVALID_VALUE;
  // Emptied before the command goes out, so whatever its result, the next read asks the camera.
  Mv64Of(aHandle).mCacheState[MV64_EEPROM_SLOT + aWord] = MV64_EMPTY;
  char lCommand[24];
  std::snprintf(lCommand, sizeof lCommand, "W %02X %04X", aWord, aValue);
  return PfPicCommand(Mv64Serial(aHandle), PF_PIC_MV640, lCommand);
}

// Byte address a is in word a >> 1, the even address its high byte.
int pfReadEeprom(PfHandle aHandle, unsigned aAddress) {
  if (aAddress >= MV64_EEPROM_SIZE) return PF_ERR_INVALID_VALUE;
  const int lWord = Mv64ReadWord(aHandle, aAddress >> 1);
  if (lWord < 0) return lWord;
  // With 0x8200 in word 0, address 0 gives 0x82 and address 1 gives 0x00.
  return (aAddress & 1) == 0 ? (lWord >> 8) & 0xFF : lWord & 0xFF;
}

int pfWriteEeprom(PfHandle aHandle, unsigned aAddress, unsigned aValue) {
  if (aAddress >= MV64_EEPROM_SIZE) return PF_ERR_INVALID_VALUE;
  // The camera is written a word at a time, so the other byte has to be read and kept. Writing
  // 0x12 to address 0x81 turns word 0x40 from 0x0002 into 0x0012.
  const int lWord = Mv64ReadWord(aHandle, aAddress >> 1);
  if (lWord < 0) return lWord;
  const unsigned lByte = aValue & 0xFF;
  const unsigned lNew = (aAddress & 1) == 0 ? (static_cast<unsigned>(lWord) & 0x00FF) | (lByte << 8) : (static_cast<unsigned>(lWord) & 0xFF00) | lByte;
  return Mv64WriteWord(aHandle, aAddress >> 1, lNew);
}

// Nothing is sent and no state is kept; pfWriteEeprom works without this call.
int pfEepromWriteEnable(PfHandle, int) { return PF_OK; }

// Sensor registers through the controller, the controller's own registers kept in the camera
// data block, and the EEPROM.
#include <cstdio>

#include "Mv1300Camera.h"

// The four values follow 256 + 1408 / aDecimation, so a row does not shrink in proportion:
// decimation 2 still takes 960 ticks, not 832.
int Mv13RowBaseOf(int aDecimation) {
  switch (aDecimation) {
    case 1: return 1664;
    case 2: return 960;
    case 4: return 608;
    case 8: return 432;
    default: return 0;
  }
}

// With decimation 1 and 10 units of extension a row takes 1664 + 160 = 1824 ticks. Both fields
// must be current, as nothing is read from the camera here.
int Mv13RowTicks(const Mv1300Record& aRecord) { return aRecord.mRowBase + 16 * aRecord.mLineExtension; }

int pfReadReg(PfHandle aHandle, int aRegister) {
  // The controller's registers are what the library last wrote or a reset reported.
  if (aRegister >= MV13_CONTROL) return Mv13Of(aHandle).mData[aRegister & 0x7F];
  char lCommand[32];
  // Below MV13_CONTROL the sensor is asked each time; register 5 goes out as "G 030 05".
  std::snprintf(lCommand, sizeof lCommand, "G %03X %02X", MV13_DEVICE, aRegister);
  return PfPicValue(Mv13Serial(aHandle), PF_PIC_MV1300, lCommand);
}

int pfWriteReg(PfHandle aHandle, int aRegister, int aValue) {
  char lCommand[32];
  if (aRegister >= MV13_CONTROL) {
    // The copy is what pfReadReg answers with later, so a controller register must be written
    // through here to read back correctly. Register 0x82 is byte 2 and goes out as "S 02 07" for
    // the value 7.
    Mv13Of(aHandle).mData[aRegister & 0x7F] = static_cast<uint8_t>(aValue);
    std::snprintf(lCommand, sizeof lCommand, "S %02X %02X", aRegister & 0x7F, aValue);
  } else {
    std::snprintf(lCommand, sizeof lCommand, "P %03X %02X %02X", MV13_DEVICE, aRegister, aValue);
  }
  return PfPicCommand(Mv13Serial(aHandle), PF_PIC_MV1300, lCommand);
}

int Mv13Read16(PfHandle aHandle, int aRegister) {
  const int lHigh = pfReadReg(aHandle, aRegister);
  // A negative result is an error code and must leave before it is shifted into the value.
  if (lHigh < 0) return lHigh;
  const int lLow = pfReadReg(aHandle, aRegister + 1);
  if (lLow < 0) return lLow;
  return (lHigh << 8) | lLow;
}

int Mv13Write16(PfHandle aHandle, int aRegister, int aValue) {
  // The | operator evaluates both sides, so both bytes are sent even when one is refused. 0x0123
  // is split into 0x01 and 0x23.
  return pfWriteReg(aHandle, aRegister, (aValue >> 8) & 0xFF) | pfWriteReg(aHandle, aRegister + 1, aValue & 0xFF);
}

int Mv13ChangeBits(PfHandle aHandle, int aRegister, int aSet, int aClear) {
  const int lValue = pfReadReg(aHandle, aRegister);
  if (lValue < 0) return lValue;
  // Clearing comes before setting, so a bit named in both masks ends up set.
  return pfWriteReg(aHandle, aRegister, (lValue & ~aClear) | aSet);
}

// The EEPROM commands carry an 8-bit address: one beyond it would alias another byte.
int pfReadEeprom(PfHandle aHandle, unsigned aAddress) {
  // The check precedes any traffic; 0xFF is the last address accepted.
  if (aAddress >= MV13_EEPROM_SIZE) return PF_ERR_INVALID_VALUE;
  char lCommand[16];
  std::snprintf(lCommand, sizeof lCommand, "E %02X", aAddress);
  return PfPicValue(Mv13Serial(aHandle), PF_PIC_MV1300, lCommand);
}

int pfWriteEeprom(PfHandle aHandle, unsigned aAddress, unsigned aValue) {
  if (aAddress >= MV13_EEPROM_SIZE) return PF_ERR_INVALID_VALUE;
  char lCommand[24];
  std::snprintf(lCommand, sizeof lCommand, "W %02X %02X", aAddress, aValue);
  return PfPicCommand(Mv13Serial(aHandle), PF_PIC_MV1300, lCommand);
}

// Nothing has to be unlocked before pfWriteEeprom, so this reports success without sending a
// command.
int pfEepromWriteEnable(PfHandle, int) { return PF_OK; }

/*
 * Models a camera as three byte memories: sensor registers, control bytes and an EEPROM whose last
 * bytes hold a header with a check word. ReadValue serves the commands that return a value and
 * Execute those that store one; both return false when the letter, operand count or a range does
 * not fit. A reset restores registers and control bytes to fixed values but leaves the EEPROM as
 * it was. The public accessors and SetHeader take mLock, while the command handlers and PowerOn do
 * not take it themselves.
 */
#include "VidletMV1300Camera.h"

#include <cstdio>

#include "VidletCameraRegistry.h"
#include "VidletPhotonfocusHeader.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletMV1300Camera::NAME, [] {
  return std::make_unique<VidletMV1300Camera>();
});

// ResetOutput reads this many control bytes without a further range test, so mControl must hold at
// least 16.
constexpr ULONG RESET_DUMP = 16;

}  // namespace

VidletMV1300Camera::VidletMV1300Camera() {
  mEeprom[0] = 3;  // 256 bytes
  SetHeader(DefaultHeader());
  PowerOn();
}

// Numbers are stored low byte first: 0x00, 0x05 is 1280 and 0x40, 0x1F is 8000. The 30 bytes stop
// short of the check word, which SetHeader adds.
std::vector<UCHAR> VidletMV1300Camera::DefaultHeader() {
  // Firmware 1, 1280 x 1024, 8000 x 5 kHz, one sensor and camera tap, 10 bits.
  std::vector<UCHAR> lHeader = {0x01, 0x00, 0x00, 0x05, 0x00, 0x04, 0x40, 0x1F, 0x10, 0x1A};
  lHeader.resize(30, 0);
  lHeader[24] = 17;  // type code
  lHeader[26] = 0x14;  // serial 1300
  lHeader[27] = 0x05;
  return lHeader;
}

void VidletMV1300Camera::PowerOn() {
  mRegisters.fill(0);
  mRegisters[0x01] = 0x01;
  mRegisters[0x0C] = 0x05;  // width 1280
  mRegisters[0x0E] = 0x04;  // height 1024
  mRegisters[0x11] = 0x10;
  mControl.fill(0);
  mControl[0x00] = 0x24;  // 8-bit ADC, camera-timed exposure
  mControl[0x02] = 0x10;  // exposure count
}

// aValue is written only on success. The control bytes have no read command here; over the line
// they appear in the reset output.
bool VidletMV1300Camera::ReadValue(char aCommand, const std::vector<ULONG>& aOperands, ULONG& aValue) {
  if (aCommand == 'G' && aOperands.size() == 2 && aOperands[0] == DEVICE && aOperands[1] < mRegisters.size()) {
    aValue = mRegisters[aOperands[1]];
    return true;
  }
  if (aCommand == 'E' && aOperands.size() == 1 && aOperands[0] < EEPROM_SIZE) {
    aValue = mEeprom[aOperands[0]];
    return true;
  }
  return false;
}

bool VidletMV1300Camera::Execute(char aCommand, const std::vector<ULONG>& aOperands) {
  // The limit of 0xFF is tested before the cast, so 0x100 is refused rather than stored as 0.
  if (aCommand == 'P' && aOperands.size() == 3 && aOperands[0] == DEVICE && aOperands[1] < mRegisters.size() &&
      aOperands[2] <= 0xFF) {
    mRegisters[aOperands[1]] = static_cast<UCHAR>(aOperands[2]);
    return true;
  }
  if (aCommand == 'S' && aOperands.size() == 2 && aOperands[0] < mControl.size() && aOperands[1] <= 0xFF) {
    mControl[aOperands[0]] = static_cast<UCHAR>(aOperands[1]);
    return true;
  }
  if (aCommand == 'W' && aOperands.size() == 2 && aOperands[0] < EEPROM_SIZE && aOperands[1] <= 0xFF) {
    mEeprom[aOperands[0]] = static_cast<UCHAR>(aOperands[1]);
    return true;
  }
  return false;
}

// Pads to two digits, so 5 reads "0x05".
std::string VidletMV1300Camera::ValueLine(ULONG aValue) const {
  char lLine[16];
  std::snprintf(lLine, sizeof lLine, "0x%02X", static_cast<unsigned>(aValue));
  return lLine;
}

// PowerOn runs first, so the dump shows the restored bytes: it begins "=>240010", from 0x24, 0x00
// and 0x10, and has 32 hex digits in all.
std::string VidletMV1300Camera::ResetOutput() {
  PowerOn();
  std::string lDump = "=>";
  for (ULONG lAt = 0; lAt < RESET_DUMP; ++lAt) {
    char lPair[3];
    std::snprintf(lPair, sizeof lPair, "%02X", mControl[lAt]);
    lDump += lPair;
  }
  return "00/00\rsensor reset\r00/00\r" + lDump + "\r";
}

// Out of range gives 0, the same as a register that holds 0; SetRegister ignores such an address.
UCHAR VidletMV1300Camera::GetRegister(ULONG aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aRegister < mRegisters.size() ? mRegisters[aRegister] : 0;
}

void VidletMV1300Camera::SetRegister(ULONG aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aRegister < mRegisters.size()) mRegisters[aRegister] = aValue;
}

UCHAR VidletMV1300Camera::GetControl(ULONG aIndex) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aIndex < mControl.size() ? mControl[aIndex] : 0;
}

void VidletMV1300Camera::SetControl(ULONG aIndex, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aIndex < mControl.size()) mControl[aIndex] = aValue;
}

UCHAR VidletMV1300Camera::GetEeprom(ULONG aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aAddress < EEPROM_SIZE ? mEeprom[aAddress] : 0;
}

void VidletMV1300Camera::SetEeprom(ULONG aAddress, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aAddress < EEPROM_SIZE) mEeprom[aAddress] = aValue;
}

// Missing bytes become 0 and those past the thirtieth are ignored. With aChecked false the two
// check bytes keep their old values, so they may no longer match the header.
void VidletMV1300Camera::SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked) {
  std::lock_guard<std::mutex> lGuard(mLock);
  UCHAR* lAt = mEeprom.data() + EEPROM_SIZE - HEADER_SIZE;
  for (ULONG lByte = 0; lByte < 30; ++lByte) lAt[lByte] = lByte < aBytes.size() ? aBytes[lByte] : 0;
  if (aChecked) {
    const USHORT lCheck = VidletPhotonfocusCheckWord(lAt, 30);
    // The check word covers the 30 bytes just written, so it is computed after them, and is stored
    // low byte first.
    lAt[30] = static_cast<UCHAR>(lCheck);
    lAt[31] = static_cast<UCHAR>(lCheck >> 8);
  }
}

}  // namespace tbhardware

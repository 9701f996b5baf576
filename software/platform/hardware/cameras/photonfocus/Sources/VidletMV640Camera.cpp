/*
 * Models a camera whose registers, control words and EEPROM are all 16 bits wide. The control
 * words are a working copy: PowerOn loads them from the EEPROM, so a changed control word lasts
 * until the next reset unless the EEPROM is written as well. The header is defined in bytes, and
 * SetByte maps those onto words with the even byte in the high half. ReadValue and Execute serve
 * the commands and return false for any they do not accept. The public accessors take mLock; the
 * handlers, PowerOn and SetByte do not take it themselves.
 */
#include "VidletMV640Camera.h"

#include <cstdio>

#include "VidletCameraRegistry.h"
#include "VidletPhotonfocusHeader.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletMV640Camera::NAME, [] {
  return std::make_unique<VidletMV640Camera>();
});

// A word address, unlike HEADER_AT below, which counts bytes and is halved by SetByte.
constexpr ULONG CONTROL_WORD = 0x40;
constexpr ULONG HEADER_AT = 256 - VidletMV640Camera::HEADER_SIZE;

}  // namespace

// The control words must be in the EEPROM before PowerOn copies them.
VidletMV640Camera::VidletMV640Camera() {
  // Byte 0 is the high half of word 0, so the code 130, or 0x82, sits in the upper eight bits.
  mEeprom[0] = 0x8200;  // size code 130: 256 bytes
  mEeprom[CONTROL_WORD + 0] = 0x0002;  // fast mode
  mEeprom[CONTROL_WORD + 1] = 0x0001;
  SetHeader(DefaultHeader());
  PowerOn();
}

// Low byte first: 0x80, 0x02 is 640 and 0xE0, 0x01 is 480.
std::vector<UCHAR> VidletMV640Camera::DefaultHeader() {
  // Firmware 1, 640 x 480, 8000 x 5 kHz, one sensor and camera tap, 10 bits.
  std::vector<UCHAR> lHeader = {0x01, 0x00, 0x80, 0x02, 0xE0, 0x01, 0x40, 0x1F, 0x10, 0x1A};
  lHeader.resize(30, 0);
  lHeader[24] = 18;  // type code
  lHeader[26] = 0x80;  // serial 640
  lHeader[27] = 0x02;
  return lHeader;
}

void VidletMV640Camera::PowerOn() {
  mRegisters.fill(0);
  mRegisters[0x01] = 1;
  mRegisters[0x02] = 1;
  mRegisters[0x03] = 503;
  mRegisters[0x04] = 667;
  mRegisters[0x06] = 10;
  mRegisters[0x07] = 5;
  mRegisters[0x09] = 100;
  // Control word n comes from EEPROM word 0x40 + n.
  for (ULONG lAt = 0; lAt < mControl.size(); ++lAt) mControl[lAt] = mEeprom[CONTROL_WORD + lAt];
}

// Replaces one half of a word and keeps the other: 0x12 at address 4 goes to the high half of word
// 2, at address 5 to its low half. The modulo wraps an address past the end instead of leaving the
// array.
void VidletMV640Camera::SetByte(ULONG aAddress, UCHAR aValue) {
  USHORT& lWord = mEeprom[(aAddress >> 1) % EEPROM_WORDS];
  lWord = (aAddress & 1) == 0 ? static_cast<USHORT>((lWord & 0x00FF) | (aValue << 8)) : static_cast<USHORT>((lWord & 0xFF00) | aValue);
}

bool VidletMV640Camera::ReadValue(char aCommand, const std::vector<ULONG>& aOperands, ULONG& aValue) {
  if (aCommand == 'G' && aOperands.size() == 2 && aOperands[0] == DEVICE && aOperands[1] < mRegisters.size()) {
    aValue = mRegisters[aOperands[1]];
    return true;
  }
  if (aCommand == 'E' && aOperands.size() == 1 && aOperands[0] < EEPROM_WORDS) {
    aValue = mEeprom[aOperands[0]];
    return true;
  }
  return false;
}

bool VidletMV640Camera::Execute(char aCommand, const std::vector<ULONG>& aOperands) {
  if (aCommand == 'P' && aOperands.size() == 3 && aOperands[0] == DEVICE && aOperands[1] < mRegisters.size() &&
      aOperands[2] <= 0xFFFF) {
    mRegisters[aOperands[1]] = static_cast<USHORT>(aOperands[2]);
    return true;
  }
  if (aCommand == 'S' && aOperands.size() == 2 && aOperands[0] < mControl.size() && aOperands[1] <= 0xFFFF) {
    // Changes the working copy only; the next PowerOn overwrites it.
    mControl[aOperands[0]] = static_cast<USHORT>(aOperands[1]);
    return true;
  }
  if (aCommand == 'W' && aOperands.size() == 2 && aOperands[0] < EEPROM_WORDS && aOperands[1] <= 0xFFFF) {
    // Writing a word from 0x40 on does not touch mControl until the next reset.
    mEeprom[aOperands[0]] = static_cast<USHORT>(aOperands[1]);
    return true;
  }
  return false;
}

// No padding: 503 reads "0x1F7" and 5 reads "0x5".
std::string VidletMV640Camera::ValueLine(ULONG aValue) const {
  char lLine[16];
  std::snprintf(lLine, sizeof lLine, "0x%X", static_cast<unsigned>(aValue));
  return lLine;
}

// One line per register in lower-case hex, number first, so register 3 with 503 gives "3:1f7\r".
// Register 0 is left out, and "ready\r" closes the output.
std::string VidletMV640Camera::ResetOutput() {
  PowerOn();
  std::string lOutput;
  for (ULONG lRegister = 1; lRegister <= 9; ++lRegister) {
    char lLine[24];
    std::snprintf(lLine, sizeof lLine, "%x:%x\r", static_cast<unsigned>(lRegister), mRegisters[lRegister]);
    lOutput += lLine;
  }
  return lOutput + "ready\r";
}

USHORT VidletMV640Camera::GetRegister(ULONG aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aRegister < mRegisters.size() ? mRegisters[aRegister] : 0;
}

void VidletMV640Camera::SetRegister(ULONG aRegister, USHORT aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aRegister < mRegisters.size()) mRegisters[aRegister] = aValue;
}

USHORT VidletMV640Camera::GetControl(ULONG aIndex) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aIndex < mControl.size() ? mControl[aIndex] : 0;
}

// The address counts words; past the end the result is 0.
USHORT VidletMV640Camera::GetEepromWord(ULONG aWord) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aWord < EEPROM_WORDS ? mEeprom[aWord] : 0;
}

void VidletMV640Camera::SetEepromWord(ULONG aWord, USHORT aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aWord < EEPROM_WORDS) mEeprom[aWord] = aValue;
}

void VidletMV640Camera::SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked) {
  std::lock_guard<std::mutex> lGuard(mLock);
  UCHAR lHeader[HEADER_SIZE] = {};
  for (ULONG lByte = 0; lByte < 30; ++lByte) lHeader[lByte] = lByte < aBytes.size() ? aBytes[lByte] : 0;
  if (aChecked) {
    const USHORT lCheck = VidletPhotonfocusCheckWord(lHeader, 30);
    // The low byte comes first and so lands in the high half of its word: a check word of 0x1234
    // is stored as 0x3412.
    lHeader[30] = static_cast<UCHAR>(lCheck);
    lHeader[31] = static_cast<UCHAR>(lCheck >> 8);
  } else {
    // The loop below writes the whole header, so the old check bytes are fetched first; otherwise
    // they would be overwritten with 0.
    lHeader[30] = static_cast<UCHAR>(mEeprom[(HEADER_AT + 30) >> 1] >> 8);
    lHeader[31] = static_cast<UCHAR>(mEeprom[(HEADER_AT + 30) >> 1]);
  }
  for (ULONG lByte = 0; lByte < HEADER_SIZE; ++lByte) SetByte(HEADER_AT + lByte, lHeader[lByte]);
}

}  // namespace tbhardware

/*
 * Models a family of register-based cameras: the constructor fills an access map and power-on
 * values for the chosen model, and Take then serves reads and writes of single bytes against them.
 * The map decides which registers exist and whether they can be read, while Cell decides where a
 * value lives, in the flat register array or in the bank of the selected window. OnFrame sends
 * Take's answer, or the refusal when Take returns false. Accessors for tests reach the same
 * storage under mLock and bypass the map.
 */
#include "VidletTeliCamera.h"

#include <cstdio>
#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;

const VidletCameraRegistration sCS6910CL(VidletTeliCamera::NAME_CS6910CL, [] {
  return std::make_unique<VidletTeliCamera>(VidletTeliCamera::Model::CS6910CL);
});
const VidletCameraRegistration sCSB1100CL(VidletTeliCamera::NAME_CSB1100CL, [] {
  return std::make_unique<VidletTeliCamera>(VidletTeliCamera::Model::CSB1100CL);
});
const VidletCameraRegistration sCSB4000CL(VidletTeliCamera::NAME_CSB4000CL, [] {
  return std::make_unique<VidletTeliCamera>(VidletTeliCamera::Model::CSB4000CL);
});

// Lower-case digits are refused, as the protocol uses upper case. On failure aValue is left
// unchanged.
bool HexDigit(UCHAR aChar, UINT& aValue) {
  if (aChar >= '0' && aChar <= '9') aValue = aChar - '0';
  else if (aChar >= 'A' && aChar <= 'F') aValue = aChar - 'A' + 10;
  else return false;
  return true;
}

// Two upper-case hex digits.
bool HexByte(UCHAR aHigh, UCHAR aLow, UCHAR& aValue) {
  UINT lHigh = 0;
  UINT lLow = 0;
  if (!HexDigit(aHigh, lHigh) || !HexDigit(aLow, lLow)) return false;
  // For example '9' and 'A' give 9 * 16 + 10 = 154; aValue is written only when both digits are
  // valid.
  aValue = static_cast<UCHAR>(lHigh * 16 + lLow);
  return true;
}

}  // namespace

// A frame is always six bytes: STX, two register digits, two characters for RQ or a value, and
// ETX.
VidletTeliCamera::VidletTeliCamera(Model aModel) : VidletFramedPeer(VidletLengthFramer::Fixed(6, STX)) {
  SetCameraLine(VidletLineOf(LINE));
  if (aModel == Model::CS6910CL) {
    // A register left out of the map is refused, even though mRegisters has a cell for it.
    for (UCHAR lRegister : {0x63, 0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x74, 0x75, 0x78,
                            0x79, 0x7A, 0x7B, 0x7C, 0x7D}) {
      mMap[lRegister] = READ_WRITE;
    }
    mMap[0x60] = WRITE_ONLY;
    mMap[0x77] = WRITE_ONLY;
    // Power on: no binning, 30 fps, free run, 1/1000 s, gain 200, automatic white balance at
    // 4000K, gains 256.
    mRegisters[0x63] = 7;
    mRegisters[0x64] = 4;
    // With the low byte 0xE8 before it this makes 0x03E8, the 1000 of 1/1000 s.
    mRegisters[0x6D] = 0xE8;
    mRegisters[0x6E] = 0x03;
    mRegisters[0x6F] = 1;
    mRegisters[0x70] = 200;
    mRegisters[0x74] = 1;
    mRegisters[0x75] = 40;
    // 0x79 is the high byte of the red gain, so 1 here with 0 in 0x78 means 256; blue is set the
    // same way in 0x7B.
    mRegisters[0x79] = 1;
    mRegisters[0x7B] = 1;
  } else {
    for (UCHAR lRegister : {0x64, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6F, 0x70, 0x80, 0x90, 0x96}) {
      mMap[lRegister] = READ_WRITE;
    }
    for (UCHAR lRegister = 0x81; lRegister <= 0x89; ++lRegister) mMap[lRegister] = WINDOWED;
    mMap[0x6E] = WRITE_ONLY;
    // Power on: 8-bit output, gain 4, free run with positive trigger, exposure code 150, the
    // whole sensor in window 0 and the other windows off at 640 x 480.
    const bool lLarge = aModel == Model::CSB4000CL;
    mRegisters[0x90] = 1;
    mRegisters[0x64] = 4;
    mRegisters[0x6A] = 2;
    mRegisters[0x68] = 150;
    for (auto& lWindow : mWindows) {
      // The index is the register less 0x81: enable, then offset X, offset Y, width and height,
      // low byte first. 0x80, 0x02 is 0x0280 or 640, and 0xE0, 0x01 is 0x01E0 or 480.
      lWindow = {0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01};
    }
    // The low bytes are 0, so the high bytes alone give the size: 0x0800 by 0x0800 is 2048 x 2048
    // for the large sensor, 0x0500 by 0x0400 is 1280 x 1024 for the other.
    mWindows[0] = {1, 0, 0, 0, 0, 0, static_cast<UCHAR>(lLarge ? 0x08 : 0x05), 0,
                   static_cast<UCHAR>(lLarge ? 0x08 : 0x04)};
  }
}

UCHAR& VidletTeliCamera::Cell(UCHAR aRegister) {
  // The remainder keeps the index inside the banks even after Preset stored a larger select value;
  // 0x12 reaches window 2.
  if (IsWindowed(aRegister)) return mWindows[mRegisters[WINDOW_SELECT] % WINDOWS][aRegister - 0x81];
  return mRegisters[aRegister];
}

UCHAR VidletTeliCamera::Register(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Cell is not const because writers use its reference; here the value is only copied out.
  return const_cast<VidletTeliCamera*>(this)->Cell(aRegister);
}

UCHAR VidletTeliCamera::WindowRegister(UINT aWindow, UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Addresses the window directly, whatever the select register holds; register 0x82 is index 1.
  return mWindows[aWindow % WINDOWS][(aRegister - 0x81) % 9];
}

void VidletTeliCamera::Preset(UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Neither the access map nor the select range is checked, and the write is not counted.
  Cell(aRegister) = aValue;
}

void VidletTeliCamera::PresetWindow(UINT aWindow, UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mWindows[aWindow % WINDOWS][(aRegister - 0x81) % 9] = aValue;
}

UINT VidletTeliCamera::CountWrites(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // find leaves the map unchanged for a register never written, where operator[] would insert an
  // entry and is not allowed in a const method.
  const auto lAt = mWrites.find(aRegister);
  return lAt == mWrites.end() ? 0 : lAt->second;
}

void VidletTeliCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletTeliCamera::RefusalOf(const VidletBytes&) const { return {STX, NAK, ETX}; }

bool VidletTeliCamera::Take(const VidletBytes& aFrame, VidletBytes& aAnswer) {
  if (aFrame.size() != 6 || aFrame[0] != STX || aFrame[5] != ETX) return false;
  UCHAR lRegister = 0;
  if (!HexByte(aFrame[1], aFrame[2], lRegister)) return false;
  const auto lAccess = mMap.find(lRegister);
  if (lAccess == mMap.end()) return false;
  // R and Q are not hex digits, so a read request cannot be mistaken for a value to write.
  if (aFrame[3] == 'R' && aFrame[4] == 'Q') {
    if (lAccess->second == WRITE_ONLY) return false;
    char lDigits[4];
    std::snprintf(lDigits, sizeof lDigits, "%02X", static_cast<unsigned>(Cell(lRegister)));
    aAnswer = {STX, static_cast<UCHAR>(lDigits[0]), static_cast<UCHAR>(lDigits[1]), ETX};
    return true;
  }
  UCHAR lValue = 0;
  if (!HexByte(aFrame[3], aFrame[4], lValue)) return false;
  // Only this register has a value limit: 0x0F is taken, 0x10 is refused.
  if (lRegister == WINDOW_SELECT && lValue >= WINDOWS) return false;
  // Once 0x80 is written, later accesses to 0x81 .. 0x89 go to the newly selected window.
  Cell(lRegister) = lValue;
  // Refused writes return before this point. Window registers are counted by register number, not
  // per window.
  ++mWrites[lRegister];
  aAnswer = {STX, ACK, ETX};
  return true;
}

void VidletTeliCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  VidletBytes lAnswer;
  aReply.push_back({Take(aFrame, lAnswer) ? lAnswer : RefusalOf(aFrame), mDelayMs});
}

}  // namespace tbhardware

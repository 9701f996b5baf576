/*
 * Simulates a camera whose numbered registers are read and written by single text lines. The
 * framer cuts the incoming bytes at each carriage return, and OnFrame checks the line, finds the
 * register, stores the value if it is a write and queues one line that reports the value now held.
 * Register and Preset reach the same table from the caller's side under mLock.
 */
#include "VidletCISCamera.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sVCC8850CL(VidletCISVCC8850CLModel::NAME, [] {
  return std::make_unique<VidletCISVCC8850CLModel>();
});

// "dddddd" 'W' or 'R' "rrr" "vvv".
constexpr size_t COMMAND_LENGTH = 13;

// Indexes without a bounds check, so the caller must test the length first. The cast matters
// because std::isdigit is undefined for a negative char.
bool Digits(const std::string& aText, size_t aAt, size_t aCount) {
  for (size_t lAt = aAt; lAt < aAt + aCount; ++lAt) {
    if (std::isdigit(static_cast<unsigned char>(aText[lAt])) == 0) return false;
  }
  return true;
}

}  // namespace

VidletCISVCC8850CLModel::VidletCISVCC8850CLModel()
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})) {
  SetCameraLine(VidletLineOf(LINE));
  const std::pair<int, long> lRanges[] = {{0, 1},  {1, 3},   {2, 16},  {3, 4},   {4, 255},  {5, 1},
                                          {8, 255}, {9, 255}, {10, 255}, {11, 255}, {12, 255}};
  for (const auto& [lRegister, lMaximum] : lRanges) mRegisters[lRegister] = {lMaximum, 0};
}

long VidletCISVCC8850CLModel::Register(int aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mRegisters.find(aRegister);
  return lAt == mRegisters.end() ? MISSING : lAt->second.mValue;
}

void VidletCISVCC8850CLModel::Preset(int aRegister, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mRegisters.find(aRegister);
  if (lAt != mRegisters.end()) lAt->second.mValue = aValue;
}

void VidletCISVCC8850CLModel::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletCISVCC8850CLModel::RefusalOf(const VidletBytes&) const { return {}; }

void VidletCISVCC8850CLModel::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lCommand(aFrame.begin(), aFrame.end() - 1);
  // The length test has to come first. The second call covers the register and the value together,
  // places 7 to 12, so the conversions below see digits only.
  if (lCommand.size() != COMMAND_LENGTH || !Digits(lCommand, 0, 6) || !Digits(lCommand, 7, 6)) return;
  const char lLetter = lCommand[6];
  const int lRegister = std::stoi(lCommand.substr(7, 3));
  const long lValue = std::stol(lCommand.substr(10, 3));
  const auto lAt = mRegisters.find(lRegister);
  if (lAt == mRegisters.end()) return;
  if (lLetter == 'W') {
    // A value above the maximum changes nothing and gets no answer: register 2 takes 016 but not
    // 017.
    if (lValue > lAt->second.mMaximum) return;
    lAt->second.mValue = lValue;
  } else if (lLetter != 'R') {
    return;
  }
  char lAnswer[32];
  std::snprintf(lAnswer, sizeof lAnswer, "000000C%03d%03ld\r", lRegister, lAt->second.mValue);
  const std::string lText(lAnswer);
  aReply.push_back({VidletBytes(lText.begin(), lText.end()), mDelayMs});
}

}  // namespace tbhardware

/*
 * Models line-scan cameras that are set by one-letter commands over a serial line. The framer cuts
 * the incoming bytes at each carriage return, OnFrame strips that terminator, and Take checks the
 * command and applies it or leaves the settings alone. The reply, OK or NG, is queued with the set
 * delay. Model constructors fill the settings map that commands, resets and the test accessors
 * share.
 */
#include "VidletNedCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const char ACCEPTED[] = "OK\r";
const char REFUSED[] = "NG\r";

// Callers pass sizeof less one to drop the closing NUL: "OK\r" occupies 4 bytes and 3 are sent.
VidletBytes BytesOf(const char* aText, size_t aSize) { return VidletBytes(aText, aText + aSize); }

const VidletCameraRegistration sN3CL2048DCL(VidletNedN3CL2048DCLModel::NAME, [] {
  return std::make_unique<VidletNedN3CL2048DCLModel>();
});
const VidletCameraRegistration sNFC2KD(VidletNedNFC2KDModel::NAME, [] {
  return std::make_unique<VidletNedNFC2KDModel>();
});

}  // namespace

VidletNedCamera::VidletNedCamera() : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})) {
  SetCameraLine(VidletLineOf(LINE));
}

void VidletNedCamera::AddSetting(char aLetter, long aMinimum, long aMaximum, long aPowerOn) {
  // The power-on value is stored twice, as the current value and as the one "z" restores.
  mSettings[aLetter] = {aMinimum, aMaximum, aPowerOn, aPowerOn};
}

long VidletNedCamera::Value(char aLetter) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aLetter);
  return lAt == mSettings.end() ? MISSING : lAt->second.mValue;
}

void VidletNedCamera::Preset(char aLetter, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aLetter);
  // No range check here; an unknown letter is ignored.
  if (lAt != mSettings.end()) lAt->second.mValue = aValue;
}

int VidletNedCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletNedCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletNedCamera::RefusalOf(const VidletBytes&) const { return BytesOf(REFUSED, sizeof REFUSED - 1); }

// "z", or a known letter and 1 to 5 decimal digits within its range.
bool VidletNedCamera::Take(const std::string& aCommand) {
  if (aCommand == "z") {
    for (auto& lSetting : mSettings) lSetting.second.mValue = lSetting.second.mPowerOn;
    ++mResets;
    return true;
  }
  // At most five digits follow the letter, so the number cannot exceed 99999 and std::stol cannot
  // overflow.
  if (aCommand.size() < 2 || aCommand.size() > 6) return false;
  const auto lAt = mSettings.find(aCommand[0]);
  if (lAt == mSettings.end()) return false;
  const std::string lNumber = aCommand.substr(1);
  // std::stol would accept a sign or leading spaces, so "g-1" and "g 5" are stopped here.
  if (lNumber.find_first_not_of("0123456789") != std::string::npos) return false;
  const long lValue = std::stol(lNumber);
  if (lValue < lAt->second.mMinimum || lValue > lAt->second.mMaximum) return false;
  lAt->second.mValue = lValue;
  return true;
}

void VidletNedCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // A bare carriage return becomes an empty command, which Take refuses by its length.
  const std::string lCommand(aFrame.begin(), aFrame.end() - 1);
  aReply.push_back({Take(lCommand) ? BytesOf(ACCEPTED, sizeof ACCEPTED - 1) : RefusalOf(aFrame), mDelayMs});
}

VidletNedN3CL2048DCLModel::VidletNedN3CL2048DCLModel() {
  for (char lGain : {'r', 'g', 'b'}) AddSetting(lGain, 0, 1023, 240);
  for (char lOffset : {'q', 'o', 'p'}) AddSetting(lOffset, 0, 15, 5);
}

VidletNedNFC2KDModel::VidletNedNFC2KDModel() {
  AddSetting('v', 0, 1, 0);
  AddSetting('g', 0, 407, 0);
  AddSetting('o', 0, 15, 0);
  AddSetting('t', 0, 1, 0);
}

}  // namespace tbhardware

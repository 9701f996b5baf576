/*
 * Plays the camera end of a text protocol in which each command ends with a carriage return. The
 * framer given to the base class splits the input at that character, and OnFrame turns each frame
 * into one reply: the settings report, the acknowledgement or the refusal. Derived cameras fill
 * the settings table through AddSetting in their constructors. Value, Preset and Report take mLock
 * themselves; ReportLocked, Take and OnFrame touch the same table without locking.
 */
#include "VidletAtmelTextCamera.h"

#include <utility>

namespace tbhardware {

namespace {

// The cameras' descriptions give only the acknowledgement (">OK\r"); a refusal is the simplest
// other answer line the protocol allows, ">" and the carriage return with nothing between.
const char REFUSAL[] = ">\r";

}  // namespace

VidletAtmelTextCamera::VidletAtmelTextCamera(const char* aLine, std::string aIdentification, std::string aAcknowledge)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})),
      mIdentification(std::move(aIdentification)),
      mAcknowledge(std::move(aAcknowledge)) {
  SetCameraLine(VidletLineOf(aLine));
}

// Takes no lock, so it belongs in construction, before other threads can reach the camera. The
// order of the calls becomes the report's order; adding a key twice would replace its range but
// list it twice.
void VidletAtmelTextCamera::AddSetting(const std::string& aKey, long aMinimum, long aMaximum, long aValue) {
  mSettings[aKey] = {aMinimum, aMaximum, aValue};
  mOrder.push_back(aKey);
}

long VidletAtmelTextCamera::Value(const std::string& aKey) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aKey);
  return lAt == mSettings.end() ? MISSING : lAt->second.mValue;
}

void VidletAtmelTextCamera::Preset(const std::string& aKey, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aKey);
  if (lAt != mSettings.end()) lAt->second.mValue = aValue;
}

void VidletAtmelTextCamera::SetReportOrder(const std::vector<std::string>& aKeys) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mOrder = aKeys;
}

std::string VidletAtmelTextCamera::Report() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return ReportLocked();
}

std::string VidletAtmelTextCamera::ReportLocked() const {
  std::string lReport = mIdentification + "\r";
  for (const std::string& lKey : mOrder) {
    // A key in the order that has no setting is skipped, so SetReportOrder may name keys this
    // model lacks.
    const auto lAt = mSettings.find(lKey);
    if (lAt != mSettings.end()) lReport += lKey + "=" + std::to_string(lAt->second.mValue) + "\r";
  }
  return lReport + mAcknowledge;
}

void VidletAtmelTextCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletAtmelTextCamera::RefusalOf(const VidletBytes&) const {
  // The size less one leaves out the string's closing NUL, which must not go on the wire.
  return VidletBytes(REFUSAL, REFUSAL + sizeof REFUSAL - 1);
}

// "KEY=<decimal>", the key known and the value within its range.
bool VidletAtmelTextCamera::Take(const std::string& aText) {
  const size_t lEquals = aText.find('=');
  if (lEquals == std::string::npos || lEquals == 0) return false;
  const auto lAt = mSettings.find(aText.substr(0, lEquals));
  if (lAt == mSettings.end()) return false;
  const std::string lNumber = aText.substr(lEquals + 1);
  // Skips one leading minus when looking for digits: "CRR=-512" gives the number "-512" and one
  // skipped character, while "CRR=-" has nothing after the sign and is refused.
  const size_t lDigits = !lNumber.empty() && lNumber[0] == '-' ? 1 : 0;
  if (lNumber.size() <= lDigits || lNumber.size() - lDigits > 9 ||
      lNumber.find_first_not_of("0123456789", lDigits) != std::string::npos) {
    return false;
  }
  // At most nine digits get here, so the value fits even a 32-bit long and stol cannot throw.
  const long lValue = std::stol(lNumber);
  if (lValue < lAt->second.mMinimum || lValue > lAt->second.mMaximum) return false;
  lAt->second.mValue = lValue;
  return true;
}

void VidletAtmelTextCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Drops the carriage return that ended the frame; the frame must hold at least that one byte.
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  if (lText == "!=3") {
    const std::string lReport = ReportLocked();
    aReply.push_back({VidletBytes(lReport.begin(), lReport.end()), mDelayMs});
    return;
  }
  const VidletBytes lAnswer = Take(lText) ? VidletBytes(mAcknowledge.begin(), mAcknowledge.end()) : RefusalOf(aFrame);
  aReply.push_back({lAnswer, mDelayMs});
}

}  // namespace tbhardware

/*
 * Plays a serial camera that answers text commands from an in-memory table of seven settings. The
 * constructor enters each setting with its maximum and a value of 0; OnFrame then takes one CR LF
 * line at a time, lists the table or checks and stores one setting, and pushes a single reply per
 * frame. Value and Preset reach the same table from outside, under mLock.
 */
#include "VidletTIMC285Camera.h"

#include <cctype>
#include <string>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sTIMC285(VidletTIMC285Model::NAME, [] {
  return std::make_unique<VidletTIMC285Model>();
});

const char* const ORDER[] = {"sh", "ga", "av", "bn", "fa", "vi", "ss"};

VidletBytes BytesOf(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

// "nn,<digits>": the name and the value, or false.
bool SplitSetting(const std::string& aLine, std::string& aName, long& aValue) {
  // A length of 4 to 10 leaves one to seven digits, so the value is at most 9999999 and std::stol
  // below cannot overflow.
  if (aLine.size() < 4 || aLine.size() > 10 || aLine[2] != ',') return false;
  for (size_t lAt = 3; lAt < aLine.size(); ++lAt) {
    // A sign is no digit, so "ss,-1" fails here.
    if (std::isdigit(static_cast<unsigned char>(aLine[lAt])) == 0) return false;
  }
  aName = aLine.substr(0, 2);
  aValue = std::stol(aLine.substr(3));
  return true;
}

}  // namespace

VidletTIMC285Model::VidletTIMC285Model()
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r', '\n'})) {
  SetCameraLine(VidletLineOf(LINE));
  const std::pair<const char*, long> lRanges[] = {{"sh", 127}, {"ga", 255}, {"av", 3}, {"bn", 3},
                                                  {"fa", 3},   {"vi", 1},   {"ss", 1}};
  for (const auto& [lName, lMaximum] : lRanges) mSettings[lName] = {lMaximum, 0};
}

long VidletTIMC285Model::Value(const std::string& aName) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aName);
  return lAt == mSettings.end() ? MISSING : lAt->second.mValue;
}

void VidletTIMC285Model::Preset(const std::string& aName, long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aName);
  if (lAt != mSettings.end()) lAt->second.mValue = aValue;
}

void VidletTIMC285Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletTIMC285Model::RefusalOf(const VidletBytes&) const { return BytesOf("NOK\r\n"); }

void VidletTIMC285Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lLine(aFrame.begin(), aFrame.end() - 2);
  if (lLine == "mode?") {
    std::string lAnswer;
    // The map iterates by name (av, bn, fa, ...), so ORDER sets the order of the listing.
    for (const char* lName : ORDER) lAnswer += std::string(lName) + "," + std::to_string(mSettings[lName].mValue) + "\r\n";
    aReply.push_back({BytesOf(lAnswer + "OK\r\n"), mDelayMs});
    return;
  }
  std::string lName;
  long lValue = 0;
  const auto lAt = SplitSetting(lLine, lName, lValue) ? mSettings.find(lName) : mSettings.end();
  // The end test must come first, as a malformed line has no entry to compare with. Digits alone
  // cannot give a negative value, so the maximum is the one bound to check.
  if (lAt == mSettings.end() || lValue > lAt->second.mMaximum) {
    aReply.push_back({RefusalOf(aFrame), mDelayMs});
    return;
  }
  lAt->second.mValue = lValue;
  aReply.push_back({BytesOf("OK\r\n"), mDelayMs});
}

}  // namespace tbhardware

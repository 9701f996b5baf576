/*
 * Plays the camera's side of the colon protocol. A framer cuts the received bytes at the carriage
 * return, OnFrame strips the frame and passes the bare command to Apply, and Apply either changes
 * mState or writes a query's answer. OnFrame then turns Apply's verdict into one reply with the
 * set delay. Preset and GetState reach the same mState under mLock, so a test can prepare what
 * queries report and read back what commands changed.
 */
#include "VidletPulnixColonCamera.h"

#include <cstdio>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sTwoTaps(VidletPulnixColonCamera::NAME_TWO_TAPS,
                                        [] { return std::make_unique<VidletPulnixColonCamera>(2); });
const VidletCameraRegistration sOneTap(VidletPulnixColonCamera::NAME_ONE_TAP,
                                       [] { return std::make_unique<VidletPulnixColonCamera>(1); });

// A number of aDigits digits (0: any count, at least one) in aBase, the whole text.
bool ReadNumber(const std::string& aText, int aBase, size_t aDigits, int& aValue) {
  // Callers in this file ask for one to three digits, so the largest value they can get is FFF,
  // 4095.
  if (aText.empty() || aText.size() > 8 || (aDigits != 0 && aText.size() != aDigits)) return false;
  int lValue = 0;
  for (const char lChar : aText) {
    int lDigit = -1;
    if (lChar >= '0' && lChar <= '9') lDigit = lChar - '0';
    // Lower-case hexadecimal digits are refused, and so are letters in base 10.
    if (aBase == 16 && lChar >= 'A' && lChar <= 'F') lDigit = lChar - 'A' + 10;
    if (lDigit < 0) return false;
    lValue = lValue * aBase + lDigit;
  }
  // Written only once the whole text is read, so a refused text leaves aValue as it was.
  aValue = lValue;
  return true;
}

// The mask holds the text to three digits even for a preset value beyond them: 0x1234 gives "234".
std::string Hex3(int aValue) {
  char lText[8];
  std::snprintf(lText, sizeof lText, "%03X", static_cast<unsigned>(aValue) & 0xFFFu);
  return lText;
}

}  // namespace

VidletPulnixColonCamera::VidletPulnixColonCamera(int aTaps)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})), mTaps(aTaps) {
  // Apply tests mTaps while GetProfile shows mProfile, so both must hold the same count.
  mProfile.mTaps = aTaps;
  SetCameraLine(VidletLineOf(LINE));
}

VidletPulnixColonCamera::VidletPulnixColonCamera(const Profile& aProfile) : VidletPulnixColonCamera(aProfile.mTaps) {
  mProfile = aProfile;
}

VidletPulnixColonCamera::State VidletPulnixColonCamera::GetState() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mState;
}

void VidletPulnixColonCamera::Preset(const State& aState) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mState = aState;
}

std::vector<std::string> VidletPulnixColonCamera::GetCommands() const {
  std::vector<std::string> lCommands;
  // substr(1) throws on an empty text, so an empty one is passed on unchanged.
  for (const std::string& lText : GetFrameTexts(1)) lCommands.push_back(lText.empty() ? lText : lText.substr(1));
  return lCommands;
}

// Each branch checks its input before it writes, so a return of false leaves mState and aAnswer
// unchanged.
bool VidletPulnixColonCamera::Apply(const std::string& aCommand, std::string& aAnswer) {
  const auto lChannel = [&](const std::string& aName) { return aName.back() == 'A' ? 0 : 1; };
  const std::string lHead = aCommand.substr(0, 4);
  const std::string lRest = aCommand.size() > 4 ? aCommand.substr(4) : std::string();
  int lValue = 0;
  if (lHead == "MGA?" || lHead == "MGB?" || lHead == "VRA?" || lHead == "VRB?") {
    const int lAt = lChannel(lHead.substr(0, 3));
    if (!lRest.empty() || (lAt == 1 && mTaps == 1)) return false;
    const bool lGain = lHead[0] == 'M';
    aAnswer = std::string(lGain ? "G" : "V") + (lAt == 0 ? "A" : "B") + Hex3(lGain ? mState.mGain[lAt] : mState.mOffset[lAt]) + "\r";
    return true;
  }
  if (lHead == "MGA=" || lHead == "MGB=" || lHead == "VRA=" || lHead == "VRB=") {
    const int lAt = lChannel(lHead.substr(0, 3));
    const bool lGain = lHead[0] == 'M';
    // Three digits reach 4095, so the limit needs its own test: for a gain, "2FF" (767) passes and
    // "300" is refused.
    if ((lAt == 1 && mTaps == 1) || !ReadNumber(lRest, 16, 3, lValue) || lValue > (lGain ? 767 : 511)) return false;
    (lGain ? mState.mGain : mState.mOffset)[lAt] = lValue;
    return true;
  }
  if (lHead == "MSH=" || lHead == "ASH=") {
    // One decimal digit is 0 to 9 already, so no range check follows.
    if (!ReadNumber(lRest, 10, 1, lValue)) return false;
    mState.mShutterMode = lHead[0] == 'M' ? 'M' : 'A';
    mState.mShutterValue = lValue;
    return true;
  }
  if (lHead == "DSH=") {
    // The limit 2079 is 81F: "DSH=81F" is taken, "DSH=820" refused.
    if (!ReadNumber(lRest, 16, 3, lValue) || lValue > 2079) return false;
    mState.mShutterMode = 'D';
    mState.mShutterValue = lValue;
    return true;
  }
  if (lHead == "TPTN" || lHead == "SLUT") {
    if (!ReadNumber(lRest, 10, 1, lValue) || lValue > 1) return false;
    (lHead == "TPTN" ? mState.mTestPattern : mState.mNegativeLUT) = lValue == 1;
    return true;
  }
  if (aCommand == "LINR" || aCommand == "GM45") {
    mState.mLookUpTable = aCommand == "LINR" ? 'L' : 'G';
    return true;
  }
  if (lHead == "KNEE" && lRest.size() == 9 && lRest[0] == '=') {
    // The pairs start at 1, 3, 5 and 7, after the "=". They are collected here first, so that a
    // bad last pair leaves both the table and the old knees in place.
    int lKnees[4];
    for (int lAt = 0; lAt < 4; ++lAt) {
      if (!ReadNumber(lRest.substr(1 + 2 * lAt, 2), 16, 2, lKnees[lAt])) return false;
    }
    mState.mLookUpTable = 'K';
    for (int lAt = 0; lAt < 4; ++lAt) mState.mKnees[lAt] = lKnees[lAt];
    return true;
  }
  // Must stand before the general SMD test below, which would take "?" for a scan mode and refuse
  // it.
  if (lHead == "SMD?" && lRest.empty()) {
    aAnswer = std::string("MD") + mState.mScanMode + "\r";
    return true;
  }
  if (aCommand.size() == 4 && aCommand.compare(0, 3, "SMD") == 0) {
    if (aCommand[3] < 'A' || aCommand[3] > 'D') return false;
    mState.mScanMode = aCommand[3];
    return true;
  }
  if (aCommand == "EABL" || aCommand == "DABL") {
    mState.mAutoGainBalance = aCommand[0] == 'E';
    return true;
  }
  if (aCommand == "EACL" || aCommand == "DACL") {
    mState.mAutoCalibration = aCommand[0] == 'E';
    return true;
  }
  if (aCommand == "VDOC") {
    ++mState.mVideoOutputConfigurations;
    return true;
  }
  if (aCommand == "ABL?" || aCommand == "ACL?") {
    aAnswer = std::string(aCommand == "ABL?" ? "AB" : "AC") +
              ((aCommand == "ABL?" ? mState.mAutoGainBalance : mState.mAutoCalibration) ? "1" : "0") + "\r";
    return true;
  }
  if (aCommand == "SHR?") {
    char lText[16];
    // The value is not padded: after "MSH=5" the text is "MS5", after "DSH=81F" it is "DS81F".
    std::snprintf(lText, sizeof lText, "%cS%X\r", mState.mShutterMode, static_cast<unsigned>(mState.mShutterValue));
    aAnswer = lText;
    return true;
  }
  if (aCommand == "LUT?") {
    if (mState.mLookUpTable == 'K') {
      char lText[24];
      std::snprintf(lText, sizeof lText, "TBA-KN%02X%02X%02X%02X\r", static_cast<unsigned>(mState.mKnees[0]),
                    static_cast<unsigned>(mState.mKnees[1]), static_cast<unsigned>(mState.mKnees[2]),
                    static_cast<unsigned>(mState.mKnees[3]));
      aAnswer = lText;
    } else {
      aAnswer = mState.mLookUpTable == 'G' ? "TBA-GM\r" : "TBA-LN\r";
    }
    return true;
  }
  return false;
}

void VidletPulnixColonCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  std::string lAnswer;
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  // A lone ":" is refused, since a command needs at least one character after it. With a gain of
  // 0x100, ":MGA?" is answered ":oGA100\r"; a command without an answer gets ":o" alone, with no
  // carriage return.
  const bool lTaken = lText.size() > 1 && lText[0] == ':' && Apply(lText.substr(1), lAnswer);
  const std::string lReply = lTaken ? ":o" + lAnswer : ":e";
  aReply.push_back({VidletBytes(lReply.begin(), lReply.end()), mDelayMs});
}

void VidletPulnixColonCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletPulnixColonCamera::RefusalOf(const VidletBytes&) const { return {':', 'e'}; }

}  // namespace tbhardware

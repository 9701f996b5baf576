/*
 * Simulates a camera with a text command line: each frame ends in CR, and each answer ends in the
 * prompt ">". Settings are added by mnemonic with range, form and power-on value, then narrowed or
 * given their own display through Only, ShowAs and SetTaps. OnFrame passes the command to Answer,
 * which handles the fixed commands first, then calibrations, then the settings table, and may
 * lengthen the answer delay. Tests or other callers use Value and Preset on the same table under
 * mLock.
 */
#include "VidletVolmoAsciiCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace tbhardware {

namespace {

// Used for an unknown command or a wrong number of words; BAD_VALUE is for an argument that is no
// number or is not allowed.
const char REFUSAL[] = "Error: Invalid command\r\n>";
const char BAD_VALUE[] = "Error: Invalid parameter\r\n>";
const char OK[] = "OK>";

std::vector<std::string> Words(const std::string& aText) {
  std::vector<std::string> lWords;
  std::istringstream lStream(aText);
  // Splits at any whitespace, so repeated blanks do not count, nor does a line feed left over from
  // a sender that ends its lines with CR LF.
  for (std::string lWord; lStream >> lWord;) lWords.push_back(lWord);
  return lWords;
}

// A decimal number, the whole word; false for anything else.
bool ReadNumber(const std::string& aWord, double& aValue) {
  // For an empty word strtod stops where it began, which the end test below would take for a full
  // match.
  if (aWord.empty()) return false;
  char* lEnd = nullptr;
  aValue = std::strtod(aWord.c_str(), &lEnd);
  // The end test refuses "5x". The finite test refuses "inf" and also "nan", which would pass the
  // later range checks because comparisons with it are false.
  return lEnd == aWord.c_str() + aWord.size() && std::isfinite(aValue);
}

}  // namespace

VidletVolmoAsciiCamera::VidletVolmoAsciiCamera(std::string aModel, std::string aSerial)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})),
      mModel(std::move(aModel)),
      mSerial(std::move(aSerial)) {
  SetCameraLine(VidletLineOf(LINE));
}

void VidletVolmoAsciiCamera::AddSetting(const std::string& aMnemonic, const std::string& aKey, bool aPerTap,
                                        double aMinimum, double aMaximum, int aDecimals, double aValue) {
  AddSetting(aMnemonic, aKey, aPerTap ? Form::PER_TAP : Form::SINGLE, aMinimum, aMaximum, aDecimals, aValue);
}

void VidletVolmoAsciiCamera::AddSetting(const std::string& aMnemonic, const std::string& aKey, Form aForm,
                                        double aMinimum, double aMaximum, int aDecimals, double aValue) {
  Setting lSetting;
  lSetting.mKey = aKey;
  lSetting.mForm = aForm;
  lSetting.mMinimum = aMinimum;
  lSetting.mMaximum = aMaximum;
  lSetting.mDecimals = aDecimals;
  lSetting.mPowerOn = aValue;
  // All taps start at the power-on value, also in forms that show fewer of them.
  for (double& lValue : lSetting.mValues) lValue = aValue;
  std::lock_guard<std::mutex> lGuard(mLock);
  // The map sorts by mnemonic, so mOrder keeps the order of adding for Dump. Adding a mnemonic
  // twice replaces the setting but lists it twice.
  mOrder.push_back(aMnemonic);
  mSettings[aMnemonic] = lSetting;
}

void VidletVolmoAsciiCamera::Only(const std::string& aMnemonic, std::vector<double> aValues) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  if (lAt != mSettings.end()) lAt->second.mOnly = std::move(aValues);
}

void VidletVolmoAsciiCamera::ShowAs(const std::string& aMnemonic, std::function<std::string(double, double)> aShow) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  if (lAt != mSettings.end()) lAt->second.mShow = std::move(aShow);
}

void VidletVolmoAsciiCamera::SetTaps(const std::string& aMnemonic, int aTaps, const std::string& aGap) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  if (lAt == mSettings.end()) return;
  lAt->second.mTaps = aTaps < 1 ? 1 : aTaps > 4 ? 4 : aTaps;
  lAt->second.mGap = aGap;
}

// Takes no lock itself: Value calls it with mLock held, and a std::mutex must not be locked twice
// by one thread. Taps count from 1, and 0 reads the first; an unknown mnemonic or a tap outside 0
// to 4 gives NaN.
double VidletVolmoAsciiCamera::Held(const std::string& aMnemonic, int aTap) const {
  const auto lAt = mSettings.find(aMnemonic);
  if (lAt == mSettings.end() || aTap < 0 || aTap > 4) return std::numeric_limits<double>::quiet_NaN();
  return lAt->second.mValues[aTap == 0 ? 0 : aTap - 1];
}

double VidletVolmoAsciiCamera::Value(const std::string& aMnemonic, int aTap) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return Held(aMnemonic, aTap);
}

void VidletVolmoAsciiCamera::Preset(const std::string& aMnemonic, double aValue, int aTap) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  if (lAt == mSettings.end() || aTap < 0 || aTap > 4) return;
  // Tap 0 sets all four taps. Neither the range nor the list from Only is applied, so a test can
  // place a value that a command could not set.
  for (int lTap = 1; lTap <= 4; ++lTap) {
    if (aTap == 0 || aTap == lTap) lAt->second.mValues[lTap - 1] = aValue;
  }
}

ULONG VidletVolmoAsciiCamera::CountCalibrations(const std::string& aMnemonic) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mCalibrations.find(aMnemonic);
  return lAt == mCalibrations.end() ? 0 : lAt->second;
}

void VidletVolmoAsciiCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

void VidletVolmoAsciiCamera::SetTemperature(const std::string& aText) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mTemperature = aText;
}

std::string VidletVolmoAsciiCamera::Shown(const Setting& aSetting, int aTap) const {
  char lText[64];
  // aTap is an index from 0 here, unlike the tap number in Held.
  std::snprintf(lText, sizeof lText, "%.*f", aSetting.mDecimals, aSetting.mValues[aTap]);
  return lText;
}

std::string VidletVolmoAsciiCamera::Dump() const {
  std::string lDump;
  for (const std::string& lMnemonic : mOrder) {
    const Setting& lSetting = mSettings.at(lMnemonic);
    // A setting without a key is left out of the dump but can still be set by command.
    if (lSetting.mKey.empty()) continue;
    if (lSetting.mShow) {
      lDump += lSetting.mKey + ": " + lSetting.mShow(lSetting.mValues[0], lSetting.mValues[1]) + "\r\n";
      continue;
    }
    lDump += lSetting.mKey + ": " + Shown(lSetting, 0);
    // A single value shows once, a pair twice, a per-tap setting mTaps times. With one decimal,
    // two taps, values 1.5 and 2 and the gap ", " the line reads "key: 1.5, 2.0".
    const int lShown = lSetting.mForm == Form::SINGLE ? 1 : lSetting.mForm == Form::PAIR ? 2 : lSetting.mTaps;
    for (int lTap = 1; lTap < lShown; ++lTap) lDump += lSetting.mGap + Shown(lSetting, lTap);
    lDump += "\r\n";
  }
  return lDump + ExtraLines();
}

std::string VidletVolmoAsciiCamera::Answer(const std::string& aCommand, ULONG& aDelayMs) {
  const std::vector<std::string> lWords = Words(aCommand);
  if (lWords.empty()) return ">";
  const std::string& lMnemonic = lWords[0];
  // These commands count just when they stand alone; with an argument they fall through to the
  // settings lookup.
  if (lWords.size() == 1) {
    if (lMnemonic == "gcm") return "Camera Model: " + mModel + "\r\n" + OK;
    if (lMnemonic == "gcs") return "Camera Serial Number: " + mSerial + "\r\n" + OK;
    if (lMnemonic == "vt") return "Camera Temperature: " + mTemperature + "\r\n" + OK;
    if (lMnemonic == "gcp") return Dump() + OK;
    if (lMnemonic == "rc") {
      for (auto& lEntry : mSettings) {
        for (double& lValue : lEntry.second.mValues) lValue = lEntry.second.mPowerOn;
      }
      return OK;
    }
  }
  double lNumbers[2] = {0.0, 0.0};
  // Arguments are read before the mnemonic is looked up, so an unknown command with a non-number
  // gets BAD_VALUE and with a number REFUSAL. Words after the third are not read; the word counts
  // checked below refuse such a line.
  for (size_t lAt = 1; lAt < lWords.size() && lAt <= 2; ++lAt) {
    if (!ReadNumber(lWords[lAt], lNumbers[lAt - 1])) return BAD_VALUE;
  }
  if (lMnemonic == "cag" || lMnemonic == "cao") {
    if (lWords.size() != 3) return REFUSAL;
    const double lTap = lNumbers[0];
    const double lTarget = lNumbers[1];
    // The tap must be 0, 1 or 2 and the target a whole number from 1 to 1023, so "cag 1 512"
    // passes and "cag 1 0.5" does not.
    if ((lTap != 0 && lTap != 1 && lTap != 2) || lTarget < 1 || lTarget > 1023 || lTarget != std::floor(lTarget)) {
      return BAD_VALUE;
    }
    ++mCalibrations[lMnemonic];
    // Added to the normal delay, and just for an accepted calibration; refusals come back without
    // it.
    aDelayMs += CALIBRATION_MS;
    return OK;
  }
  const auto lAt = mSettings.find(lMnemonic);
  if (lAt == mSettings.end()) return REFUSAL;
  Setting& lSetting = lAt->second;
  // The mnemonic counts as a word: a single value makes two, tap and value or a pair make three.
  if (lWords.size() != (lSetting.mForm == Form::SINGLE ? 2u : 3u)) return REFUSAL;
  const auto lTaken = [&](double aValue) {
    if (aValue < lSetting.mMinimum || aValue > lSetting.mMaximum) return false;
    // An empty list leaves the range as the only limit; otherwise the value must equal an entry
    // exactly.
    return lSetting.mOnly.empty() || std::find(lSetting.mOnly.begin(), lSetting.mOnly.end(), aValue) != lSetting.mOnly.end();
  };
  switch (lSetting.mForm) {
    case Form::SINGLE:
      if (!lTaken(lNumbers[0])) return BAD_VALUE;
      // Fills every tap so that Value gives the same number whichever tap is asked for.
      for (double& lValue : lSetting.mValues) lValue = lNumbers[0];
      break;
    case Form::PER_TAP:
      // The tap is checked to be whole and within 1 to mTaps before it becomes an index: tap 2
      // writes entry 1, and 1.5 is refused.
      if (lNumbers[0] < 1 || lNumbers[0] > lSetting.mTaps || lNumbers[0] != std::floor(lNumbers[0]) ||
          !lTaken(lNumbers[1])) {
        return BAD_VALUE;
      }
      lSetting.mValues[static_cast<int>(lNumbers[0]) - 1] = lNumbers[1];
      break;
    case Form::PAIR:
      // Both halves are checked before either is stored, so a refused pair changes nothing.
      if (!lTaken(lNumbers[0]) || !lTaken(lNumbers[1])) return BAD_VALUE;
      lSetting.mValues[0] = lNumbers[0];
      lSetting.mValues[1] = lNumbers[1];
      break;
  }
  return OK;
}

void VidletVolmoAsciiCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Works on a copy, so the time a calibration adds applies to this answer alone.
  ULONG lDelay = mDelayMs;
  const std::string lAnswer = Answer(std::string(aFrame.begin(), aFrame.end() - 1), lDelay);
  aReply.push_back({VidletBytes(lAnswer.begin(), lAnswer.end()), lDelay});
}

VidletBytes VidletVolmoAsciiCamera::RefusalOf(const VidletBytes&) const {
  // sizeof counts the closing zero of the literal, which must not go out on the line.
  return VidletBytes(REFUSAL, REFUSAL + sizeof REFUSAL - 1);
}

}  // namespace tbhardware

/*
 * Simulates a serial camera that keeps its settings in a table keyed by mnemonic, each with a
 * minimum, a maximum and a current value per field. The framer hands OnFrame one command at a
 * time, which answers queries from the table, resets it, or passes a new value to Take for
 * checking. PowerOn fills the table at construction and again on a reset. Tests reach the same
 * state through Values, Preset and the other setters.
 */
#include "VidletAdimecCamera.h"

#include <climits>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

// Registered by a namespace-scope object during static initialisation. The function makes a new
// camera on each call, so two users of one model do not share settings.
const VidletCameraRegistration s1000m(VidletAdimecCamera::ADIMEC_1000M, [] {
  return std::make_unique<VidletAdimecCamera>(false);
});
const VidletCameraRegistration s2000m(VidletAdimecCamera::ADIMEC_2000M, [] {
  return std::make_unique<VidletAdimecCamera>(true);
});

// Decimal numbers separated by ";", the whole text; false for anything else.
bool ReadNumbers(const std::string& aText, std::vector<int>& aValues) {
  // Each field needs 1 to 9 digits after an optional minus, so stoi cannot overflow: 999999999
  // fits in an int. Empty fields fail, as in "1;" or an empty text. After a failure aValues may
  // hold the fields read so far.
  aValues.clear();
  size_t lAt = 0;
  while (lAt <= aText.size()) {
    const size_t lEnd = aText.find(';', lAt);
    const std::string lField = aText.substr(lAt, lEnd == std::string::npos ? std::string::npos : lEnd - lAt);
    size_t lDigit = lField.size() > 1 && lField[0] == '-' ? 1 : 0;
    if (lField.size() <= lDigit || lField.size() - lDigit > 9) return false;
    for (size_t lChar = lDigit; lChar < lField.size(); ++lChar) {
      if (lField[lChar] < '0' || lField[lChar] > '9') return false;
    }
    aValues.push_back(std::stoi(lField));
    if (lEnd == std::string::npos) return true;
    lAt = lEnd + 1;
  }
  return false;
}

// The inverse of ReadNumbers: {20, 20} becomes "20;20", and a single value has no separator.
std::string Join(const std::vector<int>& aValues) {
  std::string lText;
  for (size_t lAt = 0; lAt < aValues.size(); ++lAt) lText += (lAt == 0 ? "" : ";") + std::to_string(aValues[lAt]);
  return lText;
}

}  // namespace

VidletAdimecCamera::VidletAdimecCamera(bool a2000m)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})), m2000m(a2000m) {
  SetCameraLine(VidletLineOf(LINE));
  mIdentification = a2000m ? "Adimec-2000m/D S/N:2000-0042" : "Adimec-1000m/D S/N:1000-0017";
  PowerOn();
}

void VidletAdimecCamera::PowerOn() {
  const int lHeight = m2000m ? 1080 : 1004;
  const int lMaxPeriod = 4000000;
  // Dropping the table first also discards values set by Preset. The identification and the reset
  // count are not part of it and survive a reset.
  mSettings.clear();
  AddSetting("AG", {-2047}, {2047}, {0});
  AddSetting("GA", {1}, {8}, {1});
  AddSetting("BL", {0, 0}, {4095, 4095}, {20, 20});
  AddSetting("EP", {0}, {1}, {1});
  // On the 1000m, with a height of 1004, the fields range over 0 to 1003, 1 to 1004 and 0 to 1,
  // and start as 0;1004;1.
  AddSetting("FM", {0, 1, 0}, {lHeight - 1, lHeight, 1}, {0, lHeight, m2000m ? 0 : 1});
  AddSetting("FP", {1}, {lMaxPeriod}, {4000});
  AddSetting("IT", {1}, {lMaxPeriod}, {1000});
  AddSetting("MI", {0}, {1}, {0});
  AddSetting("MO", {0}, {5}, {4});
  // Equal limits pin the first field to 4, so "@OP4;1" is taken and "@OP3;1" refused.
  AddSetting("OP", {4, 0}, {4, 1}, {4, 0});
  AddSetting("OR", {8}, {10}, {8});
  AddSetting("OS", {0}, {1}, {0});
}

void VidletAdimecCamera::AddSetting(const std::string& aMnemonic, std::vector<int> aMinimum, std::vector<int> aMaximum,
                                    std::vector<int> aValues) {
  // The three lists must have the same length, because Take uses one index for all of them.
  mSettings[aMnemonic] = Setting{std::move(aMinimum), std::move(aMaximum), std::move(aValues)};
}

std::vector<int> VidletAdimecCamera::Values(const std::string& aMnemonic) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  return lAt == mSettings.end() ? std::vector<int>{} : lAt->second.mValues;
}

void VidletAdimecCamera::Preset(const std::string& aMnemonic, const std::vector<int>& aValues) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mSettings.find(aMnemonic);
  // Stores the values without checking range or count, so a test can put the camera in a state
  // that no command reaches. An unknown mnemonic is ignored.
  if (lAt != mSettings.end()) lAt->second.mValues = aValues;
}

void VidletAdimecCamera::SetIdentification(const std::string& aText) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mIdentification = aText;
}

ULONG VidletAdimecCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletAdimecCamera::SetDelays(ULONG aAcknowledgeMs, ULONG aReplyMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mAcknowledgeMs = aAcknowledgeMs;
  mReplyMs = aReplyMs;
}

VidletBytes VidletAdimecCamera::RefusalOf(const VidletBytes&) const { return VidletBytes{NAK}; }

bool VidletAdimecCamera::Take(const std::string& aMnemonic, const std::string& aArguments) {
  const auto lAt = mSettings.find(aMnemonic);
  std::vector<int> lValues;
  if (lAt == mSettings.end() || !ReadNumbers(aArguments, lValues)) return false;
  Setting& lSetting = lAt->second;
  // All or nothing: the number of fields must match and each must be in range before anything is
  // stored. "@BL30" is refused because BL has two fields.
  if (lValues.size() != lSetting.mValues.size()) return false;
  for (size_t lField = 0; lField < lValues.size(); ++lField) {
    if (lValues[lField] < lSetting.mMinimum[lField] || lValues[lField] > lSetting.mMaximum[lField]) return false;
  }
  // Bit 0 of the mode is the synchronisation, 4 the dual-tap output: 0, 1, 4 and 5 exist.
  if (aMnemonic == "MO" && (lValues[0] == 2 || lValues[0] == 3)) return false;
  lSetting.mValues = lValues;
  return true;
}

void VidletAdimecCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Drops the carriage return that ends the frame, so the frame must hold at least that one byte.
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  // Scanning starts after the "@". For "@GA4" it stops at 3, which gives the mnemonic "GA" and the
  // arguments "4"; still being at 1 means that there was no capital letter.
  size_t lEnd = 1;
  while (lEnd < lText.size() && lText[lEnd] >= 'A' && lText[lEnd] <= 'Z') ++lEnd;
  if (lText.empty() || lText[0] != '@' || lEnd == 1) {
    aReply.push_back({RefusalOf(aFrame), mAcknowledgeMs});
    return;
  }
  const std::string lMnemonic = lText.substr(1, lEnd - 1);
  const std::string lArguments = lText.substr(lEnd);
  if (lArguments == "?") {
    std::string lAnswer;
    if (lMnemonic == "ID") {
      lAnswer = mIdentification;
    } else {
      const auto lAt = mSettings.find(lMnemonic);
      // OP can be set but not queried. ID is the opposite: it is not in the table, so an attempt
      // to set it ends in a refusal by Take.
      if (lAt == mSettings.end() || lMnemonic == "OP") {
        aReply.push_back({RefusalOf(aFrame), mAcknowledgeMs});
        return;
      }
      lAnswer = Join(lAt->second.mValues);
    }
    // Two separate entries, acknowledge first: the reply line follows after its own delay.
    aReply.push_back({VidletBytes{ACK}, mAcknowledgeMs});
    const std::string lLine = "@" + lAnswer + "\r";
    aReply.push_back({VidletBytes(lLine.begin(), lLine.end()), mReplyMs});
    return;
  }
  // Only a bare "@LC" resets. With arguments it falls through to Take, which finds no such setting
  // and refuses it.
  if (lMnemonic == "LC" && lArguments.empty()) {
    PowerOn();
    ++mResets;
    aReply.push_back({VidletBytes{ACK}, mAcknowledgeMs});
    return;
  }
  aReply.push_back({Take(lMnemonic, lArguments) ? VidletBytes{ACK} : RefusalOf(aFrame), mAcknowledgeMs});
}

}  // namespace tbhardware

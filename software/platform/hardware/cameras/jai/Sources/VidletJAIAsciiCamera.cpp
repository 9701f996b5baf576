/*
 * Answers a text protocol of queries and settings from a table of commands. A derived model fills
 * mCommands in its constructor through the Add methods; after that OnFrame strips the line end
 * from each frame, lets Answer parse it and queues the resulting text with mDelayMs. Answer
 * changes the table entry in place, and the accessors for tests read or preset the same entries
 * under mLock.
 */
#include "VidletJAIAsciiCamera.h"

#include <climits>

namespace tbhardware {

namespace {

// An array and not a pointer, so that RefusalOf can take its length with sizeof.
const char NAK[] = "NAK\r\n";

// Needs two characters or more, the first a capital: "BSH1" passes, "A" and "1A" do not.
bool IsMnemonic(const std::string& aText) {
  if (aText.size() < 2 || aText[0] < 'A' || aText[0] > 'Z') return false;
  for (char lChar : aText) {
    if (!((lChar >= 'A' && lChar <= 'Z') || (lChar >= '0' && lChar <= '9'))) return false;
  }
  return true;
}

// A decimal number, the whole text; false for anything else or a number beyond int.
bool ReadNumber(const std::string& aText, int& aValue) {
  size_t lAt = 0;
  const bool lNegative = !aText.empty() && aText[0] == '-';
  if (lNegative) ++lAt;
  // Refuses a text without digits, such as "-", and more than ten digits. Ten are enough for
  // 2147483647 and can't overflow the long long below.
  if (lAt >= aText.size() || aText.size() - lAt > 10) return false;
  long long lValue = 0;
  for (; lAt < aText.size(); ++lAt) {
    if (aText[lAt] < '0' || aText[lAt] > '9') return false;
    lValue = lValue * 10 + (aText[lAt] - '0');
  }
  if (lNegative) lValue = -lValue;
  // Ten digits may still be too large for int, such as 9999999999. aValue is written only after
  // this check, so a failure leaves it unchanged.
  if (lValue < INT_MIN || lValue > INT_MAX) return false;
  aValue = static_cast<int>(lValue);
  return true;
}

}  // namespace

VidletJAIAsciiCamera::VidletJAIAsciiCamera()
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r', '\n'})) {
  SetCameraLine(VidletLineOf(LINE));
}

// Adding a mnemonic again replaces its entry. The power-on value is stored without a check against
// the range.
void VidletJAIAsciiCamera::AddSetting(const std::string& aMnemonic, int aMinimum, int aMaximum, int aValue) {
  Command lCommand;
  lCommand.mMinimum = aMinimum;
  lCommand.mMaximum = aMaximum;
  lCommand.mValue = aValue;
  std::lock_guard<std::mutex> lGuard(mLock);
  mCommands[aMnemonic] = lCommand;
}

// The range bounds the number sent with the action; that number is checked but not kept.
void VidletJAIAsciiCamera::AddAction(const std::string& aMnemonic, int aMinimum, int aMaximum) {
  Command lCommand;
  lCommand.mKind = Command::Kind::ACTION;
  lCommand.mMinimum = aMinimum;
  lCommand.mMaximum = aMaximum;
  std::lock_guard<std::mutex> lGuard(mLock);
  mCommands[aMnemonic] = lCommand;
}

void VidletJAIAsciiCamera::AddText(const std::string& aMnemonic, const std::string& aText) {
  Command lCommand;
  lCommand.mKind = Command::Kind::TEXT;
  lCommand.mText = aText;
  std::lock_guard<std::mutex> lGuard(mLock);
  mCommands[aMnemonic] = lCommand;
}

// Actions and texts give -1 as well as unknown mnemonics. A setting whose range goes below zero
// can hold -1 itself.
int VidletJAIAsciiCamera::Value(const std::string& aMnemonic) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mCommands.find(aMnemonic);
  return lAt == mCommands.end() || lAt->second.mKind != Command::Kind::SETTING ? -1 : lAt->second.mValue;
}

// Does nothing for an unknown mnemonic, an action or a text.
void VidletJAIAsciiCamera::Preset(const std::string& aMnemonic, int aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mCommands.find(aMnemonic);
  if (lAt != mCommands.end() && lAt->second.mKind == Command::Kind::SETTING) lAt->second.mValue = aValue;
}

ULONG VidletJAIAsciiCamera::CountActions(const std::string& aMnemonic) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mCommands.find(aMnemonic);
  return lAt == mCommands.end() ? 0 : lAt->second.mRuns;
}

void VidletJAIAsciiCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

std::string VidletJAIAsciiCamera::Answer(const std::string& aCommand) {
  // The first of the two marks decides: "GA=1?" is a setting with the value text "1?", which
  // ReadNumber refuses.
  const size_t lMark = aCommand.find_first_of("?=");
  if (lMark == std::string::npos) return NAK;
  const std::string lMnemonic = aCommand.substr(0, lMark);
  const auto lAt = mCommands.find(lMnemonic);
  if (!IsMnemonic(lMnemonic) || lAt == mCommands.end()) return NAK;
  Command& lCommand = lAt->second;
  if (aCommand[lMark] == '?') {
    // The question mark must be the last character, so "GA?1" is refused.
    if (lMark + 1 != aCommand.size()) return NAK;
    switch (lCommand.mKind) {
      case Command::Kind::SETTING: return lMnemonic + "=" + std::to_string(lCommand.mValue) + "\r\n";
      case Command::Kind::TEXT: return lMnemonic + "=" + lCommand.mText + "\r\n";
      default: return NAK;
    }
  }
  int lValue = 0;
  // The order matters: lValue is compared with the range only once ReadNumber has filled it. Texts
  // can't be set at all.
  if (lCommand.mKind == Command::Kind::TEXT || !ReadNumber(aCommand.substr(lMark + 1), lValue) ||
      lValue < lCommand.mMinimum || lValue > lCommand.mMaximum) {
    return NAK;
  }
  if (lCommand.mKind == Command::Kind::ACTION) {
    ++lCommand.mRuns;
  } else {
    lCommand.mValue = lValue;
  }
  return "COMPLETE\r\n";
}

void VidletJAIAsciiCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Drops the two bytes of the line end. An empty line holds no mark, so Answer refuses it.
  const std::string lAnswer = Answer(std::string(aFrame.begin(), aFrame.end() - 2));
  aReply.push_back({VidletBytes(lAnswer.begin(), lAnswer.end()), mDelayMs});
}

VidletBytes VidletJAIAsciiCamera::RefusalOf(const VidletBytes&) const {
  // The array is six bytes with its closing zero; taking one off sends the five of "NAK\r\n".
  return VidletBytes(NAK, NAK + sizeof NAK - 1);
}

}  // namespace tbhardware

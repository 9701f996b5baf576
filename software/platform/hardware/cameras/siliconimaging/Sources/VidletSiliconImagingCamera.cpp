/*
 * Plays a register-based camera on a serial line. Each frame reaches OnFrame, which cuts off the
 * carriage return, lets Apply change the state and has AnswerTo word the result. Apply handles the
 * mode letters, the reload and the clock word itself and hands register writes to the virtual
 * TakeWrite. The public accessors lock mLock themselves, while the frame path runs with it already
 * held, so code on that path must not call them.
 */
#include "VidletSiliconImagingCamera.h"

#include <cctype>

namespace tbhardware {

namespace {

constexpr ULONG ANSWER_DELAY_MS = 5;
constexpr size_t CLOCK_WORD_DIGITS = 6;
constexpr size_t ENDLESS_ANSWER_SIZE = 255;

// Guards the std::stoul calls in TakeWrite, which would throw on text without digits and let a
// sign or leading blanks through. The cast is needed because isxdigit is undefined for a negative
// char.
bool IsHex(const std::string& aText) {
  if (aText.empty()) return false;
  for (const char lChar : aText) {
    if (!std::isxdigit(static_cast<unsigned char>(lChar))) return false;
  }
  return true;
}

}  // namespace

VidletSiliconImagingCamera::VidletSiliconImagingCamera(size_t aRegisterDigits, size_t aValueDigits,
                                                       std::vector<RegisterSpec> aRegisters, Answer aAnswer,
                                                       bool aHasReload)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})),
      mRegisterDigits(aRegisterDigits),
      mValueDigits(aValueDigits),
      mHasReload(aHasReload),
      mAnswer(aAnswer),
      mDelayMs(ANSWER_DELAY_MS) {
  SetCameraLine(VidletLineOf(LINE));
  // mMaxima doubles as the list of writable registers, since TakeWrite refuses a number missing
  // from it. A number listed twice keeps its last entry.
  for (const RegisterSpec& lSpec : aRegisters) {
    mRegisters[lSpec.mNumber] = lSpec.mPowerOn;
    mMaxima[lSpec.mNumber] = lSpec.mMaximum;
  }
}

long VidletSiliconImagingCamera::Register(unsigned aNumber) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lFound = mRegisters.find(aNumber);
  return lFound == mRegisters.end() ? -1 : static_cast<long>(lFound->second);
}

void VidletSiliconImagingCamera::Preset(unsigned aNumber, unsigned aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Bypasses mMaxima, so a test can set a value that a write over the line would be refused.
  mRegisters[aNumber] = aValue;
}

std::string VidletSiliconImagingCamera::ClockWord() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mClockWord;
}

char VidletSiliconImagingCamera::Mode() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mMode;
}

int VidletSiliconImagingCamera::CountReloads() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReloads;
}

void VidletSiliconImagingCamera::SetAnswer(Answer aAnswer) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mAnswer = aAnswer;
}

void VidletSiliconImagingCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

std::vector<std::string> VidletSiliconImagingCamera::GetCommands() const { return GetFrameTexts(1); }

bool VidletSiliconImagingCamera::TakeWrite(const std::string& aDigits) {
  // The total length is checked before the split. With one digit of number and three of value,
  // "1284" becomes register 1 and value 0x284, while "128" and "12840" are refused.
  if (aDigits.size() != mRegisterDigits + mValueDigits || !IsHex(aDigits)) return false;
  const unsigned lNumber = static_cast<unsigned>(std::stoul(aDigits.substr(0, mRegisterDigits), nullptr, 16));
  const unsigned lValue = static_cast<unsigned>(std::stoul(aDigits.substr(mRegisterDigits), nullptr, 16));
  const auto lMaximum = mMaxima.find(lNumber);
  if (lMaximum == mMaxima.end() || lValue > lMaximum->second) return false;
  mRegisters[lNumber] = lValue;
  return true;
}

bool VidletSiliconImagingCamera::Apply(const std::string& aCommand) {
  if (aCommand == "c" || aCommand == "f") {
    mMode = aCommand[0];
    return true;
  }
  if (aCommand == "b") {
    if (!mHasReload) return false;
    ++mReloads;
    return true;
  }
  if (aCommand.size() < 2) return false;
  const std::string lDigits = aCommand.substr(2);
  if (aCommand.compare(0, 2, "ly") == 0) return TakeWrite(lDigits);
  if (aCommand.compare(0, 2, "lc") == 0) {
    if (lDigits.size() != CLOCK_WORD_DIGITS || !IsHex(lDigits)) return false;
    mClockWord = lDigits;
    return true;
  }
  return false;
}

VidletBytes VidletSiliconImagingCamera::AnswerTo(const std::string& aText, bool aTaken) const {
  std::string lAnswer;
  switch (mAnswer) {
    case Answer::Prompt:
      lAnswer = aTaken ? ">" : "?>";
      break;
    case Answer::BlankLine:
      lAnswer = (aTaken ? aText : "?") + "\r\n\r\n";
      break;
    case Answer::Silent:
      break;
    case Answer::Endless:
      while (lAnswer.size() < ENDLESS_ANSWER_SIZE) lAnswer += "status\r\n";
      // Thirty-two copies of the 8-byte text make 256 bytes; the cut to 255 leaves a lone carriage
      // return at the end.
      lAnswer.resize(ENDLESS_ANSWER_SIZE);
      break;
  }
  return VidletBytes(lAnswer.begin(), lAnswer.end());
}

void VidletSiliconImagingCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  const bool lTaken = Apply(lText);
  const VidletBytes lAnswer = AnswerTo(lText, lTaken);
  // A silent camera has still applied the command by now; only the reply is left out.
  if (!lAnswer.empty()) aReply.push_back({lAnswer, mDelayMs});
}

VidletBytes VidletSiliconImagingCamera::RefusalOf(const VidletBytes& aFrame) const {
  // The frame may keep its terminator here, because AnswerTo uses the text only for a command that
  // was taken.
  return AnswerTo(std::string(aFrame.begin(), aFrame.end()), false);
}

}  // namespace tbhardware

/*
 * Plays the camera's side of a text command dialogue. OnFrame answers the probe, empty lines, V
 * and R itself and hands the parsed operands of other known commands to the model's ReadValue or
 * Execute. A command that none of these branches completes falls through to a single refusal at
 * the end. Text replies pass through Answer, which adds the prompt and the chatter, so scripted
 * refusals from RefusalOf look like real ones.
 */
#include "VidletPicCamera.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace tbhardware {

namespace {

constexpr ULONG REPLY_MS = 1;
constexpr ULONG CHATTER_LINES = 6000;
constexpr ULONG CHATTER_GAP_MS = 10;
const std::string DONE = "00/00\r";
const std::string REFUSED = "01/00\r";

std::string TextOf(const VidletBytes& aFrame) {
  std::string lText(aFrame.begin(), aFrame.end());
  if (!lText.empty() && lText.back() == '\r') lText.pop_back();
  return lText;
}

// The hexadecimal operands after the command letter; false when one is not a number.
bool OperandsOf(const std::string& aText, std::vector<ULONG>& aOperands) {
  // Skipping the command letter needs a non-empty text; OnFrame has already returned for an empty
  // line.
  std::istringstream lStream(aText.substr(1));
  std::string lWord;
  while (lStream >> lWord) {
    char* lEnd = nullptr;
    const unsigned long lValue = std::strtoul(lWord.c_str(), &lEnd, 16);
    // The whole word must be consumed: "1F" gives 31, while "1G" stops at the G and fails.
    if (lEnd == lWord.c_str() || *lEnd != '\0') return false;
    aOperands.push_back(static_cast<ULONG>(lValue));
  }
  return true;
}

}  // namespace

VidletPicCamera::VidletPicCamera() : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})) {
  SetCameraLine(VidletLineOf(LINE));
  // The probe carries no '\r' to end it, yet OnFrame expects it as a frame of its own.
  GetFramer().SetControlBytes({PROBE});
}

void VidletPicCamera::Answer(const std::string& aText, VidletReply& aReply) const {
  std::string lText = aText;
  // The prompt shares the text's reply entry, which lets RefusalOf take both from the first one.
  if (mPromptShown) lText += PROMPT;
  aReply.push_back({VidletBytes(lText.begin(), lText.end()), REPLY_MS});
  if (!mChatter) return;
  for (ULONG lLine = 0; lLine < CHATTER_LINES; ++lLine) aReply.push_back({VidletBytes{'#', '\r'}, CHATTER_GAP_MS});
}

void VidletPicCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Tested before any text handling, so the probe gets neither echo, prompt nor chatter.
  if (aFrame.size() == 1 && aFrame[0] == PROBE) {
    aReply.push_back({VidletBytes{PROBE_ANSWER}, REPLY_MS});
    return;
  }
  const std::string lText = TextOf(aFrame);
  const std::string lEcho = lText + "\r";
  if (lText.empty()) return Answer(lEcho, aReply);
  const char lCommand = static_cast<char>(std::toupper(static_cast<unsigned char>(lText[0])));
  std::vector<ULONG> lOperands;
  // "G 030 10" yields operands 0x30 and 0x10; "G030" fails for want of the space. The echo keeps
  // the case received, since only lCommand is uppercased.
  const bool lParsed = (lText.size() == 1 || lText[1] == ' ') && OperandsOf(lText, lOperands);
  if (lParsed && lCommand == 'V' && lOperands.empty()) return Answer(lEcho + FIRMWARE + "\r" + DONE, aReply);
  if (lParsed && lCommand == 'R' && lOperands.empty()) {
    ++mResets;
    return Answer(lEcho + ResetOutput(), aReply);
  }
  if (lParsed && IsValueCommand(lText)) {
    ULONG lValue = 0;
    if (ReadValue(lCommand, lOperands, lValue)) return Answer(lEcho + ValueLine(lValue) + "\r" + DONE, aReply);
  } else if (lParsed && (lCommand == 'P' || lCommand == 'S' || lCommand == 'W')) {
    if (Execute(lCommand, lOperands)) return Answer(lEcho + DONE, aReply);
  }
  Answer(RefusalText(lText), aReply);
}

// Looks at the first letter alone, so even a malformed "GX" is refused with a value line.
bool VidletPicCamera::IsValueCommand(const std::string& aText) {
  return !aText.empty() && (std::toupper(static_cast<unsigned char>(aText[0])) == 'G' || std::toupper(static_cast<unsigned char>(aText[0])) == 'E');
}

// A refused value command still has its value line.
std::string VidletPicCamera::RefusalText(const std::string& aText) const {
  return aText + "\r" + (IsValueCommand(aText) ? ValueLine(0) + "\r" : std::string()) + REFUSED;
}

VidletBytes VidletPicCamera::RefusalOf(const VidletBytes& aFrame) const {
  VidletReply lReply;
  Answer(RefusalText(TextOf(aFrame)), lReply);
  // A refusal goes out as one answer; chatter after it is not part of it.
  return lReply.front().mBytes;
}

void VidletPicCamera::SetPromptShown(bool aShown) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mPromptShown = aShown;
}

void VidletPicCamera::SetChatter(bool aChatter) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mChatter = aChatter;
}

std::vector<std::string> VidletPicCamera::GetCommands() const {
  std::vector<std::string> lCommands;
  for (const VidletBytes& lFrame : GetFrames()) {
    // Probes are left out, but empty lines stay as "".
    if (lFrame.size() == 1 && lFrame[0] == PROBE) continue;
    lCommands.push_back(TextOf(lFrame));
  }
  return lCommands;
}

ULONG VidletPicCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

}  // namespace tbhardware

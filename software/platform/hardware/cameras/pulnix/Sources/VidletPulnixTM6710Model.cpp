/*
 * Models a camera whose whole state is twelve byte-sized numbers. OnFrame receives a frame ending
 * in a carriage return and either reports all the numbers through Configuration or lets Apply
 * change them, then queues one reply with the set delay. Several commands share the ninth number
 * as a set of bit fields, so each must leave the others' bits alone. Number and Preset reach the
 * same array under mLock, counting from 1 where the array counts from 0.
 */
#include "VidletPulnixTM6710Model.h"

#include <cstdio>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletPulnixTM6710Model::NAME,
                                             [] { return std::make_unique<VidletPulnixTM6710Model>(); });

constexpr UCHAR ACK = 0x06;
constexpr UCHAR NACK = 0x15;

int HexDigit(char aChar) {
  if (aChar >= '0' && aChar <= '9') return aChar - '0';
  if (aChar >= 'A' && aChar <= 'F') return aChar - 'A' + 10;
  return -1;
}

}  // namespace

VidletPulnixTM6710Model::VidletPulnixTM6710Model()
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\r'})),
      mNumbers{0x80, 0x80, 0x80, 0x20, 0x20, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00} {
  SetCameraLine(VidletLineOf(LINE));
}

int VidletPulnixTM6710Model::Number(size_t aIndex) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Stored numbers stay within 0 to 255, so -1 can only mean an index out of range.
  return aIndex >= 1 && aIndex <= NUMBERS ? mNumbers[aIndex - 1] : -1;
}

void VidletPulnixTM6710Model::Preset(size_t aIndex, int aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // An index out of range is ignored, and only the low byte is kept: 0x1FF is stored as 0xFF.
  if (aIndex >= 1 && aIndex <= NUMBERS) mNumbers[aIndex - 1] = aValue & 0xFF;
}

std::vector<std::string> VidletPulnixTM6710Model::GetCommands() const {
  std::vector<std::string> lCommands;
  for (const std::string& lText : GetFrameTexts(1)) lCommands.push_back(lText.empty() ? lText : lText.substr(1));
  return lCommands;
}

bool VidletPulnixTM6710Model::Apply(const std::string& aCommand) {
  const struct {
    const char* mName;
    size_t mNumber;
  } lBytes[] = {{"GM", 1}, {"GA", 2}, {"GB", 3}, {"VA", 4}, {"VB", 5}, {"VT", 7}};
  for (const auto& lByte : lBytes) {
    if (aCommand.size() == 4 && aCommand.compare(0, 2, lByte.mName) == 0) {
      const int lHigh = HexDigit(aCommand[2]);
      const int lLow = HexDigit(aCommand[3]);
      if (lHigh < 0 || lLow < 0) return false;
      // "GM8A" stores 8 * 16 + 10 = 138 as number 1, at index 0.
      mNumbers[lByte.mNumber - 1] = lHigh * 16 + lLow;
      return true;
    }
  }
  if (aCommand.size() == 3 && (aCommand.compare(0, 2, "SM") == 0 || aCommand.compare(0, 2, "SA") == 0)) {
    if (aCommand[2] < '0' || aCommand[2] > '9') return false;
    mNumbers[9] = aCommand[2] - '0';
    // Only bit 5 changes here: with 0x81 in number 9, "SA3" makes it 0xA1 and "SM3" brings back
    // 0x81.
    mNumbers[8] = aCommand[1] == 'A' ? (mNumbers[8] | 0x20) : (mNumbers[8] & ~0x20);
    return true;
  }
  if (aCommand.size() != 2) return false;
  // A character below "0" gives a negative result and a letter one above 9, so the range checks
  // below also refuse non-digits.
  const int lDigit = aCommand[1] - '0';
  switch (aCommand[0]) {
    case 'C':
    case 'O': {
      if (lDigit < 0 || lDigit > 1) return false;
      const int lBit = aCommand[0] == 'C' ? 0x01 : 0x02;
      mNumbers[8] = lDigit == 1 ? (mNumbers[8] | lBit) : (mNumbers[8] & ~lBit);
      return true;
    }
    case 'N':
      if (lDigit < 0 || lDigit > 3) return false;
      // The old mode is cleared before the new one goes in: with 0x61, "N2" gives 0x21 | 0x80 =
      // 0xA1.
      mNumbers[8] = (mNumbers[8] & 0x3F) | (lDigit << 6);
      return true;
    default:
      return false;
  }
}

std::string VidletPulnixTM6710Model::Configuration() const {
  std::string lText;
  for (const int lNumber : mNumbers) {
    char lDigits[4];
    std::snprintf(lDigits, sizeof lDigits, "%02X", static_cast<unsigned>(lNumber) & 0xFFu);
    lText += lDigits;
  }
  return lText;
}

void VidletPulnixTM6710Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const std::string lText(aFrame.begin(), aFrame.end() - 1);
  VidletBytes lAnswer;
  // Handled before Apply, which knows no "RR" and would refuse it. The reply is 29 bytes long, 24
  // of them the digits of the configuration.
  if (lText == ":RR") {
    const std::string lReply = std::string(":") + static_cast<char>(ACK) + "RR" + Configuration() + "\r";
    lAnswer.assign(lReply.begin(), lReply.end());
  } else {
    const bool lTaken = lText.size() > 1 && lText[0] == ':' && Apply(lText.substr(1));
    lAnswer = {':', lTaken ? ACK : NACK, '\r'};
  }
  aReply.push_back({lAnswer, mDelayMs});
}

void VidletPulnixTM6710Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletPulnixTM6710Model::RefusalOf(const VidletBytes&) const { return {':', NACK, '\r'}; }

}  // namespace tbhardware

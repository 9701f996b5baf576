/*
 * Simulates a camera driven by one-letter commands in framed blocks, with two variants chosen at
 * construction. OnFrame drops a block whose address, group or check value does not fit and passes
 * the letter and data to Take, which changes mState or composes a query's text. A query's text
 * goes back through FrameOf in the same layout, while a setting stays silent whether it was taken
 * or ignored. GetState and Preset copy the whole state under mLock.
 */
#include "VidletCohuCamera.h"

#include <cstdio>
#include <cstdlib>

#include "TbChecksum.h"
#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;
constexpr UCHAR ADDRESS = 0x01;
constexpr UCHAR GROUP = 0x63;

const VidletCameraRegistration s7700(VidletCohuCamera::NAME_7700,
                                     [] { return std::make_unique<VidletCohuCamera>(true); });
const VidletCameraRegistration s7800(VidletCohuCamera::NAME_7800,
                                     [] { return std::make_unique<VidletCohuCamera>(false); });

// "<digits>,<digits>" with at most the given digits each.
bool Pair(const std::string& aData, long& aFirst, long& aSecond, size_t aMostDigits = 5) {
  const size_t lComma = aData.find(',');
  if (lComma == std::string::npos || lComma == 0 || lComma + 1 >= aData.size()) return false;
  const std::string lFirst = aData.substr(0, lComma);
  const std::string lSecond = aData.substr(lComma + 1);
  // The digit test also turns away signs, blanks and a second comma: "1,2,3" splits into "1" and
  // "2,3", and the latter fails.
  if (lFirst.find_first_not_of("0123456789") != std::string::npos ||
      lSecond.find_first_not_of("0123456789") != std::string::npos || lSecond.size() > aMostDigits) {
    return false;
  }
  aFirst = std::atol(lFirst.c_str());
  aSecond = std::atol(lSecond.c_str());
  return true;
}

}  // namespace

VidletCohuCamera::VidletCohuCamera(bool a7700)
    : VidletFramedPeer(std::make_unique<VidletDelimitedFramer>(STX, ETX, 0)), m7700(a7700) {
  SetCameraLine(VidletLineOf(LINE));
  // Fields not set here keep the defaults of State. The 7700 thus starts with exposure index 10,
  // and the 7800 with mWindow 0, 1279, 0, 1023.
  if (m7700) {
    mState.mWindow[0] = 1;
    mState.mWindow[1] = 0;
    mState.mGain = 100;
    mState.mOffset = 300;
  } else {
    mState.mExposureIndex = 13;
    mState.mGain = 4;
    mState.mOffset = 20;
    mState.mWindow[1] = 1279;
    mState.mWindow[3] = 1023;
    mState.mProductID = "7820v1.04";
  }
}

VidletCohuCamera::State VidletCohuCamera::GetState() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mState;
}

void VidletCohuCamera::Preset(const State& aState) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mState = aState;
}

void VidletCohuCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletCohuCamera::FrameOf(char aLetter, const std::string& aData) {
  VidletBytes lFrame = {STX, ADDRESS, GROUP, static_cast<UCHAR>(aLetter)};
  for (char lChar : aData) lFrame.push_back(static_cast<UCHAR>(lChar));
  // The check value covers address to data, so it is computed before the end byte is added and
  // skips the start byte. For 'c' without data, 01 ^ 63 ^ 63 = 01, which becomes 81 with bit 7
  // set.
  lFrame.push_back(TbXorBcc4High(lFrame.data() + 1, static_cast<ULONG>(lFrame.size() - 1)));
  lFrame.push_back(ETX);
  return lFrame;
}

bool VidletCohuCamera::Take(char aLetter, const std::string& aData, std::string& aAnswer, bool& aAnswers) {
  char lText[64];
  long lFirst = 0;
  long lSecond = 0;
  // Tells a query from a setting for OnFrame. A query letter that carries data leaves this false
  // and is turned away after the switch.
  aAnswers = aData.empty() && (aLetter == 'c' || aLetter == 'e' || aLetter == 'f' || aLetter == 'b' || aLetter == 'r');
  switch (aLetter) {
    case 'C':
      if (aData != "0" && aData != "1") return false;
      mState.mContinuous = aData == "0";
      return true;
    case 'E':
      if (!Pair(aData, lFirst, lSecond, 2) || lFirst != 2 || lSecond > (m7700 ? 10 : 15)) return false;
      mState.mExposureIndex = lSecond;
      return true;
    case 'T':
      // On the 7700 this is only counted, since the settings already changed mState when they
      // arrived. The 7800 refuses "0" because Pair finds no comma.
      if (m7700 && aData == "0") {
        ++mState.mApplies;
        return true;
      }
      if (m7700 || !Pair(aData, lFirst, lSecond, 1) || lFirst > 1 || lSecond > 1) return false;
      // "0,1" selects the first form and leaves mTriggerSecond as it was; "1,1" clears the first
      // form and sets the second.
      mState.mTriggerFirst = lFirst == 0;
      if (lFirst == 1) mState.mTriggerSecond = lSecond == 1;
      return true;
    case 'F':
      // This limit also guards mWindow, which has four entries: 4 is the windowing switch and is
      // handled before the array is indexed.
      if (!Pair(aData, lFirst, lSecond) || lFirst > (m7700 ? 1 : 4)) return false;
      if (lFirst == 4) {
        if (lSecond > 1) return false;
        mState.mWindowing = lSecond == 1;
      } else {
        mState.mWindow[lFirst] = lSecond;
      }
      return true;
    case 'B':
      // The 7700 allows four digits for the offset and three for the gain, so "0,1023" is taken
      // and "1,1023" is not.
      if (!Pair(aData, lFirst, lSecond, m7700 ? (aData[0] == '0' ? 4 : 3) : 3) || lFirst > 1) return false;
      if (!m7700 && lSecond > 255) return false;
      (lFirst == 1 ? mState.mGain : mState.mOffset) = lSecond;
      return true;
    case 'D':
      if (!aData.empty()) return false;
      ++mState.mResets;
      return true;
    case 'c':
      if (m7700) {
        std::snprintf(lText, sizeof lText, "%d,0,0", mState.mContinuous ? 0 : 1);
      } else {
        std::snprintf(lText, sizeof lText, "%d,%d,%d,0", mState.mContinuous ? 0 : 1, mState.mTriggerSecond ? 1 : 0,
                      mState.mTriggerFirst ? 0 : 1);
      }
      break;
    case 'e':
      std::snprintf(lText, sizeof lText, "002,x%ld", mState.mExposureIndex);
      break;
    case 'f':
      if (m7700) {
        std::snprintf(lText, sizeof lText, "%ld,%ld", mState.mWindow[0], mState.mWindow[1]);
      } else {
        std::snprintf(lText, sizeof lText, "%ld,%ld,%ld,%ld", mState.mWindow[0], mState.mWindow[1], mState.mWindow[2],
                      mState.mWindow[3]);
      }
      break;
    case 'b':
      // The offset comes first: a new 7700 answers "0300,100".
      std::snprintf(lText, sizeof lText, m7700 ? "%04ld,%03ld" : "%ld,%ld", mState.mOffset, mState.mGain);
      break;
    case 'r':
      std::snprintf(lText, sizeof lText, "%s", mState.mProductID.c_str());
      break;
    default:
      return false;
  }
  if (!aAnswers) return false;
  aAnswer = lText;
  return true;
}

void VidletCohuCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Six bytes are the shortest frame: start, address, group, letter, check value and end. The
  // subtractions and iterators below rely on that minimum.
  if (aFrame.size() < 6 || aFrame[1] != ADDRESS || aFrame[2] != GROUP) return;
  if (TbXorBcc4High(aFrame.data() + 1, static_cast<ULONG>(aFrame.size() - 3)) != aFrame[aFrame.size() - 2]) return;
  const char lLetter = static_cast<char>(aFrame[3]);
  const std::string lData(aFrame.begin() + 4, aFrame.end() - 2);
  std::string lAnswer;
  bool lAnswers = false;
  if (Take(lLetter, lData, lAnswer, lAnswers) && lAnswers) aReply.push_back({FrameOf(lLetter, lAnswer), mDelayMs});
}

}  // namespace tbhardware

/*
 * Plays the camera's side of a serial dialogue: OnFrame strips the delimiters from a framed
 * command, Take interprets it against the held state, and FrameOf wraps the outcome with a status
 * byte. Reads turn the state into text, while writes parse their whole command before they touch
 * the state, so a refused command leaves it as it was. The public accessors share that state under
 * mLock. A registration object makes the model available by name.
 */
#include "VidletTakenakaFC1320Camera.h"

#include <cstdio>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;

// The object's constructor registers the name during static initialisation, without a call from
// elsewhere. The factory makes a new camera on each call, so its state starts at the power-on
// values.
const VidletCameraRegistration sRegistration(VidletTakenakaFC1320Camera::NAME, [] {
  return std::make_unique<VidletTakenakaFC1320Camera>();
});

VidletBytes FrameOf(UCHAR aStatus, const std::string& aData) {
  VidletBytes lFrame;
  // The three extra bytes are STX, status and ETX; with empty data the frame is just these three.
  lFrame.reserve(aData.size() + 3);
  lFrame.push_back(STX);
  lFrame.push_back(aStatus);
  for (char lChar : aData) lFrame.push_back(static_cast<UCHAR>(lChar));
  lFrame.push_back(ETX);
  return lFrame;
}

// Exactly aDigits hexadecimal digits of aText from aAt.
bool HexAt(const std::string& aText, size_t aAt, size_t aDigits, long& aValue) {
  // The length is checked first, so substr cannot throw. The digit check then keeps out signs,
  // blanks and an "0x" prefix, which stol would accept. On failure aValue stays untouched.
  if (aText.size() < aAt + aDigits) return false;
  const std::string lDigits = aText.substr(aAt, aDigits);
  if (lDigits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return false;
  aValue = std::stol(lDigits, nullptr, 16);
  return true;
}

std::string Hex(long aValue, int aDigits) {
  char lText[16];
  // The width is a minimum: 0x5 with two digits gives "05", but a larger value is not cut.
  std::snprintf(lText, sizeof lText, "%0*lX", aDigits, aValue);
  return lText;
}

}  // namespace

VidletTakenakaFC1320Camera::VidletTakenakaFC1320Camera()
    : VidletFramedPeer(std::make_unique<VidletDelimitedFramer>(STX, ETX, 0)) {
  SetCameraLine(VidletLineOf(LINE));
}

VidletTakenakaFC1320Camera::State VidletTakenakaFC1320Camera::GetState() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mState;
}

void VidletTakenakaFC1320Camera::Preset(const State& aState) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mState = aState;
}

void VidletTakenakaFC1320Camera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletTakenakaFC1320Camera::RefusalOf(const VidletBytes&) const { return FrameOf(REFUSED, ""); }

bool VidletTakenakaFC1320Camera::Take(const std::string& aCommand, std::string& aData) {
  if (aCommand == "e") return true;
  if (aCommand == "RG") {
    // At power-on this gives "G40 OFFS=10", with the gain at position 1 and the offset at position
    // 9.
    aData = "G" + Hex(mState.mGain, 2) + " OFFS=" + Hex(mState.mOffset, 2);
    return true;
  }
  if (aCommand == "RS") {
    // Starting from a std::string makes each + append a character; on a plain literal it would
    // move a pointer.
    aData = std::string("S") + (mState.mExternalSync ? 'A' : 'M') + (mState.mLongTime ? 'L' : 'H') +
            (mState.mDoubleFrameRead ? 'F' : 'N');
    aData += mState.mDirectShutter ? Hex(mState.mExposure, 4) : "S" + std::to_string(mState.mPosition);
    return true;
  }
  if (aCommand == "RTH" || aCommand == "RTL") {
    aData = aCommand.substr(1);
    for (long lValue : aCommand == "RTH" ? mState.mHighSpeed : mState.mLongTimeValues) aData += Hex(lValue, 4);
    return true;
  }
  long lFirst = 0;
  long lSecond = 0;
  // Eight characters: G, two digits, three dots, two digits. Both numbers are parsed before either
  // is stored, so a bad offset cannot leave a new gain behind. Two digits keep each within 0 ..
  // 255.
  if (aCommand.size() == 8 && aCommand[0] == 'G' && aCommand.compare(3, 3, "...") == 0 &&
      HexAt(aCommand, 1, 2, lFirst) && HexAt(aCommand, 6, 2, lSecond)) {
    mState.mGain = lFirst;
    mState.mOffset = lSecond;
    return true;
  }
  if (aCommand.size() >= 6 && aCommand[0] == 'S') {
    const char lSync = aCommand[1];
    const char lMode = aCommand[2];
    const char lRead = aCommand[3];
    if ((lSync != 'M' && lSync != 'A') || (lMode != 'L' && lMode != 'H') || (lRead != 'F' && lRead != 'N')) {
      return false;
    }
    // Changes are collected in a copy and stored at the end. The copy also keeps the value of the
    // shutter form not sent: after SALFS9 and then SMHN01F4 the exposure is 0x1F4 and the position
    // still 9.
    State lNext = mState;
    // The length separates the two forms: SMHNS3 has six characters, SMHN01F4 eight. SMHNS10 has
    // seven and fits neither, so it is refused.
    if (aCommand.size() == 6 && aCommand[4] == 'S' && aCommand[5] >= '0' && aCommand[5] <= '9') {
      lNext.mDirectShutter = false;
      lNext.mPosition = aCommand[5] - '0';
    } else if (aCommand.size() == 8 && HexAt(aCommand, 4, 4, lFirst) && lFirst >= 1) {
      lNext.mDirectShutter = true;
      lNext.mExposure = lFirst;
    } else {
      return false;
    }
    lNext.mExternalSync = lSync == 'A';
    lNext.mLongTime = lMode == 'L';
    lNext.mDoubleFrameRead = lRead == 'F';
    mState = lNext;
    return true;
  }
  // 42 is the two letters plus ten values of four digits. They go into a local array first, so a
  // bad digit in the last value leaves the stored table whole.
  if (aCommand.size() == 42 && (aCommand.compare(0, 2, "EH") == 0 || aCommand.compare(0, 2, "EL") == 0)) {
    std::array<long, 10> lValues{};
    for (size_t lIndex = 0; lIndex < lValues.size(); ++lIndex) {
      // The last value, index 9, starts at character 38 and ends at 41.
      if (!HexAt(aCommand, 2 + 4 * lIndex, 4, lValues[lIndex])) return false;
    }
    (aCommand[1] == 'H' ? mState.mHighSpeed : mState.mLongTimeValues) = lValues;
    return true;
  }
  return false;
}

void VidletTakenakaFC1320Camera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Drops STX and ETX; this relies on the framer passing the frame with both delimiters.
  const std::string lCommand(aFrame.begin() + 1, aFrame.end() - 1);
  std::string lData;
  // The condition runs first, so Take has filled lData before FrameOf reads it. Refusals wait the
  // same delay as completed commands.
  aReply.push_back({Take(lCommand, lData) ? FrameOf(COMPLETED, lData) : RefusalOf(aFrame), mDelayMs});
}

}  // namespace tbhardware

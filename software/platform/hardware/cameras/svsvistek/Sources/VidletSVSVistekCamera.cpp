/*
 * Plays a camera that takes one-letter text commands, each ended by a line feed. OnFrame answers
 * the reset and the two reports itself and passes the rest to Take, which checks the argument
 * fully before it changes mState, so a refused command leaves the state as it was. The
 * registrations at the top offer the same class under several camera names; the 4020 differs only
 * in its counter limit and power-on counter.
 */
#include "VidletSVSVistekCamera.h"

#include <cstdio>

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const char ACCEPTED[] = "OK\r\n";
const char REFUSED[] = "ERR\r\n";

VidletBytes BytesOf(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

// 1 to aMostDigits hexadecimal digits, either case, and nothing else.
bool ReadHex(const std::string& aText, size_t aMostDigits, long& aValue) {
  if (aText.empty() || aText.size() > aMostDigits) return false;
  // This check keeps out the signs, blanks and "0x" that std::stol would accept, so the value is
  // never negative and callers need only test its upper limit.
  if (aText.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return false;
  aValue = std::stol(aText, nullptr, 16);
  return true;
}

// The 4020's largest counter, for its shortest exposure of 61 µs.
constexpr long COUNTER_4020 = 2068;

// These constants are built during static initialization, which is what registers the names; no
// other code here refers to them.
const VidletCameraRegistration s285("SVS Vistek 285", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s282("SVS Vistek 282", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s084("SVS Vistek 084CFCL", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s085("SVS Vistek 085", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s204M("SVS Vistek 204MFCL", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s204C("SVS Vistek 204CFCL", [] { return std::make_unique<VidletSVSVistekCamera>(); });
const VidletCameraRegistration s4020(VidletSVSVistekCamera::NAME_4020, [] {
  VidletSVSVistekCamera::State lPowerOn;
  // 0x07D0 is 2000, inside the limit of 2068.
  lPowerOn.mCounter = 0x07D0;
  return std::make_unique<VidletSVSVistekCamera>(COUNTER_4020, lPowerOn);
});

}  // namespace

// 0xFFFF is the largest value four hex digits can hold, so by default the counter limit refuses
// nothing that ReadHex lets through.
VidletSVSVistekCamera::VidletSVSVistekCamera() : VidletSVSVistekCamera(0xFFFF) {}

VidletSVSVistekCamera::VidletSVSVistekCamera(long aCounterMaximum) : VidletSVSVistekCamera(aCounterMaximum, State()) {}

VidletSVSVistekCamera::VidletSVSVistekCamera(long aCounterMaximum, const State& aPowerOn)
    : VidletFramedPeer(std::make_unique<VidletTerminatedFramer>(VidletBytes{'\n'})),
      mCounterMaximum(aCounterMaximum),
      mPowerOn(aPowerOn),
      mState(aPowerOn) {
  SetCameraLine(VidletLineOf(LINE));
}

VidletSVSVistekCamera::State VidletSVSVistekCamera::GetState() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mState;
}

void VidletSVSVistekCamera::Preset(const State& aState) {
  std::lock_guard<std::mutex> lGuard(mLock);
  // mPowerOn stays as it was, so a later "R" discards the preset.
  mState = aState;
}

int VidletSVSVistekCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletSVSVistekCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletSVSVistekCamera::RefusalOf(const VidletBytes&) const { return BytesOf(REFUSED); }

bool VidletSVSVistekCamera::Take(const std::string& aCommand) {
  if (aCommand.size() < 2) return false;
  const std::string lArgument = aCommand.substr(1);
  long lValue = 0;
  switch (aCommand[0]) {
    case 'O':
    case 'G': {
      // Channel 1 only: "1," and the value.
      if (lArgument.size() < 3 || lArgument.compare(0, 2, "1,") != 0) return false;
      if (!ReadHex(lArgument.substr(2), 3, lValue)) return false;
      // Three digits reach 0xFFF, so the range needs its own test: "O1,3FF" is 1023 and taken,
      // "O1,400" is refused, and for the gain "G1,1FF" is the highest.
      if (lValue > (aCommand[0] == 'O' ? 1023 : 511)) return false;
      (aCommand[0] == 'O' ? mState.mOffset : mState.mGain) = lValue;
      return true;
    }
    case 'T':
      // On the 4020 the limit 2068 is 0x814, so "T0814" is taken and "T0815" refused. Shorter
      // forms such as "T5" are accepted.
      if (!ReadHex(lArgument, 4, lValue) || lValue > mCounterMaximum) return false;
      mState.mCounter = lValue;
      return true;
    case 'M':
      // Unlike the counter, the mode needs exactly two digits, and only the lowest two bits may be
      // set: "M03" is taken, "M3" and "M04" are not.
      if (lArgument.size() != 2 || !ReadHex(lArgument, 2, lValue) || (lValue & ~0x03L) != 0) return false;
      mState.mMode = lValue;
      return true;
    default:
      return false;
  }
}

std::string VidletSVSVistekCamera::Report(char aWhich) const {
  char lText[256];
  if (aWhich == 'C') {
    std::snprintf(lText, sizeof lText,
                  "OK\r\nGain1: %03lX\r\nOffset1: %03lX\r\nExpocounter: %04lX\r\nCamMode: %02lX\r\nFrames/s: %02lX\r\n",
                  mState.mGain, mState.mOffset, mState.mCounter, mState.mMode, mState.mFramesPerSecond);
  } else {
    // snprintf cuts a serial number too long for the buffer and still ends the text with a null.
    std::snprintf(lText, sizeof lText, "OK\r\nSerial no.: %s\r\n", mState.mSerial.c_str());
  }
  return lText;
}

void VidletSVSVistekCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  // Only the last byte is cut off. A carriage return before the line feed stays in the command, so
  // "R\r" does not match "R" and is refused.
  const std::string lCommand(aFrame.begin(), aFrame.end() - 1);
  if (lCommand == "R") {
    mState = mPowerOn;
    ++mResets;
    // A reset sends no answer at all, so a host waiting for "OK" would wait in vain.
    return;
  }
  if (lCommand == "C" || lCommand == "I") {
    aReply.push_back({BytesOf(Report(lCommand[0])), mDelayMs});
    return;
  }
  aReply.push_back({Take(lCommand) ? BytesOf(ACCEPTED) : RefusalOf(aFrame), mDelayMs});
}

}  // namespace tbhardware

/*
 * Simulates a camera that echoes every byte and takes its commands one byte at a time. A frame is
 * a single byte, so a command spans several OnFrame calls, with mState and mRegister carrying it
 * from one to the next. PowerOn fills the registers both at construction and on the reset command.
 */
#include "VidletDevaelCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sMV10(VidletDevaelMV10Model::NAME, [] {
  return std::make_unique<VidletDevaelMV10Model>();
});

constexpr UCHAR UNKNOWN = 0x3F;
constexpr UCHAR MODEL_REGISTER = 1;
constexpr UCHAR REVISION_REGISTER = 4;

}  // namespace

VidletDevaelMV10Model::VidletDevaelMV10Model() : VidletFramedPeer(VidletLengthFramer::Fixed(1)) {
  SetCameraLine(VidletLineOf(LINE));
  PowerOn();
}

void VidletDevaelMV10Model::PowerOn() {
  // Read before the fill, so that a preset model code or revision survives a reset. At
  // construction both are zero and become 10 and 2.
  const UCHAR lModel = mRegisters[MODEL_REGISTER] != 0 ? mRegisters[MODEL_REGISTER] : 10;
  const UCHAR lRevision = mRegisters[REVISION_REGISTER] != 0 ? mRegisters[REVISION_REGISTER] : 2;
  mRegisters.fill(0);
  mRegisters[MODEL_REGISTER] = lModel;
  mRegisters[REVISION_REGISTER] = lRevision;
  // A 1024 x 1024 region.
  mRegisters[26] = 0x04;
  mRegisters[28] = 0x04;
}

UCHAR VidletDevaelMV10Model::Register(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aRegister < REGISTERS ? mRegisters[aRegister] : UNKNOWN;
}

void VidletDevaelMV10Model::Preset(UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aRegister < REGISTERS) mRegisters[aRegister] = aValue;
}

int VidletDevaelMV10Model::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletDevaelMV10Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// The camera's "not known" answer.
VidletBytes VidletDevaelMV10Model::RefusalOf(const VidletBytes&) const { return {UNKNOWN}; }

void VidletDevaelMV10Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const UCHAR lByte = aFrame[0];
  // The echo is queued before the command is acted on, so a read gives the register's number first
  // and its value after it.
  aReply.push_back({VidletBytes{lByte}, mDelayMs});
  switch (mState) {
    case State::Idle:
      // Letters count only here. Within a command, 'W' is just the register or value 0x57.
      if (lByte == 'W') mState = State::WriteRegister;
      if (lByte == 'R') mState = State::ReadRegister;
      break;
    case State::WriteRegister:
      mRegister = lByte;
      mState = State::WriteValue;
      break;
    case State::WriteValue:
      mState = State::Idle;
      // Only the value 0 resets; another value for register 0 is stored below. Writes to the
      // read-only registers are echoed but dropped.
      if (mRegister == 0 && lByte == 0) {
        PowerOn();
        ++mResets;
      } else if (mRegister < REGISTERS && mRegister != MODEL_REGISTER && mRegister != REVISION_REGISTER) {
        mRegisters[mRegister] = lByte;
      }
      break;
    case State::ReadRegister:
      mState = State::Idle;
      aReply.push_back({VidletBytes{lByte < REGISTERS ? mRegisters[lByte] : UNKNOWN}, mDelayMs});
      break;
  }
}

}  // namespace tbhardware

/*
 * Simulates a camera that is driven by one- and two-byte frames over a register array. FrameSize
 * tells the framer how long a frame is from its first byte, and OnFrame then carries out the
 * reset, read or write. Writes to the trigger register are also watched for edges, which become
 * pulse lengths. The accessors used by tests share this state with OnFrame through mLock.
 */
#include "VidletVolmoQZ57Model.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletVolmoQZ57Model::NAME,
                                             [] { return std::make_unique<VidletVolmoQZ57Model>(); });

constexpr UCHAR READ_FLAG = 0x40;
constexpr UCHAR TRIGGER_LINE = 0x80;

// The frame's size from its first byte: a reset or a read stand alone, a write has its value.
ULONG FrameSize(const UCHAR* aHeader) {
  if ((aHeader[0] & 0x80) == 0) return 0;
  // 0xC2 has the read bit set and stands alone, while 0x82 waits for its value byte.
  if (aHeader[0] == VidletVolmoQZ57Model::RESET || (aHeader[0] & READ_FLAG) != 0) return 1;
  return 2;
}

}  // namespace

VidletVolmoQZ57Model::VidletVolmoQZ57Model() : VidletFramedPeer(std::make_unique<VidletLengthFramer>(1, FrameSize)) {
  SetCameraLine(VidletLineOf(LINE));
}

UCHAR VidletVolmoQZ57Model::Register(UCHAR aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mRegisters[aAddress];
}

void VidletVolmoQZ57Model::Preset(UCHAR aAddress, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mRegisters[aAddress] = aValue;
}

ULONG VidletVolmoQZ57Model::Value24(UCHAR aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Bytes 0x08, 0x52, 0x00 give 0x005208, or 21000. The casts wrap an address past 0xFF back to 0,
  // which keeps the index inside the 256 registers.
  return mRegisters[aAddress] | (ULONG{mRegisters[static_cast<UCHAR>(aAddress + 1)]} << 8) |
         (ULONG{mRegisters[static_cast<UCHAR>(aAddress + 2)]} << 16);
}

ULONG VidletVolmoQZ57Model::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

std::vector<tbplatform::Nanoseconds> VidletVolmoQZ57Model::GetTriggerPulses() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mPulses;
}

void VidletVolmoQZ57Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

void VidletVolmoQZ57Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const UCHAR lAddress = aFrame[0];
  if (aFrame.size() == 1 && lAddress == RESET) {
    mRegisters.fill(0);
    // A pulse under way is forgotten, but those already recorded stay.
    mTriggerRise = -1;
    ++mResets;
    return;
  }
  if (aFrame.size() == 1) {
    // Clearing the read bit turns 0xC2 back into register 0x82.
    aReply.push_back({VidletBytes{mRegisters[static_cast<UCHAR>(lAddress & ~READ_FLAG)]}, mDelayMs});
    return;
  }
  // Taken before the write, since an edge shows only against the old value.
  const UCHAR lOld = mRegisters[lAddress];
  mRegisters[lAddress] = aFrame[1];
  if (lAddress != TRIGGER) return;
  const bool lWasHigh = (lOld & TRIGGER_LINE) != 0;
  const bool lIsHigh = (aFrame[1] & TRIGGER_LINE) != 0;
  if (!lWasHigh && lIsHigh) mTriggerRise = tbplatform::Clock::Now();
  // A line raised through Preset has no rise time, so its fall records no pulse.
  if (lWasHigh && !lIsHigh && mTriggerRise >= 0) {
    mPulses.push_back(tbplatform::Clock::Now() - mTriggerRise);
    mTriggerRise = -1;
  }
}

// The protocol has no refusal: a camera that will not take a frame stays silent.
VidletBytes VidletVolmoQZ57Model::RefusalOf(const VidletBytes&) const { return {}; }

}  // namespace tbhardware

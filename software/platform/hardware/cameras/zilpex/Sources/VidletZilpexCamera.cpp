/*
 * Plays a camera that is a bank of 256 byte registers behind four-byte frames. The framer given to
 * the base class cuts the incoming bytes into frames, and OnFrame then stores a byte or queues the
 * one asked for in aReply. The accessors reach the same registers, write count and answer delay
 * under mLock, so tests can preset and inspect them without the serial line.
 */
#include "VidletZilpexCamera.h"

#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sMXR330(VidletZilpexMXR330Model::NAME, [] {
  return std::make_unique<VidletZilpexMXR330Model>();
});

constexpr UCHAR FRAME_START = 0xA5;
constexpr UCHAR WRITE_MARK = 0x5A;
constexpr UCHAR READ_MARK = 0x55;

}  // namespace

VidletZilpexMXR330Model::VidletZilpexMXR330Model() : VidletFramedPeer(VidletLengthFramer::Fixed(4, FRAME_START)) {
  SetCameraLine(VidletLineOf(LINE));
}

UCHAR VidletZilpexMXR330Model::Register(UCHAR aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mRegisters[aRegister];
}

void VidletZilpexMXR330Model::Preset(UCHAR aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mRegisters[aRegister] = aValue;
}

int VidletZilpexMXR330Model::CountWrites() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mWrites;
}

void VidletZilpexMXR330Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// The camera has no refusal: it answers nothing.
VidletBytes VidletZilpexMXR330Model::RefusalOf(const VidletBytes&) const { return {}; }

void VidletZilpexMXR330Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  if (aFrame.size() != 4) return;
  // Byte 1 is the register and byte 3 the data: A5 16 5A 34 puts 0x34 into register 0x16. A UCHAR
  // index cannot leave the 256 entries.
  if (aFrame[2] == WRITE_MARK) {
    mRegisters[aFrame[1]] = aFrame[3];
    ++mWrites;
  } else if (aFrame[2] == READ_MARK && aFrame[3] == READ_MARK) {
    // The delay is read for each answer, so a change applies from the next read on.
    aReply.push_back({VidletBytes{mRegisters[aFrame[1]]}, mDelayMs});
  }
}

}  // namespace tbhardware

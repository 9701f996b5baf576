/*
 * Acts out the camera's end of the serial line. The framer cuts the byte stream into frames of one
 * or two bytes, and OnFrame applies each frame to the register map, the counters or the pixel
 * mode. OnFrame tells a register write from a command by frame length alone, so it depends on the
 * framer's choice of register numbers. The public getters and setters take mLock, while OnFrame
 * and PowerOn touch the same state without taking it themselves.
 */
#include "VidletNeuricamCLinkCamCamera.h"

#include "VidletCameraRegistry.h"
#include "VidletSerialFraming.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration s57600(VidletNeuricamCLinkCamModel::NAME_57600, [] {
  return std::make_unique<VidletNeuricamCLinkCamModel>("8N1-57600");
});
const VidletCameraRegistration s9600(VidletNeuricamCLinkCamModel::NAME_9600, [] {
  return std::make_unique<VidletNeuricamCLinkCamModel>("8N1-9600");
});

constexpr UCHAR STOP = 0x00;
constexpr UCHAR IDENTIFY = 0x01;
constexpr UCHAR RESET = 0xBC;
constexpr int ACQUISITION = 22;

// 12 and 21 are gaps in the map: either byte forms a frame of its own and is ignored. PowerOn
// lists the same thirteen numbers, and the two must change together.
bool IsRegister(UCHAR aByte) { return (aByte >= 8 && aByte <= 11) || (aByte >= 13 && aByte <= 20) || aByte == 22; }

// A register's number begins a two-byte write; every other byte is a command of its own.
std::unique_ptr<VidletSerialFramer> Framer() {
  // One header byte settles the length: 22 asks for a second byte, 0x01 is complete at once.
  return std::make_unique<VidletLengthFramer>(1, [](const UCHAR* aHeader) -> ULONG {
    return IsRegister(aHeader[0]) ? 2 : 1;
  });
}

}  // namespace

VidletNeuricamCLinkCamModel::VidletNeuricamCLinkCamModel(const char* aLine) : VidletFramedPeer(Framer()) {
  SetCameraLine(VidletLineOf(aLine));
  PowerOn();
}

void VidletNeuricamCLinkCamModel::PowerOn() {
  // The pixel mode and the counters are left alone, so they survive a reset.
  for (int lRegister : {8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 22}) mRegisters[lRegister] = 0;
}

long VidletNeuricamCLinkCamModel::Register(int aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mRegisters.find(aRegister);
  return lAt == mRegisters.end() ? MISSING : lAt->second;
}

char VidletNeuricamCLinkCamModel::PixelMode() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mPixelMode;
}

int VidletNeuricamCLinkCamModel::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

int VidletNeuricamCLinkCamModel::CountStops() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mStops;
}

int VidletNeuricamCLinkCamModel::CountSingleShots() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mSingleShots;
}

void VidletNeuricamCLinkCamModel::SetFpgaId(UCHAR aId) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFpgaId = aId;
}

void VidletNeuricamCLinkCamModel::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

void VidletNeuricamCLinkCamModel::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const UCHAR lCommand = aFrame[0];
  if (aFrame.size() == 2) {
    const UCHAR lValue = aFrame[1];
    if (lCommand == ACQUISITION) {
      // A single shot is counted but not stored: after 22, 16 and then 22, 4 the register still
      // reads 16.
      if (lValue == 4) {
        ++mSingleShots;
        return;
      }
      if (lValue != 1 && lValue != 2 && lValue != 16) return;
    }
    mRegisters[lCommand] = lValue;
    return;
  }
  switch (lCommand) {
    case STOP:
      ++mStops;
      break;
    case RESET:
      PowerOn();
      ++mResets;
      break;
    case IDENTIFY:
      // mDelayMs is read for each answer, so a changed delay applies from the next query on.
      aReply.push_back({VidletBytes{mFpgaId}, mDelayMs});
      break;
    case '7':
    case '8':
      mPixelMode = static_cast<char>(lCommand);
      break;
    default:
      break;
  }
}

}  // namespace tbhardware

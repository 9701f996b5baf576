#include "VidletImageGenerator.h"

#include "TbByteOrder.h"
#include "TbEngine.h"
#include "TbResultEvent.h"

namespace tbhardware {

namespace {
// How long one wait for a trigger lasts: bounds how late a stop is noticed.
constexpr ULONG kTriggerWaitMs = 50;
}  // namespace

VidletImageGenerator::VidletImageGenerator(TbEngine& aEngine, TbEngineGrabber& aGrabber)
    : mEngine(aEngine), mGrabber(aGrabber) {}

VidletImageGenerator::~VidletImageGenerator() { Stop(); }

void VidletImageGenerator::Start() {
  if (mThread.joinable()) return;
  mStopping = false;
  mThread = std::thread([this] { Run(); });
}

void VidletImageGenerator::Stop() {
  mStopping = true;
  if (mThread.joinable()) mThread.join();
}

bool VidletImageGenerator::CheckFrame(const UCHAR* aImage, ULONG aSize, ULONG aBlockID,
                                      ULONG* aFirstBad) {
  UCHAR lStamp[4];
  TbPutLE32(lStamp, aBlockID);
  for (ULONG i = 0; i < aSize; ++i) {
    const UCHAR lExpected = i < 4 ? lStamp[i] : PatternByte(i);
    if (aImage[i] != lExpected) {
      if (aFirstBad != nullptr) *aFirstBad = i;
      return false;
    }
  }
  return true;
}

void VidletImageGenerator::Run() {
  TbResultEvent lDone(true, false);
  ULONG lFrames = 0;
  while (!mStopping) {
    ULONG lSize = 0;
    mEngine.ReadRegister(TbEngineGrabber::REGISTER_IMAGE_SIZE, &lSize);
    if (mFrame.size() != lSize) {
      mFrame.resize(lSize);
      for (ULONG i = 0; i < lSize; ++i) mFrame[i] = PatternByte(i);
    }
    if (lSize >= 4) TbPutLE32(mFrame.data(), mEngine.GetBlockID());
    lDone.Reset();
    if (mGrabber.SendData(mFrame.data(), kTriggerWaitMs, &lDone, nullptr, false,
                          static_cast<ULONG>(mFrame.size())) == TB_RESULT_OK) {
      lDone.WaitUntilSignaled(INFINITE);
      mEngine.WriteRegister(REGISTER_FRAMES_SENT, ++lFrames);
    }
  }
}

}  // namespace tbhardware

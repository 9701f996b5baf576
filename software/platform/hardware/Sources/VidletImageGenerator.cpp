#include "VidletImageGenerator.h"

#include "TbByteOrder.h"
#include "TbEngine.h"
#include "TbResultEvent.h"

namespace tbhardware {

namespace {
// How long one wait for a trigger lasts: bounds how late a stop is noticed.
constexpr ULONG kTriggerWaitMs = 50;
// Bytes of pattern written between two looks at the stop flag.
constexpr ULONG kFillStep = 1u << 20;
}  // namespace

VidletImageGenerator::VidletImageGenerator(TbEngine& aEngine, VidletGrabber& aGrabber)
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

bool VidletImageGenerator::Fill(ULONG aSize) {
  if (mFrame.size() == aSize) return true;
  mFrame.clear();
  mFrame.resize(aSize);
  for (ULONG lAt = 0; lAt < aSize; lAt += kFillStep) {
    if (mStopping) {
      mFrame.clear();
      return false;
    }
    const ULONG lEnd = aSize - lAt < kFillStep ? aSize : lAt + kFillStep;
    for (ULONG i = lAt; i < lEnd; ++i) mFrame[i] = PatternByte(i);
  }
  return true;
}

void VidletImageGenerator::Run() {
  TbResultEvent lDone(true, false);
  ULONG lFrames = 0;
  while (!mStopping) {
    if (!Fill(mGrabber.GetImageSize())) break;
    const ULONG lSize = static_cast<ULONG>(mFrame.size());
    if (lSize >= 4) TbPutLE32(mFrame.data(), mEngine.GetBlockID());
    lDone.Reset();
    // A size changed since the frame was made is refused and the trigger kept: the next
    // turn makes the frame again.
    const ULONG lResult = mGrabber.SendData(mFrame.data(), lSize, kTriggerWaitMs, &lDone, nullptr, false);
    if (lResult == TB_RESULT_OK) {
      lDone.WaitUntilSignaled(INFINITE);
      mEngine.WriteRegister(REGISTER_FRAMES_SENT, ++lFrames);
    } else if (lResult == TB_RESULT_INVALID_ARGUMENT) {
      mGrabber.TakeImageSize();  // whatever wrote the register, the next frame has its size
    }
  }
}

}  // namespace tbhardware

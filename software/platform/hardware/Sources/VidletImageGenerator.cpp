#include "VidletImageGenerator.h"

#include "TbByteOrder.h"
#include "TbEngine.h"
#include "TbGrabberRegisters.h"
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

ULONG VidletImageGenerator::WholeOffset(const Shape& aShape, ULONG aOffset) {
  const bool lSecond = aShape.mRole == ROLE_SECOND;
  if ((aShape.mRole != ROLE_FIRST && !lSecond) || aShape.mLineSize == 0) return aOffset;
  const ULONG lLine = aOffset / aShape.mLineSize;
  const ULONG lColumn = aOffset % aShape.mLineSize;
  switch (aShape.mLayout) {
    case LAYOUT_HALF_FRAME: return lSecond ? aShape.mSize + aOffset : aOffset;
    case LAYOUT_HALF_LINE: return lLine * 2 * aShape.mLineSize + (lSecond ? aShape.mLineSize : 0) + lColumn;
    case LAYOUT_INTERLACED: return (2 * lLine + (lSecond ? 1 : 0)) * aShape.mLineSize + lColumn;
    default: return aOffset;
  }
}

VidletImageGenerator::Shape VidletImageGenerator::CurrentShape() const {
  Shape lShape;
  lShape.mSize = mGrabber.GetImageSize();
  ULONG lWidth = 0;
  ULONG lDepth = 0;
  mEngine.ReadRegister(REGISTER_MEDIUM_ROLE, &lShape.mRole);
  mEngine.ReadRegister(REGISTER_MEDIUM_LAYOUT, &lShape.mLayout);
  mEngine.ReadRegister(TB_REGISTER_WIDTH, &lWidth);
  mEngine.ReadRegister(TB_REGISTER_DEPTH, &lDepth);
  lShape.mLineSize = (lWidth & 0xFFFF) * TbBytesOfDepthCode(lDepth);
  return lShape;
}

bool VidletImageGenerator::Fill(const Shape& aShape) {
  if (mShape == aShape && mFrame.size() == aShape.mSize) return true;
  const ULONG lSize = aShape.mSize;
  mFrame.clear();
  mFrame.resize(lSize);
  mShape = aShape;
  for (ULONG lAt = 0; lAt < lSize; lAt += kFillStep) {
    if (mStopping) {
      mFrame.clear();
      return false;
    }
    const ULONG lEnd = lSize - lAt < kFillStep ? lSize : lAt + kFillStep;
    for (ULONG i = lAt; i < lEnd; ++i) mFrame[i] = PatternByte(WholeOffset(aShape, i));
  }
  return true;
}

void VidletImageGenerator::AttachCamera(VidletPairCamera* aCamera, UINT aMember) {
  mMember = aMember;
  mCamera = aCamera;
}

bool VidletImageGenerator::TakeCameraFrame(VidletPairCamera& aCamera, ULONG& aLast, ULONG& aUnsent) {
  // While a frame waits for its trigger, only a newer one is looked for, without waiting.
  bool lGot = false;
  if (aCamera.WaitFrame(mMember, aLast, lGot, aUnsent != 0 ? 0 : kTriggerWaitMs) && lGot) aUnsent = aLast;
  if (aUnsent == 0) return false;
  mEngine.SetBlockID(aUnsent);
  return true;
}

void VidletImageGenerator::Run() {
  TbResultEvent lDone(true, false);
  ULONG lFrames = 0;
  VidletPairCamera* lCamera = nullptr;
  ULONG lCameraFrame = 0;
  ULONG lUnsent = 0;
  while (!mStopping) {
    if (mCamera.load() != lCamera) {
      // Frames the camera took before are not this device's.
      lCamera = mCamera.load();
      if (lCamera != nullptr) lCameraFrame = lCamera->GetFrame();
      lUnsent = 0;
    }
    if (lCamera != nullptr && !TakeCameraFrame(*lCamera, lCameraFrame, lUnsent)) continue;
    if (!Fill(CurrentShape())) break;
    const ULONG lSize = static_cast<ULONG>(mFrame.size());
    if (lSize >= 4 && mShape.mRole != ROLE_SECOND) TbPutLE32(mFrame.data(), mEngine.GetBlockID());
    lDone.Reset();
    // A size changed since the frame was made is refused and the trigger kept: the next
    // turn makes the frame again.
    const ULONG lResult = mGrabber.SendData(mFrame.data(), lSize, kTriggerWaitMs, &lDone, nullptr, false);
    if (lResult == TB_RESULT_OK) {
      lUnsent = 0;
      lDone.WaitUntilSignaled(INFINITE);
      mEngine.WriteRegister(REGISTER_FRAMES_SENT, ++lFrames);
    } else if (lResult == TB_RESULT_INVALID_ARGUMENT) {
      mGrabber.TakeImageSize();  // whatever wrote the register, the next frame has its size
    }
  }
}

}  // namespace tbhardware

// Image acquisition of the grabber: the three Grab forms, grabbing into an image buffer on a
// worker, continuous trigger acquisition, triggers and recording.
//
// The image stream reaches the PC through TbComLib's data path; until a device link carries
// image data, the flat Grab gives 26 and every form built on it passes that on.
#include <memory>
#include <thread>

#include "TbChannel.h"
#include "TbGrabber.h"
#include "TbGrabberData.h"
#include "TbImageBuffer.h"
#include "TbResultCodes.h"

namespace {

#define TB_GRABBER_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

}  // namespace

ULONG TbGrabber::Grab(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize,
                      TbResultEvent* aEvent, DriverSharedMemory* aShared, ULONG aFlags,
                      const DataReceiverSetting* aSetting) {
  (void)aChannel;
  (void)aEvent;
  (void)aShared;
  (void)aFlags;
  (void)aSetting;
  if (aBuffer == nullptr || aSize == 0) return TB_GRABBER_FAIL("Invalid image buffer", TB_RESULT_INVALID_ARGUMENT);
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_GRABBER_FAIL("The device link carries no image data", TB_RESULT_NOT_SUPPORTED);
}

ULONG TbGrabber::Grab(const TbChannel& aChannel, TbSimpleBuffer& aBuffer, ULONG aFlags) {
  (void)aChannel;
  (void)aBuffer;
  (void)aFlags;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_GRABBER_FAIL("The device link carries no image data", TB_RESULT_NOT_SUPPORTED);
}

ULONG TbGrabber::Grab(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
  UCHAR* lFrame = nullptr;
  ULONG lSize = 0;
  if (aBuffer.LockForWrite(&lFrame, &lSize) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  const ULONG lResult = Grab(aChannel, lFrame, lSize, nullptr, nullptr, aFlags & ~FLAG_NO_WAIT, nullptr);
  TbPerfMonitor& lMonitor = GetPerformanceMonitor(aChannel);
  if (lResult != TB_RESULT_OK) {
    aBuffer.AbortWrite(lFrame);
    if (lResult != TB_RESULT_ABORTED) lMonitor.AddImage(false);
    return lResult;
  }
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mSize = lSize;
  lInfo.mSubChannelID = static_cast<UCHAR>(aChannel.GetID());
  lMonitor.AddImage(true);
  if (aBuffer.SignalWriteEnd(lFrame, lInfo) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  return TB_RESULT_OK;
}

ULONG TbGrabber::AbortGrab(const TbChannel& aChannel) {
  (void)aChannel;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_RESULT_OK;
}

ULONG TbGrabber::StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  std::lock_guard lGuard(mData->mLock);
  if (mData->mGrabbing.count(aChannel.GetID()) != 0) {
    return TB_GRABBER_FAIL("The channel is already grabbing", TB_RESULT_STATE_ERROR);
  }
  auto lStop = std::make_shared<std::atomic<bool>>(false);
  TbGrabberData::Grabbing& lGrabbing = mData->mGrabbing[aChannel.GetID()];
  lGrabbing.mStop = lStop;
  const TbChannel lChannel = aChannel;
  // The worker grabs one image after the other until stopped; a failing grab counts as a bad
  // image and the worker goes on, as a stream does after a lost image.
  lGrabbing.mThread = std::thread([this, lChannel, &aBuffer, aFlags, lStop] {
    while (!lStop->load()) {
      if (Grab(lChannel, aBuffer, aFlags) == TB_RESULT_NOT_SUPPORTED) break;
    }
  });
  GetPerformanceMonitor(aChannel).StartContinuous();
  return TB_RESULT_OK;
}

ULONG TbGrabber::StopGrabbing(const TbChannel& aChannel) {
  TbGrabberData::Grabbing lGrabbing;
  {
    std::lock_guard lGuard(mData->mLock);
    const auto lAt = mData->mGrabbing.find(aChannel.GetID());
    if (lAt == mData->mGrabbing.end()) {
      return TB_GRABBER_FAIL("The channel is not grabbing", TB_RESULT_STATE_ERROR);
    }
    lGrabbing = std::move(lAt->second);
    mData->mGrabbing.erase(lAt);
  }
  lGrabbing.mStop->store(true);
  if (IsConnected()) AbortGrab(aChannel);
  if (lGrabbing.mThread.joinable()) lGrabbing.mThread.join();
  GetPerformanceMonitor(aChannel).StopContinuous();
  return TB_RESULT_OK;
}

bool TbGrabber::IsGrabbing(const TbChannel& aChannel) const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mGrabbing.count(aChannel.GetID()) != 0;
}

ULONG TbGrabber::StartContinuous(const TbChannel& aChannel, bool aEnable, ULONG aFlags) {
  (void)aChannel;
  (void)aEnable;
  (void)aFlags;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_GRABBER_FAIL("The device link carries no image data", TB_RESULT_NOT_SUPPORTED);
}

ULONG TbGrabber::StopContinuous(const TbChannel& aChannel) {
  std::lock_guard lGuard(mData->mLock);
  if (mData->mContinuous.erase(aChannel.GetID()) == 0) {
    return TB_GRABBER_FAIL("The channel is not in continuous acquisition", TB_RESULT_STATE_ERROR);
  }
  return TB_RESULT_OK;
}

ULONG TbGrabber::Trigger(const TbChannel& aChannel, ULONG aFlags, UCHAR aCount) {
  (void)aChannel;
  (void)aFlags;
  if (aCount == 0) return TB_GRABBER_FAIL("Invalid trigger count", TB_RESULT_INVALID_ARGUMENT);
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_GRABBER_FAIL("The device link carries no image data", TB_RESULT_NOT_SUPPORTED);
}

ULONG TbGrabber::StartRecording(const TbChannel& aChannel, ULONG aFlags) {
  (void)aChannel;
  (void)aFlags;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_GRABBER_FAIL("The device does not record", TB_RESULT_NOT_SUPPORTED);
}

ULONG TbGrabber::StopRecording(const TbChannel& aChannel) {
  std::lock_guard lGuard(mData->mLock);
  if (mData->mRecording.erase(aChannel.GetID()) == 0) {
    return TB_GRABBER_FAIL("The channel is not recording", TB_RESULT_STATE_ERROR);
  }
  return TB_RESULT_OK;
}

bool TbGrabber::IsRecording(const TbChannel& aChannel) const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mRecording.count(aChannel.GetID()) != 0;
}

void TbGrabber::StopAll() {
  std::vector<ULONG> lChannels;
  {
    std::lock_guard lGuard(mData->mLock);
    for (const auto& lEntry : mData->mGrabbing) lChannels.push_back(lEntry.first);
    mData->mContinuous.clear();
    mData->mRecording.clear();
  }
  for (ULONG lChannel : lChannels) StopGrabbing(TbChannel(lChannel));
}

// Image acquisition of the grabber over its device's data path: the three Grab forms, grabbing
// into an image buffer on a worker, continuous trigger acquisition, triggers and recording.
//
// A grab queues the receive first and then asks the device for one image, unless the channel
// streams continuously (StartContinuous), where the receive takes the next image of the
// stream. Recording keeps the device's images in its own memory (StartRecording until
// StopRecording); a grab with FLAG_GRAB_RECORDING asks the device for the next recorded image.
#include <cstring>
#include <memory>
#include <thread>

#include "TbBuffer.h"
#include "TbChannel.h"
#include "TbCommandHeader.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberData.h"
#include "TbImageBuffer.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"

namespace {

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of the failure and
// not a helper.
#define TB_GRABBER_FAIL(aText, aCode) SetErrorInfo(aText, aCode, __FILE__, __LINE__, 0)

// Ends both a stream and a recording: StopContinuous and StopRecording each send it. As it is a
// trigger count of zero, Trigger refuses that count from its callers.
constexpr ULONG TRIGGER_STOP = 0;

// Copies by value, so the caller's block stays valid after the pending grab that holds aFrom is
// destroyed. Run it after the receive has ended and before the caller's event is signalled,
// because that signal tells the caller the block is complete.
void CopyStatus(const TbSharedMemory& aFrom, DriverSharedMemory& aTo) {
  aTo.mSize = aFrom.GetSize();
  aTo.mImageID = aFrom.GetImageID();
  aTo.mResult = aFrom.GetResult();
  aTo.mImageStatus = aFrom.GetImageStatus();
  aTo.mTimestamp = aFrom.GetTimestamp();
  aTo.mExpectedResendCount = aFrom.GetExpectedResendCount();
  aTo.mIgnoredPacketCount = aFrom.GetIgnoredPacketCount();
  aTo.mLostPacketCount = aFrom.GetLostPacketCount();
  aTo.mResendRequestCount = aFrom.GetResendRequestCount();
  aTo.mStartPacketCount = aFrom.GetStartPacketCount();
  aTo.mUnexpectedResendCount = aFrom.GetUnexpectedResendCount();
  aTo.mSubChannelID = aFrom.GetSubChannelID();
}

}  // namespace

// Joins the waiters of grabs that have completed.
static void ReapPending(TbGrabberData& aData) {
  std::lock_guard lGuard(aData.mLock);
  for (auto lAt = aData.mPending.begin(); lAt != aData.mPending.end();) {
    // Setting mDone is the waiter's last step and the waiter takes no lock, so this join is short
    // even with mLock held. It must come before the erase: destroying a std::thread that is still
    // joinable terminates the program.
    if ((*lAt)->mDone.load()) {
      (*lAt)->mWaiter.join();
      lAt = aData.mPending.erase(lAt);
    } else {
      ++lAt;
    }
  }
}

// Gets the image for a receive that is already queued. Playback is tested first, so it asks for a
// recorded image even on a streaming channel; a live grab sends nothing while the channel is in
// mContinuous, and otherwise triggers exactly one image. When this fails no image is coming, and
// the caller has to abort the receive it queued.
ULONG TbGrabber::StartOne(const TbChannel& aChannel, ULONG aFlags) {
  if ((aFlags & FLAG_GRAB_RECORDING) != 0) {
    if (GetDevice().Trigger(aChannel, TB_TRIGGER_PLAYBACK | 1) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
    return TB_RESULT_OK;
  }
  {
    std::lock_guard lGuard(mData->mLock);
    if (mData->mContinuous.count(aChannel.GetID()) != 0) return TB_RESULT_OK;  // the stream runs
  }
  if (GetDevice().Trigger(aChannel, 1) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

// The buffer, event and status block stay the caller's. With FLAG_NO_WAIT they must outlive this
// call until aEvent is signalled, since the receive and the waiter still write to them. A failure
// before the waiter starts is reported by the return value alone and leaves aEvent unsignalled.
ULONG TbGrabber::Grab(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize,
                      TbResultEvent* aEvent, DriverSharedMemory* aShared, ULONG aFlags,
                      const DataReceiverSetting* aSetting) {
  if (aBuffer == nullptr || aSize == 0) return TB_GRABBER_FAIL("Invalid image buffer", TB_RESULT_INVALID_ARGUMENT);
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  if ((aFlags & FLAG_NO_WAIT) != 0 && aEvent == nullptr) {
    return TB_GRABBER_FAIL("A grab without waiting needs a result event", TB_RESULT_INVALID_ARGUMENT);
  }
  if ((aFlags & FLAG_GRAB_RECORDING) != 0 && CheckRecorded() != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Each flat grab first clears the finished ones, so mPending does not grow with the number of
  // grabs made.
  ReapPending(*mData);
  // Lives on the heap because the receive goes on using mStatus and mEvent after ReceiveData
  // returns. Moving the pointer into mPending later does not move the object, so those references
  // and lRequest stay valid.
  auto lPending = std::make_unique<TbGrabberData::PendingGrab>();
  // Clears a signal left from an earlier grab before this one can complete, or the caller would
  // take the old result for the new one.
  if (aEvent != nullptr) aEvent->Reset();
  if (GetDevice().ReceiveData(aChannel, aBuffer, aSize, lPending->mStatus, lPending->mEvent, aSetting) != TB_RESULT_OK) {
    return SetErrorInfo(GetDevice());
  }
  ULONG lResult = StartOne(aChannel, aFlags);
  if (lResult != TB_RESULT_OK) {
    // The abort alone is not enough: the receive may still be using the status and event in
    // lPending, which is destroyed on return. Waiting for its event makes sure it has ended.
    GetDevice().AbortReceiveData(aChannel);
    lPending->mEvent.WaitUntilSignaled(INFINITE);
    return lResult;
  }
  if ((aFlags & FLAG_NO_WAIT) != 0) {
    TbGrabberData::PendingGrab* lRequest = lPending.get();
    // The order matters. The status is copied before the signal, so a caller woken by aEvent finds
    // it filled. After the signal the caller may discard aEvent and aShared, so only lRequest is
    // touched, and mDone comes last because it lets ReapPending join and erase the record.
    lRequest->mWaiter = std::thread([lRequest, aEvent, aShared] {
      const ULONG lDone = lRequest->mEvent.WaitUntilSignaled(INFINITE);
      if (aShared != nullptr) CopyStatus(lRequest->mStatus, *aShared);
      aEvent->SignalResult(lDone);
      lRequest->mDone.store(true);
    });
    // The waiter may have set mDone before the record is in the list; the next ReapPending then
    // joins it.
    std::lock_guard lGuard(mData->mLock);
    mData->mPending.push_back(std::move(lPending));
    return TB_RESULT_OK;
  }
  lResult = lPending->mEvent.WaitUntilSignaled(INFINITE);
  if (aShared != nullptr) CopyStatus(lPending->mStatus, *aShared);
  if (aEvent != nullptr) aEvent->SignalResult(lResult);
  if (lResult != TB_RESULT_OK) return TB_GRABBER_FAIL("The image could not be received", lResult);
  return TB_RESULT_OK;
}

// Here the buffer carries its own result event, so no pending record or waiter is needed. With
// FLAG_NO_WAIT the caller waits on that event and must keep the buffer until it is signalled.
ULONG TbGrabber::Grab(const TbChannel& aChannel, TbSimpleBuffer& aBuffer, ULONG aFlags) {
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  if ((aFlags & FLAG_GRAB_RECORDING) != 0 && CheckRecorded() != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Queued without waiting whatever aFlags says: the image is requested only by StartOne below, so
  // a device grab that waited here would block on an image nobody has asked for.
  if (GetDevice().Grab(aChannel, aBuffer, TbBuffer::FLAG_NO_WAIT) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  ULONG lResult = StartOne(aChannel, aFlags);
  if (lResult != TB_RESULT_OK) {
    GetDevice().AbortReceiveData(aChannel);
    aBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    return lResult;
  }
  if ((aFlags & FLAG_NO_WAIT) != 0) return TB_RESULT_OK;
  lResult = aBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
  if (lResult != TB_RESULT_OK) return TB_GRABBER_FAIL("The image could not be received", lResult);
  return TB_RESULT_OK;
}

// Wraps the flat form: locks a frame for writing, receives into it, then hands it over with its
// image information. Each locked frame is given back by either AbortWrite or SignalWriteEnd.
ULONG TbGrabber::Grab(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
  UCHAR* lFrame = nullptr;
  ULONG lSize = 0;
  if (aBuffer.LockForWrite(&lFrame, &lSize) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  DriverSharedMemory lStatus{};
  // FLAG_NO_WAIT is removed because lStatus is local and the frame may be handed over only when
  // complete. Left in, the flat form would refuse the call for its missing event.
  const ULONG lResult = Grab(aChannel, lFrame, lSize, nullptr, &lStatus, aFlags & ~FLAG_NO_WAIT, nullptr);
  TbPerfMonitor& lMonitor = GetPerformanceMonitor(aChannel);
  if (lResult != TB_RESULT_OK) {
    aBuffer.AbortWrite(lFrame);
    // An aborted grab was stopped on request, so it does not count as a bad image.
    if (lResult != TB_RESULT_ABORTED) lMonitor.AddImage(false);
    return lResult;
  }
  TbImageBuffer::ImageInfo lInfo;
  lInfo.mStatus = lStatus.mImageStatus;
  lInfo.mSubChannelID = lStatus.mSubChannelID;
  lInfo.mTimestamp = lStatus.mTimestamp;
  // A reported size of zero falls back to the whole frame: with a frame of 1000 bytes, a status
  // size of 600 gives 600 and a status size of 0 gives 1000.
  lInfo.mSize = lStatus.mSize != 0 ? lStatus.mSize : lSize;
  lInfo.mImageID = lStatus.mImageID;
  lInfo.mExpectedResendCount = lStatus.mExpectedResendCount;
  lInfo.mIgnoredPacketCount = lStatus.mIgnoredPacketCount;
  lInfo.mLostPacketCount = lStatus.mLostPacketCount;
  lInfo.mResendRequestCount = lStatus.mResendRequestCount;
  lInfo.mStartPacketCount = lStatus.mStartPacketCount;
  lInfo.mUnexpectedResendCount = lStatus.mUnexpectedResendCount;
  // An image received with a non-zero status counts as bad, yet is still passed on with that
  // status for the reader to judge.
  lMonitor.AddImage(lStatus.mImageStatus == 0);
  if (aBuffer.SignalWriteEnd(lFrame, lInfo) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  return TB_RESULT_OK;
}

ULONG TbGrabber::AbortGrab(const TbChannel& aChannel) {
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  if (GetDevice().AbortReceiveData(aChannel) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

// The worker keeps a reference to aBuffer, so the buffer must live until StopGrabbing has
// returned. The lock is held until the entry is complete; the worker's own grabs need the same
// lock and so cannot get past it earlier.
ULONG TbGrabber::StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  GetPerformanceMonitor(aChannel).StartContinuous();
  std::lock_guard lGuard(mData->mLock);
  if (mData->mGrabbing.count(aChannel.GetID()) != 0) {
    return TB_GRABBER_FAIL("The channel is already grabbing", TB_RESULT_STATE_ERROR);
  }
  auto lStop = std::make_shared<std::atomic<bool>>(false);
  TbGrabberData::Grabbing& lGrabbing = mData->mGrabbing[aChannel.GetID()];
  lGrabbing.mStop = lStop;
  const TbChannel lChannel = aChannel;
  // One image after the other until stopped; a failed image counts as bad and the worker goes
  // on, as a stream does after a lost image.
  lGrabbing.mThread = std::thread([this, lChannel, &aBuffer, aFlags, lStop] {
    while (!lStop->load()) {
      const ULONG lResult = Grab(lChannel, aBuffer, aFlags);
      // The worker gives up on these two results, but its entry stays in mGrabbing: IsGrabbing
      // still returns true and StopGrabbing is still needed to join the thread.
      if (lResult == TB_RESULT_NOT_CONNECTED || lResult == TB_RESULT_NOT_SUPPORTED) break;
    }
  });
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
    // The entry is moved out so that the join below runs without mLock. The worker takes that lock
    // inside Grab, and joining while holding it would deadlock.
    lGrabbing = std::move(lAt->second);
    mData->mGrabbing.erase(lAt);
  }
  lGrabbing.mStop->store(true);
  // A receive in progress ends now; a worker between two grabs sees the stop request, and a
  // grab it starts meanwhile ends with its image or the receive time-outs.
  if (IsConnected()) GetDevice().AbortReceiveData(aChannel);
  if (lGrabbing.mThread.joinable()) lGrabbing.mThread.join();
  GetPerformanceMonitor(aChannel).StopContinuous();
  return TB_RESULT_OK;
}

bool TbGrabber::IsGrabbing(const TbChannel& aChannel) const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mGrabbing.count(aChannel.GetID()) != 0;
}

ULONG TbGrabber::StartContinuous(const TbChannel& aChannel, bool aTriggerNow, ULONG aFlags) {
  // The device starts its stream at once either way: the stream is the same, and callers that
  // pass false (the diagnosis) rely on it running. StopContinuous ends it.
  (void)aTriggerNow;
  (void)aFlags;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  if (GetDevice().Trigger(aChannel, TB_TRIGGER_CONTINUOUS) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  {
    // Entered only after the device accepted the trigger, so after a refused start grabs go on
    // requesting their own images.
    std::lock_guard lGuard(mData->mLock);
    mData->mContinuous.insert(aChannel.GetID());
  }
  GetPerformanceMonitor(aChannel).StartContinuous();
  return TB_RESULT_OK;
}

ULONG TbGrabber::StopContinuous(const TbChannel& aChannel) {
  {
    std::lock_guard lGuard(mData->mLock);
    // Once the channel has left the set, StartOne triggers an image for each live grab again.
    if (mData->mContinuous.erase(aChannel.GetID()) == 0) {
      return TB_GRABBER_FAIL("The channel is not in continuous acquisition", TB_RESULT_STATE_ERROR);
    }
  }
  GetPerformanceMonitor(aChannel).StopContinuous();
  if (IsConnected() && GetDevice().Trigger(aChannel, TRIGGER_STOP) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

ULONG TbGrabber::Trigger(const TbChannel& aChannel, ULONG aFlags, UCHAR aCount) {
  (void)aFlags;
  if (aCount == 0) return TB_GRABBER_FAIL("Invalid trigger count", TB_RESULT_INVALID_ARGUMENT);
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  if (GetDevice().Trigger(aChannel, aCount) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

// A playback grab of a device that has recorded nothing would wait for its time-outs.
ULONG TbGrabber::CheckRecorded() const {
  // Reads the device, so both callers check the connection first.
  ULONG lRecorded = 0;
  if (GetDevice().ReadRegisters(TB_REGISTER_RECORDED, &lRecorded, 1) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  if (lRecorded == 0) return TB_GRABBER_FAIL("The device has no recorded sequence", TB_RESULT_NO_AVAILABLE_DATA);
  return TB_RESULT_OK;
}

ULONG TbGrabber::StartRecording(const TbChannel& aChannel, ULONG aFlags) {
  (void)aFlags;
  if (!IsConnected()) return TB_GRABBER_FAIL("Grabber is not connected", TB_RESULT_NOT_CONNECTED);
  {
    std::lock_guard lGuard(mData->mLock);
    if (mData->mRecording.count(aChannel.GetID()) != 0) {
      return TB_GRABBER_FAIL("The channel is already recording", TB_RESULT_STATE_ERROR);
    }
  }
  // The lock is not held during the device call; the channel is noted as recording only if the
  // device accepts.
  if (GetDevice().Trigger(aChannel, TB_TRIGGER_RECORD | TB_TRIGGER_CONTINUOUS) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  std::lock_guard lGuard(mData->mLock);
  mData->mRecording.insert(aChannel.GetID());
  return TB_RESULT_OK;
}

ULONG TbGrabber::StopRecording(const TbChannel& aChannel) {
  {
    std::lock_guard lGuard(mData->mLock);
    if (mData->mRecording.erase(aChannel.GetID()) == 0) {
      return TB_GRABBER_FAIL("The channel is not recording", TB_RESULT_STATE_ERROR);
    }
  }
  if (IsConnected() && GetDevice().Trigger(aChannel, TRIGGER_STOP) != TB_RESULT_OK) return SetErrorInfo(GetDevice());
  return TB_RESULT_OK;
}

bool TbGrabber::IsRecording(const TbChannel& aChannel) const {
  std::lock_guard lGuard(mData->mLock);
  return mData->mRecording.count(aChannel.GetID()) != 0;
}

// Workers stop first, so they start no further grabs while streams, recordings and pending grabs
// are ended.
void TbGrabber::StopAll() {
  std::vector<ULONG> lChannels;
  std::vector<ULONG> lStreams;
  std::vector<ULONG> lRecordings;
  {
    // The channel numbers are copied because the stop methods take mLock themselves and erase from
    // these containers.
    std::lock_guard lGuard(mData->mLock);
    for (const auto& lEntry : mData->mGrabbing) lChannels.push_back(lEntry.first);
    lStreams.assign(mData->mContinuous.begin(), mData->mContinuous.end());
    lRecordings.assign(mData->mRecording.begin(), mData->mRecording.end());
  }
  for (ULONG lChannel : lChannels) StopGrabbing(TbChannel(lChannel));
  for (ULONG lChannel : lStreams) StopContinuous(TbChannel(lChannel));
  for (ULONG lChannel : lRecordings) StopRecording(TbChannel(lChannel));
  // Grabs still pending end now; their waiters signal the callers' events.
  std::vector<std::unique_ptr<TbGrabberData::PendingGrab>> lPending;
  {
    std::lock_guard lGuard(mData->mLock);
    lPending.swap(mData->mPending);
  }
  if (!lPending.empty() && IsConnected()) {
    // A pending grab does not record its channel, so channels 0 to 15 are all aborted.
    for (ULONG lChannel = 0; lChannel < 16; ++lChannel) GetDevice().AbortReceiveData(TbChannel(lChannel));
  }
  for (auto& lGrab : lPending) {
    if (lGrab->mWaiter.joinable()) lGrab->mWaiter.join();
  }
}

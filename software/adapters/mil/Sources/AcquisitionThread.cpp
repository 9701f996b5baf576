#include <cstdio>

#include "MILDriver.h"
#include "TbResultCodes.h"

namespace tbmil {

AcquisitionThread::AcquisitionThread(MILDriver& aOwner, TbCameraInterface* aCamera, const TbChannel& aChannel,
                                     std::vector<TbSimpleBuffer*>* aBuffers, bool aReclaimJobs)
    : TbThread(PRIORITY_NORMAL),
      mOwner(aOwner),
      mCamera(aCamera),
      mChannel(aChannel),
      mBuffers(aBuffers),
      mJobCount(0, static_cast<LONG>(aBuffers->size())),
      mReclaimJobs(aReclaimJobs) {
  TbConfig::CopyConfig(aOwner.GetDevice().GetConfig(), mConfig);
  mConfig.SetCurrentIndex(0);
}

// The body uses the members: it must have ended before they go (the base waits too late).
AcquisitionThread::~AcquisitionThread() {
  if (IsRunning()) StopThread();
}

ULONG AcquisitionThread::OnInterrupt(void* aContext, ULONG, ULONG, TbInterruptStatus) {
  static_cast<AcquisitionThread*>(aContext)->mInterruptEvent.Signal();
  return 0;
}

ULONG AcquisitionThread::StartThread() {
  mStopEvent.Reset();
  mOwner.GetDevice().RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, &OnInterrupt, this);
  return TbThread::StartThread();
}

ULONG AcquisitionThread::StopThread() {
  ULONG lResult = TbThread::StopThread();
  mStopEvent.Signal();
  WaitUntilSignaled();
  mOwner.GetDevice().RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, nullptr, nullptr);
  return lResult;
}

ULONG AcquisitionThread::Function() {
  TbGrabber& lGrabber = mOwner.GetGrabber();
  TbPerfMonitor& lMonitor = lGrabber.GetPerformanceMonitor(mChannel);
  bool lFirstFrame = true;
  lGrabber.StartContinuous(mChannel, false, 0);
  {
    TbGateLock lHold(mFreeGate);
    mFreeBuffers.clear();
    for (TbSimpleBuffer* lBuffer : *mBuffers) {
      lBuffer->GetResultEvent().Reset();
      mFreeBuffers.push_back(lBuffer);
    }
  }
  TbEvent lNever(true, false);
  SetPriority(PRIORITY_TIME_CRITICAL);

  // A wait reports the first member signalled, so the completed grabs come before the grab
  // slots: a slot given back because no buffer was free is signalled again at once, and put
  // first it would hide every completed frame for as long as the program holds a buffer (with
  // the smallest ring of four buffers, acquisition stood still).
  enum : ULONG { STOP, RESET, FIRST_QUEUED, SLOT = FIRST_QUEUED + QUEUE_DEPTH, INTERRUPT };
  while (!IsStopping()) {
    TbSynchro::Vector lWait;
    lWait.AddSynchro(mStopEvent);
    lWait.AddSynchro(mResetEvent);
    for (ULONG lAt = 0; lAt < QUEUE_DEPTH; ++lAt) {
      if (lAt < mQueuedBuffers.size()) {
        lWait.AddSynchro(mQueuedBuffers[lAt]->GetResultEvent());
      } else {
        lWait.AddSynchro(lNever);
      }
    }
    lWait.AddSynchro(mGrabSlots);
    lWait.AddSynchro(mInterruptEvent);
    const ULONG lSignalled = TbSynchro::WaitUntilSignaled(lWait, false);
    // A wait that cannot be made would come back at once for ever.
    if (lSignalled < TbSynchro::OBJECT_0) break;
    const ULONG lMember = lSignalled - TbSynchro::OBJECT_0;
    if (lMember >= FIRST_QUEUED && lMember < SLOT) {
      const ULONG lAt = lMember - FIRST_QUEUED;
      --mOwner.mPendingGrabs;
      if (lFirstFrame) mOwner.SignalHook(HOOK_START, false);
      mOwner.SignalHook(HOOK_FRAME, false);
      lFirstFrame = false;
      TbSimpleBuffer* lBuffer = mQueuedBuffers[lAt];
      mQueuedBuffers.erase(mQueuedBuffers.begin() + lAt);
      const ULONG lResult = lBuffer->GetResultEvent().GetResult();
      if (lResult != 0) mRestartPending = true;
      lMonitor.AddImage(lResult == 0);
      if (!QueueGrab()) mGrabSlots.Signal(1);
      PostJob(lBuffer);
    } else if (lMember == STOP) {
      break;
    } else if (lMember == SLOT) {
      if (!QueueGrab()) mGrabSlots.Signal(1);
    } else if (lMember == RESET) {
      std::printf("Device Reset Required!\n");
      if (ResetDevice() != 0) std::printf("ERROR: Could not reset the Vidlet!\n");
      std::printf("Clearing the queue buffers\n");
      std::fflush(stdout);
      ClearQueuedBuffers();
    }
    // INTERRUPT: nothing further; the wait starts again.
  }

  mOwner.SignalHook(HOOK_END, false);
  ClearQueuedBuffers();
  ReclaimJobs();
  if (lGrabber.IsConnected()) lGrabber.StopContinuous(mChannel);
  return 0;
}

bool AcquisitionThread::QueueGrab() {
  TbSimpleBuffer* lBuffer = nullptr;
  {
    TbGateLock lHold(mFreeGate);
    if (mFreeBuffers.empty() && mReclaimJobs) ReclaimJobs();
    if (mFreeBuffers.empty()) {
      TbThread::Sleep(1);
      return false;
    }
    lBuffer = mFreeBuffers.front();
    mFreeBuffers.pop_front();
  }
  TbGrabber& lGrabber = mOwner.GetGrabber();
  if (mRestartPending) {
    mRestartPending = false;
    lGrabber.StopContinuous(mChannel);
    lGrabber.StartContinuous(mChannel, false, 0);
    ClearQueuedBuffers();
  }
  if (!lGrabber.IsConnected()) {
    mResetEvent.Signal();
    ReturnBuffer(lBuffer);
    return false;
  }
  if (lGrabber.Grab(mChannel, *lBuffer, TbGrabber::FLAG_NO_WAIT) != 0) {
    ReturnBuffer(lBuffer);
    return false;
  }
  ++mOwner.mPendingGrabs;
  mOwner.SignalHook(HOOK_QUEUED, false);
  mQueuedBuffers.push_back(lBuffer);
  return true;
}

void AcquisitionThread::PostJob(TbSimpleBuffer* aBuffer) {
  {
    TbGateLock lHold(mJobGate);
    mJobQueue.push_back(aBuffer);
  }
  mJobCount.Signal(1);
}

bool AcquisitionThread::ReclaimJobs() {
  TbGateLock lFree(mFreeGate);
  TbGateLock lJobs(mJobGate);
  for (TbSimpleBuffer* lBuffer : mJobQueue) mFreeBuffers.push_back(lBuffer);
  mJobQueue.clear();
  return !mFreeBuffers.empty();
}

void AcquisitionThread::ClearQueuedBuffers() {
  if (!mQueuedBuffers.empty()) mGrabSlots.Signal(static_cast<LONG>(mQueuedBuffers.size()));
  while (!mQueuedBuffers.empty()) {
    TbSimpleBuffer* lBuffer = mQueuedBuffers.front();
    mQueuedBuffers.pop_front();
    lBuffer->GetResultEvent().WaitUntilSignaled();
    // Its grab has ended, received or not: no longer in progress.
    --mOwner.mPendingGrabs;
    ReturnBuffer(lBuffer);
  }
}

ULONG AcquisitionThread::ResetDevice() {
  TbGrabber& lGrabber = mOwner.GetGrabber();
  std::printf("Disconnecting from Vidlet.\n");
  std::fflush(stdout);
  // A connection that is gone already (the device was lost, or the last reconnection failed)
  // has nothing to disconnect: the reconnection is tried again rather than refused for ever.
  ULONG lResult = lGrabber.IsConnected() ? lGrabber.Disconnect() : 0;
  if (lResult != 0) return lResult;
  std::printf("Connecting to Vidlet.\n");
  std::fflush(stdout);
  lResult = lGrabber.Connect(mConfig, TbDevice::FLAG_SET_IP_ON_CONNECT | TbGrabber::FLAG_REUSE_SETTINGS);
  if (lResult != 0) return lResult;
  std::printf("Connected to Vidlet.\n");
  std::fflush(stdout);
  return lGrabber.StartContinuous(mChannel, false, 0);
}

ULONG AcquisitionThread::GetJob(TbSimpleBuffer** aBuffer, ULONG aTimeout) {
  *aBuffer = nullptr;
  if (mJobCount.WaitUntilSignaled(aTimeout) == 0) {
    TbGateLock lHold(mJobGate);
    if (!mJobQueue.empty()) {
      *aBuffer = mJobQueue.front();
      mJobQueue.pop_front();
    }
  }
  return *aBuffer != nullptr ? (*aBuffer)->GetResultEvent().GetResult() : TB_RESULT_NOT_FOUND;
}

void AcquisitionThread::ReturnBuffer(TbSimpleBuffer* aBuffer) {
  TbGateLock lHold(mFreeGate);
  mFreeBuffers.push_back(aBuffer);
}

}  // namespace tbmil

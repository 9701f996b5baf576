#include "TbDiagnosticThread.h"

#include <cassert>

#include "TbChannel.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// The device's parameter that tells whether its image IDs count in units of the image size.
constexpr ULONG kDeviceIdMode = 4;

ULONG NextFlags(ULONG aResult) {
  return aResult == TB_RESULT_OK ? TbGrabber::FLAG_NO_WAIT | TbGrabber::FLAG_NO_FLUSH : TbGrabber::FLAG_NO_WAIT;
}

}  // namespace

DiagnosticThread::ProcessingThread::ProcessingThread(DiagnosticThread& aOwner)
    : TbThread(PRIORITY_NORMAL), mOwner(aOwner) {}

DiagnosticThread::ProcessingThread::~ProcessingThread() { WaitUntilSignaled(); }

ULONG DiagnosticThread::ProcessingThread::Function() {
  DiagnosticIdTracker lTracker(mOwner.mDivideIDs, mOwner.mIDDivisor);
  TbSimpleBuffer* lBuffer = nullptr;
  while (!IsStopping()) {
    if (mOwner.WaitForProcessing(&lBuffer, 1000) && lBuffer != nullptr) mOwner.Evaluate(*lBuffer, lTracker);
  }
  while (mOwner.WaitForProcessing(&lBuffer, 1000) && lBuffer != nullptr) mOwner.ReleaseBuffer(lBuffer);
  return 0;
}

DiagnosticThread::DiagnosticThread(TbGrabber& aGrabber, ULONG aImageSize, ULONG aBufferCount)
    : TbThread(PRIORITY_NORMAL), mGrabber(aGrabber), mImageSize(aImageSize) {
  const ULONG lTotal = aBufferCount + GRAB_SLOTS;
  mDoneCount = std::make_unique<TbSemaphore>(0, static_cast<LONG>(lTotal));
  mProcessingThread = std::make_unique<ProcessingThread>(*this);
  mBuffers.resize(lTotal);
  for (ULONG i = 0; i < lTotal; ++i) {
    Block& lBlock = mBuffers[i];
    lBlock.mMemory.resize(aImageSize);
    lBlock.mBuffer = std::make_unique<TbSimpleBuffer>(lBlock.mMemory.data(), aImageSize, i);
    mFreeBuffers.push_back(lBlock.mBuffer.get());
  }
}

DiagnosticThread::~DiagnosticThread() {
  StopThread();
  // The processing thread goes before the buffers it may still name.
  mProcessingThread.reset();
}

ULONG DiagnosticThread::StartThread() {
  {
    TbGateLock lLock(mStatisticsLock);
    mStatistics.Clear();
    mFirstImage.Clear();
  }
  {
    std::lock_guard lGuard(mEvaluatedLock);
    mEvaluated = 0;
  }
  mStopEvent.Reset();
  // The grab thread reads the ID rule before it queues the first grab; the processing thread
  // takes it when its first buffer can arrive, so it is read here once for both.
  const TbDevice& lDevice = mGrabber.GetDevice();
  mDivideIDs = lDevice.HasParameter(kDeviceIdMode) && TbGetParameterValue(lDevice, kDeviceIdMode) < 2;
  mIDDivisor = TbGetParameterValue(mGrabber, TB_GRABBER_IMAGE_SIZE);
  const ULONG lResult = mProcessingThread->StartThread();
  if (lResult != TB_RESULT_OK) return lResult;
  return TbThread::StartThread();
}

ULONG DiagnosticThread::StopThread() {
  mStopEvent.Signal();
  mProcessingThread->StopThread();
  mProcessingThread->WaitUntilSignaled();
  WaitUntilSignaled();
  // Both threads have ended: the base has nothing left to ask, and the stop succeeded.
  TbThread::StopThread();
  return TB_RESULT_OK;
}

ULONG DiagnosticThread::Function() {
  SetPriority(PRIORITY_TIME_CRITICAL);
  ULONG lFlags = TbGrabber::FLAG_NO_WAIT;
  const TbChannel lChannel(0);
  // The device starts sending once the grabs wait for its images (below): started first, its
  // first image would be under way when the first grab joins it, and the packets the grab let
  // pass would count as lost on a stream that lost nothing.
  bool lStreaming = false;

  // What an earlier run left behind.
  while (!mPendingBuffers.empty()) {
    TbSimpleBuffer* lBuffer = mPendingBuffers.front();
    mPendingBuffers.pop_front();
    mGrabSlots.Signal(1);
    lBuffer->GetResultEvent().WaitUntilSignaled(INFINITE);
    TbGateLock lLock(mFreeLock);
    mFreeBuffers.push_back(lBuffer);
  }
  TbSimpleBuffer* lLeft = nullptr;
  while (WaitForProcessing(&lLeft, 100) && lLeft != nullptr) ReleaseBuffer(lLeft);

  for (bool lRun = true; lRun;) {
    TbSynchro::Vector lWait;
    lWait.AddSynchro(mStopEvent);
    lWait.AddSynchro(mGrabSlots);
    if (!mPendingBuffers.empty()) lWait.AddSynchro(mPendingBuffers.front()->GetResultEvent());
    switch (TbSynchro::WaitUntilSignaled(lWait, false, INFINITE)) {
      case TbSynchro::OBJECT_0:
        lRun = false;
        break;
      case TbSynchro::OBJECT_0 + 1: {
        const ULONG lResult = StartGrab(lFlags);
        lFlags = NextFlags(lResult);
        if (lResult != TB_RESULT_OK) mGrabSlots.Signal(1);
        // Every slot holds a grab, or one could not be queued: the stream may start.
        if (!lStreaming && (mPendingBuffers.size() == static_cast<size_t>(GRAB_SLOTS) || lResult != TB_RESULT_OK)) {
          mGrabber.StartContinuous(lChannel, false, 0);
          lStreaming = true;
        }
        break;
      }
      case TbSynchro::OBJECT_0 + 2: {
        TbSimpleBuffer* lDone = mPendingBuffers.front();
        mPendingBuffers.pop_front();
        const ULONG lResult = StartGrab(lFlags);
        lFlags = NextFlags(lResult);
        // The slot of the completed grab stays free when no new grab took it.
        if (lResult != TB_RESULT_OK) mGrabSlots.Signal(1);
        QueueForProcessing(lDone);
        break;
      }
      default:
        assert(false);
        lRun = false;
        break;
    }
  }

  mGrabber.GetDevice().AbortReceiveData(lChannel);
  TbThread::Sleep(1000);
  mGrabber.StopContinuous(lChannel);
  while (!mPendingBuffers.empty()) {
    TbSimpleBuffer* lBuffer = mPendingBuffers.front();
    lBuffer->GetResultEvent().WaitUntilSignaled(INFINITE);
    mPendingBuffers.pop_front();
    {
      TbGateLock lLock(mFreeLock);
      mFreeBuffers.push_back(lBuffer);
    }
    mGrabSlots.Signal(1);
  }
  return 0;
}

ULONG DiagnosticThread::StartGrab(ULONG aFlags) {
  TbSimpleBuffer* lBuffer = nullptr;
  {
    TbGateLock lLock(mFreeLock);
    if (!mFreeBuffers.empty()) lBuffer = mFreeBuffers.front();
  }
  if (lBuffer == nullptr) {
    TbThread::Sleep(1);
    return TB_RESULT_NOT_FOUND;
  }
  lBuffer->GetResultEvent().Reset();
  lBuffer->GetSharedMemory().Reset();
  const ULONG lResult = mGrabber.Grab(TbChannel(0), *lBuffer, aFlags);
  if (lResult != TB_RESULT_OK) {
    // A device that refuses every grab (a lost connection) must not keep this thread spinning
    // at its priority: the retry waits as for an empty free list.
    TbThread::Sleep(1);
    return lResult;
  }
  {
    TbGateLock lLock(mFreeLock);
    mFreeBuffers.remove(lBuffer);
  }
  mPendingBuffers.push_back(lBuffer);
  return lResult;
}

void DiagnosticThread::QueueForProcessing(TbSimpleBuffer* aBuffer) {
  assert(aBuffer != 0);
  {
    TbGateLock lLock(mDoneLock);
    mDoneBuffers.push_back(aBuffer);
  }
  mDoneCount->Signal(1);
}

bool DiagnosticThread::WaitForProcessing(TbSimpleBuffer** aBuffer, ULONG aTimeout) {
  assert(aBuffer != 0);
  assert(aTimeout > 0);
  *aBuffer = nullptr;
  if (mDoneCount->WaitUntilSignaled(aTimeout) != TB_RESULT_OK) return false;
  TbGateLock lLock(mDoneLock);
  if (!mDoneBuffers.empty()) {
    *aBuffer = mDoneBuffers.front();
    mDoneBuffers.pop_front();
  }
  return true;
}

void DiagnosticThread::ReleaseBuffer(TbSimpleBuffer* aBuffer) {
  assert(aBuffer);
  TbGateLock lLock(mFreeLock);
  mFreeBuffers.push_back(aBuffer);
}

ULONG DiagnosticThread::GetFreeCount() {
  TbGateLock lLock(mFreeLock);
  return static_cast<ULONG>(mFreeBuffers.size());
}

void DiagnosticThread::Evaluate(TbSimpleBuffer& aBuffer, DiagnosticIdTracker& aTracker) {
  {
    TbGateLock lLock(mStatisticsLock);
    const ULONG lResult = aBuffer.GetResultEvent().GetResult();
    if (mStatistics.mGood.mCount + mStatistics.mBad.mCount == 0) {
      DiagnosticIdTracker lAlone(false, 0);
      DiagnosticEvaluate(mFirstImage, lAlone, lResult, aBuffer.GetSharedMemory());
    }
    DiagnosticEvaluate(mStatistics, aTracker, lResult, aBuffer.GetSharedMemory());
    ReleaseBuffer(&aBuffer);
  }
  {
    std::lock_guard lGuard(mEvaluatedLock);
    ++mEvaluated;
  }
  mEvaluatedChanged.notify_all();
}

bool DiagnosticThread::WaitForEvaluated(ULONG aCount, ULONG aMilliseconds) {
  std::unique_lock lGuard(mEvaluatedLock);
  return tbplatform::Clock::WaitUntil(mEvaluatedChanged, lGuard, tbplatform::Clock::DeadlineAfterMs(aMilliseconds),
                                     [&] { return mEvaluated >= aCount; });
}

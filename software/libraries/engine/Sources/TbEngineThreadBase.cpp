/*
 * Runs a subclass's Function on its own thread, with start, stop request and wait for the end.
 * StartThread launches Entry, which runs the body, records an exception as error information and
 * then marks the end. Stopping is cooperative: StopThread only raises a flag that the body has to
 * poll through IsStopping, and WaitUntilSignaled then waits for the end.
 */
#include "TbEngineThreadBase.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Win32Clock.h"

struct TbEngineThreadData {
  TbEngineThreadBase::Priority mPriority = TbEngineThreadBase::PRIORITY_NORMAL;
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mStopping{false};
  std::thread mThread;
  std::mutex mLock;
  std::condition_variable mEnded;
  // True at first, so waiting on a thread that was never started returns at once.
  bool mHasEnded = true;
};

TbEngineThreadBase::TbEngineThreadBase(const Priority& aPriority)
    : mThreadData(new TbEngineThreadData) {
  mThreadData->mPriority = aPriority;
}

TbEngineThreadBase::~TbEngineThreadBase() {
  // Waits without limit and requests no stop, so the body must already be ending.
  if (mThreadData->mThread.joinable()) mThreadData->mThread.join();
  delete mThreadData;
}

void TbEngineThreadBase::Entry(TbEngineThreadBase* aThread) {
  TbEngineThreadData& lData = *aThread->mThreadData;
  try {
    aThread->Function();
    lData.mStopping = false;
  } catch (const TbErrorInfo& aError) {
    aThread->SetErrorInfo(aError);
  } catch (...) {
    aThread->SetErrorInfo("Unexpected exception in thread body", TB_RESULT_THREAD_ERROR,
                          __FILE__, __LINE__, 0);
  }
  // Cleared before the end is announced, so whoever returns from a successful wait finds IsRunning
  // false.
  lData.mRunning = false;
  std::lock_guard lLock(lData.mLock);
  lData.mHasEnded = true;
  lData.mEnded.notify_all();
}

ULONG TbEngineThreadBase::StartThread() {
  TbEngineThreadData& lData = *mThreadData;
  if (lData.mThread.joinable()) lData.mThread.join();  // an earlier body that has ended
  {
    std::lock_guard lLock(lData.mLock);
    // Reset before the launch; otherwise the wait below would see the previous end.
    lData.mHasEnded = false;
  }
  // Running is set before the body starts, so a stop request right after the start is seen.
  lData.mRunning = true;
  try {
    lData.mThread = std::thread(&TbEngineThreadBase::Entry, this);
  } catch (...) {
    lData.mRunning = false;
    std::lock_guard lLock(lData.mLock);
    lData.mHasEnded = true;
    return SetErrorInfo("Cannot start system thread", TB_RESULT_THREAD_ERROR, __FILE__, __LINE__,
                        0);
  }
  // Here a time-out means success: a body still running after 10 ms counts as started, one that
  // returns after 3 ms as a failed start. The time-out left an error record, hence ClearErrorInfo.
  if (WaitUntilSignaled(10) == TB_RESULT_TIMEOUT) {
    ClearErrorInfo();
    return TB_RESULT_OK;
  }
  lData.mThread.join();
  return SetErrorInfo("Cannot start system thread", TB_RESULT_THREAD_ERROR, __FILE__, __LINE__, 0);
}

ULONG TbEngineThreadBase::StopThread() {
  if (!mThreadData->mRunning) return TB_RESULT_THREAD_ERROR;
  mThreadData->mStopping = true;
  return TB_RESULT_OK;
}

bool TbEngineThreadBase::IsRunning() const { return mThreadData->mRunning; }
bool TbEngineThreadBase::IsStopping() const { return mThreadData->mStopping; }

ULONG TbEngineThreadBase::SetPriority(const Priority& aPriority) {
  // Linux gives real-time priorities only to privileged processes; the value is kept.
  mThreadData->mPriority = aPriority;
  return TB_RESULT_OK;
}

TbEngineThreadBase::Priority TbEngineThreadBase::GetPriority() const {
  return mThreadData->mPriority;
}

ULONG TbEngineThreadBase::WaitUntilSignaled(ULONG aMilliseconds) {
  TbEngineThreadData& lData = *mThreadData;
  std::unique_lock lLock(lData.mLock);
  bool lEnded = tbplatform::Clock::WaitUntil(lData.mEnded, lLock,
                                             tbplatform::Clock::DeadlineAfterMs(aMilliseconds),
                                             [&] { return lData.mHasEnded; });
  if (!lEnded) {
    return SetErrorInfo("Wait returned because of a time-out", TB_RESULT_TIMEOUT, __FILE__,
                        __LINE__, 0);
  }
  return TB_RESULT_OK;
}

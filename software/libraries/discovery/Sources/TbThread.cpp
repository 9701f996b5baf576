/*
 * Runs the virtual-style body Function on a system thread and tracks its state in TbThreadData.
 * StartThread creates the thread suspended, publishes handle, id and running flag, then releases
 * it; Entry runs the body, resets the state and returns the exit code. Stopping is cooperative:
 * StopThread only raises a flag, which the body has to poll through IsStopping. The handle serves
 * waiting, suspending and the exit code.
 */
#include "TbThread.h"

#include <atomic>

#include "Win32Clock.h"
#include "Win32Error.h"
#include "Win32Sync.h"
#include "Win32Thread.h"

// The flags are written by one thread and read by another; atomics keep that sound without
// a lock.
struct TbThreadData {
  TbThread::Priority mPriority;
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mStopping{false};
  // Zero while no body runs.
  std::atomic<ULONG> mThreadId{0};
};

namespace {

constexpr DWORD kStartProbeMs = 10;

int SystemPriority(TbThread::Priority aPriority) {
  switch (aPriority) {
    case TbThread::PRIORITY_LOWEST: return THREAD_PRIORITY_LOWEST;
    case TbThread::PRIORITY_BELOW_NORMAL: return THREAD_PRIORITY_BELOW_NORMAL;
    case TbThread::PRIORITY_IDLE: return THREAD_PRIORITY_IDLE;
    case TbThread::PRIORITY_NORMAL: return THREAD_PRIORITY_NORMAL;
    case TbThread::PRIORITY_ABOVE_NORMAL: return THREAD_PRIORITY_ABOVE_NORMAL;
    case TbThread::PRIORITY_HIGHEST: return THREAD_PRIORITY_HIGHEST;
    case TbThread::PRIORITY_TIME_CRITICAL: return THREAD_PRIORITY_TIME_CRITICAL;
  }
  // A value outside the enumeration is passed on as a raw system priority.
  return static_cast<int>(aPriority);
}

}  // namespace

#define TB_THREAD_RECORD(aText, aCode) \
  SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

TbThread::TbThread(const Priority& aPriority) : mData(new TbThreadData) {
  mData->mPriority = aPriority;
}

TbThread::~TbThread() {
  // Entry still uses mData after the body returns, so the thread must have ended before the
  // delete. A body that never returns blocks the destructor forever.
  if (mHandle != nullptr) WaitForSingleObject(mHandle, INFINITE);
  delete mData;
}

DWORD TbThread::Entry(void* aThread) {
  TbThread* lSelf = static_cast<TbThread*>(aThread);
  TbThreadData* lData = lSelf->mData;
  // No exception may leave the thread's entry function. A thrown TbErrorInfo is kept as this
  // object's error record and its code becomes the exit code; anything else becomes
  // TB_RESULT_THREAD_ERROR.
  try {
    ULONG lExitCode = lSelf->Function();
    // Cleared before the system thread has ended, so IsRunning can be false a moment before the
    // handle is signalled.
    lData->mRunning = false;
    lData->mStopping = false;
    lData->mThreadId = 0;
    return lExitCode;
  } catch (const TbErrorInfo& aError) {
    lData->mRunning = false;
    lData->mThreadId = 0;
    lSelf->SetErrorInfo(aError);
    return aError.mCode;
  } catch (...) {
    lData->mRunning = false;
    lData->mThreadId = 0;
    return TB_RESULT_THREAD_ERROR;
  }
}

ULONG TbThread::StartThread() {
  // Created suspended so the handle is stored before the body runs: a body that sets its
  // own priority first thing reads it.
  DWORD lThreadId = 0;
  HANDLE lHandle =
      CreateThread(nullptr, 0, &TbThread::Entry, this, CREATE_SUSPENDED, &lThreadId);
  if (lHandle == nullptr) {
    return TB_THREAD_RECORD("Cannot start system thread", TB_RESULT_THREAD_ERROR);
  }
  mHandle = lHandle;
  // Running from here until the body ends, even while the system has not yet given the new
  // thread a turn: a start that succeeded always reports a running thread. Set while the
  // thread is held, so a body that has already ended never leaves them behind.
  mData->mThreadId = lThreadId;
  mData->mRunning = true;
  ::ResumeThread(mHandle);
  // A timeout is the good case: the thread is still alive after 10 ms. A body that returns sooner
  // counts as a failed start, and its exit code is lost with the handle.
  if (WaitForSingleObject(mHandle, kStartProbeMs) == WAIT_TIMEOUT) return TB_RESULT_OK;
  CloseHandle(mHandle);
  mHandle = nullptr;
  mData->mThreadId = 0;
  return TB_THREAD_RECORD("Cannot start system thread", TB_RESULT_THREAD_ERROR);
}

ULONG TbThread::StopThread() {
  if (mHandle == nullptr) return TB_RESULT_THREAD_ERROR;
  // Waiting zero milliseconds only asks for the state: a timeout means the thread still runs. An
  // ended one has nothing to stop and gives an error.
  if (WaitUntilSignaled(0) != TB_RESULT_TIMEOUT) return TB_RESULT_THREAD_ERROR;
  mData->mStopping = true;
  return TB_RESULT_OK;
}

ULONG TbThread::SuspendThread() {
  if (mHandle == nullptr) return TB_RESULT_OK;
  // The system counts suspensions, so each successful call needs its own ResumeThread. The return
  // value is the previous count, with -1 as failure.
  if (::SuspendThread(mHandle) == static_cast<DWORD>(-1)) {
    return TB_THREAD_RECORD("Cannot suspend system thread", TB_RESULT_THREAD_ERROR);
  }
  return TB_RESULT_OK;
}

ULONG TbThread::ResumeThread() {
  if (mHandle == nullptr) return TB_RESULT_OK;
  if (::ResumeThread(mHandle) == static_cast<DWORD>(-1)) {
    return TB_THREAD_RECORD("Cannot resume system thread", TB_RESULT_THREAD_ERROR);
  }
  return TB_RESULT_OK;
}

bool TbThread::IsRunning() const { return mData->mRunning; }

bool TbThread::IsStopping() const { return mData->mStopping; }

ULONG TbThread::SetPriority(const Priority& aPriority) {
  // Without a thread the value is only stored. If the system refuses the change, GetPriority keeps
  // returning the old one.
  if (mHandle != nullptr && !SetThreadPriority(mHandle, SystemPriority(aPriority))) {
    return TB_THREAD_RECORD("Cannot set the thread priority", TB_RESULT_THREAD_ERROR);
  }
  mData->mPriority = aPriority;
  return TB_RESULT_OK;
}

TbThread::Priority TbThread::GetPriority() const { return mData->mPriority; }

ULONG TbThread::GetThreadID() const { return mData->mThreadId; }

ULONG TbThread::GetExitCode() const {
  if (mHandle == nullptr) {
    return SetErrorInfo("Thread does not exist!", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  // The wait decides whether the thread has ended, because GetExitCodeThread gives STILL_ACTIVE
  // for a running thread, a value that a body could also return.
  if (WaitForSingleObject(mHandle, 0) != WAIT_OBJECT_0) {
    return SetErrorInfo("Thread is still running!", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  DWORD lExitCode = 0;
  if (!GetExitCodeThread(mHandle, &lExitCode)) {
    return SetErrorInfo("Could nto obtain thread exit code!", TB_RESULT_STATE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  return lExitCode;
}

// The leading :: reaches the system function; without it this method would call itself without
// end.
void TbThread::Sleep(ULONG aMilliseconds) { ::Sleep(aMilliseconds); }

ULONG TbThread::GetCurrentThreadID() { return GetCurrentThreadId(); }

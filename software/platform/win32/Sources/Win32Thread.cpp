/*
 * Runs Windows-style threads on detached std::threads, with their state in a ThreadObject shared
 * by the handle and the running thread. CreateThread starts RunThread and blocks until it has
 * reported its id, then hands out the handle. RunThread holds back the start routine while the
 * suspend count is above zero, and afterwards records the exit code and signals the end. The state
 * is shared under SyncLock(), and NotifySyncChange() wakes those waiting for an id, a resume or an
 * end.
 */
#include "Win32Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "Win32Error.h"
#include "Win32SyncObjects.h"

namespace tbplatform {
namespace {

class ThreadObject : public HandleObject {
 public:
  bool IsWaitable() const override { return true; }
  bool IsSignaledFor(DWORD, ULONGLONG) const override { return mEnded; }

  // All fields are guarded by SyncLock().
  DWORD mThreadId = 0;
  bool mEnded = false;
  // Stays STILL_ACTIVE until RunThread stores the start routine's result, which is how
  // GetExitCodeThread reports a thread that has not ended.
  DWORD mExitCode = STILL_ACTIVE;
  int mPriority = THREAD_PRIORITY_NORMAL;
  DWORD mSuspendCount = 0;
  bool mStarted = false;  // the start routine has been entered
};

// Set only on threads that RunThread runs and null on others; SuspendThread compares it to
// recognise a thread suspending itself. RunThread's own shared pointer keeps the object alive
// meanwhile.
thread_local ThreadObject* tCurrent = nullptr;

void RunThread(std::shared_ptr<ThreadObject> aThread, LPTHREAD_START_ROUTINE aStart,
               LPVOID aParameter) {
  tCurrent = aThread.get();
  {
    std::unique_lock<std::mutex> lHold(SyncLock());
    aThread->mThreadId = GetCurrentThreadId();
    // Wakes CreateThread, which waits for the id. This must come before the suspend wait below, or
    // creating a suspended thread would block its creator forever.
    NotifySyncChange();
    SyncCondition().wait(lHold, [&] { return aThread->mSuspendCount == 0; });
    // From here on other threads can no longer suspend this one, since there is no further point
    // at which it would check the count.
    aThread->mStarted = true;
  }
  DWORD lExitCode = aStart(aParameter);
  // Done before mEnded is set, so whoever sees the thread as ended finds its mutexes already given
  // up.
  AbandonOwnedMutexes();
  std::lock_guard<std::mutex> lHold(SyncLock());
  // Exit code and end flag change under one lock hold, so a waiter woken by the end reads the
  // final code.
  aThread->mExitCode = lExitCode;
  aThread->mEnded = true;
  tCurrent = nullptr;
  NotifySyncChange();
}

std::shared_ptr<ThreadObject> FindThread(HANDLE aThread) {
  auto lThread = LookupHandleAs<ThreadObject>(aThread);
  if (!lThread) SetLastError(ERROR_INVALID_HANDLE);
  return lThread;
}

bool IsValidPriority(int aPriority) {
  switch (aPriority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace tbplatform

using tbplatform::SyncLock;

DWORD GetCurrentThreadId() {
  thread_local DWORD tId = static_cast<DWORD>(::syscall(SYS_gettid));
  return tId;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE aStart,
                    LPVOID aParameter, DWORD aCreationFlags, LPDWORD aThreadId) {
  if (aStart == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto lThread = std::make_shared<tbplatform::ThreadObject>();
  // Written without the lock because the thread does not exist yet.
  lThread->mSuspendCount = (aCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
  try {
    std::thread(tbplatform::RunThread, lThread, aStart, aParameter).detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD lId;
  {
    // The id is the new thread's own; it reports it before running anything else.
    std::unique_lock<std::mutex> lHold(SyncLock());
    // Zero means not reported yet; a Linux thread id is never 0.
    tbplatform::SyncCondition().wait(lHold, [&] { return lThread->mThreadId != 0; });
    lId = lThread->mThreadId;
  }
  if (aThreadId != nullptr) *aThreadId = lId;
  return tbplatform::InsertHandle(lThread);
}

BOOL GetExitCodeThread(HANDLE aThread, LPDWORD aExitCode) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return FALSE;
  if (aExitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lHold(SyncLock());
  *aExitCode = lThread->mExitCode;
  return TRUE;
}

DWORD GetThreadId(HANDLE aThread) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return 0;
  std::lock_guard<std::mutex> lHold(SyncLock());
  return lThread->mThreadId;
}

BOOL SetThreadPriority(HANDLE aThread, int aPriority) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return FALSE;
  if (!tbplatform::IsValidPriority(aPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lHold(SyncLock());
  // The level is recorded for GetThreadPriority; an unlisted value has been refused above and
  // leaves the old one in place.
  lThread->mPriority = aPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE aThread) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lHold(SyncLock());
  return lThread->mPriority;
}

DWORD SuspendThread(HANDLE aThread) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return static_cast<DWORD>(-1);
  std::unique_lock<std::mutex> lHold(SyncLock());
  DWORD lPrevious = lThread->mSuspendCount;
  if (lThread.get() == tbplatform::tCurrent) {
    ++lThread->mSuspendCount;
    // The wait releases SyncLock(), which lets another thread call ResumeThread; the call returns
    // once the count is back to 0.
    tbplatform::SyncCondition().wait(lHold, [&] { return lThread->mSuspendCount == 0; });
    return lPrevious;
  }
  // mStarted stays true after the end, so mEnded tells a finished thread from a running one that
  // cannot be stopped from outside.
  if (lThread->mStarted) {
    SetLastError(lThread->mEnded ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
  }
  ++lThread->mSuspendCount;
  return lPrevious;
}

DWORD ResumeThread(HANDLE aThread) {
  auto lThread = tbplatform::FindThread(aThread);
  if (!lThread) return static_cast<DWORD>(-1);
  std::lock_guard<std::mutex> lHold(SyncLock());
  DWORD lPrevious = lThread->mSuspendCount;
  // Only the step from 1 to 0 wakes the thread. From a count of 2, the first call returns 2 and
  // leaves it parked, the second returns 1 and releases it; at 0 nothing changes.
  if (lPrevious > 0 && --lThread->mSuspendCount == 0) tbplatform::NotifySyncChange();
  return lPrevious;
}

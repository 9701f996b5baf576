/*
 * Waits until one or all of a group of handles are signaled, or the time runs out. Handles are
 * first resolved to objects; then, under SyncLock(), each object gets BeginWait, the shared
 * condition is waited on, and the signaled objects are acquired before EndWait. The lock is held
 * from the successful test through Acquire, so no other waiter can take a signal in between.
 */
#include <vector>

#include "Win32Clock.h"
#include "Win32Error.h"
#include "Win32Sync.h"
#include "Win32Thread.h"

namespace {

using tbplatform::HandleObject;

// The objects of one wait, with the mark each gave when the wait began.
struct WaitEntry {
  // Keeps the object alive for the whole wait, even if its handle is closed meanwhile.
  std::shared_ptr<HandleObject> mObject;
  ULONGLONG mMark = 0;
};

}  // namespace

DWORD WaitForMultipleObjects(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll,
                             DWORD aMilliseconds) {
  if (aCount == 0 || aCount > MAXIMUM_WAIT_OBJECTS || aHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<WaitEntry> lEntries(aCount);
  for (DWORD lIndex = 0; lIndex < aCount; ++lIndex) {
    lEntries[lIndex].mObject = tbplatform::LookupHandle(aHandles[lIndex]);
    if (!lEntries[lIndex].mObject || !lEntries[lIndex].mObject->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Taking one object twice in a wait for all has no meaning; the system refuses it.
    for (DWORD lEarlier = 0; aWaitAll && lEarlier < lIndex; ++lEarlier) {
      if (lEntries[lEarlier].mObject == lEntries[lIndex].mObject) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }

  // Taken before the lock, so time spent getting the lock counts toward the time-out.
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(aMilliseconds);
  const DWORD lSelf = GetCurrentThreadId();
  std::unique_lock<std::mutex> lHold(tbplatform::SyncLock());
  for (WaitEntry& lEntry : lEntries) lEntry.mMark = lEntry.mObject->BeginWait();

  DWORD lFirst = 0;
  // In a wait for any, the lowest signaled index wins. In a wait for all, nothing is acquired
  // until every object is signaled at the same moment.
  auto lReady = [&] {
    for (DWORD lIndex = 0; lIndex < aCount; ++lIndex) {
      bool lSignaled = lEntries[lIndex].mObject->IsSignaledFor(lSelf, lEntries[lIndex].mMark);
      if (aWaitAll && !lSignaled) return false;
      if (!aWaitAll && lSignaled) {
        lFirst = lIndex;
        return true;
      }
    }
    return aWaitAll != FALSE;
  };
  // A zero time-out tests once and does not block.
  bool lSatisfied = aMilliseconds == 0
                        ? lReady()
                        : tbplatform::Clock::WaitUntil(tbplatform::SyncCondition(), lHold,
                                                       lDeadline, lReady);

  DWORD lResult = WAIT_TIMEOUT;
  if (lSatisfied) {
    if (aWaitAll) {
      lResult = WAIT_OBJECT_0;
      for (DWORD lIndex = 0; lIndex < aCount; ++lIndex) {
        bool lAbandoned = lEntries[lIndex].mObject->Acquire(lSelf, lEntries[lIndex].mMark);
        // All objects are acquired, but only the first abandoned one is reported: if 1 and 2 of
        // three are abandoned, the result is WAIT_ABANDONED_0 + 1.
        if (lAbandoned && lResult == WAIT_OBJECT_0) lResult = WAIT_ABANDONED_0 + lIndex;
      }
    } else {
      bool lAbandoned = lEntries[lFirst].mObject->Acquire(lSelf, lEntries[lFirst].mMark);
      lResult = (lAbandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + lFirst;
    }
  }
  // Pairs with BeginWait on success and time-out alike; the failure returns above come before any
  // BeginWait.
  for (WaitEntry& lEntry : lEntries) lEntry.mObject->EndWait();
  return lResult;
}

DWORD WaitForSingleObject(HANDLE aHandle, DWORD aMilliseconds) {
  return WaitForMultipleObjects(1, &aHandle, FALSE, aMilliseconds);
}

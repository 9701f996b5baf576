/*
 * Creates counting semaphores as handles and raises their count on release. A waiting thread
 * lowers the count through SemaphoreObject::Acquire under the same SyncLock(), so 0 <= mCount <=
 * mMaximum holds once creation has checked it.
 */
#include "Win32Error.h"
#include "Win32Sync.h"
#include "Win32SyncObjects.h"

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG aInitialCount, LONG aMaximumCount,
                       LPCSTR aName) {
  if (aName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (aMaximumCount <= 0 || aInitialCount < 0 || aInitialCount > aMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return tbplatform::InsertHandle(
      std::make_shared<tbplatform::SemaphoreObject>(aInitialCount, aMaximumCount));
}

BOOL ReleaseSemaphore(HANDLE aSemaphore, LONG aReleaseCount, LPLONG aPreviousCount) {
  auto lSemaphore = tbplatform::LookupHandleAs<tbplatform::SemaphoreObject>(aSemaphore);
  if (!lSemaphore) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (aReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lHold(tbplatform::SyncLock());
  // Subtracting from the maximum cannot overflow, where adding to the count could. With a maximum
  // of 5 and a count of 3, releasing 3 fails because 3 > 2, and the count stays 3.
  if (aReleaseCount > lSemaphore->mMaximum - lSemaphore->mCount) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (aPreviousCount != nullptr) *aPreviousCount = lSemaphore->mCount;
  lSemaphore->mCount += aReleaseCount;
  tbplatform::NotifySyncChange();
  return TRUE;
}

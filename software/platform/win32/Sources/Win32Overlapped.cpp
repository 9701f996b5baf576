#include "Win32Overlapped.h"

#include "Win32Error.h"
#include "Win32Sync.h"

namespace tbplatform {

void StartOverlapped(HANDLE aFile, LPOVERLAPPED aOverlapped) {
  aOverlapped->InternalHigh = 0;
  __atomic_store_n(&aOverlapped->Internal, OVERLAPPED_PENDING, __ATOMIC_RELEASE);
  if (aOverlapped->hEvent != nullptr) ResetEvent(aOverlapped->hEvent);
  if (auto lFile = LookupHandleAs<IoObject>(aFile)) {
    std::lock_guard<std::mutex> lHold(SyncLock());
    lFile->SetSignaled(false);
  }
}

void CompleteOverlapped(HANDLE aFile, LPOVERLAPPED aOverlapped, DWORD aError, DWORD aBytes) {
  aOverlapped->InternalHigh = aBytes;
  ULONG_PTR lStatus = aError == ERROR_SUCCESS ? 0 : (OVERLAPPED_ERROR_FLAG | aError);
  // Read the event before publishing: once Internal leaves OVERLAPPED_PENDING the caller may
  // reuse or free the record.
  HANDLE lEvent = aOverlapped->hEvent;
  // The file is signalled and let go before the request shows as completed: the caller may
  // close its handle as soon as it sees that, and a reference still held here would make this
  // thread (a driver's work, at its raised level) the one that closes the file, later than
  // the caller's close returned.
  if (auto lFile = LookupHandleAs<IoObject>(aFile)) {
    std::lock_guard<std::mutex> lHold(SyncLock());
    lFile->SetSignaled(true);
  }
  {
    std::lock_guard<std::mutex> lHold(SyncLock());
    __atomic_store_n(&aOverlapped->Internal, lStatus, __ATOMIC_RELEASE);
    NotifySyncChange();
  }
  if (lEvent != nullptr) SetEvent(lEvent);
}

}  // namespace tbplatform

BOOL GetOverlappedResult(HANDLE aFile, LPOVERLAPPED aOverlapped, LPDWORD aBytesTransferred,
                         BOOL aWait) {
  if (aOverlapped == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  while (!HasOverlappedIoCompleted(aOverlapped)) {
    if (!aWait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    HANDLE lWaitOn = aOverlapped->hEvent != nullptr ? aOverlapped->hEvent : aFile;
    if (WaitForSingleObject(lWaitOn, INFINITE) == WAIT_FAILED) return FALSE;
  }
  ULONG_PTR lStatus = __atomic_load_n(&aOverlapped->Internal, __ATOMIC_ACQUIRE);
  if (aBytesTransferred != nullptr) *aBytesTransferred = static_cast<DWORD>(aOverlapped->InternalHigh);
  if (lStatus != 0) {
    SetLastError(static_cast<DWORD>(lStatus));
    return FALSE;
  }
  return TRUE;
}

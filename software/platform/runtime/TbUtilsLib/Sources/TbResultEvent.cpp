/*
 * Joins an event with a result code that comes either from a program call to SignalResult or from
 * an overlapped I/O operation bound by GetOverlapped. While bound, the result is read from the I/O
 * record; once that has completed, the code is cached and the binding dropped. The mutex guards
 * the cached code, the binding and the record.
 */
#include "TbResultEvent.h"

#include "Win32Error.h"
#include "Win32Sync.h"

TbResultEvent::TbResultEvent(bool aManualReset, bool aInitialState)
    : TbEvent(aManualReset, aInitialState) {}

TbResultEvent::~TbResultEvent() = default;

// The caller must hold mLock, since even this const method updates the cached result and the
// binding.
ULONG TbResultEvent::ResultLocked() const {
  if (!mBound) return mResult;
  if (!HasOverlappedIoCompleted(&mOverlapped)) return TB_RESULT_OPERATION_PENDING;
  DWORD lBytes = 0;
  if (GetOverlappedResult(mIoHandle, &mOverlapped, &lBytes, FALSE)) {
    mResult = TB_RESULT_OK;
  } else {
    mResult = SetErrorInfo("The driver reported an error", TB_RESULT_DRIVER_ERROR, __FILE__,
                           __LINE__, GetLastError());
  }
  mBound = false;
  return mResult;
}

// A wait that times out or fails returns its own code, and the stored result is not consulted.
ULONG TbResultEvent::WaitUntilSignaled(ULONG aMilliseconds) {
  ULONG lWait = TbSynchro::WaitUntilSignaled(aMilliseconds);
  if (lWait != TB_RESULT_OK) return lWait;
  return GetResult();
}

ULONG TbResultEvent::SignalResult(ULONG aCode) {
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // Stored before the event is signaled, so a woken waiter finds the new code.
    mResult = aCode;
    mBound = false;
  }
  return Signal();
}

ULONG TbResultEvent::Reset() {
  {
    std::lock_guard<std::mutex> lHold(mLock);
    mResult = TB_RESULT_OK;
    mBound = false;
  }
  return TbEvent::Reset();
}

ULONG TbResultEvent::GetResult() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return ResultLocked();
}

bool TbResultEvent::IsSignaled() const {
  return mHandle != nullptr && WaitForSingleObject(mHandle, 0) == WAIT_OBJECT_0;
}

// The returned record lives inside this object, which must therefore outlive the operation. Each
// call overwrites the record of the one before.
OVERLAPPED* TbResultEvent::GetOverlapped(HANDLE aHandle, ULONG aArgument) {
  std::lock_guard<std::mutex> lHold(mLock);
  mOverlapped = OVERLAPPED{};
  // Pending from the start: until the driver completes the record, nothing about it may read
  // as finished.
  mOverlapped.Internal = OVERLAPPED_PENDING;
  mOverlapped.Offset = aArgument;
  // Lets completion of the operation signal this same event, which wakes WaitUntilSignaled.
  mOverlapped.hEvent = mHandle;
  mIoHandle = aHandle;
  mBound = true;
  return &mOverlapped;
}

/*
 * Wraps a counting semaphore whose creation may fail without an exception: the handle then stays
 * null and Signal reports it.
 */
#include "TbSemaphore.h"

#include "Win32Error.h"
#include "Win32Sync.h"

TbSemaphore::TbSemaphore(LONG aInitialCount, LONG aMaximumCount) {
  mHandle = CreateSemaphore(nullptr, aInitialCount, aMaximumCount, nullptr);
  if (mHandle == nullptr) {
    SetErrorInfo("Cannot create the semaphore", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                 GetLastError());
  }
}

TbSemaphore::~TbSemaphore() = default;

ULONG TbSemaphore::Signal(LONG aCount) {
  if (mHandle == nullptr) {
    return SetErrorInfo(
        "The constructor of object failed or application try to access deleted object",
        TB_RESULT_CONSTRUCTOR_FAILED, __FILE__, __LINE__, 0);
  }
  // The release is all or nothing: with a maximum of 2 and a count of 1, adding 2 fails and the
  // count stays 1.
  if (!ReleaseSemaphore(mHandle, aCount, nullptr)) {
    // Read at once, before another call can replace the thread's last error.
    DWORD lError = GetLastError();
    if (lError == ERROR_TOO_MANY_POSTS) {
      return SetErrorInfo("The semaphore count would exceed its maximum", TB_RESULT_OVERFLOW,
                          __FILE__, __LINE__, lError);
    }
    return SetErrorInfo("Cannot release the semaphore", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, lError);
  }
  return TB_RESULT_OK;
}

/*
 * Opens devices through a replaceable namespace and runs control requests on them. CreateFileA
 * wraps the opened DeviceFile in a handle, and DeviceIoControl passes requests to it with a
 * completion callback. The callback and the caller meet in a shared RequestState, whose lock
 * settles whether the call returns the result itself or leaves it to the overlapped record.
 */
#include "Win32DeviceIo.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Win32Error.h"

namespace tbplatform {
namespace {

// Held as a plain pointer and not deleted here, so the namespace must outlive its use.
std::atomic<DeviceNamespace*> gNamespace{nullptr};

// A file handle: waitable, signalled when an overlapped request on it completes.
class FileHandle : public IoObject {
 public:
  explicit FileHandle(std::unique_ptr<DeviceFile> aFile) : mFile(std::move(aFile)) {}
  DeviceFile& File() { return *mFile; }

 private:
  std::unique_ptr<DeviceFile> mFile;
};

// Where a request's completion meets the caller: decides whether it finished within
// DeviceIoControl or has to go through the overlapped record.
struct RequestState {
  std::mutex mLock;
  std::condition_variable mDone;
  bool mFinished = false;
  bool mDetached = false;  // the caller has returned pending
  DWORD mError = ERROR_SUCCESS;
  DWORD mBytes = 0;
};

}  // namespace

void SetDeviceNamespace(DeviceNamespace* aNamespace) { gNamespace.store(aNamespace); }

DeviceNamespace* GetDeviceNamespace() { return gNamespace.load(); }

}  // namespace tbplatform

HANDLE CreateFileA(LPCSTR aName, DWORD aDesiredAccess, DWORD /*aShareMode*/,
                   LPSECURITY_ATTRIBUTES /*aAttributes*/, DWORD aCreationDisposition,
                   DWORD /*aFlagsAndAttributes*/, HANDLE /*aTemplateFile*/) {
  tbplatform::DeviceNamespace* lNamespace = tbplatform::GetDeviceNamespace();
  if (aName == nullptr || aCreationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (lNamespace == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Reported if Open fails without setting an error of its own.
  DWORD lError = ERROR_FILE_NOT_FOUND;
  std::unique_ptr<tbplatform::DeviceFile> lFile = lNamespace->Open(aName, aDesiredAccess, lError);
  if (lFile == nullptr) {
    SetLastError(lError);
    return INVALID_HANDLE_VALUE;
  }
  return tbplatform::InsertHandle(std::make_shared<tbplatform::FileHandle>(std::move(lFile)));
}

BOOL DeviceIoControl(HANDLE aDevice, DWORD aControlCode, LPVOID aInput, DWORD aInputSize,
                     LPVOID aOutput, DWORD aOutputSize, LPDWORD aBytesReturned,
                     LPOVERLAPPED aOverlapped) {
  auto lHandle = tbplatform::LookupHandleAs<tbplatform::FileHandle>(aDevice);
  if (lHandle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Must come before Control, which may complete the request before it returns.
  if (aOverlapped != nullptr) tbplatform::StartOverlapped(aDevice, aOverlapped);
  // Shared with the callback, which may run after this function has returned.
  auto lState = std::make_shared<tbplatform::RequestState>();
  lHandle->File().Control(
      aControlCode, aInput, aInputSize, aOutput, aOutputSize,
      [lState, aDevice, aOverlapped](DWORD aError, DWORD aBytes) {
        std::unique_lock<std::mutex> lHold(lState->mLock);
        lState->mFinished = true;
        lState->mError = aError;
        lState->mBytes = aBytes;
        if (lState->mDetached) {
          // The state is settled by now, so the overlapped record is completed without holding its
          // lock.
          lHold.unlock();
          tbplatform::CompleteOverlapped(aDevice, aOverlapped, aError, aBytes);
          return;
        }
        lState->mDone.notify_all();
      });

  std::unique_lock<std::mutex> lHold(lState->mLock);
  // Checked under the lock the callback takes, so exactly one side completes the record: the
  // callback if it finds mDetached set, otherwise this call.
  if (!lState->mFinished && aOverlapped != nullptr) {
    lState->mDetached = true;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  // No record to complete through: the caller waits, as for a handle opened without
  // overlapped I/O.
  lState->mDone.wait(lHold, [&] { return lState->mFinished; });
  const DWORD lError = lState->mError;
  const DWORD lBytes = lState->mBytes;
  lHold.unlock();
  // A request that finished in time still completes its record, so a caller waiting on it sees the
  // end.
  if (aOverlapped != nullptr) tbplatform::CompleteOverlapped(aDevice, aOverlapped, lError, lBytes);
  if (aBytesReturned != nullptr) *aBytesReturned = lBytes;
  if (lError != ERROR_SUCCESS) {
    SetLastError(lError);
    return FALSE;
  }
  return TRUE;
}

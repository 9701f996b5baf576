/*
 * Runs one buffer sequence at a time against a lower driver that owns the high memory.
 * StartRequest takes mSequenceLock, connects on first use and asks the lower driver for every
 * index from aFirst to aLast. The caller then locks, fills and unlocks the current buffer and
 * moves on with GoToNextBuffer. The semaphore stays held between these calls, and StopRequest
 * gives it back at the end of the range or when a lock or unlock fails.
 */
#include "HighMemoryManager.h"

#include <cstring>

#include "KernelObjectManager.h"
#include "TbDriverStatus.h"
#include "TbResultCodes.h"
#include "Win32Trace.h"

namespace {
constexpr ULONG kAllocateFlags = 2;
// aIndex counts 32-bit words, so index 3 fills bytes 12 to 15 of the record.
void PutWord(UCHAR* aRecord, ULONG aIndex, ULONG aValue) { std::memcpy(aRecord + 4 * aIndex, &aValue, 4); }
}  // namespace

// The interface is released while the file object is still referenced, because that reference
// keeps the lower device open.
HighMemoryManager::~HighMemoryManager() {
  if (mInterface != nullptr) mInterface->mOperations->mRelease(mInterface);
  if (mLowerFile != nullptr) ObDereferenceObject(mLowerFile);
}

ULONG HighMemoryManager::Connect() {
  NTSTATUS lStatus = IoGetDeviceObjectPointer(HIGH_MEMORY_DEVICE_NAME, &mLowerFile, &mLowerDevice);
  if (!NT_SUCCESS(lStatus)) return static_cast<ULONG>(lStatus);
  ULONG_PTR lInformation = 0;
  lStatus = IoCallInternalDeviceControl(mLowerDevice, mLowerFile, HIGH_MEMORY_GET_INTERFACE, &lInformation);
  // A successful call that hands back no interface pointer counts as no device. Clearing the
  // pointers keeps the destructor from dropping the reference a second time.
  if (!NT_SUCCESS(lStatus) || lInformation == 0) {
    ObDereferenceObject(mLowerFile);
    mLowerFile = nullptr;
    mLowerDevice = nullptr;
    return NT_SUCCESS(lStatus) ? TB_STATUS_NO_DEVICE : static_cast<ULONG>(lStatus);
  }
  mInterface = reinterpret_cast<HighMemoryInterface*>(lInformation);
  return TB_STATUS_SUCCESS;
}

ULONG HighMemoryManager::StartRequest(ULONG aSize, ULONG aFirst, ULONG aLast) {
  if (aSize == 0 || aLast < aFirst) {
    OutputDebugStringA("StartRequest - return TB_STATUS_INVALID_ARGUMENT\n");
    return TB_STATUS_INVALID_ARGUMENT;
  }
  if (KeWaitForSingleObject(&mSequenceLock, Executive, KernelMode, TRUE, nullptr) != STATUS_SUCCESS) {
    OutputDebugStringA("HighMemory::StartRequest - return TB_STATUS_ABORTED\n");
    return TB_STATUS_ABORTED;
  }
  // Connecting under the semaphore keeps two callers from doing it at once. A failed attempt
  // leaves mInterface null, so the next request tries again.
  ULONG lStatus = mInterface == nullptr ? Connect() : TB_STATUS_SUCCESS;
  for (ULONG lIndex = aFirst; lStatus == TB_STATUS_SUCCESS; ++lIndex) {
    PutWord(mAllocateRequest, 0, lIndex);
    PutWord(mAllocateRequest, 1, kAllocateFlags);
    PutWord(mAllocateRequest, 2, aSize);
    PutWord(mAllocateRequest, 3, 0);
    NTSTATUS lAllocated = mInterface->mOperations->mAllocate(mInterface, mAllocateRequest, mAllocateResult);
    if (!NT_SUCCESS(lAllocated)) lStatus = static_cast<ULONG>(lAllocated);
    // Leaving before the increment lets aLast be the largest ULONG without lIndex wrapping to 0.
    if (lIndex == aLast) break;
  }
  if (lStatus != TB_STATUS_SUCCESS) {
    KeReleaseSemaphore(&mSequenceLock, 0, 1, FALSE);
    return lStatus;
  }
  mBufferSize = aSize;
  mCurrent = aFirst;
  mLast = aLast;
  return TB_STATUS_SUCCESS;
}

// Needs a sequence begun by StartRequest. After a failure the sequence is already over and the
// semaphore released, so the caller must start afresh.
ULONG HighMemoryManager::LockCurrentBuffer() {
  std::memset(mLockRequest, 0, sizeof(mLockRequest));
  PutWord(mLockRequest, 0, mCurrent);
  NTSTATUS lStatus = mInterface->mOperations->mLock(mInterface, mLockRequest, mBufferInformation);
  if (NT_SUCCESS(lStatus)) return TB_STATUS_SUCCESS;
  StopRequest();
  return static_cast<ULONG>(lStatus);
}

ULONG HighMemoryManager::UnlockCurrentBuffer(ULONG aResult, ULONG aBytes) {
  std::memset(mUnlockRequest, 0, sizeof(mUnlockRequest));
  PutWord(mUnlockRequest, 0, mCurrent);
  PutWord(mUnlockRequest, 1, aResult == TB_RESULT_OK ? 1 : 0);
  PutWord(mUnlockRequest, 2, aResult);
  PutWord(mUnlockRequest, 3, aBytes);
  // Words 0 to 3 take the first 16 bytes; the status area behind them, which GetBufferSharedMemory
  // exposes for writing, goes back to the lower driver.
  std::memcpy(mUnlockRequest + 16, mBufferInformation + 16, HIGH_MEMORY_STATUS_AREA);
  NTSTATUS lStatus = mInterface->mOperations->mUnlock(mInterface, mUnlockRequest);
  if (NT_SUCCESS(lStatus)) return TB_STATUS_SUCCESS;
  StopRequest();
  return static_cast<ULONG>(lStatus);
}

bool HighMemoryManager::GoToNextBuffer() {
  if (mCurrent < mLast) {
    ++mCurrent;
    return true;
  }
  StopRequest();
  return false;
}

void HighMemoryManager::StopRequest() {
  // StartRequest refuses size 0, so a nonzero size marks a held semaphore, and a repeated stop
  // cannot release it twice.
  if (mBufferSize == 0) return;  // no sequence runs
  mBufferSize = 0;
  mCurrent = 0;
  mLast = 0;
  KeReleaseSemaphore(&mSequenceLock, 0, 1, FALSE);
}

UCHAR* HighMemoryManager::GetBufferSystemAddress() const {
  UCHAR* lAddress;
  std::memcpy(&lAddress, mBufferInformation, sizeof(lAddress));
  return lAddress;
}

DriverSharedMemory* HighMemoryManager::GetBufferSharedMemory() {
  return reinterpret_cast<DriverSharedMemory*>(mBufferInformation + 16);
}

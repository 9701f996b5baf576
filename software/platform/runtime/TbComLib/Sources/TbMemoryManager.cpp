/*
 * Hands out image buffers from two sources: page-rounded blocks this process allocates, or
 * numbered buffers that the high memory driver maps. Both managers record what is out under its
 * start address, so FreeBuffer accepts exactly the pointer AllocateBuffer returned and refuses a
 * second free. Their locks cover this bookkeeping, but the destructors take none, so other threads
 * must be finished with a manager before it goes.
 */
#include "TbMemoryManager.h"

#include <cstdint>

#include "TbComAssert.h"
#include "TbHighMemoryControl.h"
#include "TbLowMemory.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"

namespace {
constexpr size_t kPage = 4096;
}  // namespace

TbMemoryManager::~TbMemoryManager() = default;

TbSimpleMemoryManager::TbSimpleMemoryManager(ULONG aMaximumCount)
    : mMaximumCount(aMaximumCount) {}

// Blocks the caller never returned are unmapped here, so their pointers end with the manager.
TbSimpleMemoryManager::~TbSimpleMemoryManager() {
  for (const auto& lBlock : mBlocks) TbFreeLowMemory(lBlock.first, lBlock.second);
}

ULONG TbSimpleMemoryManager::GetAvailableBufferCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Cannot go below zero, since AllocateBuffer adds no block once the maximum is reached.
  return mMaximumCount - static_cast<ULONG>(mBlocks.size());
}

ULONG TbSimpleMemoryManager::AllocateBuffer(ULONG aSize, void** aMemory) {
  TB_COM_ASSERT(aMemory != 0);
  if (aSize == 0) {
    return SetErrorInfo("Invalid buffer size", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                        0);
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  if (mBlocks.size() >= mMaximumCount) {
    return SetErrorInfo("No more buffers available", TB_RESULT_OVERFLOW, __FILE__, __LINE__, 0);
  }
  // Rounds up to whole pages: 1 gives 4096, 4096 stays and 4097 gives 8192. The size is widened to
  // size_t first, so on a 64-bit build a size near 4 GiB does not wrap to a small one.
  const size_t lSize = (static_cast<size_t>(aSize) + kPage - 1) / kPage * kPage;
  void* lBlock = TbAllocateLowMemory(lSize);
  if (lBlock == nullptr) {
    return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  }
  // The rounded size is kept because freeing needs the size as allocated.
  mBlocks.emplace(lBlock, lSize);
  *aMemory = lBlock;
  return TB_RESULT_OK;
}

ULONG TbSimpleMemoryManager::FreeBuffer(void* aMemory) {
  std::lock_guard<std::mutex> lGuard(mLock);
  auto lFound = mBlocks.find(aMemory);
  if (lFound == mBlocks.end()) {
    return SetErrorInfo("The buffer does not belong to this memory manager",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbFreeLowMemory(aMemory, lFound->second);
  mBlocks.erase(lFound);
  return TB_RESULT_OK;
}

// A missing driver does not throw: the error is recorded, IsRunning stays false and later calls
// return without touching the handle.
TbHighMemoryManager::TbHighMemoryManager(ULONG aFirst, ULONG aLast, bool aDeleteBuffers)
    : mFirst(aFirst),
      mLast(aLast),
      mDeleteBuffers(aDeleteBuffers),
      mDriver(CreateFileA(TB_HIGH_MEMORY_USER_NAME, GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)) {
  if (mDriver == INVALID_HANDLE_VALUE) {
    SetErrorInfo("The high memory driver is not running", TB_RESULT_NOT_SUPPORTED, __FILE__,
                 __LINE__, GetLastError());
  }
}

TbHighMemoryManager::~TbHighMemoryManager() {
  if (mDriver == INVALID_HANDLE_VALUE) return;
  if (mDeleteBuffers) {
    // mMapped still holds identifiers whose buffers were freed, as FreeBuffer leaves them mapped.
    // The handle must stay open until this loop is done.
    for (ULONG lIndex : mMapped) {
      const HighMemoryBufferInput lInput{lIndex, 0};
      DWORD lBytes = 0;
      DeviceIoControl(mDriver, IOCTL_HIGH_MEMORY_RELEASE, const_cast<HighMemoryBufferInput*>(&lInput),
                      sizeof(lInput), nullptr, 0, &lBytes, nullptr);
    }
  }
  CloseHandle(mDriver);
}

bool TbHighMemoryManager::IsRunning() const { return mDriver != INVALID_HANDLE_VALUE; }

ULONG TbHighMemoryManager::GetAvailableBufferCount() const {
  // An empty range has to be caught first, because the unsigned subtraction below would wrap.
  if (!IsRunning() || mLast < mFirst) return 0;
  std::lock_guard<std::mutex> lGuard(mLock);
  return mLast - mFirst + 1 - static_cast<ULONG>(mOut.size());
}

ULONG TbHighMemoryManager::AllocateBuffer(ULONG aSize, void** aMemory) {
  TB_COM_ASSERT(aMemory != 0);
  if (!IsRunning()) {
    return SetErrorInfo("The high memory driver is not running", TB_RESULT_NOT_SUPPORTED,
                        __FILE__, __LINE__, 0);
  }
  if (aSize == 0) {
    return SetErrorInfo("Invalid buffer size", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                        0);
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  // mOut is keyed by address, so the identifiers in use are gathered for the search.
  std::set<ULONG> lTaken;
  for (const auto& lOut : mOut) lTaken.insert(lOut.second);
  // The first identifier of the range that is not out (a range may end at the last number).
  bool lFound = false;
  ULONG lIndex = mFirst;
  // The condition only keeps out an empty range; the breaks end the loop. With a range of 3 to 5
  // and 3 and 4 out, it stops at 5 as found; with 5 out too, it stops there with lFound false.
  for (; mFirst <= mLast; ++lIndex) {
    if (lTaken.count(lIndex) == 0) {
      lFound = true;
      break;
    }
    if (lIndex == mLast) break;
  }
  if (!lFound) {
    return SetErrorInfo("No more buffers available", TB_RESULT_OVERFLOW, __FILE__, __LINE__, 0);
  }
  const HighMemoryBufferInput lInput{lIndex, aSize};
  HighMemoryMapOutput lOutput{};
  DWORD lBytes = 0;
  // A call that succeeds but returns a short record or a zero address counts as refused too, and
  // nothing is recorded for it.
  if (!DeviceIoControl(mDriver, IOCTL_HIGH_MEMORY_MAP, const_cast<HighMemoryBufferInput*>(&lInput),
                       sizeof(lInput), &lOutput, sizeof(lOutput), &lBytes, nullptr) ||
      lBytes < sizeof(lOutput) || lOutput.mAddress == 0) {
    return SetErrorInfo("The high memory driver refused the buffer", TB_RESULT_NOT_ENOUGH_MEMORY,
                        __FILE__, __LINE__, GetLastError());
  }
  void* lMemory = reinterpret_cast<void*>(static_cast<std::uintptr_t>(lOutput.mAddress));
  mOut.emplace(lMemory, lIndex);
  mMapped.insert(lIndex);
  *aMemory = lMemory;
  return TB_RESULT_OK;
}

ULONG TbHighMemoryManager::FreeBuffer(void* aMemory) {
  if (!IsRunning()) {
    return SetErrorInfo("The high memory driver is not running", TB_RESULT_NOT_SUPPORTED,
                        __FILE__, __LINE__, 0);
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  // Only makes the identifier available again; the driver is not called. A later AllocateBuffer
  // may pick the same identifier and asks the driver to map it anew.
  if (mOut.erase(aMemory) == 0) {
    return SetErrorInfo("The buffer does not belong to this memory manager",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

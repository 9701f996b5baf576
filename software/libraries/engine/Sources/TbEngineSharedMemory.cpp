/*
 * Owns one block of page memory for the object's lifetime and exchanges the concurrent size
 * through a field inside it. If the allocation fails, IsValid gives false, reads give 0 and writes
 * are skipped.
 */
#include "TbEngineSharedMemory.h"

#include <atomic>
#include <cstring>

#include "Win32Memory.h"

namespace {
// The driver reads the field while it sends; the application's store is seen whole.
std::atomic_ref<ULONG> ConcurrentSize(UCHAR* aBlock) {
  return std::atomic_ref<ULONG>(
      *reinterpret_cast<ULONG*>(aBlock + TbEngineSharedMemory::OFFSET_CONCURRENT_SIZE));
}
}  // namespace

TbEngineSharedMemory::TbEngineSharedMemory()
    : mBlock(static_cast<UCHAR*>(
          VirtualAlloc(nullptr, SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}

TbEngineSharedMemory::~TbEngineSharedMemory() {
  // With MEM_RELEASE the size must be 0; the whole reservation is freed.
  if (mBlock != nullptr) VirtualFree(mBlock, 0, MEM_RELEASE);
}

bool TbEngineSharedMemory::IsValid() const { return mBlock != nullptr; }

void TbEngineSharedMemory::Reset() {
  if (mBlock != nullptr) std::memset(mBlock, 0, SIZE);
}

ULONG TbEngineSharedMemory::GetConcurrentSize() const {
  return mBlock != nullptr ? ConcurrentSize(mBlock).load(std::memory_order_acquire) : 0;
}

void TbEngineSharedMemory::SetConcurrentSize(ULONG aSize) {
  // Pairs with the acquire load: a reader that sees this size also sees what was written before
  // it.
  if (mBlock != nullptr) ConcurrentSize(mBlock).store(aSize, std::memory_order_release);
}

void* TbEngineSharedMemory::GetInternal() { return mBlock; }

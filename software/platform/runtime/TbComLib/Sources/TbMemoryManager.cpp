#include "TbMemoryManager.h"

#include "TbComAssert.h"
#include "TbLowMemory.h"

namespace {
constexpr size_t kPage = 4096;
}  // namespace

TbMemoryManager::~TbMemoryManager() = default;

TbSimpleMemoryManager::TbSimpleMemoryManager(ULONG aMaximumCount)
    : mMaximumCount(aMaximumCount) {}

TbSimpleMemoryManager::~TbSimpleMemoryManager() {
  for (const auto& lBlock : mBlocks) TbFreeLowMemory(lBlock.first, lBlock.second);
}

ULONG TbSimpleMemoryManager::GetAvailableBufferCount() const {
  std::lock_guard<std::mutex> lGuard(mLock);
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
  const size_t lSize = (static_cast<size_t>(aSize) + kPage - 1) / kPage * kPage;
  void* lBlock = TbAllocateLowMemory(lSize);
  if (lBlock == nullptr) {
    return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  }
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

TbHighMemoryManager::TbHighMemoryManager(ULONG aFirst, ULONG aLast, bool aDeleteBuffers)
    : mFirst(aFirst), mLast(aLast), mDeleteBuffers(aDeleteBuffers) {}

TbHighMemoryManager::~TbHighMemoryManager() = default;

bool TbHighMemoryManager::IsRunning() const { return false; }

ULONG TbHighMemoryManager::GetAvailableBufferCount() const {
  if (!IsRunning() || mLast < mFirst) return 0;
  return mLast - mFirst + 1;
}

ULONG TbHighMemoryManager::AllocateBuffer(ULONG, void** aMemory) {
  TB_COM_ASSERT(aMemory != 0);
  (void)mDeleteBuffers;
  return SetErrorInfo("The high memory driver is not running", TB_RESULT_NOT_SUPPORTED,
                      __FILE__, __LINE__, 0);
}

ULONG TbHighMemoryManager::FreeBuffer(void*) {
  return SetErrorInfo("The high memory driver is not running", TB_RESULT_NOT_SUPPORTED,
                      __FILE__, __LINE__, 0);
}

/*
 * Hands out tagged memory blocks and keeps a running account of them by tag. An allocation writes
 * a header in front of the caller's memory, and freeing steps back to that header for the tag,
 * pool type and size. The counts and the forced-failure counter live in one book, touched only
 * under its lock, from which the tbkernel functions report what is still outstanding.
 */
#include "KernelPool.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "KernelIrql.h"

namespace {

// The header in front of every block; 16 bytes keep the caller's memory 16-byte aligned.
struct PoolHeader {
  ULONG mTag;
  ULONG mPoolType;
  ULONGLONG mSize;
};
static_assert(sizeof(PoolHeader) == 16);

constexpr ULONG kUntagged = TbPoolTag('N', 'o', 'n', 'e');

struct PoolBook {
  std::mutex mLock;
  std::map<ULONG, std::pair<ULONG, SIZE_T>> mByTag;
  ULONG mFailNext = 0;
};

PoolBook& Book() {
  static PoolBook* sBook = new PoolBook;  // outlives every static driver object
  return *sBook;
}

}  // namespace

PVOID ExAllocatePoolWithTag(POOL_TYPE aPoolType, SIZE_T aNumberOfBytes, ULONG aTag) {
  if (aPoolType == PagedPool) {
    tbkernel::AssertIrqlAtMost(APC_LEVEL, "paged pool allocated at DISPATCH_LEVEL or above");
  } else {
    tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "nonpaged pool allocated above DISPATCH_LEVEL");
  }
  PoolBook& lBook = Book();
  {
    std::lock_guard<std::mutex> lHold(lBook.mLock);
    // A forced failure is used up before memory is taken or counted, so there is nothing to undo.
    if (lBook.mFailNext > 0) {
      --lBook.mFailNext;
      return nullptr;
    }
  }
  // Rounds header plus request up to a multiple of the alignment: 20 bytes give (16 + 20 + 15) /
  // 16 = 3 units, so 48 bytes.
  void* lRaw = std::aligned_alloc(16, ((sizeof(PoolHeader) + aNumberOfBytes + 15) / 16) * 16);
  if (lRaw == nullptr) return nullptr;
  auto* lHeader = static_cast<PoolHeader*>(lRaw);
  lHeader->mTag = aTag;
  lHeader->mPoolType = static_cast<ULONG>(aPoolType);
  lHeader->mSize = aNumberOfBytes;
  {
    std::lock_guard<std::mutex> lHold(lBook.mLock);
    auto& lEntry = lBook.mByTag[aTag];
    lEntry.first += 1;
    lEntry.second += aNumberOfBytes;
  }
  return lHeader + 1;
}

PVOID ExAllocatePool(POOL_TYPE aPoolType, SIZE_T aNumberOfBytes) {
  return ExAllocatePoolWithTag(aPoolType, aNumberOfBytes, kUntagged);
}

void ExFreePoolWithTag(PVOID aBlock, ULONG aTag) {
  if (aBlock == nullptr) {
    tbkernel::Assert(false, "ExFreePoolWithTag of a null block");
    return;
  }
  auto* lHeader = static_cast<PoolHeader*>(aBlock) - 1;
  tbkernel::Assert(lHeader->mTag == aTag, "ExFreePoolWithTag with another tag than the block's");
  if (lHeader->mPoolType == PagedPool) {
    tbkernel::AssertIrqlAtMost(APC_LEVEL, "paged pool freed at DISPATCH_LEVEL or above");
  }
  PoolBook& lBook = Book();
  {
    std::lock_guard<std::mutex> lHold(lBook.mLock);
    // The header's tag, not aTag, picks the entry, so the counts drop where the allocation raised
    // them.
    auto& lEntry = lBook.mByTag[lHeader->mTag];
    lEntry.first -= 1;
    lEntry.second -= lHeader->mSize;
  }
  std::free(lHeader);
}

void ExFreePool(PVOID aBlock) {
  // Null is accepted quietly here, while ExFreePoolWithTag asserts on it.
  if (aBlock == nullptr) return;
  ExFreePoolWithTag(aBlock, (static_cast<PoolHeader*>(aBlock) - 1)->mTag);
}

namespace tbkernel {

ULONG PoolBlocksOutstanding(ULONG aTag) {
  PoolBook& lBook = Book();
  std::lock_guard<std::mutex> lHold(lBook.mLock);
  // A lookup with find adds no entry for a tag that was not seen before.
  auto lFound = lBook.mByTag.find(aTag);
  return lFound == lBook.mByTag.end() ? 0 : lFound->second.first;
}

SIZE_T PoolBytesOutstanding(ULONG aTag) {
  PoolBook& lBook = Book();
  std::lock_guard<std::mutex> lHold(lBook.mLock);
  auto lFound = lBook.mByTag.find(aTag);
  return lFound == lBook.mByTag.end() ? 0 : lFound->second.second;
}

void PoolFailNext(ULONG aCount) {
  PoolBook& lBook = Book();
  std::lock_guard<std::mutex> lHold(lBook.mLock);
  // Replaces what is left of an earlier count; 0 ends forced failures.
  lBook.mFailNext = aCount;
}

}  // namespace tbkernel

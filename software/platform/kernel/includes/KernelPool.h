// Tagged pool. Every block remembers its tag, size and pool; freeing with another tag is a
// broken rule, and paged pool is not to be touched at dispatch level. Tests read what a tag
// still holds and can make the next allocations fail.
#pragma once

#include "KernelTypes.h"

enum POOL_TYPE { NonPagedPool = 0, PagedPool = 1, NonPagedPoolMustSucceed = 2 };

PVOID ExAllocatePoolWithTag(POOL_TYPE aPoolType, SIZE_T aNumberOfBytes, ULONG aTag);
PVOID ExAllocatePool(POOL_TYPE aPoolType, SIZE_T aNumberOfBytes);
void ExFreePoolWithTag(PVOID aBlock, ULONG aTag);
void ExFreePool(PVOID aBlock);

// The four characters of a tag as the kit writes them: 'abcd' reads "dcba" in memory.
constexpr ULONG TbPoolTag(char a0, char a1, char a2, char a3) {
  return static_cast<ULONG>(static_cast<UCHAR>(a0)) | static_cast<ULONG>(static_cast<UCHAR>(a1)) << 8 |
         static_cast<ULONG>(static_cast<UCHAR>(a2)) << 16 | static_cast<ULONG>(static_cast<UCHAR>(a3)) << 24;
}

namespace tbkernel {
// Blocks and bytes still allocated under aTag.
ULONG PoolBlocksOutstanding(ULONG aTag);
SIZE_T PoolBytesOutstanding(ULONG aTag);
// The next aCount allocations (any tag) return null.
void PoolFailNext(ULONG aCount);
}  // namespace tbkernel

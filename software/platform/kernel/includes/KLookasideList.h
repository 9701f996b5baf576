// The kit's lookaside list: fixed-size entries of non-paged pool, kept for reuse up to a
// depth so that a hot path stops allocating once it has warmed up.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "Win32Types.h"

class KLookasideList {
 public:
  explicit KLookasideList(std::size_t aEntrySize, USHORT aDepth = 256);
  ~KLookasideList();
  KLookasideList(const KLookasideList&) = delete;
  KLookasideList& operator=(const KLookasideList&) = delete;

  // Zeroed or not, as the pool gives it; nullptr when memory runs out.
  void* Allocate();
  void Free(void* aEntry);

  std::size_t EntrySize() const { return mEntrySize; }
  ULONG TotalAllocates() const;
  ULONG AllocateHits() const;  // allocations served from kept entries

 private:
  std::size_t mEntrySize;
  USHORT mDepth;
  mutable std::mutex mLock;
  std::vector<void*> mKept;
  ULONG mTotalAllocates = 0;
  ULONG mAllocateHits = 0;
};

/*
 * Reuses fixed-size memory entries by keeping up to mDepth freed ones, the last freed going out
 * first. With none kept, Allocate turns to the heap and may return null; entries freed beyond the
 * depth go back there.
 */
#include "KLookasideList.h"

#include <new>

KLookasideList::KLookasideList(std::size_t aEntrySize, USHORT aDepth)
    : mEntrySize(aEntrySize == 0 ? 1 : aEntrySize), mDepth(aDepth) {
  // Reserved up front, so keeping an entry in Free never has to allocate.
  mKept.reserve(aDepth);
}

KLookasideList::~KLookasideList() {
  for (void* lEntry : mKept) ::operator delete(lEntry);
}

void* KLookasideList::Allocate() {
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // Counts requests, including those that the heap then fails to meet.
    ++mTotalAllocates;
    if (!mKept.empty()) {
      ++mAllocateHits;
      void* lEntry = mKept.back();
      mKept.pop_back();
      return lEntry;
    }
  }
  return ::operator new(mEntrySize, std::nothrow);
}

void KLookasideList::Free(void* aEntry) {
  if (aEntry == nullptr) return;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    if (mKept.size() < mDepth) {
      mKept.push_back(aEntry);
      return;
    }
  }
  ::operator delete(aEntry);
}

ULONG KLookasideList::TotalAllocates() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mTotalAllocates;
}

ULONG KLookasideList::AllocateHits() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mAllocateHits;
}

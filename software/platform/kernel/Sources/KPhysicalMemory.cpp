/*
 * Hands out simulated physical addresses for host memory and maps them back for copying. Allocate
 * owns the zeroed memory it creates, while Alias records a caller's pointer without owning it;
 * both take their address from Place, which moves forward and does not reuse released ranges. Read
 * and Write find the host bytes through Translate. One shared mutex guards the region table, the
 * next address and the allocation limit.
 */
#include "KPhysicalMemory.h"

#include <cstring>
#include <mutex>
#include <new>

KPhysicalMemory::KPhysicalMemory(PHYSICAL_ADDRESS aBase) : mNext(aBase) {}

KPhysicalMemory::~KPhysicalMemory() = default;

PHYSICAL_ADDRESS KPhysicalMemory::Place(std::size_t aOffsetInPage, std::size_t aSize) {
  // A guard page between regions keeps an overrun from landing in the next one.
  PHYSICAL_ADDRESS lStart = mNext + aOffsetInPage;
  PHYSICAL_ADDRESS lEnd = lStart + aSize;
  // Needs mLock held exclusively. With 4096-byte pages, a start of 0x10010 and size 0x20 end at
  // 0x10030, which rounds up to 0x11000; the extra page makes the next region begin at 0x12000.
  mNext = ((lEnd + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1)) + PAGE_SIZE;
  return lStart;
}

void* KPhysicalMemory::Allocate(std::size_t aSize, PHYSICAL_ADDRESS& aPhysical) {
  aPhysical = 0;
  if (aSize == 0) return nullptr;
  std::unique_lock<std::shared_mutex> lHold(mLock);
  if (mAllocationsLeft == 0) return nullptr;
  std::unique_ptr<std::uint8_t[]> lOwned(new (std::nothrow) std::uint8_t[aSize]());
  if (!lOwned) return nullptr;
  // A negative limit is not counted down and so means unlimited, while zero refuses the request
  // above. A failed new does not use up a count.
  if (mAllocationsLeft > 0) --mAllocationsLeft;
  PHYSICAL_ADDRESS lPhysical = Place(0, aSize);
  std::uint8_t* lHost = lOwned.get();
  mRegions.emplace(lPhysical, Region{lHost, aSize, std::move(lOwned)});
  aPhysical = lPhysical;
  return lHost;
}

PHYSICAL_ADDRESS KPhysicalMemory::Alias(void* aVirtual, std::size_t aSize) {
  if (aVirtual == nullptr || aSize == 0) return 0;
  std::unique_lock<std::shared_mutex> lHold(mLock);
  // The address keeps its offset within the page, so page arithmetic gives the same result on the
  // physical and the virtual side.
  auto lOffset = reinterpret_cast<std::uintptr_t>(aVirtual) & (PAGE_SIZE - 1);
  PHYSICAL_ADDRESS lPhysical = Place(lOffset, aSize);
  mRegions.emplace(lPhysical, Region{static_cast<std::uint8_t*>(aVirtual), aSize, nullptr});
  return lPhysical;
}

void KPhysicalMemory::Release(PHYSICAL_ADDRESS aPhysical) {
  std::unique_lock<std::shared_mutex> lHold(mLock);
  mRegions.erase(aPhysical);
}

std::uint8_t* KPhysicalMemory::Translate(PHYSICAL_ADDRESS aPhysical, std::size_t aSize) const {
  std::shared_lock<std::shared_mutex> lHold(mLock);
  // upper_bound finds the first region that starts beyond the address, so the one before it is the
  // sole candidate.
  auto lAfter = mRegions.upper_bound(aPhysical);
  if (lAfter == mRegions.begin()) return nullptr;
  const auto& [lBase, lRegion] = *std::prev(lAfter);
  ULONGLONG lOffset = aPhysical - lBase;
  // Comparing with the space left avoids an overflow in offset plus size. In a region of 0x100
  // bytes, offset 0xF0 admits at most 0x10 bytes.
  if (lOffset > lRegion.mSize || aSize > lRegion.mSize - lOffset) return nullptr;
  return lRegion.mHost + lOffset;
}

bool KPhysicalMemory::Read(PHYSICAL_ADDRESS aPhysical, void* aTarget, std::size_t aSize) const {
  const std::uint8_t* lHost = Translate(aPhysical, aSize);
  if (lHost == nullptr) return false;
  std::memcpy(aTarget, lHost, aSize);
  return true;
}

bool KPhysicalMemory::Write(PHYSICAL_ADDRESS aPhysical, const void* aSource,
                            std::size_t aSize) const {
  std::uint8_t* lHost = Translate(aPhysical, aSize);
  if (lHost == nullptr) return false;
  std::memcpy(lHost, aSource, aSize);
  return true;
}

void KPhysicalMemory::SetAllocationLimit(long long aCount) {
  std::unique_lock<std::shared_mutex> lHold(mLock);
  mAllocationsLeft = aCount;
}

std::size_t KPhysicalMemory::RegionCount() const {
  std::shared_lock<std::shared_mutex> lHold(mLock);
  return mRegions.size();
}

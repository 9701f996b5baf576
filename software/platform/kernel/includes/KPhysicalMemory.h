// The machine's physical memory as bus masters see it.
//
// Drivers hand devices physical addresses (descriptor rings, buffers, mapped user pages); the
// device models read and write through those addresses only. Each region of the arena is a
// range of physical addresses backed by host memory: either owned by the arena (common
// buffers) or aliasing memory the caller keeps (pages mapped for one transfer). An address
// outside every region, or a range that leaves its region, is refused: a device model never
// touches host memory the driver did not give it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>

#include "Win32Types.h"

using PHYSICAL_ADDRESS = ULONGLONG;

class KPhysicalMemory {
 public:
  static constexpr ULONGLONG PAGE_SIZE = 4096;

  // Physical addresses start at aBase, away from 0 so that a zeroed descriptor never names
  // a real buffer.
  explicit KPhysicalMemory(PHYSICAL_ADDRESS aBase = 0x10000000ull);
  ~KPhysicalMemory();
  KPhysicalMemory(const KPhysicalMemory&) = delete;
  KPhysicalMemory& operator=(const KPhysicalMemory&) = delete;

  // Zeroed, page-aligned memory of aSize bytes owned by the arena; nullptr when aSize is 0 or
  // the allocation limit is reached.
  void* Allocate(std::size_t aSize, PHYSICAL_ADDRESS& aPhysical);
  // Lets the host memory at aVirtual (aSize bytes, kept by the caller) be reached at a new
  // physical address, placed at the same offset within a page as aVirtual.
  PHYSICAL_ADDRESS Alias(void* aVirtual, std::size_t aSize);
  // Ends a region made by Allocate (its memory is freed) or by Alias.
  void Release(PHYSICAL_ADDRESS aPhysical);

  // Host memory behind [aPhysical, aPhysical + aSize), or nullptr when the range is not
  // wholly inside one region.
  std::uint8_t* Translate(PHYSICAL_ADDRESS aPhysical, std::size_t aSize) const;
  bool Read(PHYSICAL_ADDRESS aPhysical, void* aTarget, std::size_t aSize) const;
  bool Write(PHYSICAL_ADDRESS aPhysical, const void* aSource, std::size_t aSize) const;

  // Test hooks: after aCount more successful Allocate calls every further one fails
  // (-1: no limit).
  void SetAllocationLimit(long long aCount);
  std::size_t RegionCount() const;

 private:
  struct Region {
    std::uint8_t* mHost;
    std::size_t mSize;
    std::unique_ptr<std::uint8_t[]> mOwned;
  };

  PHYSICAL_ADDRESS Place(std::size_t aOffsetInPage, std::size_t aSize);

  mutable std::shared_mutex mLock;
  std::map<PHYSICAL_ADDRESS, Region> mRegions;
  PHYSICAL_ADDRESS mNext;
  long long mAllocationsLeft = -1;
};

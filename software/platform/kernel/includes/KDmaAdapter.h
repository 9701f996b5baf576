// The kit's DMA adapter and common buffers, over the simulated physical memory.
//
// Common buffers are arena memory the device reaches at a fixed physical address for their
// whole life (descriptor rings, receive buffers, transmit buffers). Packet DMA from caller
// memory goes through map registers: the adapter channel is granted to a callback with a
// map-register base, MapTransfer makes the next contiguous piece of the caller's range (up to
// the end of its page) reachable and returns its physical address, FlushAdapterBuffers ends
// the mapping of that pass, FreeMapRegisters gives the registers back.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "KMemory.h"
#include "KNtStatus.h"
#include "KPhysicalMemory.h"

enum IO_ALLOCATION_ACTION {
  KeepObject = 1,
  DeallocateObject = 2,
  DeallocateObjectKeepRegisters = 3
};

class KDmaAdapter;

class KCommonBuffer {
 public:
  ~KCommonBuffer();
  KCommonBuffer(const KCommonBuffer&) = delete;
  KCommonBuffer& operator=(const KCommonBuffer&) = delete;

  void* VirtualAddress() const { return mVirtual; }
  PHYSICAL_ADDRESS LogicalAddress() const { return mPhysical; }
  ULONG Size() const { return mSize; }
  bool IsCached() const { return mCached; }

 private:
  friend class KDmaAdapter;
  KCommonBuffer(KPhysicalMemory& aMemory, void* aVirtual, PHYSICAL_ADDRESS aPhysical, ULONG aSize,
                bool aCached)
      : mMemory(aMemory),
        mVirtual(aVirtual),
        mPhysical(aPhysical),
        mSize(aSize),
        mCached(aCached) {}

  KPhysicalMemory& mMemory;
  void* mVirtual;
  PHYSICAL_ADDRESS mPhysical;
  ULONG mSize;
  bool mCached;
};

class KDmaAdapter {
 public:
  // Called with the map-register base when the channel is granted.
  using AdapterControl = std::function<IO_ALLOCATION_ACTION(void* aMapRegisterBase)>;

  KDmaAdapter(KPhysicalMemory& aMemory, ULONG aMaxMapRegisters);
  ~KDmaAdapter();
  KDmaAdapter(const KDmaAdapter&) = delete;
  KDmaAdapter& operator=(const KDmaAdapter&) = delete;

  KPhysicalMemory& Memory() const { return mMemory; }
  ULONG MaxMapRegisters() const { return mMaxMapRegisters; }

  // Zeroed memory; nullptr when the arena has none.
  std::unique_ptr<KCommonBuffer> AllocateCommonBuffer(ULONG aSize, bool aCached);

  // Grants the channel with aMapRegisters registers (at most MaxMapRegisters). The grant runs
  // aControl at once, or later from GrantPending while grants are deferred.
  NTSTATUS AllocateAdapterChannel(ULONG aMapRegisters, AdapterControl aControl);
  PHYSICAL_ADDRESS MapTransfer(void* aMapRegisterBase, const KMemory& aMemory, void* aCurrentVa,
                               ULONG& aLength, bool aWriteToDevice);
  bool FlushAdapterBuffers(void* aMapRegisterBase, const KMemory& aMemory, void* aCurrentVa,
                           ULONG aLength, bool aWriteToDevice);
  void FreeMapRegisters(void* aMapRegisterBase, ULONG aCount);
  void FreeAdapterChannel();

  // Test hooks: hold grants until GrantPending; count what is outstanding.
  void SetDeferGrants(bool aDefer);
  void GrantPending();
  std::size_t OutstandingMapRegisterBases() const;
  bool ChannelHeld() const;

 private:
  struct MapRegisters {
    ULONG mCount;
    std::vector<PHYSICAL_ADDRESS> mMapped;
  };
  struct PendingGrant {
    ULONG mCount;
    AdapterControl mControl;
  };

  void Grant(ULONG aCount, const AdapterControl& aControl);

  KPhysicalMemory& mMemory;
  ULONG mMaxMapRegisters;
  mutable std::mutex mLock;
  std::vector<std::unique_ptr<MapRegisters>> mBases;
  std::deque<PendingGrant> mPending;
  bool mDefer = false;
  bool mChannelHeld = false;
};

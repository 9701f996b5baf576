/*
 * Hands out one adapter channel at a time and turns virtual ranges into physical pieces for
 * transfers. A request is granted at once or queued; the grant makes a map register base and
 * passes it to the control routine, and pieces are then mapped against that base. Flushing
 * releases the pieces, and the base is freed separately from the channel. mLock guards the bases,
 * the queue and the flags, and is not held while a control routine runs.
 */
#include "KDmaAdapter.h"

#include <algorithm>

KCommonBuffer::~KCommonBuffer() { mMemory.Release(mPhysical); }

KDmaAdapter::KDmaAdapter(KPhysicalMemory& aMemory, ULONG aMaxMapRegisters)
    : mMemory(aMemory), mMaxMapRegisters(aMaxMapRegisters) {}

KDmaAdapter::~KDmaAdapter() {
  for (auto& lBase : mBases) {
    for (PHYSICAL_ADDRESS lPhysical : lBase->mMapped) mMemory.Release(lPhysical);
  }
}

std::unique_ptr<KCommonBuffer> KDmaAdapter::AllocateCommonBuffer(ULONG aSize, bool aCached) {
  PHYSICAL_ADDRESS lPhysical = 0;
  void* lVirtual = mMemory.Allocate(aSize, lPhysical);
  if (lVirtual == nullptr) return nullptr;
  return std::unique_ptr<KCommonBuffer>(
      new KCommonBuffer(mMemory, lVirtual, lPhysical, aSize, aCached));
}

// STATUS_SUCCESS means granted or queued. The control routine may have run before this returns, or
// may run later on the thread that frees the channel or calls GrantPending.
NTSTATUS KDmaAdapter::AllocateAdapterChannel(ULONG aMapRegisters, AdapterControl aControl) {
  if (aMapRegisters == 0 || aMapRegisters > mMaxMapRegisters || !aControl) {
    return STATUS_INVALID_PARAMETER;
  }
  {
    std::lock_guard<std::mutex> lHold(mLock);
    if (mDefer || mChannelHeld) {
      mPending.push_back({aMapRegisters, std::move(aControl)});
      return STATUS_SUCCESS;
    }
    mChannelHeld = true;
  }
  Grant(aMapRegisters, aControl);
  return STATUS_SUCCESS;
}

void KDmaAdapter::Grant(ULONG aCount, const AdapterControl& aControl) {
  auto lBase = std::make_unique<MapRegisters>();
  lBase->mCount = aCount;
  void* lHandle = lBase.get();
  {
    std::lock_guard<std::mutex> lHold(mLock);
    mBases.push_back(std::move(lBase));
  }
  // Called without mLock because the routine may call MapTransfer or FreeMapRegisters, which take
  // it. KeepObject leaves the channel held until FreeAdapterChannel is called; another action
  // passes the channel on at once, but the base stays until FreeMapRegisters.
  IO_ALLOCATION_ACTION lAction = aControl(lHandle);
  if (lAction != KeepObject) FreeAdapterChannel();
}

PHYSICAL_ADDRESS KDmaAdapter::MapTransfer(void* aMapRegisterBase, const KMemory& aMemory,
                                          void* aCurrentVa, ULONG& aLength, bool) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lFound = std::find_if(mBases.begin(), mBases.end(),
                             [&](const auto& lBase) { return lBase.get() == aMapRegisterBase; });
  auto* lStart = static_cast<std::uint8_t*>(aMemory.VirtualAddress());
  auto* lCurrent = static_cast<std::uint8_t*>(aCurrentVa);
  // Each piece uses up one map register, so a base of 2 refuses a third piece until it is flushed.
  // A refusal sets aLength to 0.
  if (lFound == mBases.end() || lCurrent < lStart || lCurrent >= lStart + aMemory.Size() ||
      (*lFound)->mMapped.size() >= (*lFound)->mCount || aLength == 0) {
    aLength = 0;
    return 0;
  }
  // Pages are not contiguous in physical memory: one piece never crosses a page end.
  std::size_t lToPageEnd =
      KPhysicalMemory::PAGE_SIZE -
      (reinterpret_cast<std::uintptr_t>(lCurrent) & (KPhysicalMemory::PAGE_SIZE - 1));
  std::size_t lToRangeEnd = static_cast<std::size_t>(lStart + aMemory.Size() - lCurrent);
  // The caller gets back the length really mapped and must call again for the rest: 300 bytes
  // asked for, with 100 to the page end and 250 left in the range, give 100.
  aLength = static_cast<ULONG>(std::min<std::size_t>({aLength, lToPageEnd, lToRangeEnd}));
  PHYSICAL_ADDRESS lPhysical = mMemory.Alias(lCurrent, aLength);
  (*lFound)->mMapped.push_back(lPhysical);
  return lPhysical;
}

bool KDmaAdapter::FlushAdapterBuffers(void* aMapRegisterBase, const KMemory&, void*, ULONG, bool) {
  std::lock_guard<std::mutex> lHold(mLock);
  for (auto& lBase : mBases) {
    if (lBase.get() != aMapRegisterBase) continue;
    for (PHYSICAL_ADDRESS lPhysical : lBase->mMapped) mMemory.Release(lPhysical);
    lBase->mMapped.clear();
    return true;
  }
  return false;
}

void KDmaAdapter::FreeMapRegisters(void* aMapRegisterBase, ULONG) {
  std::lock_guard<std::mutex> lHold(mLock);
  auto lFound = std::find_if(mBases.begin(), mBases.end(),
                             [&](const auto& lBase) { return lBase.get() == aMapRegisterBase; });
  if (lFound == mBases.end()) return;
  for (PHYSICAL_ADDRESS lPhysical : (*lFound)->mMapped) mMemory.Release(lPhysical);
  mBases.erase(lFound);
}

void KDmaAdapter::FreeAdapterChannel() {
  PendingGrant lNext;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    if (mDefer || mPending.empty()) {
      mChannelHeld = false;
      return;
    }
    // mChannelHeld stays true while the channel passes on, so a request arriving now queues up
    // instead of being granted beside this one.
    lNext = std::move(mPending.front());
    mPending.pop_front();
  }
  Grant(lNext.mCount, lNext.mControl);
}

void KDmaAdapter::SetDeferGrants(bool aDefer) {
  std::lock_guard<std::mutex> lHold(mLock);
  mDefer = aDefer;
}

// Ends the deferral and starts only the first waiting request; the others follow in order as each
// holder gives up the channel.
void KDmaAdapter::GrantPending() {
  PendingGrant lNext;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    mDefer = false;
    if (mChannelHeld || mPending.empty()) return;
    mChannelHeld = true;
    lNext = std::move(mPending.front());
    mPending.pop_front();
  }
  Grant(lNext.mCount, lNext.mControl);
}

std::size_t KDmaAdapter::OutstandingMapRegisterBases() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mBases.size();
}

bool KDmaAdapter::ChannelHeld() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mChannelHeld;
}

/*
 * Maps one stretch of memory for a device to read. Initiate asks the adapter for map registers,
 * and the callback runs once they are granted and draws physical pieces with GetNextSegment.
 * Continue flushes what was mapped and runs the same callback again, so the callback must tell the
 * two cases apart. Terminate returns the registers.
 */
#include "TxDmaTransfer.h"

#include <algorithm>

ULONG TxDmaTransfer::PagesSpanned(ULONG_PTR aStart, ULONG aLength) {
  if (aLength == 0) return 0;
  // A start at page offset 0xFF0 with length 0x20 gives (0xFF0 + 0x1F) >> 12 = 1, plus 0, plus 1,
  // so two pages.
  return static_cast<ULONG>((((aStart & 0xFFF) + ((aLength - 1) & 0xFFF)) >> 12) +
                            ((aLength - 1) >> 12) + 1);
}

NTSTATUS TxDmaTransfer::Initiate(void* aDevice, KDmaAdapter* aAdapter, KMemory* aMemory,
                                 ULONG aOffset, ULONG aLength, Callback aCallback, void* aContext) {
  if (aAdapter == nullptr || aMemory == nullptr || aLength == 0 || aOffset > aMemory->Size() ||
      aLength > aMemory->Size() - aOffset) {
    return STATUS_INVALID_PARAMETER;
  }
  mDevice = aDevice;
  mAdapter = aAdapter;
  mMemory = aMemory;
  mStart = static_cast<UCHAR*>(aMemory->VirtualAddress()) + aOffset;
  mRemaining = aLength;
  mMapped = 0;
  mSegments = 0;
  mCallback = aCallback;
  mContext = aContext;
  mMapRegisterBase = nullptr;
  mState = STATE_NONE;
  mMapRegisters = std::min(PagesSpanned(reinterpret_cast<ULONG_PTR>(mStart), aLength),
                           aAdapter->MaxMapRegisters());
  return aAdapter->AllocateAdapterChannel(
      mMapRegisters, [this](void* aBase) { return OnAdapterAllocated(aBase); });
}

IO_ALLOCATION_ACTION TxDmaTransfer::OnAdapterAllocated(void* aMapRegisterBase) {
  mState = STATE_GRANTED;
  // Stored before the callback, which maps with it. The return value frees the channel but keeps
  // the registers until Terminate.
  mMapRegisterBase = aMapRegisterBase;
  mCallback(this, mContext);
  return DeallocateObjectKeepRegisters;
}

bool TxDmaTransfer::GetNextSegment(PHYSICAL_ADDRESS& aPhysical, ULONG& aLength) {
  if (mMapped >= mRemaining || mSegments >= mMapRegisters) return false;
  ULONG lLength = mRemaining - mMapped;
  // MapTransfer takes the bytes wanted in lLength and shortens it to the contiguous piece it
  // mapped.
  aPhysical = mAdapter->MapTransfer(mMapRegisterBase, *mMemory, mStart + mMapped, lLength, true);
  if (lLength == 0) return false;
  aLength = lLength;
  mMapped += lLength;
  ++mSegments;
  return true;
}

void TxDmaTransfer::Continue() {
  mAdapter->FlushAdapterBuffers(mMapRegisterBase, *mMemory, mStart, mMapped, true);
  mStart += mMapped;
  mRemaining -= mMapped;
  mMapped = 0;
  mSegments = 0;
  mCallback(this, mContext);
}

void TxDmaTransfer::Terminate() {
  if (mMapRegisterBase != nullptr) mAdapter->FreeMapRegisters(mMapRegisterBase, mMapRegisters);
  // Clearing the base makes a second call harmless and covers a transfer that was never granted.
  mMapRegisterBase = nullptr;
  mState = STATE_ENDED;
}

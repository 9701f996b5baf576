// One bus-master transfer of locked caller memory to the controller: asks the DMA adapter for
// map registers, then hands out the physical pieces of the range one by one.
#pragma once

#include "KDmaAdapter.h"
#include "KMemory.h"

class TxDmaTransfer {
 public:
  using Callback = void (*)(TxDmaTransfer* aTransfer, void* aContext);
  enum State { STATE_NONE = 0, STATE_GRANTED = 2, STATE_MAPPED = 3, STATE_ENDED = 4 };

  NTSTATUS Initiate(void* aDevice, KDmaAdapter* aAdapter, KMemory* aMemory, ULONG aOffset,
                    ULONG aLength, Callback aCallback, void* aContext);
  // Runs the callback with the map registers granted. The callback owns the transfer from
  // then on (it may be ended and reused by another processor before this returns), so the
  // channel is always given back here and the registers stay until Terminate.
  IO_ALLOCATION_ACTION OnAdapterAllocated(void* aMapRegisterBase);
  // The callback has queued the mapped pieces.
  void MarkMapped() { mState = STATE_MAPPED; }
  bool GetNextSegment(PHYSICAL_ADDRESS& aPhysical, ULONG& aLength);
  void Continue();
  void Terminate();

  void* GetContext() const { return mContext; }
  State GetState() const { return mState; }
  ULONG GetMapRegisterCount() const { return mMapRegisters; }

  // Pages spanned by aLength bytes from aStart (the map registers the range needs).
  static ULONG PagesSpanned(ULONG_PTR aStart, ULONG aLength);

 private:
  void* mDevice = nullptr;
  KDmaAdapter* mAdapter = nullptr;
  KMemory* mMemory = nullptr;
  UCHAR* mStart = nullptr;
  ULONG mRemaining = 0;
  ULONG mMapped = 0;
  ULONG mSegments = 0;
  ULONG mMapRegisters = 0;
  void* mMapRegisterBase = nullptr;
  Callback mCallback = nullptr;
  void* mContext = nullptr;
  State mState = STATE_NONE;
};

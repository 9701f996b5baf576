/*
 * Holds outgoing packets, the locked lists they wait in, and the variant that sends by DMA. A DMA
 * packet sends its own buffer alone, or with a borrowed piece of external memory inserted at
 * mInsertPosition. The external way goes through TxDmaTransfer, whose callback queues the
 * descriptors on grant and ends the transfer on completion. Either way the packet finishes by
 * returning to its owner list, or by deleting itself if it has none.
 */
#include "TxPacket.h"

#include "KernelIrql.h"
#include "TbDriverStatus.h"
#include "TxRing.h"

void TxPacket::ResetExternalBuffer() {
  mExternal = nullptr;
  mInsertPosition = 0;
  mExternalOffset = 0;
  mExternalLength = 0;
  mLock = nullptr;
}

// Memory and lock are borrowed, not owned. Both must outlive the send, which calls Unlock on the
// lock when it no longer reads the memory.
void TxPacket::SetExternalBuffer(UINT aInsertPosition, KMemory* aMemory, UINT aOffset, UINT aLength,
                                 ILockable* aLock) {
  mInsertPosition = aInsertPosition;
  mExternal = aMemory;
  mExternalOffset = aOffset;
  mExternalLength = aLength;
  mLock = aLock;
}

// This base version sends nothing. A kept packet still belongs to the caller, while a completed
// one is gone.
TxPacket::SendResult TxPacket::Send(bool aKeepOnFailure) {
  if (aKeepOnFailure) return NOT_SENT_KEPT;
  CompleteSend();
  return NOT_SENT_COMPLETED;
}

// The packet may be deleted or already reused when this returns, so callers must not touch it
// again.
void TxPacket::CompleteSend() {
  if (mOwner != nullptr) {
    mOwner->Push_FIFO(this);
  } else {
    delete this;
  }
}

void TxPacket::Reset() {
  mLength = 0;
  ResetExternalBuffer();
  mOwner = nullptr;
}

// Lists link packets through their own mNext, so a packet can be in one list at a time; the link
// is cleared on the way out.
TxPacket* TxPacketList::Pop() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  TxPacket* lPacket = mHead;
  if (lPacket != nullptr) {
    mHead = lPacket->mNext;
    if (mHead == nullptr) mTail = nullptr;
    lPacket->mNext = nullptr;
    --mCount;
  }
  KeReleaseSpinLock(&mLock, lOld);
  return lPacket;
}

// The packet stays in the list, so the result holds only while the caller keeps others from
// popping it.
TxPacket* TxPacketList::Peek() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  TxPacket* lPacket = mHead;
  KeReleaseSpinLock(&mLock, lOld);
  return lPacket;
}

void TxPacketList::Push_FIFO(TxPacket* aPacket) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  aPacket->mNext = nullptr;
  if (mTail != nullptr) {
    mTail->mNext = aPacket;
  } else {
    mHead = aPacket;
  }
  mTail = aPacket;
  ++mCount;
  KeReleaseSpinLock(&mLock, lOld);
}

void TxPacketList::Push_LIFO(TxPacket* aPacket) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  aPacket->mNext = mHead;
  mHead = aPacket;
  // In an empty list the new head is also the tail, and Push_FIFO relies on that to append behind
  // it.
  if (mTail == nullptr) mTail = aPacket;
  ++mCount;
  KeReleaseSpinLock(&mLock, lOld);
}

ULONG TxPacketList::Count() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  ULONG lCount = mCount;
  KeReleaseSpinLock(&mLock, lOld);
  return lCount;
}

bool TxPacketDma::Initialize(UINT aSize) {
  if (mRing == nullptr || mRing->GetDmaAdapter() == nullptr) return false;
  mDmaBuffer = mRing->GetDmaAdapter()->AllocateCommonBuffer(aSize, false);
  if (!mDmaBuffer) return false;
  mBuffer = static_cast<UCHAR*>(mDmaBuffer->VirtualAddress());
  mCapacity = aSize;
  mState = STATE_IDLE;
  return true;
}

TxPacket::SendResult TxPacketDma::Send(bool aKeepOnFailure) {
  if (mExternal == nullptr) {
    // On success AddPendingPacket releases this ring lock; only the failure path unlocks here.
    mRing->Lock();
    if (mLength <= mCapacity && mRing->AddDescriptor(mDmaBuffer->LogicalAddress(), mLength, true)) {
      mDescCount = 1;
      mState = STATE_QUEUED_OWN;
      mRing->AddPendingPacket(this);
      return QUEUED;
    }
    mRing->Unlock();
  } else if (mInsertPosition <= mCapacity && mLength <= mCapacity) {
    mState = STATE_WAITING_ADAPTER;
    // State and lock are set before Initiate because the callback reads the state and may even
    // finish the packet before Initiate returns. After a success the packet must therefore be left
    // alone.
    if (mLock != nullptr) mLock->Lock();
    NTSTATUS lStatus = mTransfer.Initiate(mRing->GetDevice(), mRing->GetDmaAdapter(), mExternal,
                                          mExternalOffset, mExternalLength, TransferCallback, this);
    if (NT_SUCCESS(lStatus)) return QUEUED;
    if (mLock != nullptr) mLock->Unlock();
    mState = STATE_IDLE;
  }
  if (aKeepOnFailure) return NOT_SENT_KEPT;
  mRing->CountDroppedFrame();
  CompleteSend();
  return NOT_SENT_COMPLETED;
}

void TxPacketDma::TransferCallback(TxDmaTransfer* aTransfer, void* aContext) {
  auto* lPacket = static_cast<TxPacketDma*>(aContext);
  // The packet's own state tells the grant from the completion: it changes under the ring
  // lock, where the completion (Clean) runs.
  if (lPacket->mState == STATE_WAITING_ADAPTER) {
    lPacket->SendExternalBuffer(aTransfer);
  } else {
    lPacket->EndExternal();
  }
}

// Map registers go back before Unlock tells the owner that the memory is free. Clean reaches this
// with the ring lock held, so the owner's Unlock must not call anything that takes that lock.
void TxPacketDma::EndExternal() {
  mTransfer.Terminate();
  if (mLock != nullptr) mLock->Unlock();
  mState = STATE_IDLE;
  TxPacket::CompleteSend();
}

void TxPacketDma::SendExternalBuffer(TxDmaTransfer* aTransfer) {
  // Own bytes before the insert position go first, then the external pieces, then the remaining
  // own bytes. With position 50, length 82 and one external piece of 1000, the descriptors cover
  // 50, 1000 and 32 bytes, and the last one ends the packet.
  UINT lOwnBefore = mInsertPosition < mLength ? mInsertPosition : mLength;
  UINT lAdded = 0;
  bool lFull = false;
  PHYSICAL_ADDRESS lOwn = mDmaBuffer->LogicalAddress();
  bool lTrailer = mInsertPosition < mLength;

  mRing->Lock();
  // The external pieces are mapped first so the last descriptor of the packet is known.
  PHYSICAL_ADDRESS lPieces[64];
  ULONG lLengths[64];
  ULONG lPieceCount = 0;
  PHYSICAL_ADDRESS lPhysical;
  ULONG lLength;
  while (lPieceCount < 64 && aTransfer->GetNextSegment(lPhysical, lLength)) {
    lPieces[lPieceCount] = lPhysical;
    lLengths[lPieceCount] = lLength;
    ++lPieceCount;
  }
  if (lOwnBefore > 0) {
    bool lLast = lPieceCount == 0 && !lTrailer;
    if (mRing->AddDescriptor(lOwn, lOwnBefore, lLast))
      ++lAdded;
    else
      lFull = true;
  }
  for (ULONG i = 0; i < lPieceCount && !lFull; ++i) {
    bool lLast = i + 1 == lPieceCount && !lTrailer;
    if (mRing->AddDescriptor(lPieces[i], lLengths[i], lLast))
      ++lAdded;
    else
      lFull = true;
  }
  if (lTrailer && !lFull) {
    if (mRing->AddDescriptor(lOwn + mInsertPosition, mLength - mInsertPosition, true)) {
      ++lAdded;
    } else {
      lFull = true;
    }
  }
  if (!lFull && lAdded > 0) {
    // Count and state must be in place before AddPendingPacket, since it drops the ring lock and
    // Clean may then complete the packet.
    mDescCount = lAdded;
    mState = STATE_QUEUED_EXTERNAL;
    aTransfer->MarkMapped();
    mRing->AddPendingPacket(this);
    return;
  }
  // The ring filled part way (or there was nothing to send): leave it exactly as before.
  mRing->RewardTail(lAdded);
  mRing->CountDroppedFrame();
  EndExternal();
}

void TxPacketDma::CompleteSend() {
  switch (mState) {
    case STATE_QUEUED_EXTERNAL:
      mTransfer.Continue();  // its callback ends the transfer and returns the packet
      return;
    default:
      mState = STATE_IDLE;
      TxPacket::CompleteSend();
      return;
  }
}

// Gives the packet back without waiting for its descriptors; an external transfer is ended without
// the flush that Continue does.
void TxPacketDma::Abort() {
  mDescCount = 0;
  if (mState == STATE_QUEUED_EXTERNAL) {
    EndExternal();
    return;
  }
  mState = STATE_IDLE;
  TxPacket::CompleteSend();
}

// Returns true when the last descriptor is done: a packet with three descriptors gives false,
// false, true.
bool TxPacketDma::DecDescCount() {
  if (mDescCount > 0) --mDescCount;
  return mDescCount == 0;
}

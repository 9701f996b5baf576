/*
 * Keeps the ring of transmit descriptors shared with the network card. A sender takes the lock,
 * adds descriptors at mTail and then calls AddPendingPacket to hand them to the card or RewardTail
 * to take them back; both release the lock. Clean follows behind at mHead and completes packets in
 * the order they were queued. Finished packets owned by mFree wait there for AllocateTxPacket to
 * reuse them.
 */
#include "TxRing.h"

#include <atomic>
#include <new>

#include "KernelInterlocked.h"
#include "TbDriverStatus.h"
#include "TbNic8254xRegisters.h"

using namespace nic8254x;

namespace {

UCHAR* DescriptorAt(KCommonBuffer& aVector, ULONG aIndex) {
  return static_cast<UCHAR*>(aVector.VirtualAddress()) + aIndex * DESCRIPTOR_SIZE;
}

}  // namespace

TxRing::TxRing() { KeInitializeSpinLock(&mLock); }

// Pending packets come first, because aborting them can put them on mFree, which the second loop
// empties.
TxRing::~TxRing() {
  while (TxPacket* lPacket = mPending.Pop()) {
    static_cast<TxPacketDma*>(lPacket)->Abort();  // back to the free list
  }
  while (TxPacket* lPacket = mFree.Pop()) delete lPacket;
}

ULONG TxRing::Initialize() {
  if (mAdapter == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
  mDescriptors = mAdapter->AllocateCommonBuffer(DESC_VECTOR_SIZE, false);
  if (!mDescriptors) return TB_STATUS_NOT_ENOUGH_MEMORY;
  mHead = 0;
  mTail = 0;
  return TB_STATUS_SUCCESS;
}

PHYSICAL_ADDRESS TxRing::GetDescVectorAddrP() const {
  return mDescriptors ? mDescriptors->LogicalAddress() : 0;
}

void TxRing::Lock() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  // Saved only once the lock is held; a waiting processor writing it earlier would overwrite the
  // holder's IRQL.
  mOldIrql = lOld;
}

void TxRing::Unlock() { KeReleaseSpinLock(&mLock, mOldIrql); }

// Needs the ring lock. One descriptor stays unused so that equal head and tail mean an empty ring,
// not a full one.
bool TxRing::AddDescriptor(PHYSICAL_ADDRESS aAddress, UINT aLength, bool aEndOfPacket) {
  USHORT lNext = static_cast<USHORT>((mTail + 1) & DESCRIPTOR_MASK);
  if (!mDescriptors || lNext == mHead) return false;
  UCHAR* lDescriptor = DescriptorAt(*mDescriptors, mTail);
  for (int i = 0; i < 8; ++i) lDescriptor[i] = static_cast<UCHAR>(aAddress >> (8 * i));
  lDescriptor[8] = static_cast<UCHAR>(aLength);
  lDescriptor[9] = static_cast<UCHAR>(aLength >> 8);
  lDescriptor[10] = 0;  // CSO
  lDescriptor[11] =
      static_cast<UCHAR>(TXD_CMD_IFCS | TXD_CMD_RS | (aEndOfPacket ? TXD_CMD_EOP : 0));
  // Clears the done bit left from the previous trip round the ring; otherwise Clean would take the
  // new descriptor as finished.
  std::atomic_ref<UCHAR>(lDescriptor[12]).store(0, std::memory_order_relaxed);
  lDescriptor[13] = 0;  // CSS
  lDescriptor[14] = 0;
  lDescriptor[15] = 0;
  mTail = lNext;
  return true;
}

void TxRing::RewardTail(UINT aCount) {
  // The mask handles wrapping: with a mask of 255, tail 1 less 3 gives 254.
  mTail = static_cast<USHORT>((mTail - aCount) & DESCRIPTOR_MASK);
  Unlock();
}

void TxRing::AddPendingPacket(TxPacket* aPacket) {
  mPending.Push_FIFO(aPacket);
  USHORT lTail = mTail;
  // One write hands the card all descriptors up to the tail, so the packet must be complete by
  // then.
  if (mRegisters != nullptr) mRegisters->WriteUlong(TDT, lTail);
  Unlock();
}

void TxRing::Clean() {
  if (!mDescriptors) return;
  Lock();
  while (mHead != mTail) {
    UCHAR* lDescriptor = DescriptorAt(*mDescriptors, mHead);
    UCHAR lStatus = std::atomic_ref<UCHAR>(lDescriptor[12]).load(std::memory_order_acquire);
    // Stops at the first unfinished descriptor, so later ones wait even if they are done.
    if ((lStatus & TXD_STAT_DD) == 0) break;
    auto* lPacket = static_cast<TxPacketDma*>(mPending.Peek());
    if (lPacket != nullptr && lPacket->DecDescCount()) {
      // The packet leaves mPending before it completes, because completion may link it into
      // another list through the same mNext.
      mPending.Pop();
      lPacket->CompleteSend();
    }
    mHead = static_cast<USHORT>((mHead + 1) & DESCRIPTOR_MASK);
  }
  Unlock();
}

// Must not be called with the ring lock held, since Clean takes it. Finished packets are collected
// first, so a new one is built only when none is free.
TxPacket* TxRing::AllocateTxPacket() {
  Clean();
  TxPacket* lPacket = mFree.Pop();
  if (lPacket != nullptr) {
    lPacket->Reset();
    // Reset cleared the owner, and without one the packet would delete itself on completion.
    lPacket->SetOwner(&mFree);
    return lPacket;
  }
  auto* lNew = new (std::nothrow) TxPacketDma;
  if (lNew == nullptr) return nullptr;
  lNew->InitTxRing(this);
  if (!lNew->Initialize(mBufferSize)) {
    delete lNew;
    return nullptr;
  }
  lNew->SetOwner(&mFree);
  return lNew;
}

void TxRing::ReleaseTxPacket(TxPacket* aPacket) {
  if (aPacket != nullptr) mFree.Push_FIFO(aPacket);
}

ULONG TxRing::GetUsedDescriptors() const {
  // Also right after a wrap: with a mask of 255, tail 2 and head 254 give 4.
  return static_cast<ULONG>((mTail - mHead) & DESCRIPTOR_MASK);
}

// Interlocked because packets count their drops after releasing the ring lock.
void TxRing::CountDroppedFrame() { InterlockedIncrement(&mDroppedFrames); }

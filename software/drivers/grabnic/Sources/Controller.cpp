/*
 * Runs work from interrupts, DPCs and passive threads one item at a time. Callers append an entry
 * to a queue and then call Run, which passes entries to ControllerCallback in order at
 * DISPATCH_LEVEL. Interrupts first gather their bits in mIsrWork and reach the queue through a
 * DPC. mLock guards the pending and free lists, and a non-null mCurrent marks the queue as being
 * run.
 */
#include "Controller.h"

#include <cstdint>

#include "KernelInterlocked.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"

Controller::Controller() {
  KeInitializeSpinLock(&mLock);
  KeInitializeDpc(&mDpc, CallAfterISR, this);
}

Controller::~Controller() {
  KeRemoveQueueDpc(&mDpc);
  KeFlushQueuedDpcs();  // a DPC already running finishes before the entries go
  for (Entry* lList : {mFree, mPendingHead}) {
    while (lList != nullptr) {
      Entry* lNext = lList->mNext;
      ExFreePoolWithTag(lList, POOL_TAG);
      lList = lNext;
    }
  }
}

void Controller::CallFromISR(ULONG aCode) {
  // A DPC already queued runs once, with the arguments it was queued with: the work of every
  // interrupt until it runs is gathered here, or a receive cause read while a transmit DPC
  // waited would be lost and its frames left in the ring until the next poll pass.
  mStatistics.Increment(STAT_FROM_ISR);
  // The bits go in before the DPC is queued; the other way round, the DPC could run first, find
  // nothing and leave them behind.
  InterlockedOr(&mIsrWork, static_cast<LONG>(aCode));
  KeInsertQueueDpc(&mDpc, nullptr, nullptr);
  mStatistics.Increment(STAT_FROM_ISR + 1);
}

void Controller::CallAfterISR(PKDPC, PVOID aContext, PVOID, PVOID) {
  auto* lController = static_cast<Controller*>(aContext);
  lController->mStatistics.Increment(STAT_AFTER_ISR);
  // Reads and clears in one step, so bits set by an interrupt at this moment are either taken now
  // or kept for the next DPC.
  const ULONG lCode =
      static_cast<ULONG>(InterlockedExchange(&lController->mIsrWork, 0));
  // Zero is normal: an interrupt can queue a second DPC while the first is starting, and the first
  // then takes the bits of both.
  if (lCode != 0) lController->CallFromDPC(lCode, nullptr);
  lController->mStatistics.Increment(STAT_AFTER_ISR + 1);
}

// May return before the entry has run, when another processor is already working through the
// queue.
void Controller::CallFromDPC(ULONG aCode, IRP* aIrp) {
  tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "Controller::CallFromDPC not at DISPATCH_LEVEL");
  mStatistics.Increment(STAT_FROM_DPC);
  // Neighbouring counters show where calls end: this base counter runs ahead of the next one by
  // the number of entries that could not be added.
  if (!AddEntry(aCode, aIrp)) return;
  mStatistics.Increment(STAT_FROM_DPC + 1);
  Run();
  mStatistics.Increment(STAT_FROM_DPC + 2);
}

void Controller::CallFromPassive(ULONG aCode, IRP* aIrp) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "Controller::CallFromPassive not at PASSIVE_LEVEL");
  mStatistics.Increment(STAT_FROM_PASSIVE);
  if (!AddEntry(aCode, aIrp)) return;
  mStatistics.Increment(STAT_FROM_PASSIVE + 1);
  KIRQL lOld;
  mStatistics.Increment(STAT_FROM_PASSIVE + 2);
  // Run takes the spin lock with the AtDpcLevel calls, which do not raise the IRQL themselves.
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  mStatistics.Increment(STAT_FROM_PASSIVE + 3);
  Run();
  mStatistics.Increment(STAT_FROM_PASSIVE + 4);
  KeLowerIrql(lOld);
  mStatistics.Increment(STAT_FROM_PASSIVE + 5);
}

void Controller::CallFromPassiveAndWait(ULONG aCode, IRP* aIrp) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "Controller::CallFromPassiveAndWait not at PASSIVE_LEVEL");
  mStatistics.Increment(STAT_FROM_PASSIVE);
  KEVENT lDone;
  KeInitializeEvent(&lDone, NotificationEvent, FALSE);
  // Without an entry nobody would ever set the event, so waiting would never end.
  if (!AddEntry(aCode, aIrp, &lDone)) return;
  mStatistics.Increment(STAT_FROM_PASSIVE + 1);
  KIRQL lOld;
  mStatistics.Increment(STAT_FROM_PASSIVE + 2);
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  mStatistics.Increment(STAT_FROM_PASSIVE + 3);
  Run();
  mStatistics.Increment(STAT_FROM_PASSIVE + 4);
  KeLowerIrql(lOld);
  mStatistics.Increment(STAT_FROM_PASSIVE + 5);
  // lDone lives on this stack, so the function must not return before Run has set it. Another
  // processor may be running the entry, and waiting is allowed only after the IRQL is lowered
  // again.
  KeWaitForSingleObject(&lDone, Executive, KernelMode, FALSE, nullptr);
}

// Reuses a free entry or allocates one outside the lock. On false the IRP has already been
// completed with an error, so the caller must not touch it again.
bool Controller::AddEntry(ULONG aCode, IRP* aIrp, KEVENT* aDone) {
  mStatistics.Increment(STAT_ADD_ENTRY);
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  mStatistics.Increment(STAT_ADD_ENTRY + 1);
  Entry* lEntry = mFree;
  if (lEntry != nullptr) mFree = lEntry->mNext;
  mStatistics.Increment(STAT_ADD_ENTRY + 2);
  KeReleaseSpinLock(&mLock, lOld);
  mStatistics.Increment(STAT_ADD_ENTRY + 3);
  if (lEntry == nullptr) {
    mStatistics.Increment(STAT_ADD_ENTRY + 4);
    lEntry = static_cast<Entry*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Entry), POOL_TAG));
    if (lEntry == nullptr) {
      mStatistics.Increment(STAT_ADD_ENTRY + 13);
      if (aIrp != nullptr) {
        aIrp->IoStatus.Status = static_cast<NTSTATUS>(TB_STATUS_NOT_ENOUGH_MEMORY);
        aIrp->IoStatus.Information = 0;
        IoCompleteRequest(aIrp, IO_NO_INCREMENT);
      }
      return false;
    }
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&mEntriesAllocated));
    mStatistics.Increment(STAT_ADD_ENTRY + 5);
  }
  lEntry->mCode = aCode;
  lEntry->mIrp = aIrp;
  lEntry->mDone = aDone;
  // A recycled entry still carries its link into the free list, and the tail has to end the queue.
  lEntry->mNext = nullptr;
  mStatistics.Increment(STAT_ADD_ENTRY + 6);
  KeAcquireSpinLock(&mLock, &lOld);
  mStatistics.Increment(STAT_ADD_ENTRY + 7);
  if (mPendingTail != nullptr) {
    mStatistics.Increment(STAT_ADD_ENTRY + 9);
    mPendingTail->mNext = lEntry;
  } else {
    mStatistics.Increment(STAT_ADD_ENTRY + 8);
    mPendingHead = lEntry;
  }
  mPendingTail = lEntry;
  mStatistics.Increment(STAT_ADD_ENTRY + 10);
  mStatistics.Increment(STAT_ADD_ENTRY + 11);
  KeReleaseSpinLock(&mLock, lOld);
  mStatistics.Increment(STAT_ADD_ENTRY + 12);
  mStatistics.Increment(STAT_ADD_ENTRY + 13);
  return true;
}

void Controller::Run() {
  mStatistics.Increment(STAT_RUN);
  KeAcquireSpinLockAtDpcLevel(&mLock);
  mStatistics.Increment(STAT_RUN + 1);
  // Leaving here loses nothing: the entry was added before this call, and the running loop checks
  // the queue again under the lock before it stops.
  if (mCurrent != nullptr) {  // another processor or an outer call runs the queue
    KeReleaseSpinLockFromDpcLevel(&mLock);
    mStatistics.Increment(STAT_RUN + 7);
    return;
  }
  while (mPendingHead != nullptr) {
    Entry* lEntry = mPendingHead;
    mCurrent = lEntry;
    mPendingHead = lEntry->mNext;
    // Otherwise AddEntry would link the next entry behind one that has left the queue.
    if (mPendingHead == nullptr) mPendingTail = nullptr;
    mStatistics.Increment(STAT_RUN + 2);
    // The callback runs unlocked, so it can add entries itself; its nested Run returns at once and
    // this loop picks them up.
    KeReleaseSpinLockFromDpcLevel(&mLock);
    mStatistics.Increment(STAT_RUN + 3);
    ControllerCallback(lEntry->mCode, lEntry->mIrp);
    mStatistics.Increment(STAT_RUN + 4);
    // The waiting thread may return as soon as the event is set, so mDone is not used after this.
    if (lEntry->mDone != nullptr) KeSetEvent(lEntry->mDone, 0, FALSE);
    KeAcquireSpinLockAtDpcLevel(&mLock);
    mStatistics.Increment(STAT_RUN + 5);
    lEntry->mNext = mFree;
    mFree = lEntry;
    mCurrent = nullptr;
  }
  mStatistics.Increment(STAT_RUN + 6);
  KeReleaseSpinLockFromDpcLevel(&mLock);
  mStatistics.Increment(STAT_RUN + 7);
}

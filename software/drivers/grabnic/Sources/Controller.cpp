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
  InterlockedOr(&mIsrWork, static_cast<LONG>(aCode));
  KeInsertQueueDpc(&mDpc, nullptr, nullptr);
}

void Controller::CallAfterISR(PKDPC, PVOID aContext, PVOID, PVOID) {
  auto* lController = static_cast<Controller*>(aContext);
  const ULONG lCode =
      static_cast<ULONG>(InterlockedExchange(&lController->mIsrWork, 0));
  if (lCode != 0) lController->CallFromDPC(lCode, nullptr);
}

void Controller::CallFromDPC(ULONG aCode, IRP* aIrp) {
  tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "Controller::CallFromDPC not at DISPATCH_LEVEL");
  if (AddEntry(aCode, aIrp)) Run();
}

void Controller::CallFromPassive(ULONG aCode, IRP* aIrp) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "Controller::CallFromPassive not at PASSIVE_LEVEL");
  if (!AddEntry(aCode, aIrp)) return;
  KIRQL lOld;
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  Run();
  KeLowerIrql(lOld);
}

void Controller::CallFromPassiveAndWait(ULONG aCode) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "Controller::CallFromPassiveAndWait not at PASSIVE_LEVEL");
  KEVENT lDone;
  KeInitializeEvent(&lDone, NotificationEvent, FALSE);
  if (!AddEntry(aCode, nullptr, &lDone)) return;
  KIRQL lOld;
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  Run();
  KeLowerIrql(lOld);
  KeWaitForSingleObject(&lDone, Executive, KernelMode, FALSE, nullptr);
}

bool Controller::AddEntry(ULONG aCode, IRP* aIrp, KEVENT* aDone) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  Entry* lEntry = mFree;
  if (lEntry != nullptr) mFree = lEntry->mNext;
  KeReleaseSpinLock(&mLock, lOld);
  if (lEntry == nullptr) {
    lEntry = static_cast<Entry*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Entry), POOL_TAG));
    if (lEntry == nullptr) {
      if (aIrp != nullptr) {
        aIrp->IoStatus.Status = static_cast<NTSTATUS>(TB_STATUS_NOT_ENOUGH_MEMORY);
        aIrp->IoStatus.Information = 0;
        IoCompleteRequest(aIrp, IO_NO_INCREMENT);
      }
      return false;
    }
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&mEntriesAllocated));
  }
  lEntry->mCode = aCode;
  lEntry->mIrp = aIrp;
  lEntry->mDone = aDone;
  lEntry->mNext = nullptr;
  KeAcquireSpinLock(&mLock, &lOld);
  if (mPendingTail != nullptr) {
    mPendingTail->mNext = lEntry;
  } else {
    mPendingHead = lEntry;
  }
  mPendingTail = lEntry;
  KeReleaseSpinLock(&mLock, lOld);
  return true;
}

void Controller::Run() {
  KeAcquireSpinLockAtDpcLevel(&mLock);
  if (mCurrent != nullptr) {  // another processor or an outer call runs the queue
    KeReleaseSpinLockFromDpcLevel(&mLock);
    return;
  }
  while (mPendingHead != nullptr) {
    Entry* lEntry = mPendingHead;
    mCurrent = lEntry;
    mPendingHead = lEntry->mNext;
    if (mPendingHead == nullptr) mPendingTail = nullptr;
    KeReleaseSpinLockFromDpcLevel(&mLock);
    ControllerCallback(lEntry->mCode, lEntry->mIrp);
    if (lEntry->mDone != nullptr) KeSetEvent(lEntry->mDone, 0, FALSE);
    KeAcquireSpinLockAtDpcLevel(&mLock);
    lEntry->mNext = mFree;
    mFree = lEntry;
    mCurrent = nullptr;
  }
  KeReleaseSpinLockFromDpcLevel(&mLock);
}

/*
 * Waits on one thread for the halves of several grabs and completes each grab when both are done.
 * An item goes from GetFreeWorkItem to the caller, through QueueWorkItem into the running list,
 * and after completion to the free list or to deletion. The gate guards both lists, and the wake
 * event makes the thread look again after queueing or stopping.
 */
#include "MediumWorkerThread.h"

#include <cassert>
#include <new>

#include "TbResultCodes.h"

MediumWorkerThread::MediumWorkerThread() : TbThread(PRIORITY_NORMAL) {}

MediumWorkerThread::~MediumWorkerThread() {
  assert(!IsRunning());
  TbGateLock lLock(mGate);
  assert(mFreeQty <= FREE_MAX_QTY);
  assert(mRunningQty <= RUNNING_MAX_QTY);
  while (mFreeQty > 0) {
    --mFreeQty;
    assert(mFree[mFreeQty] != 0);
    delete mFree[mFreeQty];
    mFree[mFreeQty] = nullptr;
  }
  while (mRunningQty > 0) {
    --mRunningQty;
    assert(mRunning[mRunningQty] != 0);
    delete mRunning[mRunningQty];
    mRunning[mRunningQty] = nullptr;
  }
}

MediumWorkItem* MediumWorkerThread::GetFreeWorkItem() {
  {
    TbGateLock lLock(mGate);
    if (mFreeQty > 0) {
      MediumWorkItem* lResult = mFree[--mFreeQty];
      mFree[mFreeQty] = nullptr;
      assert(lResult != 0);
      lResult->Reset();
      return lResult;
    }
  }
  // A new item needs no Reset, since its members start in that state. The allocation runs outside
  // the gate, so it does not hold up the worker.
  MediumWorkItem* lItem = new (__FILE__, __LINE__) MediumWorkItem;
  if (lItem != nullptr) {
    TbGateLock lLock(mGate);
    ++mAllocated;
  }
  return lItem;
}

// On false the list was full and the item still belongs to the caller.
bool MediumWorkerThread::QueueWorkItem(MediumWorkItem* aWorkItem) {
  assert(aWorkItem != 0);
  bool lQueued = false;
  {
    TbGateLock lLock(mGate);
    if (mRunningQty < RUNNING_MAX_QTY) {
      mRunning[mRunningQty++] = aWorkItem;
      lQueued = true;
    }
  }
  // The thread may be waiting on a set built before this item came in; waking it adds the new
  // events.
  mWakeEvent.Signal();
  return lQueued;
}

bool MediumWorkerThread::HasRunningRoom() {
  TbGateLock lLock(mGate);
  return mRunningQty < RUNNING_MAX_QTY;
}

void MediumWorkerThread::ReleaseWorkItem(MediumWorkItem* aWorkItem) {
  assert(aWorkItem != 0);
  TbGateLock lLock(mGate);
  ReleaseLocked(aWorkItem);
}

void MediumWorkerThread::ReleaseLocked(MediumWorkItem* aWorkItem) {
  if (mFreeQty < FREE_MAX_QTY) {
    mFree[mFreeQty++] = aWorkItem;
  } else {
    delete aWorkItem;
  }
}

ULONG MediumWorkerThread::GetFreeCount() {
  TbGateLock lLock(mGate);
  return mFreeQty;
}

ULONG MediumWorkerThread::StopThread() {
  const ULONG lResult = TbThread::StopThread();
  // Signalled after the stop request, so the woken loop finds IsStopping true.
  if (lResult == TB_RESULT_OK) mWakeEvent.Signal();
  return lResult;
}

void MediumWorkerThread::CollectLocked() {
  for (ULONG i = 0; i < mRunningQty; ++i) {
    MediumWorkItem* lItem = mRunning[i];
    for (ULONG lHalf = 0; lHalf < 2; ++lHalf) {
      const ULONG lBit = 1u << lHalf;
      TbResultEvent* lEvent = lItem->GetEvent(lHalf);
      if ((lItem->mDoneMask & lBit) == 0 && lEvent->IsSignaled()) {
        lItem->mDoneMask |= lBit;
        // The event is already signalled, so this wait of 0 just fetches the result.
        const ULONG lResult = lEvent->WaitUntilSignaled(0);
        // An aborted half makes the grab aborted: its partner's failure (the sync group drops
        // the frame for it) follows from the abort and is no fault of the image.
        if (lResult != TB_RESULT_OK && lItem->GetResult() != TB_RESULT_ABORTED) lItem->SetResult(lResult);
      }
    }
    if (lItem->mDoneMask == 3) {
      lItem->Complete();
      // The last item fills the gap, so the running list keeps no order.
      mRunning[i] = mRunning[mRunningQty - 1];
      mRunning[mRunningQty - 1] = nullptr;
      --mRunningQty;
      ReleaseLocked(lItem);
    }
  }
}

ULONG MediumWorkerThread::Function() {
  SetPriority(PRIORITY_TIME_CRITICAL);
  TbSynchro::Vector lWaitSet;
  while (!IsStopping()) {
    lWaitSet.Clear();
    {
      // The gate is held only while the set is built; QueueWorkItem needs it during the wait.
      TbGateLock lLock(mGate);
      assert(mRunningQty <= RUNNING_MAX_QTY);
      for (ULONG i = 0; i < mRunningQty; ++i) {
        MediumWorkItem* lWI = mRunning[i];
        assert(lWI != 0);
        if ((lWI->mDoneMask & 1) == 0) lWaitSet.AddSynchro(lWI->GetEvent(0));
        if ((lWI->mDoneMask & 2) == 0) lWaitSet.AddSynchro(lWI->GetEvent(1));
      }
    }
    // Added on every round, so the set is not empty even when no grab is running.
    lWaitSet.AddSynchro(mWakeEvent);
    TbSynchro::WaitUntilSignaled(lWaitSet, false, INFINITE);
    TbGateLock lLock(mGate);
    CollectLocked();
  }
  return 0;
}

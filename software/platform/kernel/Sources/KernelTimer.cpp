#include "KernelTimer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "KernelIrql.h"
#include "KernelTime.h"
#include "Win32Clock.h"

namespace {

using tbplatform::Clock;
using tbplatform::Nanoseconds;

void SetSignal(DISPATCHER_HEADER* aHeader, LONG aState) { aHeader->SignalState = aState; }

// While a service routine interrupts this thread below DISPATCH_LEVEL: the DPCs it queues, to
// run on this thread once it returns (tbkernel::InterruptDpcs).
thread_local std::vector<PKDPC>* tInterruptDpcs = nullptr;

// The DPC thread: runs queued DPCs and expires timers.
class DpcThread {
 public:
  DpcThread() = default;
  ~DpcThread() {
    {
      std::lock_guard<std::mutex> lHold(mLock);
      mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable()) mThread.join();
  }

  BOOLEAN Insert(PKDPC aDpc, PVOID aArgument1, PVOID aArgument2) {
    {
      std::lock_guard<std::mutex> lHold(mLock);
      if (aDpc->Inserted) return FALSE;
      aDpc->SystemArgument1 = aArgument1;
      aDpc->SystemArgument2 = aArgument2;
      aDpc->Inserted = TRUE;
      // Kept for the thread the interrupt came on: the DPC thread neither wakes nor takes it.
      if (tInterruptDpcs != nullptr) {
        mKept.push_back(aDpc);
        tInterruptDpcs->push_back(aDpc);
        return TRUE;
      }
      mQueue.push_back(aDpc);
      mChanged = true;
      StartLocked();
    }
    mWake.notify_all();
    return TRUE;
  }

  // The DPCs a service routine on this thread queued, on this thread at DISPATCH_LEVEL; one
  // removed meanwhile is not run.
  void RunHere(const std::vector<PKDPC>& aDpcs) {
    KIRQL lPrevious;
    KeRaiseIrql(DISPATCH_LEVEL, &lPrevious);
    std::unique_lock<std::mutex> lHold(mLock);
    for (PKDPC lDpc : aDpcs) {
      auto lAt = std::find(mKept.begin(), mKept.end(), lDpc);
      if (lAt == mKept.end()) continue;
      mKept.erase(lAt);
      ++mRunningHere;
      CallLocked(lHold, lDpc);
      --mRunningHere;
    }
    if (IdleLocked()) mIdle.notify_all();
    lHold.unlock();
    KeLowerIrql(lPrevious);
  }

  BOOLEAN Remove(PKDPC aDpc) {
    std::lock_guard<std::mutex> lHold(mLock);
    if (!aDpc->Inserted) return FALSE;
    mQueue.erase(std::remove(mQueue.begin(), mQueue.end(), aDpc), mQueue.end());
    mKept.erase(std::remove(mKept.begin(), mKept.end(), aDpc), mKept.end());
    aDpc->Inserted = FALSE;
    return TRUE;
  }

  BOOLEAN SetTimer(PKTIMER aTimer, Nanoseconds aDue, LONG aPeriodMs, PKDPC aDpc) {
    BOOLEAN lWasSet;
    {
      std::lock_guard<std::mutex> lHold(mLock);
      lWasSet = aTimer->Inserted;
      if (!lWasSet) mTimers.push_back(aTimer);
      aTimer->DueTime = aDue;
      aTimer->Period = aPeriodMs;
      aTimer->Dpc = aDpc;
      aTimer->Inserted = TRUE;
      tbkernel::ChangeSignalState(&aTimer->Header, SetSignal, 0);
      mChanged = true;
      StartLocked();
      // A thread that is not asleep looks at the timers before it sleeps, and one asleep
      // until no later than this due time looks then: a timer re-armed at every pass of a
      // driver's work wakes the thread only when it is due sooner.
      if (!mSleeping || aDue >= mSleepUntil) return lWasSet;
    }
    mWake.notify_all();
    return lWasSet;
  }

  BOOLEAN CancelTimer(PKTIMER aTimer) {
    std::lock_guard<std::mutex> lHold(mLock);
    if (!aTimer->Inserted) return FALSE;
    mTimers.erase(std::remove(mTimers.begin(), mTimers.end(), aTimer), mTimers.end());
    aTimer->Inserted = FALSE;
    return TRUE;
  }

  void Flush() {
    std::unique_lock<std::mutex> lHold(mLock);
    ExpireDueLocked();
    mWake.notify_all();
    mIdle.wait(lHold, [this] { return IdleLocked(); });
  }

 private:
  // Runs a DPC taken off its queue, with the lock released meanwhile; it may be queued again
  // from the moment it starts.
  static void CallLocked(std::unique_lock<std::mutex>& aHold, PKDPC aDpc) {
    aDpc->Inserted = FALSE;
    PKDEFERRED_ROUTINE lRoutine = aDpc->DeferredRoutine;
    PVOID lContext = aDpc->DeferredContext;
    PVOID lArgument1 = aDpc->SystemArgument1;
    PVOID lArgument2 = aDpc->SystemArgument2;
    aHold.unlock();
    lRoutine(aDpc, lContext, lArgument1, lArgument2);
    tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "a DPC returned at another level than DISPATCH_LEVEL");
    aHold.lock();
  }

  bool IdleLocked() const { return mQueue.empty() && mKept.empty() && !mRunning && mRunningHere == 0; }

  void StartLocked() {
    if (!mThread.joinable()) mThread = std::thread([this] { Run(); });
  }

  // Moves the DPCs of expired timers to the queue, re-arms periodic timers.
  void ExpireDueLocked() {
    Nanoseconds lNow = Clock::Now();
    // In expiry order, so that two timers due in one step run their DPCs in due order.
    std::sort(mTimers.begin(), mTimers.end(),
              [](PKTIMER a, PKTIMER b) { return a->DueTime < b->DueTime; });
    std::vector<PKTIMER> lKept;
    for (PKTIMER lTimer : mTimers) {
      if (lTimer->DueTime > lNow) {
        lKept.push_back(lTimer);
        continue;
      }
      tbkernel::ChangeSignalState(&lTimer->Header, SetSignal, 1);
      if (lTimer->Dpc != nullptr && !lTimer->Dpc->Inserted) {
        lTimer->Dpc->Inserted = TRUE;
        lTimer->Dpc->SystemArgument1 = nullptr;
        lTimer->Dpc->SystemArgument2 = nullptr;
        mQueue.push_back(lTimer->Dpc);
      }
      if (lTimer->Period > 0) {
        Nanoseconds lStep = static_cast<Nanoseconds>(lTimer->Period) * tbplatform::kMillisecond;
        while (lTimer->DueTime <= lNow) lTimer->DueTime += lStep;
        lKept.push_back(lTimer);
      } else {
        lTimer->Inserted = FALSE;
      }
    }
    mTimers.swap(lKept);
  }

  Nanoseconds EarliestDueLocked() const {
    Nanoseconds lEarliest = tbplatform::kForever;
    for (PKTIMER lTimer : mTimers) lEarliest = std::min(lEarliest, lTimer->DueTime);
    return lEarliest;
  }

  void Run() {
    KIRQL lPrevious;
    KeRaiseIrql(DISPATCH_LEVEL, &lPrevious);
    std::unique_lock<std::mutex> lHold(mLock);
    while (!mStop) {
      ExpireDueLocked();
      if (!mQueue.empty()) {
        PKDPC lDpc = mQueue.front();
        mQueue.pop_front();
        mRunning = true;
        CallLocked(lHold, lDpc);
        mRunning = false;
        if (IdleLocked()) mIdle.notify_all();
        continue;
      }
      if (IdleLocked()) mIdle.notify_all();
      mChanged = false;
      mSleeping = true;
      mSleepUntil = EarliestDueLocked();
      Clock::WaitUntil(mWake, lHold, mSleepUntil, [this] {
        return mStop || !mQueue.empty() || mChanged || EarliestDueLocked() <= Clock::Now();
      });
      mSleeping = false;
    }
    lHold.unlock();
    KeLowerIrql(lPrevious);
  }

  std::mutex mLock;
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::deque<PKDPC> mQueue;
  std::vector<PKDPC> mKept;  // queued by service routines, for the threads they interrupted
  std::vector<PKTIMER> mTimers;
  bool mRunning = false;
  int mRunningHere = 0;  // DPCs running on the threads their interrupts came on
  bool mSleeping = false;
  Nanoseconds mSleepUntil = tbplatform::kForever;
  bool mChanged = false;
  bool mStop = false;
  std::thread mThread;
};

DpcThread& Dpcs() {
  static DpcThread sDpcs;
  return sDpcs;
}

Nanoseconds SeamDeadline(LARGE_INTEGER aDueTime) {
  if (aDueTime.QuadPart < 0) return Clock::DeadlineAfter(-aDueTime.QuadPart * 100);
  return tbkernel::SeamFromSystemTime(aDueTime.QuadPart);
}

}  // namespace

namespace tbkernel {

InterruptDpcs::InterruptDpcs() {
  if (tInterruptDpcs != nullptr || KeGetCurrentIrql() >= DISPATCH_LEVEL) return;
  tInterruptDpcs = &mQueued;
  mCollecting = true;
}

InterruptDpcs::~InterruptDpcs() {
  if (!mCollecting) return;
  tInterruptDpcs = nullptr;
  if (!mQueued.empty()) Dpcs().RunHere(mQueued);
}

}  // namespace tbkernel

void KeInitializeDpc(PKDPC aDpc, PKDEFERRED_ROUTINE aRoutine, PVOID aContext) {
  aDpc->DeferredRoutine = aRoutine;
  aDpc->DeferredContext = aContext;
  aDpc->SystemArgument1 = nullptr;
  aDpc->SystemArgument2 = nullptr;
  aDpc->Inserted = FALSE;
}

BOOLEAN KeInsertQueueDpc(PKDPC aDpc, PVOID aSystemArgument1, PVOID aSystemArgument2) {
  return Dpcs().Insert(aDpc, aSystemArgument1, aSystemArgument2);
}

BOOLEAN KeRemoveQueueDpc(PKDPC aDpc) { return Dpcs().Remove(aDpc); }

void KeFlushQueuedDpcs() {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "KeFlushQueuedDpcs not at PASSIVE_LEVEL");
  Dpcs().Flush();
}

void KeInitializeTimer(PKTIMER aTimer) {
  aTimer->Header.Type = TimerNotificationObject;
  aTimer->Header.SignalState = 0;
  aTimer->Header.Limit = 1;
  aTimer->DueTime = 0;
  aTimer->Period = 0;
  aTimer->Dpc = nullptr;
  aTimer->Inserted = FALSE;
}

BOOLEAN KeSetTimer(PKTIMER aTimer, LARGE_INTEGER aDueTime, PKDPC aDpc) {
  return KeSetTimerEx(aTimer, aDueTime, 0, aDpc);
}

BOOLEAN KeSetTimerEx(PKTIMER aTimer, LARGE_INTEGER aDueTime, LONG aPeriodMs, PKDPC aDpc) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeSetTimer above DISPATCH_LEVEL");
  tbkernel::Assert(aPeriodMs >= 0, "KeSetTimerEx with a negative period");
  return Dpcs().SetTimer(aTimer, SeamDeadline(aDueTime), aPeriodMs, aDpc);
}

BOOLEAN KeCancelTimer(PKTIMER aTimer) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeCancelTimer above DISPATCH_LEVEL");
  return Dpcs().CancelTimer(aTimer);
}

BOOLEAN KeReadStateTimer(PKTIMER aTimer) {
  return tbkernel::ReadSignalState(&aTimer->Header) != 0 ? TRUE : FALSE;
}

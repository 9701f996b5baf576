/*
 * Drives timers, DPCs, semaphores and time queries on a virtual clock, apart from one test that
 * only queues DPCs. The usual path is to set a timer, advance the clock, then call
 * KeFlushQueuedDpcs, and only then read what the DPC left in its DpcRecord. Without the flush the
 * DPC thread might not have run yet, so a count could be read too early.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KernelTestSupport.h"
#include "KernelTime.h"
#include "KernelTimer.h"
#include "Win32Clock.h"

using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;
using tbplatform::VirtualClockScope;

namespace {

// Atomic because the DPC thread writes these fields while the test's thread reads them; -1 means
// no level has been recorded.
struct DpcRecord {
  std::atomic<int> mRuns{0};
  std::atomic<int> mIrql{-1};
  std::atomic<PVOID> mArgument{nullptr};
};

void RecordDpc(PKDPC, PVOID aContext, PVOID aArgument1, PVOID) {
  auto* lRecord = static_cast<DpcRecord*>(aContext);
  lRecord->mIrql = KeGetCurrentIrql();
  lRecord->mArgument = aArgument1;
  // Counted last, so whoever sees the new count also sees the level and argument of that run.
  ++lRecord->mRuns;
}

LARGE_INTEGER RelativeMs(LONGLONG aMs) {
  LARGE_INTEGER lDue;
  // A millisecond is 10000 units of 100 ns and a negative due time is relative, so 10 ms becomes
  // -100000.
  lDue.QuadPart = -aMs * 10000;
  return lDue;
}

}  // namespace

TEST(KernelTimeTest, SystemTimeAndTicksFollowTheClockSeam) {
  VirtualClockScope lScope(ClockMode::Virtual);
  LARGE_INTEGER lBefore, lAfter, lTicksBefore, lTicksAfter, lFrequency;
  KeQuerySystemTime(&lBefore);
  KeQueryTickCount(&lTicksBefore);
  LARGE_INTEGER lCounterBefore = KeQueryPerformanceCounter(&lFrequency);
  Clock::Advance(1000 * kMillisecond);
  KeQuerySystemTime(&lAfter);
  KeQueryTickCount(&lTicksAfter);
  LARGE_INTEGER lCounterAfter = KeQueryPerformanceCounter(nullptr);
  EXPECT_EQ(lAfter.QuadPart - lBefore.QuadPart, 10000000);
  EXPECT_EQ(lTicksAfter.QuadPart - lTicksBefore.QuadPart, 10000000 / KeQueryTimeIncrement());
  // Exactly one second has passed, so the counter must have moved by its own frequency.
  EXPECT_EQ(lCounterAfter.QuadPart - lCounterBefore.QuadPart, lFrequency.QuadPart);
}

TEST(KernelTimerTest, OneShotTimerRunsItsDpcAtDispatchLevelWhenDue) {
  VirtualClockScope lScope(ClockMode::Virtual);
  DpcRecord lRecord;
  KDPC lDpc;
  KTIMER lTimer;
  KeInitializeDpc(&lDpc, RecordDpc, &lRecord);
  KeInitializeTimer(&lTimer);
  EXPECT_FALSE(KeSetTimer(&lTimer, RelativeMs(10), &lDpc));
  EXPECT_TRUE(KeSetTimer(&lTimer, RelativeMs(10), &lDpc));  // set again: still one expiry
  // One millisecond short of the due time: the flush finds nothing to run, and the timer stays
  // unsignalled.
  Clock::Advance(9 * kMillisecond);
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRecord.mRuns, 0);
  EXPECT_FALSE(KeReadStateTimer(&lTimer));
  Clock::Advance(1 * kMillisecond);
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRecord.mRuns, 1);
  EXPECT_EQ(lRecord.mIrql, DISPATCH_LEVEL);
  EXPECT_TRUE(KeReadStateTimer(&lTimer));
  LARGE_INTEGER lNoWait;
  lNoWait.QuadPart = 0;
  // A zero timeout only polls, so success here means the expired timer is signalled.
  EXPECT_EQ(KeWaitForSingleObject(&lTimer, Executive, KernelMode, FALSE, &lNoWait), STATUS_SUCCESS);
  Clock::Advance(100 * kMillisecond);
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRecord.mRuns, 1);
  // A one-shot timer is no longer set once it has expired, so there is nothing to cancel.
  EXPECT_FALSE(KeCancelTimer(&lTimer));
}

TEST(KernelTimerTest, PeriodicTimerRunsOncePerPeriodUntilCancelled) {
  VirtualClockScope lScope(ClockMode::Virtual);
  DpcRecord lRecord;
  KDPC lDpc;
  KTIMER lTimer;
  KeInitializeDpc(&lDpc, RecordDpc, &lRecord);
  KeInitializeTimer(&lTimer);
  // First due after 5 ms and then every 5 ms, so the three steps below reach 5, 10 and 15 ms with
  // one run each.
  KeSetTimerEx(&lTimer, RelativeMs(5), 5, &lDpc);
  for (int i = 0; i < 3; ++i) {
    Clock::Advance(5 * kMillisecond);
    KeFlushQueuedDpcs();
  }
  EXPECT_EQ(lRecord.mRuns, 3);
  // Unlike a one-shot timer, a periodic one is still set after it expires.
  EXPECT_TRUE(KeCancelTimer(&lTimer));
  Clock::Advance(50 * kMillisecond);
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRecord.mRuns, 3);
}

TEST(KernelTimerTest, QueuedDpcRunsOnceWithItsFirstArguments) {
  DpcRecord lRecord;
  KDPC lDpc;
  KeInitializeDpc(&lDpc, RecordDpc, &lRecord);
  int lFirst = 0, lSecond = 0;
  // Hold the DPC thread busy behind another DPC so the second insert finds ours queued.
  std::atomic<bool> lRelease{false};
  KDPC lBlocker;
  KeInitializeDpc(
      &lBlocker,
      [](PKDPC, PVOID aContext, PVOID, PVOID) {
        auto* lFlag = static_cast<std::atomic<bool>*>(aContext);
        // The limit keeps a failed test from holding the DPC thread forever.
        tbplatform::Clock::PollUntil([lFlag] { return lFlag->load(); }, 120 * tbplatform::kSecond);
      },
      &lRelease);
  EXPECT_TRUE(KeInsertQueueDpc(&lBlocker, nullptr, nullptr));
  EXPECT_TRUE(KeInsertQueueDpc(&lDpc, &lFirst, nullptr));
  EXPECT_FALSE(KeInsertQueueDpc(&lDpc, &lSecond, nullptr));
  // Must come before the flush, which waits for the blocker as well.
  lRelease = true;
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRecord.mRuns, 1);
  EXPECT_EQ(lRecord.mArgument.load(), &lFirst);
  EXPECT_FALSE(KeRemoveQueueDpc(&lDpc));
}

TEST(KernelWaitTest, SemaphoreCountsUnitsAndTimesOutOnTheSeam) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  KernelRuleRecorder lRules;
  KSEMAPHORE lSemaphore;
  KeInitializeSemaphore(&lSemaphore, 0, 2);
  // Nothing in this test advances the clock by hand; in this mode the wait itself must get through
  // the 60 seconds.
  LARGE_INTEGER lTimeout = RelativeMs(60000);
  auto lStart = Clock::Now();
  EXPECT_EQ(KeWaitForSingleObject(&lSemaphore, Executive, KernelMode, FALSE, &lTimeout),
            STATUS_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 60000 * kMillisecond);

  EXPECT_EQ(KeReleaseSemaphore(&lSemaphore, 0, 2, FALSE), 0);
  EXPECT_EQ(KeReadStateSemaphore(&lSemaphore), 2);
  KeReleaseSemaphore(&lSemaphore, 0, 1, FALSE);  // beyond the limit of 2
  EXPECT_EQ(lRules.Take().size(), 1u);
  // The refused release left the count at 2, so these two waits take it to 1 and then 0 without
  // blocking.
  EXPECT_EQ(KeWaitForSingleObject(&lSemaphore, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(KeWaitForSingleObject(&lSemaphore, Executive, KernelMode, FALSE, &lTimeout), STATUS_SUCCESS);
  EXPECT_EQ(KeReadStateSemaphore(&lSemaphore), 0);

  std::thread lWaiter([&] {
    EXPECT_EQ(KeWaitForSingleObject(&lSemaphore, Executive, KernelMode, FALSE, nullptr),
              STATUS_SUCCESS);
  });
  // Works whether the waiter is already blocked or not yet waiting, since the unit stays counted
  // until a wait takes it.
  KeReleaseSemaphore(&lSemaphore, 0, 1, FALSE);
  lWaiter.join();

  tbkernel::DispatchLevelScope lAtDispatch;
  // The waiter took the last unit and the timeout is not zero, so this is a real wait at dispatch
  // level, where only a poll is allowed.
  KeWaitForSingleObject(&lSemaphore, Executive, KernelMode, FALSE, &lTimeout);  // waits at DISPATCH
  EXPECT_EQ(lRules.Take().size(), 1u);
}

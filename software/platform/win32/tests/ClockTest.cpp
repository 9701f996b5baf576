#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Win32Clock.h"

using namespace tbplatform;

namespace {

Nanoseconds RealElapsed(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              aStart)
      .count();
}

}  // namespace

TEST(ClockTest, RealSleepAndTicksAdvanceTogether) {
  DWORD lStart = GetTickCount();
  Nanoseconds lBefore = Clock::Now();
  Sleep(5);
  EXPECT_GE(Clock::Now() - lBefore, 5 * kMillisecond);
  EXPECT_GE(GetTickCount() - lStart, 4u);
}

TEST(ClockTest, VirtualAutoSleepCostsLittleRealTime) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  auto lRealStart = std::chrono::steady_clock::now();
  Nanoseconds lStart = Clock::Now();
  Sleep(60000);
  EXPECT_GE(Clock::Now() - lStart, 60 * kSecond);
  // Less real time than the sleep itself, however busy the machine.
  EXPECT_LT(RealElapsed(lRealStart), 60 * kSecond);
}

TEST(ClockTest, VirtualAutoTimesWaitersOutInDeadlineOrder) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  // Both sleepers must have registered before the first jump, even on a loaded machine.
  Clock::SetAutoGrace(200 * kMillisecond);
  std::atomic<int> lOrder{0};
  int lShortPlace = 0;
  int lLongPlace = 0;
  std::thread lLong([&] {
    Sleep(20000);
    lLongPlace = ++lOrder;
  });
  std::thread lShort([&] {
    Sleep(10000);
    lShortPlace = ++lOrder;
  });
  lLong.join();
  lShort.join();
  Clock::SetAutoGrace(10 * kMillisecond);
  EXPECT_EQ(lShortPlace, 1);
  EXPECT_EQ(lLongPlace, 2);
}

// A thread that is busy, or ready to run but not yet scheduled on a loaded machine, holds time
// back: the wait sees its work instead of timing out past it.
TEST(ClockTest, VirtualAutoDoesNotJumpPastAThreadStillRunning) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  std::mutex lLock;
  std::condition_variable lCondition;
  bool lDone = false;
  std::thread lWorker([&] {
    // Ten times the grace of work without touching the clock.
    const auto lStart = std::chrono::steady_clock::now();
    while (RealElapsed(lStart) < 100 * kMillisecond) {
    }
    std::lock_guard<std::mutex> lHold(lLock);
    lDone = true;
    lCondition.notify_all();
  });
  const Nanoseconds lStart = Clock::Now();
  bool lSeen = false;
  {
    std::unique_lock<std::mutex> lHold(lLock);
    lSeen = Clock::WaitUntil(lCondition, lHold, Clock::DeadlineAfter(3 * kSecond),
                             [&] { return lDone; });
  }
  lWorker.join();
  EXPECT_TRUE(lSeen);
  EXPECT_LT(Clock::Now() - lStart, 3 * kSecond);
}

// Work that ends just as the wait's quiet period runs out: the wait ends without moving time.
TEST(ClockTest, VirtualAutoDoesNotJumpForAWaitWhoseConditionHoldsByThen) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  std::mutex lLock;
  std::condition_variable lCondition;
  const auto lRealStart = std::chrono::steady_clock::now();
  const Nanoseconds lStart = Clock::Now();
  std::unique_lock<std::mutex> lHold(lLock);
  // True from the grace on, whenever the wait looks.
  EXPECT_TRUE(Clock::WaitUntil(lCondition, lHold, Clock::DeadlineAfter(3 * kSecond),
                               [&] { return RealElapsed(lRealStart) >= 10 * kMillisecond; }));
  EXPECT_EQ(Clock::Now(), lStart);
}

// A condition that takes what it finds, as a semaphore wait does, holds only once: whichever
// of the wait's looks finds it true, the wait returns true at once and looks no more.
TEST(ClockTest, VirtualAutoKeepsWhatAConditionTookAtAnyLook) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  Clock::SetAutoGrace(0);  // every poll goes on to look at the other threads, then jumps
  std::mutex lLock;
  std::condition_variable lCondition;
  for (int lTrueAt = 1; lTrueAt <= 8; ++lTrueAt) {
    int lLooks = 0;
    std::unique_lock<std::mutex> lHold(lLock);
    const bool lSeen = Clock::WaitUntil(lCondition, lHold, Clock::DeadlineAfter(kSecond),
                                        [&] { return ++lLooks == lTrueAt; });
    if (lLooks >= lTrueAt) {
      EXPECT_TRUE(lSeen) << "true at look " << lTrueAt;
      EXPECT_EQ(lLooks, lTrueAt) << "looked again after look " << lTrueAt;
    } else {
      EXPECT_FALSE(lSeen);
    }
  }
  Clock::SetAutoGrace(10 * kMillisecond);
}

TEST(ClockTest, VirtualManualWaitEndsOnlyWhenAdvanced) {
  VirtualClockScope lScope(ClockMode::Virtual);
  std::mutex lLock;
  std::condition_variable lCondition;
  std::atomic<bool> lDone{false};
  std::thread lWaiter([&] {
    std::unique_lock<std::mutex> lHold(lLock);
    bool lReady = Clock::WaitUntil(lCondition, lHold, Clock::DeadlineAfterMs(1000),
                                   [] { return false; });
    EXPECT_FALSE(lReady);
    lDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(lDone.load());
  Clock::Advance(999 * kMillisecond);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(lDone.load());
  Clock::Advance(kMillisecond);
  lWaiter.join();
  EXPECT_TRUE(lDone.load());
}

TEST(ClockTest, ReadyConditionEndsTimedWaitInEveryMode) {
  for (ClockMode lMode : {ClockMode::Real, ClockMode::Virtual, ClockMode::VirtualAuto}) {
    VirtualClockScope lScope(lMode);
    std::mutex lLock;
    std::condition_variable lCondition;
    bool lFlag = false;
    std::thread lSetter([&] {
      std::lock_guard<std::mutex> lHold(lLock);
      lFlag = true;
      lCondition.notify_all();
    });
    std::unique_lock<std::mutex> lHold(lLock);
    EXPECT_TRUE(Clock::WaitUntil(lCondition, lHold, Clock::DeadlineAfterMs(100000),
                                 [&] { return lFlag; }));
    lHold.unlock();
    lSetter.join();
  }
}

// A condition nobody notifies: the poll sees it, and a poller does not stop VirtualAuto from
// moving time for the thread it waits for.
TEST(ClockTest, PollSeesAConditionMadeTrueAfterAVirtualSleep) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  std::atomic<bool> lDone{false};
  const Nanoseconds lStart = Clock::Now();
  std::thread lSleeper([&] {
    Sleep(60000);
    lDone = true;
  });
  EXPECT_TRUE(Clock::PollUntil([&] { return lDone.load(); }, 600 * kSecond));
  lSleeper.join();
  EXPECT_GE(Clock::Now() - lStart, 60 * kSecond);
}

TEST(ClockTest, PollGivesUpAfterItsRealBoundInEveryMode) {
  for (ClockMode lMode : {ClockMode::Real, ClockMode::Virtual, ClockMode::VirtualAuto}) {
    VirtualClockScope lScope(lMode);
    int lLooks = 0;
    EXPECT_FALSE(Clock::PollUntil([&] { return ++lLooks < 0; }, 5 * kMillisecond));
    EXPECT_GE(lLooks, 2);
  }
}

TEST(ClockTest, DeadlinesSaturate) {
  EXPECT_EQ(Clock::DeadlineAfterMs(INFINITE), kForever);
  EXPECT_EQ(Clock::DeadlineAfter(kForever - 1), kForever);
  EXPECT_GT(Clock::DeadlineAfterMs(0xFFFFFFFEu), Clock::Now());
}

TEST(ClockTest, CoarseTimeIsTheVirtualTimeAndAtMostATickBehindRealTime) {
  {
    VirtualClockScope lScope(ClockMode::Virtual);
    EXPECT_EQ(Clock::CoarseNow(), Clock::Now());
    Clock::Advance(7 * kMillisecond);
    EXPECT_EQ(Clock::CoarseNow(), Clock::Now());
  }
  // Same epoch as Now(), never ahead of it, and behind by no more than a clock tick (the
  // bound leaves room for a loaded machine, not for another epoch).
  Nanoseconds lBefore = Clock::Now();
  Nanoseconds lCoarse = Clock::CoarseNow();
  EXPECT_LE(lCoarse, Clock::Now());
  EXPECT_GT(lCoarse, lBefore - 100 * kMillisecond);
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TbGate.h"

namespace {

// Starts a thread that takes the gate once and reports when it got in.
struct Contender {
  explicit Contender(TbGate& aGate)
      : mThread([&aGate, this] {
          TbGateLock lLock(aGate);
          mInside = true;
        }) {}
  ~Contender() {
    if (mThread.joinable()) mThread.join();
  }
  std::atomic<bool> mInside{false};
  std::thread mThread;
};

void SettleBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

TEST(GateTest, HolderEntersTwiceAndMustLeaveTwice) {
  TbGate lGate;
  lGate.Enter();
  lGate.Enter();
  Contender lOther(lGate);
  SettleBriefly();
  lGate.Leave();
  SettleBriefly();
  EXPECT_FALSE(lOther.mInside.load());
  lGate.Leave();
  lOther.mThread.join();
  EXPECT_TRUE(lOther.mInside.load());
}

TEST(GateTest, LeaveFromAnotherThreadDoesNotFreeTheGate) {
  TbGate lGate;
  lGate.Enter();
  std::thread([&] { lGate.Leave(); }).join();
  Contender lOther(lGate);
  SettleBriefly();
  EXPECT_FALSE(lOther.mInside.load());
  lGate.Leave();
}

TEST(GateTest, LockReleasesOnceAndDetachKeepsTheEntry) {
  TbGate lGate;
  {
    TbGateLock lLock(lGate);
    lLock.Release(false);
    lLock.Release(false);  // already forgotten: no second Leave
  }
  {
    TbGateLock lNone(nullptr);  // no gate: nothing to leave
  }
  {
    TbGateLock lLock(&lGate);
    lLock.Release(true);  // the entry stays with this thread
  }
  Contender lOther(lGate);
  SettleBriefly();
  EXPECT_FALSE(lOther.mInside.load());
  lGate.Leave();
}

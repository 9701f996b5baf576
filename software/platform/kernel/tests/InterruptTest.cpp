#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "KInterrupt.h"
#include "KMemoryRange.h"
#include "KPciConfiguration.h"
#include "KernelIrql.h"
#include "KernelTimer.h"

namespace {

class FakeFunction : public KPciFunction {
 public:
  void ReadConfig(ULONG aOffset, void* aBuffer, ULONG aLength) override {
    for (ULONG i = 0; i < aLength; ++i) {
      static_cast<UCHAR*>(aBuffer)[i] = aOffset + i < 256 ? mConfig[aOffset + i] : 0xFF;
    }
  }
  void WriteConfig(ULONG aOffset, const void* aBuffer, ULONG aLength) override {
    for (ULONG i = 0; i < aLength && aOffset + i < 256; ++i) {
      mConfig[aOffset + i] = static_cast<const UCHAR*>(aBuffer)[i];
    }
  }
  ULONG ReadRegister(ULONG aOffset) override { return aOffset == 0 ? mRegister : 0; }
  void WriteRegister(ULONG aOffset, ULONG aValue) override {
    if (aOffset == 0) mRegister = aValue;
    if (aOffset == 4 && mLine) mLine();  // a write that raises the line at once
  }
  void ConnectInterruptLine(std::function<void()> aAssert) override { mLine = std::move(aAssert); }

  UCHAR mConfig[256] = {};
  ULONG mRegister = 0;
  std::function<void()> mLine;
};

}  // namespace

TEST(KInterrupt, ServiceRoutineRunsOnAssertAndNotAfterDisconnect) {
  FakeFunction lFunction;
  KInterrupt lInterrupt;
  int lCalls = 0;
  ASSERT_EQ(lInterrupt.Connect(lFunction, [&] { return ++lCalls % 2 == 1; }), STATUS_SUCCESS);
  EXPECT_EQ(lInterrupt.Connect(lFunction, [] { return true; }), STATUS_INVALID_PARAMETER);
  auto lLine = lFunction.mLine;  // a copy the device might still hold
  lLine();
  lLine();
  EXPECT_EQ(lInterrupt.AssertCount(), 2u);
  EXPECT_EQ(lInterrupt.ClaimedCount(), 1u);
  lInterrupt.Disconnect();
  EXPECT_FALSE(lFunction.mLine);
  lLine();
  EXPECT_EQ(lCalls, 2);
}

TEST(KInterrupt, SynchronizeRunsDirectlyOrUnderTheLockAndAllowsANestedAssert) {
  FakeFunction lFunction;
  KInterrupt lInterrupt;
  EXPECT_TRUE(lInterrupt.Synchronize([] { return true; }));
  int lServiced = 0;
  lInterrupt.Connect(lFunction, [&] { return ++lServiced > 0; });
  KMemoryRange lWindow(&lFunction);
  EXPECT_TRUE(lInterrupt.Synchronize([&] {
    lWindow.WriteUlong(4, 1);  // the line fires on this thread, inside the routine
    return true;
  }));
  EXPECT_EQ(lServiced, 1);
}

namespace {

// Where and how a DPC ran.
struct DpcRun {
  int mRuns = 0;
  std::thread::id mThread;
  KIRQL mIrql = PASSIVE_LEVEL;
  bool mInsideRoutine = false;
  const std::atomic<bool>* mRoutineRunning = nullptr;
};

void RecordRun(PKDPC, PVOID aContext, PVOID, PVOID) {
  auto* lRun = static_cast<DpcRun*>(aContext);
  ++lRun->mRuns;
  lRun->mThread = std::this_thread::get_id();
  lRun->mIrql = KeGetCurrentIrql();
  lRun->mInsideRoutine = *lRun->mRoutineRunning;
}

}  // namespace

// A DPC the service routine queues runs on the interrupted thread once the routine has
// returned, when that thread was below DISPATCH_LEVEL; from a thread at DISPATCH_LEVEL it goes
// to the DPC thread; one removed before the routine returns does not run.
TEST(KInterrupt, DpcsOfAServiceRoutineRunOnTheInterruptedThreadAfterIt) {
  FakeFunction lFunction;
  KInterrupt lInterrupt;
  std::atomic<bool> lRoutineRunning{false};
  DpcRun lRun;
  lRun.mRoutineRunning = &lRoutineRunning;
  KDPC lDpc;
  KeInitializeDpc(&lDpc, RecordRun, &lRun);
  bool lRemove = false;
  bool lFirst = true;
  lInterrupt.Connect(lFunction, [&] {
    lRoutineRunning = true;
    EXPECT_TRUE(KeInsertQueueDpc(&lDpc, nullptr, nullptr));
    // Kept for this thread, it is queued once (the DPC thread may take one it was given).
    if (lFirst) {
      EXPECT_FALSE(KeInsertQueueDpc(&lDpc, nullptr, nullptr));
    }
    lFirst = false;
    if (lRemove) {
      EXPECT_TRUE(KeRemoveQueueDpc(&lDpc));
    }
    lRoutineRunning = false;
    return true;
  });

  lFunction.mLine();  // from this thread at PASSIVE_LEVEL
  EXPECT_EQ(lRun.mRuns, 1);
  EXPECT_EQ(lRun.mThread, std::this_thread::get_id());
  EXPECT_EQ(lRun.mIrql, DISPATCH_LEVEL);
  EXPECT_FALSE(lRun.mInsideRoutine);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

  {
    tbkernel::DispatchLevelScope lAtDispatch;
    lFunction.mLine();
  }
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRun.mRuns, 2);
  EXPECT_NE(lRun.mThread, std::this_thread::get_id());

  lRemove = true;
  lFunction.mLine();
  KeFlushQueuedDpcs();
  EXPECT_EQ(lRun.mRuns, 2);
}

TEST(KPciConfiguration, ReadsLittleEndianAndAllOnesWhenUnbound) {
  FakeFunction lFunction;
  lFunction.mConfig[2] = 0x9A;
  lFunction.mConfig[3] = 0x10;
  KPciConfiguration lConfig(&lFunction);
  EXPECT_EQ(lConfig.ReadUshort(2), 0x109A);
  lConfig.WriteUchar(13, 128);
  EXPECT_EQ(lFunction.mConfig[13], 128);
  KPciConfiguration lUnbound;
  EXPECT_EQ(lUnbound.ReadUshort(2), 0xFFFF);
  KMemoryRange lUnmapped;
  EXPECT_EQ(lUnmapped.ReadUlong(0), 0xFFFFFFFFu);
}

// The work queue of a device with two simulated processors: entries never overlap, an entry
// added while another runs is executed by the running loop right after it, in arrival order,
// and a request whose entry cannot be allocated is completed, not lost.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Controller.h"
#include "KernelIrql.h"
#include "KernelTimer.h"
#include "TbDriverStatus.h"
#include "Win32Clock.h"

namespace {

struct Executed {
  ULONG mCode;
  IRP* mIrp;
  std::thread::id mThread;
  KIRQL mIrql;
};

// Records every entry; the entry with the code given to Hold blocks until Release, so a
// second processor can act while it runs.
class RecordingController : public Controller {
 public:
  void ControllerCallback(ULONG aCode, IRP* aIrp) override {
    std::unique_lock<std::mutex> lHold(mLock);
    mOverlap |= mRunning;
    mRunning = true;
    mExecuted.push_back(Executed{aCode, aIrp, std::this_thread::get_id(), KeGetCurrentIrql()});
    if (aCode == mHoldCode) {
      mHeld = true;
      mChanged.notify_all();
      mChanged.wait(lHold, [this] { return mReleased; });
    }
    if (mOnEntry) {
      auto lOnEntry = std::move(mOnEntry);
      lHold.unlock();
      lOnEntry(aCode);
      lHold.lock();
    }
    mRunning = false;
  }
  void Hold(ULONG aCode) { mHoldCode = aCode; }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait(lHold, [this] { return mHeld; });
  }
  void Release() {
    std::lock_guard<std::mutex> lHold(mLock);
    mReleased = true;
    mChanged.notify_all();
  }
  std::vector<Executed> Take() {
    std::lock_guard<std::mutex> lHold(mLock);
    return mExecuted;
  }

  std::function<void(ULONG)> mOnEntry;
  bool mOverlap = false;

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<Executed> mExecuted;
  ULONG mHoldCode = 0;
  bool mHeld = false;
  bool mReleased = false;
  bool mRunning = false;
};

TEST(ControllerTest, EntriesAddedWhileAnotherRunsExecuteAfterItInTheSameLoop) {
  // Processor A runs a receive pass; processor B adds two read starts meanwhile, as two
  // threads issuing requests at once would; they run on A, after the pass, in their order.
  RecordingController lController;
  IRP lFirst, lSecond;
  lController.Hold(Controller::WORK_RECEIVE);
  std::thread lProcessorA([&] {
    tbkernel::DispatchLevelScope lDispatch;
    lController.CallFromDPC(Controller::WORK_RECEIVE, nullptr);
  });
  lController.WaitUntilHeld();
  std::thread::id lProcessorB;
  std::thread lB([&] {
    lProcessorB = std::this_thread::get_id();
    lController.CallFromPassive(Controller::WORK_START_IRP, &lFirst);  // returns at once
    lController.CallFromPassive(Controller::WORK_START_IRP, &lSecond);
  });
  lB.join();
  EXPECT_EQ(lController.Take().size(), 1u);  // nothing ran on B
  lController.Release();
  lProcessorA.join();

  std::vector<Executed> lExecuted = lController.Take();
  ASSERT_EQ(lExecuted.size(), 3u);
  EXPECT_EQ(lExecuted[0].mCode, Controller::WORK_RECEIVE);
  EXPECT_EQ(lExecuted[1].mIrp, &lFirst);
  EXPECT_EQ(lExecuted[2].mIrp, &lSecond);
  for (const Executed& lEntry : lExecuted) {
    EXPECT_EQ(lEntry.mThread, lExecuted[0].mThread);
    EXPECT_NE(lEntry.mThread, lProcessorB);
    EXPECT_EQ(lEntry.mIrql, DISPATCH_LEVEL);
  }
  EXPECT_FALSE(lController.mOverlap);
}

TEST(ControllerTest, AnInterruptDuringAPassiveCallRunsRightAfterItThroughTheDpc) {
  // A read start runs on the caller's processor; meanwhile the interrupt service routine
  // queues receive-and-transmit work. The DPC finds the queue running and only adds it.
  RecordingController lController;
  IRP lRead;
  lController.Hold(Controller::WORK_START_IRP);
  std::thread lCaller([&] { lController.CallFromPassive(Controller::WORK_START_IRP, &lRead); });
  lController.WaitUntilHeld();
  lController.CallFromISR(Controller::WORK_RECEIVE_TRANSMIT);
  KeFlushQueuedDpcs();  // the DPC has run on the DPC thread and left its entry
  EXPECT_EQ(lController.Take().size(), 1u);
  lController.Release();
  lCaller.join();
  std::vector<Executed> lExecuted = lController.Take();
  ASSERT_EQ(lExecuted.size(), 2u);
  EXPECT_EQ(lExecuted[1].mCode, Controller::WORK_RECEIVE_TRANSMIT);
  EXPECT_EQ(lExecuted[1].mThread, lExecuted[0].mThread);
  EXPECT_FALSE(lController.mOverlap);
}

// A receive interrupt while the DPC of a transmit interrupt still waits to run: the DPC runs
// once and carries both, so the frames of the receive are not left in the ring.
TEST(ControllerTest, InterruptsBeforeTheDpcRunsAreGatheredIntoOneEntry) {
  RecordingController lController;
  // The DPC thread runs DPCs one at a time in queue order: this one keeps it busy.
  std::atomic<bool> lGo{false};
  KDPC lBlocker;
  KeInitializeDpc(
      &lBlocker,
      [](PKDPC, PVOID aGo, PVOID, PVOID) {
        auto* lFlag = static_cast<std::atomic<bool>*>(aGo);
        tbplatform::Clock::PollUntil([&] { return lFlag->load(); }, 120 * tbplatform::kSecond);
      },
      &lGo);
  KeInsertQueueDpc(&lBlocker, nullptr, nullptr);
  lController.CallFromISR(Controller::WORK_TRANSMIT);
  lController.CallFromISR(Controller::WORK_RECEIVE);
  lGo = true;
  KeFlushQueuedDpcs();
  std::vector<Executed> lExecuted = lController.Take();
  ASSERT_EQ(lExecuted.size(), 1u);
  EXPECT_EQ(lExecuted[0].mCode, Controller::WORK_RECEIVE_TRANSMIT);
}

TEST(ControllerTest, WorkAddedFromInsideAnEntryRunsInTheSameLoop) {
  RecordingController lController;
  lController.mOnEntry = [&](ULONG) { lController.CallFromDPC(Controller::WORK_TRANSMIT, nullptr); };
  {
    tbkernel::DispatchLevelScope lDispatch;
    lController.CallFromDPC(Controller::WORK_POLL, nullptr);
  }
  std::vector<Executed> lExecuted = lController.Take();
  ASSERT_EQ(lExecuted.size(), 2u);
  EXPECT_EQ(lExecuted[0].mCode, Controller::WORK_POLL);
  EXPECT_EQ(lExecuted[1].mCode, Controller::WORK_TRANSMIT);
  EXPECT_FALSE(lController.mOverlap);
}

TEST(ControllerTest, EntriesAreRecycledAndALostEntryCompletesItsRequest) {
  RecordingController lController;
  for (int i = 0; i < 100; ++i) lController.CallFromPassive(Controller::WORK_POLL, nullptr);
  EXPECT_EQ(lController.GetEntriesAllocated(), 1u);
  EXPECT_EQ(lController.Take().size(), 100u);

  // Entries in use by a held run: the next one has to be allocated, and cannot be.
  lController.Hold(Controller::WORK_RECEIVE);
  std::thread lRunner([&] { lController.CallFromPassive(Controller::WORK_RECEIVE, nullptr); });
  lController.WaitUntilHeld();
  IRP lIrp;
  bool lCompleted = false;
  lIrp.mOnComplete = [&](IRP* aIrp) { lCompleted = aIrp->IoStatus.Status == static_cast<NTSTATUS>(TB_STATUS_NOT_ENOUGH_MEMORY); };
  tbkernel::PoolFailNext(1);
  lController.CallFromPassive(Controller::WORK_START_IRP, &lIrp);
  EXPECT_TRUE(lCompleted);
  lController.Release();
  lRunner.join();
  EXPECT_EQ(lController.Take().size(), 101u);  // the lost entry never ran
}

}  // namespace

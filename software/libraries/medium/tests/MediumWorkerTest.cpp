// The medium grabber's worker and work items on their own: events signalled by the test stand
// for the two half requests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../Sources/MediumWorkerThread.h"
#include "TbResultCodes.h"

namespace {

class MediumWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mWorker.StartThread(), 0u); }
  void TearDown() override {
    ASSERT_EQ(mWorker.StopThread(), 0u);
    mWorker.WaitUntilSignaled(INFINITE);
  }
  // An item for one grab into mUserEvent and mUser.
  MediumWorkItem* Take(bool aSum = false) {
    MediumWorkItem* lItem = mWorker.GetFreeWorkItem();
    lItem->SetUserEvent(&mUserEvent);
    lItem->SetUserSharedMemory(&mUser);
    lItem->SetSumReceived(aSum);
    return lItem;
  }
  static void Finish(MediumWorkItem* aItem, ULONG aHalf, ULONG aResult, ULONG aImageID, ULONG aSize) {
    DriverSharedMemory* lShared = aItem->GetShared(aHalf);
    lShared->mImageID = aImageID;
    lShared->mSize = aSize;
    lShared->mLostPacketCount = aHalf + 1;
    lShared->mImageStatus = aHalf;
    aItem->GetEvent(aHalf)->SignalResult(aResult);
  }

  MediumWorkerThread mWorker;
  TbResultEvent mUserEvent{true, false};
  DriverSharedMemory mUser{};
};

// The caller hears of a grab once both halves are in, with the halves' status merged.
TEST_F(MediumWorkerTest, CompletesWhenBothHalvesAreInAndMergesTheirStatus) {
  struct Case {
    const char* mName;
    ULONG mResult0, mResult1, mImageID0, mImageID1;
    bool mCheckID, mSum;
    ULONG mExpected, mExpectedSize;
  } const lCases[] = {
      {"both good", 0, 0, 5, 5, true, false, 0, 1000},
      {"half-frame sums the sizes", 0, 0, 5, 5, true, true, 0, 2000},
      {"grabber 0 fails", 30, 0, 5, 5, true, false, 30, 1000},
      {"both fail in one pass: grabber 1's", 30, 28, 5, 5, true, false, 28, 1000},
      {"halves of two frames", 0, 0, 7, 8, true, false, TB_RESULT_DEVICE_ERROR, 1000},
      // A half that failed has no frame of its own: its result is the grab's, not 12.
      {"an aborted half keeps its result", TB_RESULT_ABORTED, 0, 0, 8, true, false, TB_RESULT_ABORTED, 1000},
      // The partner of an aborted half loses its frame to the group: the grab stays aborted.
      {"an abort outweighs the drop it causes", TB_RESULT_ABORTED, TB_RESULT_STATE_ERROR, 0, 8, true, false,
       TB_RESULT_ABORTED, 1000},
      {"a half timed out keeps its result", 0, TB_RESULT_TIMEOUT, 8, 0, true, false, TB_RESULT_TIMEOUT, 1000},
      {"two Base grabbers do not compare", 0, 0, 7, 8, false, false, 0, 1000},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mUserEvent.Reset();
    mUser = DriverSharedMemory{};
    mUser.mReserved[0] = 0xAB;
    MediumWorkItem* lItem = Take(lCase.mSum);
    lItem->SetCheckImageID(lCase.mCheckID);
    // Both halves done before the worker looks: one pass collects both.
    Finish(lItem, 0, lCase.mResult0, lCase.mImageID0, 1000);
    Finish(lItem, 1, lCase.mResult1, lCase.mImageID1, 1000);
    ASSERT_TRUE(mWorker.QueueWorkItem(lItem));
    EXPECT_EQ(mUserEvent.WaitUntilSignaled(INFINITE), lCase.mExpected);
    EXPECT_EQ(mUser.mSize, lCase.mExpectedSize);
    EXPECT_EQ(mUser.mImageID, lCase.mImageID1);
    EXPECT_EQ(mUser.mLostPacketCount, 3u);
    EXPECT_EQ(mUser.mImageStatus, 1u);
    EXPECT_EQ(mUser.mReserved[0], 0xAB) << "other bytes stay";
  }
}

TEST_F(MediumWorkerTest, WaitsForTheSecondHalfHoweverLateItComes) {
  MediumWorkItem* lItem = Take();
  ASSERT_TRUE(mWorker.QueueWorkItem(lItem));
  Finish(lItem, 1, 0, 3, 10);
  EXPECT_FALSE(mUserEvent.IsSignaled());
  // Half 0 has not come in, so nothing can have completed yet.
  Finish(lItem, 0, TB_RESULT_TIMEOUT, 3, 10);
  EXPECT_EQ(mUserEvent.WaitUntilSignaled(INFINITE), TB_RESULT_TIMEOUT);
}

// Items are recycled: grabs one after the other need one item; eight may run at once.
TEST_F(MediumWorkerTest, RecyclesItemsAndRefusesANinthRunningGrab) {
  for (int i = 0; i < 9; ++i) {
    mUserEvent.Reset();
    MediumWorkItem* lItem = Take();
    Finish(lItem, 0, 0, 1, 1);
    Finish(lItem, 1, 0, 1, 1);
    ASSERT_TRUE(mWorker.QueueWorkItem(lItem));
    mUserEvent.WaitUntilSignaled(INFINITE);
  }
  EXPECT_EQ(mWorker.GetAllocatedCount(), 1u);

  std::vector<std::unique_ptr<TbResultEvent>> lEvents;
  std::vector<DriverSharedMemory> lBlocks(9);
  std::vector<MediumWorkItem*> lItems;
  for (int i = 0; i < 9; ++i) {
    lEvents.push_back(std::make_unique<TbResultEvent>(true, false));
    MediumWorkItem* lItem = mWorker.GetFreeWorkItem();
    ASSERT_NE(lItem, nullptr);
    lItem->SetUserEvent(lEvents.back().get());
    lItem->SetUserSharedMemory(&lBlocks[i]);
    lItems.push_back(lItem);
  }
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(mWorker.QueueWorkItem(lItems[i]));
  EXPECT_FALSE(mWorker.HasRunningRoom());
  EXPECT_FALSE(mWorker.QueueWorkItem(lItems[8])) << "the ninth stays the caller's";
  for (int i = 0; i < 8; ++i) {
    Finish(lItems[i], 0, 0, 1, 1);
    Finish(lItems[i], 1, 0, 1, 1);
    EXPECT_EQ(lEvents[i]->WaitUntilSignaled(INFINITE), 0u);
  }
  // Eight in the pool: a ninth released item is deleted, not kept.
  EXPECT_TRUE(mWorker.HasRunningRoom());
  ASSERT_EQ(mWorker.GetFreeCount(), 8u);
  mWorker.ReleaseWorkItem(lItems[8]);
  EXPECT_EQ(mWorker.GetFreeCount(), 8u);
  EXPECT_EQ(mWorker.GetAllocatedCount(), 9u);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "RecordingRetryEngine.h"
#include "RetryList.h"
#include "Win32Clock.h"

using Ids = std::vector<USHORT>;

class RetryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mEngine.SetRequestBudget(0);  // the budget has a test of its own
    mList.SetRetryEngine(&mEngine);
    mList.SetChannel(2);
    mList.Reset(512);
    mList.SetImageId(100);
    mList.SetPacketSize(1440);
  }
  RecordingRetryEngine mEngine;
  RetryList mList;
};

TEST_F(RetryListTest, CapacityIsClampedAndAFullRingEmptiesTheList) {
  mList.Reset(1);
  EXPECT_EQ(mList.GetListSize(), 2u);
  EXPECT_TRUE(mList.AddRetries(7, 7));
  EXPECT_FALSE(mList.AddRetries(8, 8));
  EXPECT_TRUE(mList.IsEmpty());
  EXPECT_EQ(mList.GetListSize(), 4096u);
  mList.Reset(5000);
  EXPECT_EQ(mList.GetListSize(), 4096u);

  mList.Reset(512);
  EXPECT_FALSE(mList.AddRetries(0, 599));
  EXPECT_TRUE(mList.IsEmpty());
  EXPECT_EQ(mList.GetListSize(), 4096u);
  EXPECT_EQ(mList.GetFirstPacketId(), 0xFFFF);
}

TEST_F(RetryListTest, RequestsCarryTheResendLayout) {
  mEngine.SetRequestCounter(0xFFFF);
  EXPECT_TRUE(mList.AddRetries(3, 4));
  ASSERT_EQ(mEngine.mSent.size(), 2u);
  EXPECT_EQ(mEngine.mSent[0].mChannel, 2u);
  EXPECT_EQ(mEngine.mSent[0].mRequest.mRequestID, 0xFFFF);
  EXPECT_EQ(mEngine.mSent[1].mRequest.mRequestID, 0);  // the counter wraps
  EXPECT_EQ(mEngine.mSent[1].mRequest.mPacketID, 4);
  EXPECT_EQ(mEngine.mSent[1].mRequest.mBlockID, 100u);
  EXPECT_EQ(mEngine.mSent[1].mRequest.mCheckWord, 1440u * 4 + 100);
  // The first ID goes in even when it is above the last one.
  EXPECT_TRUE(mList.AddRetries(9, 2));
  EXPECT_EQ(mEngine.PacketIds(), (Ids{3, 4, 9}));
  // A range that ends at the highest ID stops there.
  EXPECT_TRUE(mList.AddRetries(0xFFFE, 0xFFFF));
  EXPECT_EQ(mList.GetCount(), 5u);
  EXPECT_EQ(mList.GetFirstPacketId(), 3);
}

TEST_F(RetryListTest, AResentPacketOutOfOrderAsksNothingAgain) {
  mList.AddRetries(3, 5);
  mEngine.mSent.clear();
  bool lFound = false;
  EXPECT_TRUE(mList.RemoveRetry(5, &lFound));
  EXPECT_TRUE(lFound);
  // 3 and 4 may still be on their way: asking for them again would double the traffic.
  EXPECT_TRUE(mEngine.mSent.empty());
  EXPECT_EQ(mList.GetCount(), 2u);
  EXPECT_EQ(mList.GetFirstPacketId(), 3);
  EXPECT_TRUE(mList.RemoveRetry(4, &lFound));
  EXPECT_TRUE(lFound);
  EXPECT_TRUE(mList.RemoveRetry(5, &lFound));  // a duplicate
  EXPECT_FALSE(lFound);
  EXPECT_EQ(mList.GetCount(), 1u);
  mList.ResendRequests();  // only 3 is left to ask for
  EXPECT_EQ(mEngine.PacketIds(), (Ids{3}));
}

TEST_F(RetryListTest, ARequestedIdIsAskedAgainOnlyOnceOverdue) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  mList.SetRepeatInterval(20 * 10000);  // 20 ms
  mList.AddRetries(1, 2);
  tbplatform::Clock::Advance(10 * tbplatform::kMillisecond);
  mList.AddRetries(7, 7);
  mEngine.mSent.clear();
  mList.ResendRequests();  // nothing overdue
  EXPECT_TRUE(mEngine.mSent.empty());
  tbplatform::Clock::Advance(10 * tbplatform::kMillisecond);
  mList.ResendRequests();
  mList.ResendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{1, 2}));
  tbplatform::Clock::Advance(10 * tbplatform::kMillisecond);
  mList.ResendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{1, 2, 7}));
}

// A device that answers in 2 ms gets its lost answers asked for again after 8 ms (two clock
// ticks), well within a fast stream's history, not after the whole packet time-out; a slow
// answer widens the interval at once, so what is on its way is not asked for twice; and the
// packet time-out stays the limit.
TEST_F(RetryListTest, TheRepeatIntervalFollowsHowFastTheDeviceAnswers) {
  using tbplatform::Clock;
  using tbplatform::kMillisecond;
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  mList.SetRepeatInterval(100 * 10000);  // the packet time-out, 100 ms
  mList.AddRetries(1, 4);
  mEngine.mSent.clear();
  Clock::Advance(50 * kMillisecond);
  mList.ResendRequests();  // no answer yet: the packet time-out holds
  EXPECT_TRUE(mEngine.mSent.empty());
  Clock::Advance(50 * kMillisecond);  // t = 100 ms: 1 to 4 are asked again
  mList.ResendRequests();
  ASSERT_EQ(mEngine.PacketIds(), (Ids{1, 2, 3, 4}));
  mEngine.mSent.clear();

  bool lFound = false;
  Clock::Advance(2 * kMillisecond);
  ASSERT_TRUE(mList.RemoveRetry(4, &lFound));  // answered after 2 ms
  ASSERT_TRUE(lFound);
  mList.ResendRequests();
  EXPECT_TRUE(mEngine.mSent.empty());
  Clock::Advance(6 * kMillisecond);  // 8 ms since they were asked
  mList.ResendRequests();
  ASSERT_EQ(mEngine.PacketIds(), (Ids{1, 2, 3}));
  mEngine.mSent.clear();

  Clock::Advance(30 * kMillisecond);
  ASSERT_TRUE(mList.RemoveRetry(3, &lFound));  // answered after 30 ms: 60 ms from now on
  ASSERT_TRUE(lFound);
  Clock::Advance(20 * kMillisecond);  // 50 ms since 1 and 2 were asked
  mList.ResendRequests();
  EXPECT_TRUE(mEngine.mSent.empty());
  Clock::Advance(10 * kMillisecond);
  mList.ResendRequests();
  ASSERT_EQ(mEngine.PacketIds(), (Ids{1, 2}));
  mEngine.mSent.clear();

  Clock::Advance(90 * kMillisecond);
  ASSERT_TRUE(mList.RemoveRetry(2, &lFound));  // 90 ms: twice that exceeds the packet time-out
  Clock::Advance(10 * kMillisecond);
  mList.ResendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{1}));
}

TEST_F(RetryListTest, TheBudgetSpreadsABurstOverWindowsInListOrder) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  mEngine.SetRequestBudget(4);
  RetryList lOther;  // a second channel of the connection shares the budget
  lOther.SetRetryEngine(&mEngine);
  lOther.Reset(512);
  mList.AddRetries(10, 15);
  lOther.AddRetries(100, 100);
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 13}));
  bool lFound = true;
  mList.RemoveRetry(14, &lFound);  // waiting for the budget: not requested yet
  EXPECT_FALSE(lFound);
  mList.SendRequests();  // the same window: nothing more
  EXPECT_EQ(mEngine.mSent.size(), 4u);
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  lOther.SendRequests();
  mList.SendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 13, 100, 14, 15}));
  // A round of repeats cut short by the budget goes on in the next window.
  mEngine.mSent.clear();
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  mList.ResendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 13}));
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  mList.SendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 13, 14, 15}));
}

TEST_F(RetryListTest, UnsentEntriesAreNotFoundAndGoOutFirstOnTheNextRound) {
  mEngine.mBuffersLeft = 1;
  mList.AddRetries(10, 12);
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10}));
  bool lFound = true;
  EXPECT_TRUE(mList.RemoveRetry(11, &lFound));  // in the list, not requested yet
  EXPECT_FALSE(lFound);
  mEngine.mBuffersLeft = -1;
  mList.AddRetries(20, 20);
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 20}));
  mEngine.mSent.clear();
  mList.ResendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{10, 11, 12, 20}));
}

TEST_F(RetryListTest, ARequestTheTransmitPathDroppedStaysUnsent) {
  mEngine.mDropsLeft = 1;
  EXPECT_TRUE(mList.AddRetries(1, 2));
  EXPECT_TRUE(mEngine.mSent.empty());
  bool lFound = true;
  EXPECT_TRUE(mList.RemoveRetry(1, &lFound));  // never requested: not found
  EXPECT_FALSE(lFound);
  mList.SendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{1, 2}));
}

TEST_F(RetryListTest, RemovingAboveTheLastPacketKeepsOrderAndWhatIsUnsent) {
  mEngine.mBuffersLeft = 3;
  mList.AddRetries(3, 8);  // 3, 4, 5 requested; 6, 7, 8 wait for buffers
  mList.RemoveAbove(6);
  EXPECT_EQ(mList.GetCount(), 4u);
  mEngine.mBuffersLeft = -1;
  mList.SendRequests();
  EXPECT_EQ(mEngine.PacketIds(), (Ids{3, 4, 5, 6}));
  mList.RemoveAbove(2);
  EXPECT_TRUE(mList.IsEmpty());
  EXPECT_EQ(mList.GetFirstPacketId(), 0xFFFF);
  mList.SendRequests();
  EXPECT_EQ(mEngine.mSent.size(), 4u);
}

TEST_F(RetryListTest, TheLowestOpenIdFollowsEveryChangeOfTheList) {
  // Random adds, found and unknown resends, cuts and resets against a plain model of the list.
  std::mt19937 lRandom(5);
  std::deque<USHORT> lModel;
  USHORT lNext = 0;
  for (int lStep = 0; lStep < 20000; ++lStep) {
    const int lOp = static_cast<int>(lRandom() % 100);
    if (lOp < 40) {
      const USHORT lCount = static_cast<USHORT>(1 + lRandom() % 40);
      lNext = static_cast<USHORT>(lNext + lRandom() % 5);
      if (lNext > 60000) {  // IDs stay unique: the list starts over
        mList.Reset(4096);
        lModel.clear();
        lNext = 0;
      }
      if (lModel.size() + lCount >= mList.GetListSize()) continue;
      ASSERT_TRUE(mList.AddRetries(lNext, static_cast<USHORT>(lNext + lCount - 1)));
      for (USHORT i = 0; i < lCount; ++i) lModel.push_back(static_cast<USHORT>(lNext + i));
      lNext = static_cast<USHORT>(lNext + lCount);
    } else if (lOp < 90 && !lModel.empty()) {
      const size_t lAt = lRandom() % lModel.size();
      const USHORT lId = lModel[lAt];
      bool lFound = false;
      ASSERT_TRUE(mList.RemoveRetry(lId, &lFound));
      ASSERT_TRUE(lFound);
      lModel.erase(lModel.begin() + lAt);
    } else if (lOp < 97 && !lModel.empty()) {
      const USHORT lLast = lModel[lRandom() % lModel.size()];
      mList.RemoveAbove(lLast);
      lModel.erase(std::remove_if(lModel.begin(), lModel.end(), [&](USHORT aId) { return aId > lLast; }),
                   lModel.end());
    } else {
      mList.Reset(4096);
      lModel.clear();
    }
    ASSERT_EQ(mList.GetCount(), lModel.size()) << lStep;
    const USHORT lLowest = lModel.empty() ? 0xFFFF : *std::min_element(lModel.begin(), lModel.end());
    ASSERT_EQ(mList.GetFirstPacketId(), lLowest) << lStep;
  }
}

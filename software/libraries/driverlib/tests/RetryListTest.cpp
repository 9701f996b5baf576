#include <gtest/gtest.h>

#include "RecordingRetryEngine.h"
#include "RetryList.h"

using Ids = std::vector<USHORT>;

class RetryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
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

TEST_F(RetryListTest, AResentPacketRequeuesTheOnesRequestedBeforeIt) {
  mList.AddRetries(3, 5);
  mEngine.mSent.clear();
  bool lFound = false;
  EXPECT_TRUE(mList.RemoveRetry(5, &lFound));
  EXPECT_TRUE(lFound);
  EXPECT_EQ(mEngine.PacketIds(), (Ids{3, 4}));
  EXPECT_EQ(mList.GetCount(), 2u);
  EXPECT_TRUE(mList.RemoveRetry(3, &lFound));
  EXPECT_TRUE(lFound);
  EXPECT_TRUE(mList.RemoveRetry(5, &lFound));  // a duplicate
  EXPECT_FALSE(lFound);
  EXPECT_EQ(mList.GetCount(), 1u);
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

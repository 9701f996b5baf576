// The channels of a connection: created by their first request with the stored time-outs,
// refused without memory, and late copies of a finished image kept away from the next request.
#include <gtest/gtest.h>

#include "ChannelList.h"
#include "ReceiverTestRig.h"

namespace {

class ChannelListTest : public ::testing::Test {
 protected:
  void SetUp() override { SyncGroup::ResetAll(); }
  void TearDown() override { SyncGroup::ResetAll(); }

  PVOID Token(ULONG aNumber) { return reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(0x2000 + aNumber)); }
  ULONG Push(ULONG aChannel, UserBuffer& aBuffer, ULONG aNumber) {
    return mList.PushRequest(aChannel, &aBuffer.mStatus, aBuffer.Data(), aBuffer.mSize, Token(aNumber),
                             TbDefaultReceiverSetting());
  }
  bool Deliver(ULONG aChannel, const ImageStreamGenerator::Packet& aPacket) {
    ChannelContext* lChannel = mList.Find(aChannel);
    return lChannel != nullptr && lChannel->ProcessPacket(aPacket.data(), static_cast<ULONG>(aPacket.size()));
  }
  void DeliverAll(ULONG aChannel, const ImageStreamGenerator& aStream) {
    for (const auto& lPacket : aStream.mPackets) Deliver(aChannel, lPacket);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  RecordingManager mManager;
  AnsweringLink mLink;
  ChannelList mList{&mManager, &mLink};
};

TEST_F(ChannelListTest, AFirstRequestCreatesItsChannelWithTheStoredTimeouts) {
  mList.SetRequestTimeout(200);
  EXPECT_EQ(mList.GetStoredFlags(), ChannelList::STORED_REQUEST);
  EXPECT_EQ(mList.Find(3), nullptr);
  UserBuffer lBuffer(4096);
  ASSERT_EQ(Push(3, lBuffer, 1), ChannelList::RESULT_DONE);
  ASSERT_NE(mList.Find(3), nullptr);
  EXPECT_EQ(mList.Find(3)->GetChannel(), 3u);
  EXPECT_EQ(mList.Find(0), nullptr);
  EXPECT_TRUE(mList.IsRequestPending());

  tbplatform::Clock::Advance(199 * tbplatform::kMillisecond);
  mList.VerifyTimeout();
  EXPECT_TRUE(mManager.mCompletions.empty());
  tbplatform::Clock::Advance(1 * tbplatform::kMillisecond);
  mList.VerifyTimeout();
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(1));  // the caller's own token comes back
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_TIMEOUT);
  EXPECT_FALSE(mList.IsRequestPending());

  // A time-out set later reaches the existing channel as well.
  mList.SetRequestTimeout(1000);
  ASSERT_EQ(Push(3, lBuffer, 2), ChannelList::RESULT_DONE);
  tbplatform::Clock::Advance(999 * tbplatform::kMillisecond);
  mList.VerifyTimeout();
  EXPECT_EQ(mManager.mCompletions.size(), 1u);
}

TEST_F(ChannelListTest, WithoutMemoryForTheChannelThePushIsRefused) {
  UserBuffer lBuffer(4096);
  tbkernel::PoolFailNext(1);
  EXPECT_EQ(Push(1, lBuffer, 1), ChannelList::RESULT_NO_MEMORY);
  EXPECT_EQ(mList.Find(1), nullptr);
  EXPECT_TRUE(mManager.mCompletions.empty());  // the caller completes it
  EXPECT_EQ(Push(1, lBuffer, 2), ChannelList::RESULT_DONE);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(ChannelContext::POOL_TAG), 1u);
}

TEST_F(ChannelListTest, RequestsAreCompletedAndAbortedPerChannel) {
  ImageStreamGenerator lStream(3000, 1000, 7);
  UserBuffer lFirst(4096), lSecond(4096);
  ASSERT_EQ(Push(0, lFirst, 1), ChannelList::RESULT_DONE);
  ASSERT_EQ(Push(1, lSecond, 2), ChannelList::RESULT_DONE);
  DeliverAll(1, lStream);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(2));
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_OK);
  EXPECT_TRUE(lSecond.Content(3000) == lStream.mImage);
  mList.AbordPendingRequest();
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  EXPECT_EQ(mManager.mCompletions[1].mToken, Token(1));
  EXPECT_EQ(mManager.mCompletions[1].mResult, TB_RESULT_ABORTED);
}

TEST_F(ChannelListTest, LateCopiesOfAFinishedImageNeverStartTheNextRequest) {
  ImageStreamGenerator lFive(3000, 1000, 5), lSix(3000, 1000, 6);
  UserBuffer lFirst(4096), lSecond(4096);
  ASSERT_EQ(Push(0, lFirst, 1), ChannelList::RESULT_DONE);
  DeliverAll(0, lFive);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  ASSERT_EQ(Push(0, lSecond, 2), ChannelList::RESULT_DONE);
  // A resend of image 5 answered twice, and a duplicate of its last packet.
  EXPECT_FALSE(Deliver(0, lFive.Resent(1)));
  EXPECT_FALSE(Deliver(0, lFive.mPackets[2]));
  EXPECT_EQ(mList.Find(0)->GetLateCopiesDropped(), 2u);
  EXPECT_EQ(lSecond.mStatus.mSize, 0u);
  DeliverAll(0, lSix);
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  EXPECT_EQ(mManager.mCompletions[1].mResult, TB_RESULT_OK);
  EXPECT_EQ(lSecond.mStatus.mImageID, ImageStreamGenerator::ImageIdOf(6));
  EXPECT_TRUE(lSecond.Content(3000) == lSix.mImage);

  // After a device restart its numbers start again: image 5 is new once more.
  UserBuffer lThird(4096);
  mList.AbordPendingRequest();
  ASSERT_EQ(Push(0, lThird, 3), ChannelList::RESULT_DONE);
  DeliverAll(0, lFive);
  ASSERT_EQ(mManager.mCompletions.size(), 3u);
  EXPECT_EQ(mManager.mCompletions[2].mResult, TB_RESULT_OK);
  EXPECT_TRUE(lThird.Content(3000) == lFive.mImage);
}

// The late-copy drop weighs block IDs against block IDs, whatever the trailer's image counter
// says, and lets a device that restarted be heard: the first packet of an older block sent as
// such, or a request that timed out, ends it. One request per image; the results in order.
TEST_F(ChannelListTest, BlockIdsDriftingFromImageIdsAndDeviceRestartsLoseNoImage) {
  struct Image {
    ULONG mBlock;
    USHORT mImageId;
    bool mFirstPacketLost;
    ULONG mResult;
  };
  struct Case {
    const char* mName;
    std::vector<Image> mImages;
  };
  const Case kCases[] = {
      {"BlocksFrom40000ImagesFrom0", {{40000, 0, false, 0}, {40001, 1, false, 0}, {40002, 2, false, 0}}},
      {"BlocksPast32768ImagesFarBehind", {{32770, 2, false, 0}, {32771, 3, false, 0}, {32772, 4, false, 0}}},
      {"ImagesFrom40000BlocksFrom0", {{0, 40000, false, 0}, {1, 40001, false, 0}, {2, 40002, false, 0}}},
      {"RestartAfterBlock501", {{500, 7, false, 0}, {501, 8, false, 0}, {0, 0, false, 0}, {1, 1, false, 0}}},
      // Its first block's packet 0 is lost: the rest looks late, the request times out, and
      // the next block is taken.
      {"RestartWithTheFirstPacketLost",
       {{500, 7, false, 0}, {0, 0, true, TB_RESULT_TIMEOUT}, {1, 1, false, 0}, {2, 2, false, 0}}},
  };
  mList.SetRequestTimeout(1000);
  mList.SetFirstPacketTimeout(1000);
  ULONG lNumber = 0;
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(lCase.mName);
    mList.AbordPendingRequest();  // a device of its own: nothing learnt of the case before
    mManager.mCompletions.clear();
    for (const Image& lImage : lCase.mImages) {
      SCOPED_TRACE(lImage.mBlock);
      ImageStreamGenerator lStream(3000, 1000, lImage.mBlock);
      lStream.mTrailer.mImageID = lImage.mImageId;
      lStream.Build();
      UserBuffer lBuffer(4096);
      const size_t lBefore = mManager.mCompletions.size();
      ASSERT_EQ(Push(0, lBuffer, ++lNumber), ChannelList::RESULT_DONE);
      for (size_t k = lImage.mFirstPacketLost ? 1 : 0; k < lStream.mPackets.size(); ++k) {
        Deliver(0, lStream.mPackets[k]);
      }
      for (int i = 0; i < 20 && mManager.mCompletions.size() == lBefore; ++i) {
        tbplatform::Clock::Advance(100 * tbplatform::kMillisecond);
        mList.VerifyTimeout();
      }
      ASSERT_EQ(mManager.mCompletions.size(), lBefore + 1);
      EXPECT_EQ(mManager.mCompletions.back().mResult, lImage.mResult);
      if (lImage.mResult == TB_RESULT_OK) {
        EXPECT_EQ(lBuffer.mStatus.mImageID, lImage.mImageId);
        EXPECT_TRUE(lBuffer.Content(3000) == lStream.mImage);
      }
    }
  }
}

TEST_F(ChannelListTest, AFifthRequestOverflowsAndEveryTokenComesBackOnce) {
  UserBuffer lBuffers[5] = {UserBuffer(4096), UserBuffer(4096), UserBuffer(4096), UserBuffer(4096),
                            UserBuffer(4096)};
  for (ULONG i = 0; i < 5; ++i) EXPECT_EQ(Push(2, lBuffers[i], i), ChannelList::RESULT_DONE);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(4));
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_OVERFLOW);
  mList.AbordPendingRequest();
  ASSERT_EQ(mManager.mCompletions.size(), 5u);
  for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(mManager.mCompletions[1 + i].mToken, Token(i));
  // The slots are free again: four more requests pend.
  for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(Push(2, lBuffers[i], 10 + i), ChannelList::RESULT_DONE);
  EXPECT_EQ(mManager.mCompletions.size(), 5u);
}

}  // namespace

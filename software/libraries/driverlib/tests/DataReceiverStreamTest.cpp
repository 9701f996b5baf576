// Whole images from our generator through the receiver under the impairments of a real
// link: loss with resends answered, reordering, duplicates, a lost trailer, block changes,
// time-outs, several pending requests and an abort.
#include "MalformedStreams.h"
#include "ReceiverTestRig.h"

namespace {

struct Impairment {
  double mLoss = 0;
  double mDuplicate = 0;
  double mSwap = 0;  // an adjacent pair arrives the other way round
};

// The order in which the link hands the packets over; counts what it did.
std::vector<ImageStreamGenerator::Packet> Impair(const ImageStreamGenerator& aStream, const Impairment& aImpairment,
                                                 std::mt19937& aRandom, ULONG* aLost, ULONG* aDuplicated) {
  std::uniform_real_distribution<double> lChance(0, 1);
  std::vector<ImageStreamGenerator::Packet> lOut;
  for (const auto& lPacket : aStream.mPackets) {
    if (lChance(aRandom) < aImpairment.mLoss) {
      ++*aLost;
      continue;
    }
    lOut.push_back(lPacket);
    if (lChance(aRandom) < aImpairment.mDuplicate) {
      lOut.push_back(lPacket);
      ++*aDuplicated;
    }
  }
  for (size_t i = 1; i < lOut.size(); ++i) {
    if (lChance(aRandom) < aImpairment.mSwap) std::swap(lOut[i - 1], lOut[i]);
  }
  return lOut;
}

}  // namespace

class ReceiverStreamTest : public ReceiverTest {
 protected:
  // Hands the packets over, each followed by the answers to the resends it caused.
  void Stream(const std::vector<ImageStreamGenerator::Packet>& aPackets) {
    for (const auto& lPacket : aPackets) {
      Deliver(lPacket);
      DrainAnswers();
    }
  }
};

TEST_F(ReceiverStreamTest, RandomLossIsRecoveredByteExactlyByResends) {
  for (double lLoss : {0.01, 0.05, 0.3}) {
    for (unsigned lSeed : {1u, 2u, 3u}) {
      std::mt19937 lRandom(lSeed);
      ULONG lBlock = 1000 + lSeed;
      ImageStreamGenerator lStream(64 * 1024, 1440, lBlock);
      mLink.mStreams[lBlock] = &lStream;
      UserBuffer lBuffer(64 * 1024);
      Push(lBuffer, lSeed);
      const size_t lRequestsBefore = mLink.mRequests.size();
      ULONG lLost = 0, lDuplicated = 0;
      Stream(Impair(lStream, Impairment{lLoss, 0, 0}, lRandom, &lLost, &lDuplicated));
      RunUntilIdle();
      SCOPED_TRACE(testing::Message() << "loss " << lLoss << " seed " << lSeed);
      ExpectImage(lBuffer, lStream);
      EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, lBuffer.mStatus.mExpectedResendCount);
      EXPECT_GE(lBuffer.mStatus.mLostPacketCount, lLost > 0 ? 1u : 0u);
      EXPECT_EQ(lBuffer.mStatus.mUnexpectedResendCount, 0u);
      // Every resend request that went out for the image, repeats included.
      EXPECT_EQ(lBuffer.mStatus.mResendRequestCount, mLink.mRequests.size() - lRequestsBefore);
      EXPECT_GE(lBuffer.mStatus.mResendRequestCount, lBuffer.mStatus.mLostPacketCount);
      ASSERT_EQ(mManager.mCompletions.back().mResult, TB_RESULT_OK);
      EXPECT_EQ(mManager.mCompletions.back().mBytes, 64u * 1024);
    }
  }
}

TEST_F(ReceiverStreamTest, ReorderedAndDuplicatedPacketsStillGiveTheImage) {
  for (unsigned lSeed : {4u, 5u, 6u, 7u}) {
    std::mt19937 lRandom(lSeed);
    ULONG lBlock = 2000 + lSeed;
    ImageStreamGenerator lStream(50000, 1000, lBlock);
    mLink.mStreams[lBlock] = &lStream;
    UserBuffer lBuffer(50000);
    Push(lBuffer, lSeed);
    ULONG lLost = 0, lDuplicated = 0;
    Stream(Impair(lStream, Impairment{0.02, 0.05, 0.1}, lRandom, &lLost, &lDuplicated));
    RunUntilIdle();
    SCOPED_TRACE(testing::Message() << "seed " << lSeed);
    ExpectImage(lBuffer, lStream);
    // Every packet found missing arrived once as an expected one; late originals and
    // duplicates that nobody waited for are the unexpected ones.
    EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, lBuffer.mStatus.mExpectedResendCount);
  }
}

TEST_F(ReceiverStreamTest, DuplicatesOfReceivedPacketsCountAsUnexpected) {
  ImageStreamGenerator lStream(10000, 1000, 42);
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  for (size_t i = 0; i + 1 < lStream.mPackets.size(); ++i) {
    Deliver(lStream.mPackets[i]);
    if (i % 3 == 0) Deliver(lStream.mPackets[i]);
  }
  Deliver(lStream.mPackets.back());
  ExpectImage(lBuffer, lStream);
  EXPECT_EQ(lBuffer.mStatus.mUnexpectedResendCount, 4u);  // packets 0, 3, 6, 9
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, 0u);
}

TEST_F(ReceiverStreamTest, LostTrailerIsAskedForAfterThePacketTimeout) {
  ImageStreamGenerator lStream(10000, 1440, 7);
  mLink.mStreams[7] = &lStream;
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  for (size_t i = 0; i + 1 < lStream.mPackets.size(); ++i) Deliver(lStream.mPackets[i]);
  EXPECT_TRUE(mLink.mRequests.empty());
  tbplatform::Clock::Advance(499 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();
  EXPECT_TRUE(mLink.mRequests.empty());
  tbplatform::Clock::Advance(1 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();
  ASSERT_EQ(mLink.mRequests.size(), 1u);
  EXPECT_EQ(mLink.mRequests[0].mPacketID, lStream.mPackets.size() - 1);
  DrainAnswers();
  ExpectImage(lBuffer, lStream);
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, 1u);
  EXPECT_EQ(lBuffer.mStatus.mExpectedResendCount, 1u);
}

TEST_F(ReceiverStreamTest, BlockChangeMidImageAsksForTheRestAndTheNextRequestTakesTheNewBlock) {
  ImageStreamGenerator lFirst(20000, 1440, 300), lSecond(20000, 1440, 301);
  mLink.mStreams[300] = &lFirst;
  mLink.mStreams[301] = &lSecond;
  UserBuffer lA(20000), lB(20000);
  Push(lA, 1);
  Push(lB, 2);
  for (size_t i = 0; i < 6; ++i) Deliver(lFirst.mPackets[i]);
  mLink.mAnswer = false;  // answers come later
  Deliver(lSecond.mPackets[0]);
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::COMPLETING);
  EXPECT_EQ(mReceiver.Request(1).GetState(), DataReceiverRequest::RECEIVING);
  EXPECT_EQ(lA.mStatus.mLostPacketCount, lFirst.mPackets.size() - 6);
  EXPECT_EQ(lA.mStatus.mSize, 6u * 1440);
  ULONG lAsked = static_cast<ULONG>(mLink.mRequests.size());
  EXPECT_EQ(lAsked, lFirst.mPackets.size() - 6);
  for (size_t i = 1; i < lSecond.mPackets.size(); ++i) Deliver(lSecond.mPackets[i]);
  EXPECT_EQ(mLink.mRequests.size(), lAsked);  // the same new block asks nothing again
  EXPECT_TRUE(mManager.mCompletions.empty());  // B is done but waits behind A
  EXPECT_EQ(mReceiver.Request(1).GetState(), DataReceiverRequest::COMPLETED);
  for (size_t i = 6; i < lFirst.mPackets.size(); ++i) Deliver(lFirst.Resent(static_cast<ULONG>(i)));
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(1));
  EXPECT_EQ(mManager.mCompletions[1].mToken, Token(2));
  EXPECT_EQ(mManager.mCompletions[1].mBytes, 20000u);
  ExpectImage(lA, lFirst);
  ExpectImage(lB, lSecond);
}

// B is done but waits behind A, which waits for resends; C waits for its first packet. A
// second copy of one of B's packets (a duplicate, or an answer asked for twice) comes then:
// taken by C, C would ask for all of B again and B's answers would be dropped as late.
TEST_F(ReceiverStreamTest, ALateCopyOfAFrameDoneBehindAnOlderOneStartsNoYoungerRequest) {
  ImageStreamGenerator lFirst(20000, 1440, 300), lSecond(20000, 1440, 301), lThird(20000, 1440, 302);
  mLink.mStreams[300] = &lFirst;
  mLink.mStreams[301] = &lSecond;
  UserBuffer lA(20000), lB(20000), lC(20000);
  Push(lA, 1);
  Push(lB, 2);
  Push(lC, 3);
  mLink.mAnswer = false;
  for (size_t i = 1; i < lFirst.mPackets.size(); ++i) Deliver(lFirst.mPackets[i]);
  DeliverAll(lSecond);
  ASSERT_EQ(mReceiver.Request(1).GetState(), DataReceiverRequest::COMPLETED);
  const size_t lAsked = mLink.mRequests.size();
  for (const ULONG lId : {0u, 5u, 13u}) {
    Deliver(lSecond.Resent(lId));
    Deliver(lSecond.mPackets[lId]);
  }
  EXPECT_EQ(mReceiver.Request(2).GetState(), DataReceiverRequest::INIT);
  EXPECT_EQ(mLink.mRequests.size(), lAsked);
  DeliverAll(lThird);
  EXPECT_EQ(mReceiver.Request(2).GetState(), DataReceiverRequest::COMPLETED);
  Deliver(lFirst.Resent(0));
  ASSERT_EQ(mManager.mCompletions.size(), 3u);
  ExpectImage(lA, lFirst);
  ExpectImage(lB, lSecond);
  ExpectImage(lC, lThird);
}

TEST_F(ReceiverStreamTest, BlockChangeWithoutResendOnNewBlockEndsWithTimeout) {
  ImageStreamGenerator lFirst(20000, 1440, 300), lSecond(20000, 1440, 301);
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mFlags &= ~DataReceiverSetting::FLAG_RESEND_ON_NEW_BLOCK;
  UserBuffer lA(20000), lB(20000);
  Push(lA, 1, lSetting);
  Push(lB, 2, lSetting);
  for (size_t i = 0; i < 6; ++i) Deliver(lFirst.mPackets[i]);
  // A ends; the packet then goes round again and starts B, which completes nothing.
  EXPECT_FALSE(Deliver(lSecond.mPackets[0]));
  EXPECT_EQ(lA.mStatus.mResult, TB_RESULT_TIMEOUT);
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::RECEIVING);
  EXPECT_EQ(lA.mStatus.mSize, 6u * 1440);
  for (size_t i = 1; i < lSecond.mPackets.size(); ++i) Deliver(lSecond.mPackets[i]);
  ExpectImage(lB, lSecond);
  // A packet of the older block while B received counts as ignored.
  UserBuffer lC(20000);
  Push(lC, 3, lSetting);
  ImageStreamGenerator lThird(20000, 1440, 302);
  Deliver(lThird.mPackets[0]);
  Deliver(lSecond.mPackets[3]);
  EXPECT_EQ(lC.mStatus.mIgnoredPacketCount, 1u);
}

TEST_F(ReceiverStreamTest, OldestWaitingForResendsSendsThemOnceForEachNewBlock) {
  ImageStreamGenerator lFirst(10000, 1000, 50), lSecond(10000, 1000, 51), lThird(10000, 1000, 52);
  mLink.mAnswer = false;
  UserBuffer lA(10000), lB(10000);
  Push(lA, 1);
  Push(lB, 2);
  for (size_t i = 0; i < lFirst.mPackets.size(); ++i) {
    if (i != 2 && i != 4) Deliver(lFirst.mPackets[i]);
  }
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::COMPLETING);
  ASSERT_EQ(mLink.mRequests.size(), 2u);
  // A new block before the packet time-out has passed: the requests are not overdue yet.
  Deliver(lSecond.mPackets[0]);
  Deliver(lSecond.mPackets[1]);
  EXPECT_EQ(mLink.mRequests.size(), 2u);
  EXPECT_EQ(mReceiver.Request(1).GetState(), DataReceiverRequest::RECEIVING);
  // Yet another block once they are overdue: both asked for once more, once (and B asks
  // for its rest).
  tbplatform::Clock::Advance(500 * tbplatform::kMillisecond);
  Deliver(lThird.mPackets[0]);
  EXPECT_EQ(mLink.mRequests.size(), 2u + 2u + (lSecond.mPackets.size() - 2));
  Deliver(lThird.mPackets[1]);
  auto lForBlock = [&](ULONG aBlock) {
    return std::count_if(mLink.mRequests.begin(), mLink.mRequests.end(),
                         [&](const ResendRequest& r) { return r.mBlockID == aBlock; });
  };
  EXPECT_EQ(lForBlock(50), 4);
  EXPECT_EQ(lForBlock(51), static_cast<long>(lSecond.mPackets.size()) - 2);
}

// The storm: answers that come out of order once made every answer ask again for the ones
// before it, and each new block or time-out asked for the whole list again, so lost answers
// multiplied the requests. Now each lost packet is asked for once per packet time-out.
TEST_F(ReceiverStreamTest, OutOfOrderAnswersAndNewBlocksAskForNothingAgain) {
  ImageStreamGenerator lStream(100 * 1000, 1000, 70);
  ImageStreamGenerator lNext(100 * 1000, 1000, 71);
  mLink.mStreams[70] = &lStream;
  mLink.mStreams[71] = &lNext;
  UserBuffer lA(100 * 1000), lB(100 * 1000);
  Push(lA, 1);
  Push(lB, 2);
  mLink.mAnswer = true;
  for (size_t i = 0; i < lStream.mPackets.size(); ++i) {
    if (i >= 20 && i < 40) continue;  // a burst of 20
    Deliver(lStream.mPackets[i]);
  }
  ASSERT_EQ(mLink.mRequests.size(), 20u);
  // The answers arrive last first, one of them lost; the next block starts meanwhile.
  std::reverse(mLink.mQueue.begin(), mLink.mQueue.end());
  mLink.mQueue.erase(mLink.mQueue.begin() + 5);
  Deliver(lNext.mPackets[0]);
  DrainAnswers();
  Deliver(lNext.mPackets[1]);
  EXPECT_EQ(mLink.mRequests.size(), 20u);
  EXPECT_EQ(lA.mStatus.mUnexpectedResendCount, 0u);
  EXPECT_TRUE(mManager.mCompletions.empty());
  // Once overdue the one lost answer is asked for again, and only it.
  RunUntilIdle(500, 1);
  DrainAnswers();
  ASSERT_EQ(mLink.mRequests.size(), 21u);
  EXPECT_EQ(mLink.mRequests.back().mPacketID, 34);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  ExpectImage(lA, lStream);
  EXPECT_EQ(lA.mStatus.mExpectedResendCount, 20u);
}

TEST_F(ReceiverStreamTest, RequestsTheBudgetHeldBackGoOutForEveryPendingRequest) {
  ImageStreamGenerator lFirst(10000, 1000, 90), lSecond(10000, 1000, 91);
  mLink.mAnswer = false;
  mLink.SetRequestBudget(3);
  UserBuffer lA(10000), lB(10000);
  Push(lA, 1);
  Push(lB, 2);
  for (size_t i : {0, 5, 6, 9}) Deliver(lFirst.mPackets[i]);  // A misses 1-4, 7, 8
  for (size_t i : {0, 3}) Deliver(lSecond.mPackets[i]);       // B misses 1, 2 (A its last, 10)
  ASSERT_EQ(mLink.mRequests.size(), 3u);
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  mReceiver.SendResendRequests();
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  mReceiver.SendResendRequests();
  std::vector<std::pair<ULONG, USHORT>> lAsked;
  for (const ResendRequest& r : mLink.mRequests) lAsked.emplace_back(r.mBlockID, r.mPacketID);
  EXPECT_EQ(lAsked, (std::vector<std::pair<ULONG, USHORT>>{
                        {90, 1}, {90, 2}, {90, 3}, {90, 4}, {90, 7}, {90, 8}, {90, 10}, {91, 1}, {91, 2}}));
}

TEST_F(ReceiverStreamTest, FourPendingRequestsCompleteInPushOrder) {
  std::vector<std::unique_ptr<ImageStreamGenerator>> lStreams;
  std::vector<std::unique_ptr<UserBuffer>> lBuffers;
  for (ULONG i = 0; i < 4; ++i) {
    lStreams.push_back(std::make_unique<ImageStreamGenerator>(30000, 1440, 10 + i));
    mLink.mStreams[10 + i] = lStreams.back().get();
    lBuffers.push_back(std::make_unique<UserBuffer>(30000));
    ASSERT_EQ(Push(*lBuffers.back(), i), TB_RESULT_OK);
  }
  std::mt19937 lRandom(99);
  for (ULONG i = 0; i < 4; ++i) {
    ULONG lLost = 0, lDuplicated = 0;
    Stream(Impair(*lStreams[i], Impairment{0.03, 0, 0.05}, lRandom, &lLost, &lDuplicated));
  }
  RunUntilIdle();
  ASSERT_EQ(mManager.mCompletions.size(), 4u);
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(mManager.mCompletions[i].mToken, Token(i));
    EXPECT_EQ(mManager.mCompletions[i].mResult, TB_RESULT_OK) << i;
    ExpectImage(*lBuffers[i], *lStreams[i]);
  }
}

TEST_F(ReceiverStreamTest, UnansweredResendsAreRepeatedUntilTheRequestTimesOut) {
  ImageStreamGenerator lStream(10000, 1000, 60);
  mLink.mAnswer = false;
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  for (size_t i = 0; i < lStream.mPackets.size(); ++i) {
    if (i != 5) Deliver(lStream.mPackets[i]);
  }
  ASSERT_EQ(mLink.mRequests.size(), 1u);
  RunUntilIdle(500, 200);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_TIMEOUT);
  EXPECT_EQ(mManager.mCompletions[0].mBytes, 5000u);  // before the missing packet
  // Sent again at every packet time-out for the 60 s of the request.
  EXPECT_GE(mLink.mRequests.size(), 100u);
  EXPECT_LE(mLink.mRequests.size(), 125u);
}

TEST_F(ReceiverStreamTest, ResendsWithoutTransmitBufferGoOutOnTheNextRound) {
  ImageStreamGenerator lStream(10000, 1000, 61);
  mLink.mStreams[61] = &lStream;
  mLink.mBuffersLeft = 0;
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  for (size_t i = 0; i < lStream.mPackets.size(); ++i) {
    if (i != 2 && i != 3) Deliver(lStream.mPackets[i]);
  }
  EXPECT_TRUE(mLink.mRequests.empty());
  mLink.mBuffersLeft = -1;
  mReceiver.SendResendRequests();
  ASSERT_EQ(mLink.mRequests.size(), 2u);
  EXPECT_EQ(mLink.mRequests[0].mPacketID, 2);
  EXPECT_EQ(mLink.mRequests[1].mPacketID, 3);
  DrainAnswers();
  ExpectImage(lBuffer, lStream);
}

TEST_F(ReceiverStreamTest, AbortMidImageReportsTheBytesReceived) {
  ImageStreamGenerator lStream(10000, 1000, 62);
  UserBuffer lBuffer(10000), lNext(10000);
  Push(lBuffer, 1);
  Push(lNext, 2);
  for (size_t i = 0; i < 4; ++i) Deliver(lStream.mPackets[i]);
  mReceiver.AbordPendingRequest();
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_ABORTED);
  EXPECT_EQ(mManager.mCompletions[0].mBytes, 4000u);
  EXPECT_EQ(lBuffer.mStatus.mSize, 4000u);
  EXPECT_EQ(mManager.mCompletions[1].mBytes, 0u);
  EXPECT_FALSE(mReceiver.IsRequestPending());
  // Packets without a pending request are dropped.
  EXPECT_FALSE(Deliver(lStream.mPackets[4]));
}

TEST_F(ReceiverStreamTest, TwoReceiversInOneSyncGroupTakeTheSameFrame) {
  RecordingManager lOtherManager;
  DataReceiver lOther(1, &lOtherManager);
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mSyncGroup = 1;
  lSetting.mFlags |= 2u << DataReceiverSetting::SYNC_SLOT_SHIFT;
  ImageStreamGenerator lLeft99(5000, 1000, 99), lLeft100(5000, 1000, 100), lRight100(5000, 1000, 100);
  UserBuffer lA(5000), lB(5000);
  Push(lA, 1, lSetting);
  lOther.PushRequest(&lB.mStatus, lB.Data(), 5000, Token(2), lSetting);
  // The left device starts with frame 100; the right joins it; frame 99 is older: ignored.
  Deliver(lLeft100.mPackets[0]);
  lOther.ProcessPacket(lLeft99.mPackets[0].data(), static_cast<ULONG>(lLeft99.mPackets[0].size()));
  EXPECT_EQ(lOther.Request(0).GetState(), DataReceiverRequest::INIT);
  for (const auto& lPacket : lRight100.mPackets) lOther.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
  for (size_t i = 1; i < lLeft100.mPackets.size(); ++i) Deliver(lLeft100.mPackets[i]);
  ExpectImage(lA, lLeft100);
  ExpectImage(lB, lRight100);
  ASSERT_EQ(lOtherManager.mCompletions.size(), 1u);
  EXPECT_EQ(lOtherManager.mCompletions[0].mResult, TB_RESULT_OK);
}

// A partner that meets a newer frame moves the group on while this request is half way through
// the older one: what it took of the older frame is not kept under the newer frame's ID; it
// takes the newer frame whole, the packets it already had asked for again.
TEST_F(ReceiverStreamTest, AFrameTheGroupMovesOnFromIsNotMixedIntoTheNewerOne) {
  RecordingManager lOtherManager;
  DataReceiver lOther(1, &lOtherManager);
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mSyncGroup = 1;
  lSetting.mFlags |= 4u << DataReceiverSetting::SYNC_SLOT_SHIFT;
  ImageStreamGenerator lLeft100(5000, 1000, 100), lLeft101(5000, 1000, 101), lRight101(5000, 1000, 101);
  mLink.mStreams[101] = &lLeft101;
  UserBuffer lA(5000), lB(5000);
  Push(lA, 1, lSetting);
  lOther.PushRequest(&lB.mStatus, lB.Data(), 5000, Token(2), lSetting);
  auto lToOther = [&](const ImageStreamGenerator::Packet& aPacket) {
    lOther.ProcessPacket(aPacket.data(), static_cast<ULONG>(aPacket.size()));
  };
  for (size_t i = 0; i < 2; ++i) Deliver(lLeft100.mPackets[i]);
  for (const auto& lPacket : lRight101.mPackets) lToOther(lPacket);
  for (size_t i = 2; i < lLeft100.mPackets.size(); ++i) Deliver(lLeft100.mPackets[i]);
  for (size_t i = 1; i < lLeft101.mPackets.size(); ++i) {
    Deliver(lLeft101.mPackets[i]);
    DrainAnswers();
  }
  RunUntilIdle();
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_OK);
  ExpectImage(lA, lLeft101);
  EXPECT_EQ(lA.mStatus.mImageID, ImageStreamGenerator::ImageIdOf(101));
  ASSERT_EQ(lOtherManager.mCompletions.size(), 1u);
  ExpectImage(lB, lRight101);
}

// A device that missed the frame its partner completed in slot 5 sends the next one: the
// request of slot 5 cannot have it and lets it pass to the request of slot 6, whose frame it
// is; the request of slot 5 waits for its time-out alone.
TEST_F(ReceiverStreamTest, AFrameNewerThanTheGroupsGoesOnToTheNextRequest) {
  RecordingManager lOtherManager;
  DataReceiver lOther(1, &lOtherManager);
  DataReceiverSetting lSlots[2] = {TbDefaultReceiverSetting(), TbDefaultReceiverSetting()};
  for (ULONG i = 0; i < 2; ++i) {
    lSlots[i].mSyncGroup = 1;
    lSlots[i].mFlags |= (5u + i) << DataReceiverSetting::SYNC_SLOT_SHIFT;
  }
  ImageStreamGenerator lLeft100(5000, 1000, 100), lLeft101(5000, 1000, 101), lRight101(5000, 1000, 101);
  UserBuffer lA5(5000), lA6(5000), lB5(5000), lB6(5000);
  Push(lA5, 1, lSlots[0]);
  Push(lA6, 2, lSlots[1]);
  lOther.PushRequest(&lB5.mStatus, lB5.Data(), 5000, Token(3), lSlots[0]);
  lOther.PushRequest(&lB6.mStatus, lB6.Data(), 5000, Token(4), lSlots[1]);
  DeliverAll(lLeft100);
  for (const auto& lPacket : lRight101.mPackets) lOther.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
  DeliverAll(lLeft101);
  ExpectImage(lA5, lLeft100);
  ExpectImage(lA6, lLeft101);
  ExpectImage(lB6, lRight101);
  EXPECT_TRUE(lOtherManager.mCompletions.empty()) << "handed back after the request before it";
  for (int i = 0; i < 400 && lOtherManager.mCompletions.empty(); ++i) {
    tbplatform::Clock::Advance(500 * tbplatform::kMillisecond);
    lOther.VerifyTimeout();
  }
  ASSERT_EQ(lOtherManager.mCompletions.size(), 2u);
  EXPECT_EQ(lOtherManager.mCompletions[0].mResult, TB_RESULT_TIMEOUT);
  EXPECT_EQ(lOtherManager.mCompletions[1].mResult, TB_RESULT_OK);
}

TEST_F(ReceiverStreamTest, ALostLastPacketFixesTheImageSizeWhenItIsResent) {
  // The resends asked for after the time-out run up to the buffer's last packet; the resent
  // last packet shows the image ends before that and the request completes at once.
  struct Case {
    UCHAR mType;
    ULONG mImage, mBuffer, mPacket;
  } kCases[] = {
      {HDR_DATA_TYPE_TRAILER, 10000, 20000, 1000},  // a buffer twice the image
      {HDR_DATA_TYPE_PLAIN, 8192, 8192, 1024},      // exact: the trailer room is no packet
      {HDR_DATA_TYPE_TRAILER, 10000, 10000, 1440},
  };
  ULONG lBlock = 40;
  for (const Case& lCase : kCases) {
    ++lBlock;
    ImageStreamGenerator lStream(lCase.mImage, lCase.mPacket, lBlock, lCase.mType);
    mLink.mStreams[lBlock] = &lStream;
    mLink.mRequests.clear();
    mManager.mCompletions.clear();
    UserBuffer lBuffer(lCase.mBuffer);
    Push(lBuffer, lBlock);
    for (size_t i = 0; i + 1 < lStream.mPackets.size(); ++i) Deliver(lStream.mPackets[i]);
    tbplatform::Clock::Advance(500 * tbplatform::kMillisecond);
    mReceiver.VerifyTimeout();
    DrainAnswers();
    ASSERT_EQ(mManager.mCompletions.size(), 1u) << lCase.mImage << " in " << lCase.mBuffer;
    EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_OK);
    EXPECT_EQ(mManager.mCompletions[0].mBytes, lCase.mImage);
    EXPECT_TRUE(lBuffer.Content(lCase.mImage) == lStream.mImage);
    EXPECT_TRUE(lBuffer.GuardsIntact());
    // One round of requests, from the lost packet to the buffer's end.
    EXPECT_LE(mLink.mRequests.size(), (lCase.mBuffer + 32) / lCase.mPacket + 1 - (lStream.mPackets.size() - 1));
  }
}

TEST_F(ReceiverStreamTest, ATypeOneImageLargerThanItsBufferEndsAtOnceAndTheNextRequestGoesOn) {
  ImageStreamGenerator lLarge(20000, 1000, 50), lFitting(10000, 1000, 51);
  UserBuffer lA(10000), lB(10000);
  Push(lA, 1);
  Push(lB, 2);
  DeliverAll(lLarge);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(mManager.mCompletions[0].mBytes, 10000u);
  EXPECT_TRUE(lA.Content(10000) == std::vector<UCHAR>(lLarge.mImage.begin(), lLarge.mImage.begin() + 10000));
  EXPECT_TRUE(lA.GuardsIntact());
  DeliverAll(lFitting);
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  ExpectImage(lB, lFitting);
}

TEST_F(ReceiverStreamTest, ARequestStartingOnALastPacketLearnsNoPacketSizeFromIt) {
  ImageStreamGenerator lBefore(10000, 1440, 70), lNext(10000, 1440, 71);
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  Deliver(lBefore.mPackets.back());  // the short rest of an image already under way
  DeliverAll(lNext);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  ExpectImage(lBuffer, lNext);
}

TEST_F(ReceiverStreamTest, AnImageOfOnePacketArrivesBeforeAnyPacketSizeIsKnown) {
  ImageStreamGenerator lStream(1000, 1440, 72);
  ASSERT_EQ(lStream.mPackets.size(), 1u);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  DeliverAll(lStream);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  ExpectImage(lBuffer, lStream);
}

TEST_F(ReceiverStreamTest, AOnePacketImageTeachesNoPacketSizeToTheLargerImagesAfterIt) {
  ImageStreamGenerator lSmall(1000, 1440, 73), lBefore(10000, 1440, 74), lNext(10000, 1440, 75);
  UserBuffer lFirst(1000), lSecond(10000);
  Push(lFirst, 1);
  DeliverAll(lSmall);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  Push(lSecond, 2);
  Deliver(lBefore.mPackets.back());  // the image grew; this request starts on a last packet
  DeliverAll(lNext);
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  ExpectImage(lSecond, lNext);
}

TEST_F(ReceiverStreamTest, AResendTheTransmitPathDroppedGoesOutOnTheNextRound) {
  ImageStreamGenerator lStream(10000, 1000, 63);
  mLink.mStreams[63] = &lStream;
  mLink.mDropsLeft = 1;
  UserBuffer lBuffer(10000);
  Push(lBuffer, 1);
  for (size_t i = 0; i < lStream.mPackets.size(); ++i) {
    if (i != 2 && i != 3) Deliver(lStream.mPackets[i]);
  }
  EXPECT_TRUE(mLink.mRequests.empty());
  mReceiver.SendResendRequests();
  ASSERT_EQ(mLink.mRequests.size(), 2u);
  DrainAnswers();
  ExpectImage(lBuffer, lStream);
}

TEST_F(ReceiverStreamTest, AnErrorOfOneSyncMemberDropsTheFrameForItsPartnerAtOnce) {
  RecordingManager lOtherManager;
  DataReceiver lOther(1, &lOtherManager);
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mSyncGroup = 1;
  lSetting.mFlags |= 3u << DataReceiverSetting::SYNC_SLOT_SHIFT;
  ImageStreamGenerator lLeft(5000, 1000, 100), lRight(5000, 1000, 100);
  UserBuffer lA(5000), lB(5000);
  Push(lA, 1, lSetting);
  lOther.PushRequest(&lB.mStatus, lB.Data(), 5000, Token(2), lSetting);
  auto lToOther = [&](const ImageStreamGenerator::Packet& aPacket) {
    lOther.ProcessPacket(aPacket.data(), static_cast<ULONG>(aPacket.size()));
  };
  Deliver(lLeft.mPackets[0]);
  lToOther(lRight.mPackets[0]);
  ImageStreamGenerator::Packet lBad = lLeft.mPackets[1];
  lBad[1] |= FLAG_DATA_ERROR;
  Deliver(lBad);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_IMAGE_ERROR);
  // The partner's next packet of that frame ends its request: the frame is gone as a whole.
  lToOther(lRight.mPackets[1]);
  ASSERT_EQ(lOtherManager.mCompletions.size(), 1u);
  EXPECT_EQ(lOtherManager.mCompletions[0].mResult, TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lB.mStatus.mLostPacketCount, 0u);
}

TEST_F(ReceiverStreamTest, ALongBurstFillsMostOfA4096EntryListAndIsRecovered) {
  ImageStreamGenerator lStream(5000 * 1000, 1000, 80);
  mLink.mStreams[80] = &lStream;
  mLink.mAnswer = false;  // the answers come later, all together
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mMaxPendingResends = RetryList::MAX_CAPACITY;
  UserBuffer lBuffer(5000 * 1000);
  Push(lBuffer, 1, lSetting);
  for (size_t i = 0; i < lStream.mPackets.size(); ++i) {
    if (i < 100 || i >= 3600) Deliver(lStream.mPackets[i]);
  }
  // While the burst is open the status counts the bytes before its first packet.
  EXPECT_EQ(lBuffer.mStatus.mSize, 100u * 1000u);
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, 3500u);
  // The burst goes out within the engine's budget, window by window, in list order.
  const ULONG lBudget = mLink.GetRequestBudget();
  ASSERT_EQ(mLink.mRequests.size(), lBudget);
  for (int lWindow = 0; lWindow < 10 && mLink.mRequests.size() < 3500u; ++lWindow) {
    const size_t lBefore = mLink.mRequests.size();
    tbplatform::Clock::Advance(tbplatform::kMillisecond);
    mReceiver.SendResendRequests();
    ASSERT_LE(mLink.mRequests.size() - lBefore, lBudget);
  }
  ASSERT_EQ(mLink.mRequests.size(), 3500u);
  for (ULONG i = 0; i < 3500u; ++i) ASSERT_EQ(mLink.mRequests[i].mPacketID, 100 + i);
  // The first thousand answers close the front of the burst: the count moves with it.
  for (ULONG lId = 100; lId < 1100; ++lId) Deliver(lStream.Resent(lId));
  EXPECT_EQ(lBuffer.mStatus.mSize, 1100u * 1000u);
  mLink.mAnswer = true;
  RunUntilIdle();
  ExpectImage(lBuffer, lStream);
}

// A faulty device's image on the receiver every path shares: never reported good unless its
// bytes are the image sent; where the good packets answer the resends, the image is whole.
// The next image after each case arrives whole too, whatever the case taught the receiver.
TEST_F(ReceiverStreamTest, AMalformedStreamIsNeverAGoodImageWithWrongBytes) {
  ULONG lBlock = 500;
  for (const MalformedStream& lCase : kMalformedStreams) {
    SCOPED_TRACE(lCase.mName);
    mManager.mCompletions.clear();
    ImageStreamGenerator lStream(2048, 256, ++lBlock);
    mLink.mStreams[lBlock] = &lStream;
    UserBuffer lBuffer(2048);
    Push(lBuffer, lBlock);
    for (const auto& lPacket : lCase.mMake(lStream)) Deliver(lPacket);
    RunUntilIdle();
    ASSERT_EQ(mManager.mCompletions.size(), 1u);
    const ULONG lResult = mManager.mCompletions[0].mResult;
    EXPECT_TRUE(lBuffer.GuardsIntact());
    if (lResult == TB_RESULT_OK) {
      EXPECT_EQ(mManager.mCompletions[0].mBytes, 2048u);
      EXPECT_TRUE(lBuffer.Content(2048) == lStream.mImage) << "a good result with wrong bytes";
    }
    EXPECT_EQ(lResult == TB_RESULT_OK, lCase.mRecovers) << "result " << lResult;
    ImageStreamGenerator lNext(2048, 256, ++lBlock);
    mLink.mStreams[lBlock] = &lNext;
    UserBuffer lNextBuffer(2048);
    Push(lNextBuffer, lBlock);
    DeliverAll(lNext);
    RunUntilIdle();
    ExpectImage(lNextBuffer, lNext);
  }
}

// Where the channel knows the packet size the device was set to, a first packet cut short
// and naming its own length teaches nothing: in a two-packet image the last packet would
// otherwise land right behind it and the image come back good with a hole of the cut bytes.
TEST_F(ReceiverStreamTest, AKnownPacketSizeIsNotLearntFromACutFirstPacket) {
  mReceiver.SetExpectedPacketSize(256);
  ImageStreamGenerator lStream(300, 256, 41);
  ASSERT_EQ(lStream.mPackets.size(), 2u);
  mLink.mStreams[41] = &lStream;
  UserBuffer lBuffer(300);
  Push(lBuffer, 1);
  for (const auto& lPacket : malformed::CutFirstNamingItsLength(lStream)) Deliver(lPacket);
  RunUntilIdle();
  ExpectImage(lBuffer, lStream);
  // Nor from a padded one, nor does a last packet beyond it count.
  ImageStreamGenerator lNext(300, 256, 42);
  mLink.mStreams[42] = &lNext;
  UserBuffer lNextBuffer(300);
  Push(lNextBuffer, 2);
  auto lPadded = lNext.mPackets[0];
  lPadded.resize(lPadded.size() + 64, 0);
  malformed::SetLength(lPadded, 320);
  Deliver(lPadded);
  Deliver(lNext.mPackets[1]);
  RunUntilIdle();
  ExpectImage(lNextBuffer, lNext);
}

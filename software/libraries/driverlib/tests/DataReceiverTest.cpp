#include "ReceiverTestRig.h"

#include <functional>

namespace {

DataReceiverSetting Flags(ULONG aFlags) {
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mFlags = aFlags;
  return lSetting;
}

}  // namespace

TEST_F(ReceiverTest, InOrderImageCompletesByteExactWithQuietCounters) {
  ImageStreamGenerator lStream(10000, 1440, 77);
  mLink.mStreams[77] = &lStream;
  UserBuffer lBuffer(10000);
  ASSERT_EQ(Push(lBuffer, 1), TB_RESULT_OK);
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_OPERATION_PENDING);
  for (size_t i = 0; i + 1 < lStream.mPackets.size(); ++i) EXPECT_FALSE(Deliver(lStream.mPackets[i]));
  EXPECT_EQ(lBuffer.mStatus.mSize, 1440u * 6);
  EXPECT_TRUE(Deliver(lStream.mPackets.back()));
  ExpectImage(lBuffer, lStream);
  EXPECT_EQ(lBuffer.mStatus.mImageID, ImageStreamGenerator::ImageIdOf(77));
  EXPECT_EQ(lBuffer.mStatus.mSubChannelID, 3);
  EXPECT_EQ(lBuffer.mStatus.mTimestamp, 0x1234567u);
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount + lBuffer.mStatus.mIgnoredPacketCount +
                lBuffer.mStatus.mExpectedResendCount + lBuffer.mStatus.mUnexpectedResendCount,
            0u);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(1));
  EXPECT_EQ(mManager.mCompletions[0].mBytes, 10000u);
  EXPECT_EQ(mReceiver.GetPacketSize(), 1440u);
  EXPECT_TRUE(mLink.mRequests.empty());
}

TEST_F(ReceiverTest, StatisticsBlockCountsTheSteps) {
  FastStats lStatistics("DataReceiver", 57);
  mReceiver.SetStatistics(&lStatistics);
  ImageStreamGenerator lStream(1000, 100, 3);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  DeliverAll(lStream);
  Deliver(lStream.mPackets[0]);  // no request pending any more
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_PUSH), 1u);
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_PACKET), lStream.mPackets.size() + 1);
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_PACKET_NO_REQUEST), 1u);
  // Packet 0 starts the request; 1..10 arrive while it receives, each placed in order.
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_PACKET_INIT), 1u);
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_PACKET_RECEIVING), lStream.mPackets.size() - 1);
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_RECEIVE), lStream.mPackets.size());
  EXPECT_EQ(lStatistics.Get(DataReceiver::STAT_COMPLETE), 1u);
  mReceiver.SetStatistics(nullptr);
}

TEST_F(ReceiverTest, RequestStatisticsBlockCountsTheRequestSteps) {
  // Each scenario runs on a fresh block; counts: copier chosen, program refused, payloads
  // placed, last packets, received sizes computed, status block updates.
  struct Case {
    const char* mName;
    std::function<void()> mRun;
    ULONG mCounts[DataReceiverRequest::STAT_COUNTER_COUNT];
  };
  ImageStreamGenerator lSeven(10000, 1440, 77), lEleven(1000, 100, 9), lTen(10000, 1000, 62);
  UserBuffer lBuffer(10000);
  const Case lCases[] = {
      // Packets 0..5 update the status block, the last one completes it.
      {"in order", [&] { Push(lBuffer, 1); DeliverAll(lSeven); }, {1, 0, 7, 1, 6, 6}},
      // No copier chosen for the plain form; the trailer-only packet 10 is placed too.
      {"plain form",
       [&] {
         mReceiver.PushRequest(lBuffer.Data(), 128 + 1000, Token(2));
         DeliverAll(lEleven);
       },
       {0, 0, 11, 1, 10, 10}},
      // Packets 5..10 first (6 updates, the last waits for resends), then 0..4 answered;
      // the final resend completes without an update.
      {"resends answered",
       [&] {
         mLink.mAnswer = false;
         Push(lBuffer, 3);
         for (size_t i = 5; i < lEleven.mPackets.size(); ++i) Deliver(lEleven.mPackets[i]);
         for (ULONG i = 0; i < 5; ++i) Deliver(lEleven.Resent(i));
       },
       {1, 0, 11, 1, 10, 10}},
      // The abort's completion computes the received size once more.
      {"abort mid-image",
       [&] {
         Push(lBuffer, 4);
         for (size_t i = 0; i < 4; ++i) Deliver(lTen.mPackets[i]);
         mReceiver.AbordPendingRequest();
       },
       {1, 0, 4, 0, 5, 4}},
      {"invalid program",
       [&] {
         DataReceiverSetting lSetting = TbDefaultReceiverSetting();
         lSetting.mCopyOpCount = 1;
         lSetting.mCopyOps[0] = DataCopyOp{5, 3};
         Push(lBuffer, 5, lSetting);
         mReceiver.AbordPendingRequest();
       },
       {1, 1, 0, 0, 1, 0}},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    FastStats lStatistics("DataReceiverRequest", DataReceiverRequest::STAT_COUNTER_COUNT);
    mReceiver.SetRequestStatistics(&lStatistics);
    lCase.mRun();
    EXPECT_FALSE(mReceiver.IsRequestPending());
    for (ULONG i = 0; i < DataReceiverRequest::STAT_COUNTER_COUNT; ++i) {
      EXPECT_EQ(lStatistics.Get(i), lCase.mCounts[i]) << "counter " << i;
    }
    mReceiver.SetRequestStatistics(nullptr);
    mLink.mAnswer = true;
  }
}

TEST_F(ReceiverTest, FifthRequestIsRefusedAtOnceAndTheFourStay) {
  UserBuffer lBuffers[5] = {UserBuffer(1000), UserBuffer(1000), UserBuffer(1000), UserBuffer(1000), UserBuffer(1000)};
  for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(Push(lBuffers[i], i), TB_RESULT_OK);
  lBuffers[4].mStatus.mResult = 0xABCD;
  EXPECT_EQ(Push(lBuffers[4], 4), TB_RESULT_OVERFLOW);
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mToken, Token(4));
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_OVERFLOW);
  EXPECT_EQ(mManager.mCompletions[0].mBytes, 0u);
  EXPECT_EQ(lBuffers[4].mStatus.mResult, 0xABCDu);  // untouched
  EXPECT_EQ(mReceiver.GetPendingCount(), 4u);

  mReceiver.AbordPendingRequest();
  ASSERT_EQ(mManager.mCompletions.size(), 5u);
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(mManager.mCompletions[1 + i].mToken, Token(i));
    EXPECT_EQ(mManager.mCompletions[1 + i].mResult, TB_RESULT_ABORTED);
    EXPECT_EQ(lBuffers[i].mStatus.mResult, TB_RESULT_ABORTED);
  }
  EXPECT_FALSE(mReceiver.IsRequestPending());
}

TEST_F(ReceiverTest, PlainFormKeepsTheStatusBlockInFrontAndRefusesSmallBuffers) {
  ImageStreamGenerator lStream(1000, 100, 5);
  UserBuffer lBuffer(128 + 1000);
  EXPECT_EQ(mReceiver.PushRequest(lBuffer.Data(), 127, Token(0)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(mManager.mCompletions.empty());
  EXPECT_FALSE(mReceiver.IsRequestPending());
  ASSERT_EQ(mReceiver.PushRequest(lBuffer.Data(), 128 + 1000, Token(1)), TB_RESULT_OK);
  DeliverAll(lStream);
  DriverSharedMemory lStatus;
  std::memcpy(&lStatus, lBuffer.Data(), sizeof(lStatus));
  EXPECT_EQ(lStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(lStatus.mSize, 1000u);
  EXPECT_TRUE(std::equal(lStream.mImage.begin(), lStream.mImage.end(), lBuffer.Data() + 128));
  EXPECT_TRUE(lBuffer.GuardsIntact());
}

TEST_F(ReceiverTest, FirstPacketFiveAsksForTheFiveBeforeIt) {
  ImageStreamGenerator lStream(1000, 100, 9);  // packets 0..10, the last only the trailer
  mLink.mStreams[9] = &lStream;
  mLink.mAnswer = false;
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  for (size_t i = 5; i < lStream.mPackets.size(); ++i) Deliver(lStream.mPackets[i]);
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, 5u);
  ASSERT_EQ(mLink.mRequests.size(), 5u);
  for (USHORT i = 0; i < 5; ++i) {
    EXPECT_EQ(mLink.mRequests[i].mPacketID, i);
    EXPECT_EQ(mLink.mRequests[i].mBlockID, 9u);
  }
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_OPERATION_PENDING);
  EXPECT_EQ(lBuffer.mStatus.mSize, 0u);  // nothing before the first missing packet
  for (ULONG i = 0; i < 5; ++i) Deliver(lStream.Resent(i));
  ExpectImage(lBuffer, lStream);
  EXPECT_EQ(lBuffer.mStatus.mExpectedResendCount, 5u);
  EXPECT_EQ(lBuffer.mStatus.mResendRequestCount, 5u) << "each request sent is counted";
  Deliver(lStream.Resent(2));  // nobody waits any more
  EXPECT_EQ(mManager.mCompletions.size(), 1u);
}

// A request that starts on a block whose first packets went by before it was pushed (the
// caller was busy) asks for them as for any missing packet, but the stream lost none of them:
// only a gap behind the packets that went by is loss.
TEST_F(ReceiverTest, PacketsThatWentByBeforeTheRequestAreAskedForButNotLost) {
  struct Case {
    const char* mName;
    ULONG mPassedBlock;  // of which packets 0 .. mPassedUpTo - 1 reached no request (0: none)
    ULONG mPassedUpTo;
    ULONG mFirstTaken;  // the request's first packet of block 9
    ULONG mLost;
  };
  const Case lCases[] = {
      {"joined after five went by", 9, 5, 5, 0},
      {"joined after three went by, two lost on the way", 9, 3, 5, 2},
      {"only an older block went by", 8, 11, 5, 5},
      {"a whole image went by, the next taken from its start", 8, 11, 0, 0},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    DataReceiver lReceiver(0, &mManager);
    lReceiver.SetRetryEngine(&mLink);
    mLink.mRequests.clear();
    mLink.mAnswer = false;
    ImageStreamGenerator lPassed(1000, 100, lCase.mPassedBlock);
    for (ULONG i = 0; i < lCase.mPassedUpTo; ++i) {
      const auto& lPacket = lPassed.mPackets[i];
      lReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
    }
    ImageStreamGenerator lStream(1000, 100, 9);
    mLink.mStreams[9] = &lStream;
    UserBuffer lBuffer(1000);
    const DataReceiverSetting lSetting = TbDefaultReceiverSetting();
    ASSERT_EQ(lReceiver.PushRequest(&lBuffer.mStatus, lBuffer.Data(), lBuffer.mSize, Token(1), lSetting), TB_RESULT_OK);
    for (size_t i = lCase.mFirstTaken; i < lStream.mPackets.size(); ++i) {
      lReceiver.ProcessPacket(lStream.mPackets[i].data(), static_cast<ULONG>(lStream.mPackets[i].size()));
    }
    EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, lCase.mLost);
    ASSERT_EQ(mLink.mRequests.size(), lCase.mFirstTaken) << "every packet before the first taken is asked for";
    EXPECT_EQ(lBuffer.mStatus.mResendRequestCount, lCase.mFirstTaken);
    for (ULONG i = 0; i < lCase.mFirstTaken; ++i) {
      const auto lPacket = lStream.Resent(i);
      lReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
    }
    ExpectImage(lBuffer, lStream);
    EXPECT_EQ(lBuffer.mStatus.mExpectedResendCount, lCase.mFirstTaken);
    mManager.mCompletions.clear();
  }
}

TEST_F(ReceiverTest, GapWithoutResendOrSkipEndsWithDeviceError) {
  ImageStreamGenerator lStream(1000, 100, 9);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1, Flags(0));
  EXPECT_TRUE(Deliver(lStream.mPackets[5]));
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(lBuffer.mStatus.mSize, 0u);

  // Skipping instead: the gap stays, the image completes.
  UserBuffer lSkipping(1000);
  Push(lSkipping, 2, Flags(DataReceiverSetting::FLAG_SKIP_MISSING_PACKETS));
  ImageStreamGenerator lNext(1000, 100, 10);
  for (size_t i = 0; i < lNext.mPackets.size(); ++i) {
    if (i != 3) Deliver(lNext.mPackets[i]);
  }
  EXPECT_EQ(lSkipping.mStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(lSkipping.mStatus.mLostPacketCount, 1u);
}

// Skipping a gap leaves those bytes of the image unwritten: a good image with holes shows them
// as lost, even when the packets went by before the request was pushed. Only packets that are
// asked for again are spared from the loss count, and these never are.
TEST_F(ReceiverTest, SkippedPacketsThatWentByBeforeTheRequestCountLost) {
  ImageStreamGenerator lStream(1000, 100, 9);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Deliver(lStream.mPackets[i]));  // no request yet
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1, Flags(DataReceiverSetting::FLAG_SKIP_MISSING_PACKETS));
  for (size_t i = 3; i < lStream.mPackets.size(); ++i) Deliver(lStream.mPackets[i]);
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(lBuffer.mStatus.mLostPacketCount, 3u);
  EXPECT_TRUE(mLink.mRequests.empty());
}

TEST_F(ReceiverTest, ErrorMarkWhileReceivingEndsWithImageErrorAndTheBytesSoFar) {
  ImageStreamGenerator lStream(1000, 100, 9);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  Deliver(lStream.mPackets[0]);
  Deliver(lStream.mPackets[1]);
  auto lMarked = lStream.mPackets[2];
  lMarked[1] |= FLAG_DATA_ERROR;
  EXPECT_TRUE(Deliver(lMarked));
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_IMAGE_ERROR);
  EXPECT_EQ(lBuffer.mStatus.mSize, 200u);
  EXPECT_EQ(mManager.mCompletions.at(0).mBytes, 200u);
}

TEST_F(ReceiverTest, TrailerResults) {
  struct Case {
    ULONG mStatus;
    bool mBreakMarker;
    bool mAccept;
    ULONG mResult;
  };
  const Case lCases[] = {
      {IMAGE_STATUS_IMAGE_DROPPED, false, false, TB_RESULT_OK},
      {IMAGE_STATUS_FRAME_OVERRUN, true, false, TB_RESULT_IMAGE_ERROR},
      {IMAGE_STATUS_FRAME_OVERRUN, true, true, TB_RESULT_CORRUPTED_IMAGE},
      {IMAGE_STATUS_FULL_LINE_MISSING, false, true, TB_RESULT_OK},
      {IMAGE_STATUS_PARTIAL_LINE_MISSING, false, false, TB_RESULT_IMAGE_ERROR},
  };
  ULONG lBlock = 100;
  for (const Case& lCase : lCases) {
    ImageStreamGenerator lStream(1000, 100, ++lBlock);
    lStream.mTrailer.mImageStatus = lCase.mStatus;
    if (lCase.mBreakMarker) lStream.mTrailer.mMarkers[2] = 0;
    lStream.Build();
    UserBuffer lBuffer(1000);
    mReceiver.PushRequest(&lBuffer.mStatus, lBuffer.Data(), 1000, Token(0), lCase.mAccept);
    DeliverAll(lStream);
    EXPECT_EQ(lBuffer.mStatus.mResult, lCase.mResult) << lCase.mStatus;
    EXPECT_EQ(lBuffer.mStatus.mImageStatus, lCase.mStatus);
  }
  // A type-1 last packet of 32 bytes carries only the trailer: the image is k × P.
  ImageStreamGenerator lStream(1000, 100, 200);
  ASSERT_EQ(lStream.mPackets.size(), 11u);
  EXPECT_EQ(lStream.mPackets.back().size(), HDR_DATA_SIZE + 32);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  DeliverAll(lStream);
  ExpectImage(lBuffer, lStream);
  // The image ID is the trailer's, 16 bits even for larger block IDs.
  ImageStreamGenerator lLarge(1000, 100, 0x12345);
  lLarge.mTrailer.mImageID = 0x2345;
  lLarge.Build();
  UserBuffer lLargeBuffer(1000);
  Push(lLargeBuffer, 2);
  DeliverAll(lLarge);
  EXPECT_EQ(lLargeBuffer.mStatus.mImageID, 0x2345u);
}

TEST_F(ReceiverTest, TypeZeroStreamTakesTheBlockIdAsImageId) {
  ImageStreamGenerator lStream(950, 100, 0x12345, HDR_DATA_TYPE_PLAIN);
  UserBuffer lBuffer(1000);
  Push(lBuffer, 1);
  DeliverAll(lStream);
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(lBuffer.mStatus.mSize, 950u);
  EXPECT_EQ(lBuffer.mStatus.mImageID, 0x12345u);
  EXPECT_TRUE(lBuffer.Content(950) == lStream.mImage);
}

TEST_F(ReceiverTest, PacketsBeyondTheRequestAreIgnored) {
  ImageStreamGenerator lStream(1000, 100, 9);
  UserBuffer lBuffer(1000);
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  Push(lBuffer, 1, lSetting);
  // Packet 11 is above the last packet ID (10) of a 1000-byte buffer with P = 100.
  auto lBeyond = lStream.mPackets[0];
  lBeyond[2] = 11;
  Deliver(lBeyond);
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::INIT);
  // In INIT, an ID at or above the resend capacity (512 by default) is ignored too.
  mReceiver.AbordPendingRequest();
  ImageStreamGenerator lLong(100000, 100, 10);
  UserBuffer lLarge(100000);
  Push(lLarge, 2, lSetting);
  Deliver(lLong.mPackets[512]);
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::INIT);
  Deliver(lLong.mPackets[0]);
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::RECEIVING);
  Deliver(lLong.mPackets[1]);
  auto lLongBeyond = lLong.mPackets[1];
  lLongBeyond[2] = 0xFF;
  lLongBeyond[3] = 0x03;  // 1023, above the last packet ID 1000
  Deliver(lLongBeyond);
  EXPECT_EQ(lLarge.mStatus.mLostPacketCount, 0u);
  EXPECT_EQ(lLarge.mStatus.mSize, 200u);
}

TEST_F(ReceiverTest, NoPacketAtAllTimesOutAfterTheComputedFirstPacketTimeout) {
  UserBuffer lBuffer(16324 * 1000);  // estimate: 1000 packets of 163 µs = 163 ms
  Push(lBuffer, 1);
  EXPECT_EQ(mReceiver.ComputeFirstPacketTimeout(16324 * 1000), 60000u - 163);
  tbplatform::Clock::Advance(59836 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();
  EXPECT_TRUE(mManager.mCompletions.empty());
  tbplatform::Clock::Advance(1 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();
  ASSERT_EQ(mManager.mCompletions.size(), 1u);
  EXPECT_EQ(mManager.mCompletions[0].mResult, TB_RESULT_TIMEOUT);
  EXPECT_EQ(lBuffer.mStatus.mSize, 0u);
}

// A caller that waits for packets as long as TimeToNextCheck says misses no time-out: the
// answer is the oldest request's nearest deadline that VerifyTimeout acts on, in every state.
TEST_F(ReceiverTest, TheNextCheckIsTheOldestRequestsNearestDeadline) {
  constexpr LONGLONG kMs = 10000;  // 100-ns units
  EXPECT_EQ(mReceiver.TimeToNextCheck(), -1) << "nothing pending";
  mReceiver.SetFirstPacketTimeout(300);
  mReceiver.SetPacketTimeout(100);
  mReceiver.SetRequestTimeout(1000);
  ImageStreamGenerator lStream(1000, 100, 9);
  mLink.mStreams[9] = &lStream;
  mLink.mAnswer = false;
  UserBuffer lFirst(1000), lSecond(1000);
  Push(lFirst, 1);
  Push(lSecond, 2);
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 300 * kMs) << "waiting: the first-packet time-out";
  tbplatform::Clock::Advance(50 * tbplatform::kMillisecond);
  Deliver(lStream.mPackets[0]);
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 100 * kMs) << "receiving: the packet time-out, restarted";
  tbplatform::Clock::Advance(40 * tbplatform::kMillisecond);
  Deliver(lStream.mPackets[3]);  // asks for 1 and 2
  EXPECT_FALSE(mReceiver.HasUnsentRequests());
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 100 * kMs);
  tbplatform::Clock::Advance(100 * tbplatform::kMillisecond);
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 0) << "due now";
  mReceiver.VerifyTimeout();  // asks for the rest: completing, repeats by the packet time-out
  EXPECT_EQ(mReceiver.Request(0).GetState(), DataReceiverRequest::COMPLETING);
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 100 * kMs);
  // Without repeats only the request time-out is left.
  DataReceiverSetting lNoRepeats = TbDefaultReceiverSetting();
  lNoRepeats.mFlags &= ~(DataReceiverSetting::FLAG_REPEAT_RESENDS | DataReceiverSetting::FLAG_RESEND_ON_PACKET_TIMEOUT);
  mReceiver.AbordPendingRequest();
  Push(lFirst, 3, lNoRepeats);
  Deliver(lStream.mPackets[0]);
  EXPECT_EQ(mReceiver.TimeToNextCheck(), 1000 * kMs);
  // A request that found no transmit buffer for its resend requests has some waiting.
  mLink.mBuffersLeft = 0;
  Deliver(lStream.mPackets[5]);
  EXPECT_TRUE(mReceiver.HasUnsentRequests());
}

TEST_F(ReceiverTest, ComputedTimeoutsStayMeaningfulAtTheEdges) {
  // Below 8128 bytes the packet time-out divides by one share, not by zero.
  EXPECT_EQ(mReceiver.ComputePacketTimeout(100), 60000u);
  EXPECT_EQ(mReceiver.ComputePacketTimeout(8128 * 4), 15000u);
  // An estimated transfer longer than the request time-out leaves the request time-out.
  mReceiver.SetRequestTimeout(100);
  EXPECT_EQ(mReceiver.ComputeFirstPacketTimeout(0xFFFFFFF0u), 100u);
  mReceiver.SetPacketTimeout(0);
  UserBuffer lBuffer(200);
  Push(lBuffer, 1);
  mReceiver.VerifyTimeout();
  EXPECT_TRUE(mManager.mCompletions.empty());
}

TEST_F(ReceiverTest, AfterACompletionTheOtherRequestsTimersStartAgain) {
  ImageStreamGenerator lStream(1000, 100, 4);
  UserBuffer lA(1000), lB(1000);
  Push(lA, 10);
  Push(lB, 11);
  tbplatform::Clock::Advance(40000 * tbplatform::kMillisecond);
  DeliverAll(lStream);  // completes A at 40 s
  tbplatform::Clock::Advance(40000 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();  // B's timers restarted at 40 s: 40 s later still pending
  EXPECT_TRUE(mReceiver.IsRequestPending());
  tbplatform::Clock::Advance(20000 * tbplatform::kMillisecond);
  mReceiver.VerifyTimeout();
  EXPECT_FALSE(mReceiver.IsRequestPending());
  ASSERT_EQ(mManager.mCompletions.size(), 2u);
  EXPECT_EQ(mManager.mCompletions.back().mToken, Token(11));
  EXPECT_EQ(mManager.mCompletions.back().mResult, TB_RESULT_TIMEOUT);
}

TEST_F(ReceiverTest, CopyProgramPlacesTheImageAndAnInvalidOneFallsBackToThePlainCopy) {
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mCopyOpCount = 2;
  lSetting.mCopyOps[0] = DataCopyOp{0, 3};
  lSetting.mCopyOps[1] = DataCopyOp{6, 1};
  ImageStreamGenerator lStream(300, 100, 5);  // 24-bit pixels into 32-bit cells
  UserBuffer lBuffer(400);
  Push(lBuffer, 1, lSetting);
  EXPECT_TRUE(mReceiver.Request(0).UsesByteCopier());
  DeliverAll(lStream);
  EXPECT_EQ(lBuffer.mStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(lBuffer.mStatus.mSize, 400u);
  for (ULONG i = 0; i < 100; ++i) {
    ASSERT_EQ(lBuffer.Data()[4 * i], lStream.mImage[3 * i]);
    ASSERT_EQ(lBuffer.Data()[4 * i + 2], lStream.mImage[3 * i + 2]);
    ASSERT_EQ(lBuffer.Data()[4 * i + 3], 0xEE);
  }
  EXPECT_TRUE(lBuffer.GuardsIntact());

  lSetting.mCopyOps[0] = DataCopyOp{5, 3};  // moves back from the start: invalid
  UserBuffer lPlain(300);
  Push(lPlain, 2, lSetting);
  EXPECT_FALSE(mReceiver.Request(0).UsesByteCopier());
  EXPECT_EQ(mReceiver.Request(0).GetSetting().mCopyOpCount, 0u);
  ImageStreamGenerator lNext(300, 100, 6);
  DeliverAll(lNext);
  ExpectImage(lPlain, lNext);
}

TEST_F(ReceiverTest, ADeviceClaimingALargerImageWritesNothingOutsideTheBuffer) {
  // Type-0 packets whose last one brings bytes past the buffer's end and names far more than
  // it brings, for both copiers. The packets before it leave room, so the last one arrives.
  DataReceiverSetting lPrograms[2] = {TbDefaultReceiverSetting(), TbDefaultReceiverSetting()};
  lPrograms[1].mCopyOpCount = 3;
  lPrograms[1].mCopyOps[0] = DataCopyOp{6, 4};
  lPrograms[1].mCopyOps[1] = DataCopyOp{4, 4};
  lPrograms[1].mCopyOps[2] = DataCopyOp{6, 4};
  for (ULONG lBlock = 0; lBlock < 2; ++lBlock) {
    mManager.mCompletions.clear();
    UserBuffer lBuffer(1050);
    Push(lBuffer, lBlock, lPrograms[lBlock]);
    std::vector<UCHAR> lPacket(HDR_DATA_SIZE + 100, 0x5A);
    for (USHORT lId = 0; lId <= 10; ++lId) {
      bool lLast = lId == 10;
      EXPECT_TRUE(mManager.mCompletions.empty()) << lBlock << " completed before packet " << lId;
      Hdr_Data lHeader{HDR_DATA_TYPE_PLAIN, static_cast<UCHAR>(lLast ? FLAG_DATA_LAST : 0), lId,
                       static_cast<USHORT>(lLast ? 0xFFFF : 100), 900 + lBlock};
      TbWriteDataHeader(lPacket.data(), lHeader);
      Deliver(lPacket);
    }
    EXPECT_TRUE(lBuffer.GuardsIntact()) << lBlock;
    EXPECT_LE(lBuffer.mStatus.mSize, 1050u);
    ASSERT_EQ(mManager.mCompletions.size(), 1u);
    EXPECT_EQ(mManager.mCompletions.back().mResult, TB_RESULT_OK);
    EXPECT_LE(mManager.mCompletions.back().mBytes, 1050u);
  }
}

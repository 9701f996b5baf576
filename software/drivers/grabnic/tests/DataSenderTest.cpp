// The engine's image sender over a transmit engine that records what it would put on the wire:
// the cut of images into packets, the packets and their trailer, pacing by the transmit ring
// and the engine's ready bytes, resend requests, and how requests end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "DataReceiver.h"
#include "DataSender.h"
#include "SyncContext.h"
#include "TbByteOrder.h"
#include "TbDriverStatus.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"
#include "Win32Clock.h"

namespace {

using Bytes = std::vector<UCHAR>;

// Frames as the adapter would send them; packets stay in flight until Complete.
class RecordingEngine : public ITxPacketEngine {
 public:
  class Packet : public TxPacket {
   public:
    explicit Packet(RecordingEngine& aEngine) : mEngine(aEngine) {
      mBuffer = mStore;
      mCapacity = sizeof(mStore);
    }
    SendResult Send(bool aKeepOnFailure) override {
      if (mEngine.mRoom == 0) return TxPacket::Send(aKeepOnFailure);
      --mEngine.mRoom;
      Bytes lFrame(mBuffer, mBuffer + std::min(mInsertPosition, mLength));
      if (mExternal != nullptr) {
        const UCHAR* lFrom = static_cast<const UCHAR*>(mExternal->VirtualAddress()) + mExternalOffset;
        lFrame.insert(lFrame.end(), lFrom, lFrom + mExternalLength);
        if (mInsertPosition < mLength) lFrame.insert(lFrame.end(), mBuffer + mInsertPosition, mBuffer + mLength);
        if (mLock != nullptr) mLock->Lock();
      } else {
        lFrame.assign(mBuffer, mBuffer + mLength);
      }
      mEngine.mFrames.push_back(lFrame);
      mEngine.mInFlight.push_back(this);
      return QUEUED;
    }
    void Done() {
      if (mExternal != nullptr && mLock != nullptr) mLock->Unlock();
      CompleteSend();
    }

   private:
    RecordingEngine& mEngine;
    UCHAR mStore[2048];
  };

  RecordingEngine() = default;
  RecordingEngine(const RecordingEngine&) = delete;
  RecordingEngine& operator=(const RecordingEngine&) = delete;
  // Packets still in flight when the test ends are dropped with the engine.
  ~RecordingEngine() override {
    for (Packet* lPacket : mInFlight) delete lPacket;
  }
  TxPacket* AllocateTxPacket() override {
    ++mAllocated;
    return new Packet(*this);
  }
  void ReleaseTxPacket(TxPacket* aPacket) override {
    ++mReleased;
    delete aPacket;
  }
  // The DMA of every queued packet has ended.
  void Complete() {
    std::vector<Packet*> lDone;
    lDone.swap(mInFlight);
    for (Packet* lPacket : lDone) lPacket->Done();
  }

  ULONG mRoom = 1u << 30;  // packets the ring still takes
  std::vector<Bytes> mFrames;
  std::vector<Packet*> mInFlight;
  ULONG mAllocated = 0;
  ULONG mReleased = 0;
};

// The engine's memory: numbered regions standing for its user addresses.
class TestMemory : public EngineMemory {
 public:
  ULONG Add(UCHAR* aBytes, ULONG aLength) {
    ULONG lAddress = 0x10000u * static_cast<ULONG>(mRegions.size() + 1);
    mRegions[lAddress] = {aBytes, aLength};
    return lAddress;
  }
  bool Lock(ULONG aAddress, ULONG aLength, bool, KMemory& aMemory) override {
    auto lAt = mRegions.find(aAddress);
    if (lAt == mRegions.end() || aLength > lAt->second.second) return false;
    aMemory = KMemory(lAt->second.first, aLength);
    ++mLocked;
    return true;
  }
  void Unlock(const KMemory&) override { --mLocked; }
  std::map<ULONG, std::pair<UCHAR*, ULONG>> mRegions;
  int mLocked = 0;
};

class Completions : public RequestManager {
 public:
  void CompleteRequest(PVOID aRequest, ULONG aResult, ULONG) override { mDone.emplace_back(aRequest, aResult); }
  std::vector<std::pair<PVOID, ULONG>> mDone;
};

const Ethernet::EthAddress kOwnMac{{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01}};
const IP::IPAddress kOwnIp{{192, 168, 2, 1}};
const IP::IPAddress kGroup{{224, 64, 1, 2}};

TEST(EngineImageLayoutTest, TheWorkedExamplesCutAsTheReceiverExpects) {
  struct Case {
    ULONG mImage;
    ULONG mPacket;
    ULONG mCount;
    ULONG mLastImage;
    ULONG mLastPadding;
  };
  const Case kCases[] = {
      {307200, 1024, 301, 0, 0},    // the last packet holds only the trailer
      {1000000, 1440, 695, 640, 0},
      {900, 1024, 1, 900, 28},
      {1000, 1024, 2, 0, 0},        // remainder above P - 32: the trailer goes alone
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << lCase.mImage << " in " << lCase.mPacket);
    EngineImageLayout lLayout(lCase.mImage, lCase.mPacket);
    ASSERT_EQ(lLayout.GetPacketCount(), lCase.mCount);
    EnginePacketPiece lLast = lLayout.GetPiece(lCase.mCount - 1);
    EXPECT_TRUE(lLast.mLast);
    EXPECT_EQ(lLast.mImageLength, lCase.mLastImage);
    EXPECT_EQ(lLast.mPadding, lCase.mLastPadding);
    EXPECT_EQ(lLast.LengthField(), lCase.mLastImage + 32);
  }
  EXPECT_EQ(EngineImageLayout(900, 1024).GetPiece(0).StreamBytes() + 10 + 8, 978u);  // UDP length
  EXPECT_EQ(EngineImageLayout(1000000, 1440).GetPiece(694).StreamBytes() + 10 + 8, 10u + 640 + 32 + 8);
  EXPECT_FALSE(EngineImageLayout::IsValidPacketSize(0));
  EXPECT_FALSE(EngineImageLayout::IsValidPacketSize(48));
  EXPECT_TRUE(EngineImageLayout::IsValidPacketSize(32));
}

TEST(EngineImageLayoutTest, EveryImageByteGoesOutOnceAndNoPacketReachesPastTheImage) {
  for (ULONG lPacket : {32u, 64u, 1024u, 1440u, 8128u}) {
    for (ULONG lImage : {1u, 31u, 32u, 33u, 991u, 992u, 993u, 1000u, 1023u, 1024u, 1025u, 5000u, 8120u, 100000u}) {
      SCOPED_TRACE(testing::Message() << lImage << " in " << lPacket);
      EngineImageLayout lLayout(lImage, lPacket);
      const ULONG lPadded = (lImage + 31) / 32 * 32;
      EXPECT_EQ(lLayout.GetPacketCount(), (lPadded + 32 + lPacket - 1) / lPacket);
      ULONG lNext = 0;
      for (ULONG k = 0; k < lLayout.GetPacketCount(); ++k) {
        EnginePacketPiece lPiece = lLayout.GetPiece(k);
        if (lPiece.mImageLength > 0) {
          EXPECT_EQ(lPiece.mImageOffset, lNext);
          EXPECT_EQ(lPiece.mImageOffset, k * lPacket);
        }
        lNext += lPiece.mImageLength;
        EXPECT_LE(lPiece.mImageOffset + lPiece.mImageLength, lImage);
        EXPECT_LE(lPiece.StreamBytes(), lPacket);
        EXPECT_EQ(lPiece.mLast, k + 1 == lLayout.GetPacketCount());
      }
      EXPECT_EQ(lNext, lImage);
    }
  }
}

class DataSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSender.SetAddresses(kOwnMac, kOwnIp);
    mSender.SetPacketEngine(&mEngine);
    mSender.SetRequestManager(&mCompletions);
    mSender.SetMemory(&mMemory);
    mSender.SetDataPort(20202);
  }
  struct Image {
    Bytes mBytes;
    EngineSendStatus mStatus{};
    IoctlEngineSendDataInput mInput{};
  };
  Image& NewImage(ULONG aSize, USHORT aPacket, ULONG aBlock) {
    auto& lImage = *mImages.emplace_back(std::make_unique<Image>());
    lImage.mBytes.resize(aSize);
    for (ULONG i = 0; i < aSize; ++i) lImage.mBytes[i] = static_cast<UCHAR>(i * 13 + aBlock);
    lImage.mInput.mImageBuffer = mMemory.Add(lImage.mBytes.data(), aSize);
    lImage.mInput.mImageSize = aSize;
    lImage.mInput.mStatusBlock =
        mMemory.Add(reinterpret_cast<UCHAR*>(&lImage.mStatus), static_cast<ULONG>(sizeof(lImage.mStatus)));
    std::memcpy(lImage.mInput.mDestinationIPAddress, kGroup.mBytes, 4);
    lImage.mInput.mImageStatus = 0x11;
    lImage.mInput.mBlockID = aBlock;
    lImage.mInput.mTimestamp = 0xABCD;
    lImage.mInput.mDestinationPort = 3956;
    lImage.mInput.mPacketSize = aPacket;
    lImage.mInput.mSubChannelID = 2;
    return lImage;
  }
  ULONG Push(Image& aImage) { return mSender.PushRequest(aImage.mInput, &aImage); }
  // A resend request as the receiver sends it to the data port.
  static Bytes ResendDatagram(ULONG aBlock, USHORT aPacket) {
    Bytes lFrame(42 + RESEND_REQUEST_SIZE);
    UDP lView(lFrame.data(), static_cast<ULONG>(lFrame.size()));
    lView.Init(Ethernet::EthAddress{{2, 0, 0, 0, 0, 9}}, kOwnMac, IP::IPAddress{{192, 168, 2, 100}}, kOwnIp, 7,
               20202, RESEND_REQUEST_SIZE);
    TbWriteResendRequest(lView.GetUDPData(), ResendRequest{1, aPacket, aBlock, 0});
    return lFrame;
  }
  void Resend(ULONG aBlock, USHORT aPacket) {
    Bytes lFrame = ResendDatagram(aBlock, aPacket);
    EXPECT_TRUE(mSender.ProcessPacket(UDP(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)))));
  }
  static Hdr_Data Header(const Bytes& aFrame) {
    Hdr_Data lHeader{};
    TbReadDataHeader(aFrame.data() + 42, static_cast<ULONG>(aFrame.size()) - 42, lHeader);
    return lHeader;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  RecordingEngine mEngine;
  TestMemory mMemory;
  Completions mCompletions;
  std::vector<std::unique_ptr<Image>> mImages;
  DataSender mSender;
};

TEST_F(DataSenderTest, AnImageGoesOutInOrderWithItsTrailerAndEndsOnceItsPacketsAreOnTheWire) {
  Image& lImage = NewImage(5000, 1024, 77);
  ASSERT_EQ(Push(lImage), TB_STATUS_SUCCESS);
  EXPECT_EQ(lImage.mStatus.mResult, TB_RESULT_INTERNAL_ERROR);  // running
  EXPECT_EQ(lImage.mStatus.mPacketCount, 5u);
  mSender.StartRequest();
  ASSERT_EQ(mEngine.mFrames.size(), 5u);
  EXPECT_EQ(lImage.mStatus.mPacketsSent, 5u);
  Bytes lStream;
  for (size_t k = 0; k < mEngine.mFrames.size(); ++k) {
    const Bytes& lFrame = mEngine.mFrames[k];
    UDP lView(IP(Ethernet(const_cast<UCHAR*>(lFrame.data()), static_cast<ULONG>(lFrame.size()), true)));
    ASSERT_TRUE(lView.IsValid());
    EXPECT_EQ(lView.GetUDPSrcPort(), 20202);
    EXPECT_EQ(lView.GetUDPDstPort(), 3956);
    EXPECT_EQ(lView.GetEthDstAddress(), (Ethernet::EthAddress{{0x01, 0x00, 0x5E, 0x40, 0x01, 0x02}}));
    EXPECT_EQ(lView.GetUDPDataSize(), lFrame.size() - 42);
    Hdr_Data lHeader = Header(lFrame);
    EXPECT_EQ(lHeader.mPacketID, k);
    EXPECT_EQ(lHeader.mBlockID, 77u);
    EXPECT_EQ(lHeader.mFlags, k == 4 ? FLAG_DATA_LAST : 0);
    lStream.insert(lStream.end(), lFrame.begin() + 52, lFrame.end());
  }
  EXPECT_EQ(Header(mEngine.mFrames[4]).mLength, 5000u - 4096 + 32);
  ASSERT_EQ(lStream.size(), 5024u + 32);
  EXPECT_TRUE(std::equal(lImage.mBytes.begin(), lImage.mBytes.end(), lStream.begin()));
  ImageTrailer lTrailer;
  // The trailer right behind the image bytes, the padding behind it.
  ASSERT_TRUE(TbReadImageTrailer(lStream.data() + 5000, 32, lTrailer));
  EXPECT_TRUE(std::all_of(lStream.begin() + 5032, lStream.end(), [](UCHAR b) { return b == 0; }));
  EXPECT_EQ(lTrailer.mImageStatus, 0x11u);
  EXPECT_EQ(lTrailer.mSubChannelID, 2);
  EXPECT_EQ(lTrailer.mImageID, 0);
  EXPECT_EQ(lTrailer.mTimestamp, 0xABCDu);
  EXPECT_TRUE(TbImageTrailerMarkersIntact(lTrailer));

  // All queued, but the image is still being sent: nothing ends yet.
  mSender.Work(SendOperation::REASON_TRANSMIT);
  EXPECT_TRUE(mCompletions.mDone.empty());
  mEngine.Complete();
  EXPECT_EQ(lImage.mStatus.mState, SendOperation::STATE_LINGERING);
  mSender.Work(SendOperation::REASON_TRANSMIT);
  ASSERT_EQ(mCompletions.mDone.size(), 1u);
  EXPECT_EQ(mCompletions.mDone[0].second, TB_RESULT_OK);
  EXPECT_EQ(lImage.mStatus.mResult, TB_RESULT_OK);
  EXPECT_EQ(mMemory.mLocked, 0);  // unlocked before the request completed
  // The next image reuses the packets and takes the next image ID.
  Image& lNext = NewImage(100, 1024, 78);
  Push(lNext);
  mSender.StartRequest();
  EXPECT_EQ(lNext.mStatus.mImageID, 1u);
  EXPECT_EQ(mEngine.mAllocated, 5u);
}

TEST_F(DataSenderTest, ResendRequestsAreAnsweredFromTheImageAndTheRingCountsWhatItCannotHold) {
  Image& lImage = NewImage(1000000, 1440, 5);
  Push(lImage);
  mSender.StartRequest();
  ASSERT_EQ(mEngine.mFrames.size(), 695u);
  mEngine.mFrames.clear();
  Resend(5, 694);
  ASSERT_EQ(mEngine.mFrames.size(), 1u);
  EXPECT_EQ(Header(mEngine.mFrames[0]).mFlags, FLAG_DATA_LAST | FLAG_DATA_RESENT);
  EXPECT_EQ(Header(mEngine.mFrames[0]).mLength, 672u);
  EXPECT_EQ(mEngine.mFrames[0].size(), 42u + 10 + 640 + 32);
  Resend(5, 700);  // beyond the image: ignored, not counted
  Resend(99, 1);   // no running image has that block: dropped
  EXPECT_EQ(lImage.mStatus.mResendRequests, 1u);

  // A full ring keeps the requests for the next pass, up to 31 of them.
  mEngine.mRoom = 0;
  for (USHORT k = 0; k < 40; ++k) Resend(5, k);
  EXPECT_EQ(lImage.mStatus.mResendRequests, 41u);
  EXPECT_EQ(lImage.mStatus.mResendOverflows, 9u);
  mEngine.mRoom = 1000;
  mEngine.mFrames.clear();
  mSender.Work(SendOperation::REASON_TRANSMIT);
  ASSERT_EQ(mEngine.mFrames.size(), 31u);
  EXPECT_EQ(Header(mEngine.mFrames[30]).mPacketID, 30u);
}

TEST_F(DataSenderTest, RequestsItCannotTakeAreCompletedAtOnceWithTheirResult) {
  Image& lSmallPacket = NewImage(1000, 48, 1);
  EXPECT_EQ(Push(lSmallPacket), TB_RESULT_INVALID_ARGUMENT);
  Image& lNoPacket = NewImage(1000, 0, 2);
  EXPECT_EQ(Push(lNoPacket), TB_RESULT_INVALID_ARGUMENT);
  Image& lNotMemory = NewImage(1000, 1024, 3);
  lNotMemory.mInput.mImageBuffer = 0x7777;
  EXPECT_EQ(Push(lNotMemory), TB_RESULT_INVALID_ARGUMENT);
  Image& lUnicast = NewImage(1000, 1024, 4);
  lUnicast.mInput.mDestinationIPAddress[0] = 192;  // no ARP manager to resolve it
  EXPECT_EQ(Push(lUnicast), TB_RESULT_INVALID_ARGUMENT);
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(Push(NewImage(1000, 1024, 10 + i)), TB_STATUS_SUCCESS);
  Image& lFourth = NewImage(1000, 1024, 20);
  EXPECT_EQ(Push(lFourth), TB_RESULT_OVERFLOW);
  ASSERT_EQ(mCompletions.mDone.size(), 5u);
  EXPECT_EQ(mCompletions.mDone[4], (std::pair<PVOID, ULONG>{&lFourth, TB_RESULT_OVERFLOW}));
  EXPECT_EQ(mMemory.mLocked, 6);  // only the three waiting images
}

TEST_F(DataSenderTest, WithTheConcurrentFlagOnlyReadyBytesGoOut) {
  Image& lImage = NewImage(8192, 1024, 9);
  lImage.mInput.mConcurrent = 1;
  lImage.mStatus.mConcurrentSize = 4096;  // the engine's own: kept by the start
  Push(lImage);
  mSender.StartRequest();
  EXPECT_EQ(mEngine.mFrames.size(), 4u);
  lImage.mStatus.mConcurrentSize = 8192;
  mSender.Work(SendOperation::REASON_RECEIVE);  // a receive pass sends no new packets
  EXPECT_EQ(mEngine.mFrames.size(), 4u);
  mSender.Work(SendOperation::REASON_TRANSMIT);
  EXPECT_EQ(mEngine.mFrames.size(), 9u);
}

TEST_F(DataSenderTest, AbortAndTimeOutEndTheRunningImagesOnceTheirPacketsAreSent) {
  Image& lFirst = NewImage(8192, 1024, 1);
  Image& lSecond = NewImage(8192, 1024, 2);
  Push(lFirst);
  Push(lSecond);
  mEngine.mRoom = 2;
  mSender.StartRequest();
  mSender.StartRequest();
  mSender.AbortRequests();
  // Two packets still read the first image: it stays locked and its request waits for them.
  EXPECT_TRUE(mCompletions.mDone.empty());
  EXPECT_EQ(lFirst.mStatus.mResult, TB_RESULT_ABORTED);
  mEngine.Complete();
  mSender.Work(SendOperation::REASON_TRANSMIT);
  ASSERT_EQ(mCompletions.mDone.size(), 2u);
  EXPECT_EQ(mCompletions.mDone[0].second, TB_RESULT_ABORTED);
  EXPECT_EQ(lFirst.mStatus.mResult, TB_RESULT_ABORTED);

  // A ring that takes nothing for 5 s ends the image with a time-out.
  Image& lStuck = NewImage(8192, 1024, 3);
  Push(lStuck);
  mEngine.mRoom = 0;
  mSender.StartRequest();
  mSender.Work(SendOperation::REASON_TRANSMIT);
  EXPECT_EQ(mCompletions.mDone.size(), 2u);
  tbplatform::Clock::Advance(5001LL * 1000000);
  mSender.Work(SendOperation::REASON_TRANSMIT);
  ASSERT_EQ(mCompletions.mDone.size(), 3u);
  EXPECT_EQ(mCompletions.mDone[2].second, TB_RESULT_TIMEOUT);
  mEngine.Complete();
}

// The kit's own receiver takes what the sender sends: every image size it accepts arrives
// whole, byte for byte, with its trailer read where the receiver looks for it; lost packets
// come back through the receiver's resend requests.
class SenderToReceiverTest : public DataSenderTest {
 protected:
  // The receiver's resend requests, handed to the sender as datagrams on its data port.
  class ResendLink : public RetryEngine {
   public:
    UCHAR* LockTxBuffer(ULONG aSize, ULONG) override { return aSize == RESEND_REQUEST_SIZE ? mPayload : nullptr; }
    bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
      ResendRequest lRequest{};
      EXPECT_TRUE(TbReadResendRequest(aPayload, aSize, lRequest));
      mRequests.push_back(lRequest);
      return true;
    }
    std::vector<ResendRequest> mRequests;

   private:
    UCHAR mPayload[RESEND_REQUEST_SIZE] = {};
  };
  class Done : public RequestManager {
   public:
    void CompleteRequest(PVOID, ULONG aResult, ULONG) override { mResults.push_back(aResult); }
    std::vector<ULONG> mResults;
  };

  void SetUp() override {
    DataSenderTest::SetUp();
    SyncGroup::ResetAll();
    mReceiver.SetRetryEngine(&mLink);
  }
  void TearDown() override { SyncGroup::ResetAll(); }

  // The frames on the wire since the last call, less the ones whose packet ID aLose holds.
  void Deliver(const std::vector<ULONG>& aLose) {
    std::vector<Bytes> lFrames;
    lFrames.swap(mEngine.mFrames);
    mEngine.Complete();
    for (const Bytes& lFrame : lFrames) {
      UDP lView(IP(Ethernet(const_cast<UCHAR*>(lFrame.data()), static_cast<ULONG>(lFrame.size()), true)));
      ASSERT_TRUE(lView.IsValid());
      ASSERT_EQ(lView.GetUDPDataSize(), lFrame.size() - 42);
      if (std::find(aLose.begin(), aLose.end(), Header(lFrame).mPacketID) != aLose.end()) continue;
      mReceiver.ProcessPacket(lView.GetUDPData(), lView.GetUDPDataSize());
    }
  }
  // Answers the receiver's resend requests and lets its packet time-outs run until it is done.
  void AnswerResends() {
    for (int i = 0; i < 50 && mReceiver.IsRequestPending(); ++i) {
      std::vector<ResendRequest> lRequests;
      lRequests.swap(mLink.mRequests);
      for (const ResendRequest& lRequest : lRequests) Resend(lRequest.mBlockID, lRequest.mPacketID);
      Deliver({});
      if (!mReceiver.IsRequestPending()) break;
      tbplatform::Clock::Advance(200LL * 1000000);
      mReceiver.VerifyTimeout();
    }
  }

  ResendLink mLink;
  Done mDone;
  DataReceiver mReceiver{0, &mDone};
};

TEST_F(SenderToReceiverTest, EveryAcceptedSizeArrivesWholeWithAndWithoutResends) {
  struct Case {
    ULONG mImage;
    USHORT mPacket;
    std::vector<ULONG> mLose;  // packet IDs lost on their first pass
  };
  const Case kCases[] = {
      {1000, 1024, {}},       {1000, 1024, {0}},       {3000, 1024, {}},       {3000, 1024, {1, 2}},
      {2976, 1024, {}},       {2976, 1024, {0, 2}},    {8128, 1024, {}},       {8128, 1024, {3, 7}},
      {8128, 8128, {}},       {8128, 8128, {0}},       {8120, 1024, {}},       {8100, 8128, {}},
      {900, 1024, {}},        {5000, 1024, {4}},       {100000, 1440, {17, 69}}, {33, 32, {1}},
  };
  ULONG lBlock = 100;
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << lCase.mImage << " in " << lCase.mPacket << ", " << lCase.mLose.size()
                                    << " lost");
    Image& lImage = NewImage(lCase.mImage, lCase.mPacket, ++lBlock);
    lImage.mInput.mImageStatus = 0x04;  // dropped before: no image error
    ASSERT_EQ(Push(lImage), TB_STATUS_SUCCESS);
    Bytes lBuffer(lCase.mImage + 64, 0xEE);
    DriverSharedMemory lStatus{};
    mDone.mResults.clear();
    ASSERT_EQ(mReceiver.PushRequest(&lStatus, lBuffer.data(), lCase.mImage, &lStatus, TbDefaultReceiverSetting()),
              TB_RESULT_OK);
    mSender.StartRequest();
    Deliver(lCase.mLose);
    AnswerResends();
    ASSERT_EQ(mDone.mResults.size(), 1u);
    EXPECT_EQ(mDone.mResults[0], TB_RESULT_OK);
    EXPECT_EQ(lStatus.mResult, TB_RESULT_OK);
    EXPECT_EQ(lStatus.mSize, lCase.mImage);
    EXPECT_EQ(lStatus.mImageStatus, 0x04u);
    EXPECT_EQ(lStatus.mSubChannelID, 2u);
    EXPECT_EQ(lStatus.mTimestamp, 0xABCDu);
    EXPECT_TRUE(std::equal(lImage.mBytes.begin(), lImage.mBytes.end(), lBuffer.begin()));
    EXPECT_TRUE(std::all_of(lBuffer.begin() + lCase.mImage, lBuffer.end(), [](UCHAR b) { return b == 0xEE; }));
    // The sender's image ends once its packets are out and no resend comes within its linger.
    tbplatform::Clock::Advance(1000000);
    mSender.Work(SendOperation::REASON_TRANSMIT);
    EXPECT_EQ(lImage.mStatus.mResult, TB_RESULT_OK);
  }
}

}  // namespace

// A grab through the filter: the device's image packets arrive whole or as a look-ahead with
// the rest transferred, lost packets are asked for again from the filter's resend port, and
// every frame that is not the device's image data or a discovery answer for us goes up to the
// stack unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "FilterRig.h"
#include "ImageStreamGenerator.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"
#include "Win32Memory.h"

namespace {

constexpr ULONG IMAGE_SIZE = 16 * 1024;
constexpr ULONG PACKET_SIZE = 1024;
constexpr USHORT DEVICE_DATA_PORT = 20202;

enum class Form { Whole, LookAhead };

class FilterGrab : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    mRig.Learn();
    mRig.OpenConnected(&mFile);
  }

  // The frame as the adapter receives it in the form under test.
  void Receive(Frame aFrame) {
    if (GetParam() == Form::Whole) {
      mRig.mAdapter.OnReceive(aFrame.data(), static_cast<ULONG>(aFrame.size()));
      return;
    }
    const ULONG lPacket = static_cast<ULONG>(aFrame.size()) - ETH_HEADER_SIZE;
    const ULONG lLookAhead = std::min<ULONG>(lPacket, 32);
    const UCHAR* lData = aFrame.data() + ETH_HEADER_SIZE;
    mRig.mAdapter.OnReceive(aFrame.data(), ETH_HEADER_SIZE, lData, lLookAhead, lPacket,
                            [&](ULONG aOffset, UCHAR* aDestination, ULONG aLength) {
                              std::memcpy(aDestination, lData + aOffset, aLength);
                              return aLength;
                            });
  }

  Frame ImagePacket(const ImageStreamGenerator::Packet& aPacket) {
    return UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE), Ip(FilterRig::LOCAL),
                    DEVICE_DATA_PORT, Context::SOURCE_PORT_BASE, aPacket);
  }
  using Context = vidletfilter::Context;

  FilterRig mRig;
  FILE_OBJECT mFile;
};

TEST_P(FilterGrab, LostPacketsAreAskedForAgainAndOtherTrafficGoesUp) {
  ImageStreamGenerator lStream(IMAGE_SIZE, PACKET_SIZE, 7);
  std::vector<UCHAR> lImage(IMAGE_SIZE + 1024, 0);
  IoctlReadDataInput lInput{};
  lInput.mChannel = 0;
  mRig.Call(&mFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lInput, sizeof lInput,
            static_cast<ULONG>(lImage.size()), lImage.data());
  std::shared_ptr<Outcome> lGrab = mRig.LastShared();
  ASSERT_EQ(lGrab->mReturned, STATUS_PENDING);

  // Ordinary traffic of the device's host and of others, interleaved with the stream.
  std::vector<Frame> lOthers;
  lOthers.push_back(UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE),
                             Ip(FilterRig::LOCAL), 20200, 32, {9, 9, 9}));  // a command answer
  lOthers.push_back(UdpFrame(Mac(77), Mac(FilterRig::LOCAL), Ip(77), Ip(FilterRig::LOCAL), 20202,
                             Context::SOURCE_PORT_BASE, lStream.mPackets[0]));  // not our device
  lOthers.push_back(UdpFrame(Mac(77), Mac(FilterRig::LOCAL), Ip(77), Ip(FilterRig::LOCAL), 999, 3341,
                             {1, 2, 3}));  // a discovery answer nobody asked for
  {
    Frame lTcp = UdpFrame(Mac(77), Mac(FilterRig::LOCAL), Ip(77), Ip(FilterRig::LOCAL), 22, 40000,
                          std::vector<UCHAR>(200, 0x55));
    lTcp[ETH_HEADER_SIZE + 9] = 6;  // TCP
    lTcp[ETH_HEADER_SIZE + 10] = lTcp[ETH_HEADER_SIZE + 11] = 0;
    ULONG lSum = 0;
    for (ULONG i = 0; i < 20; i += 2) lSum += (lTcp[ETH_HEADER_SIZE + i] << 8) | lTcp[ETH_HEADER_SIZE + i + 1];
    while (lSum >> 16) lSum = (lSum & 0xFFFF) + (lSum >> 16);
    lTcp[ETH_HEADER_SIZE + 10] = static_cast<UCHAR>(~lSum >> 8);
    lTcp[ETH_HEADER_SIZE + 11] = static_cast<UCHAR>(~lSum);
    lOthers.push_back(lTcp);
  }

  const std::set<ULONG> lLost = {2, 9};
  for (ULONG k = 0; k < lStream.mPackets.size(); ++k) {
    if (k < lOthers.size()) Receive(lOthers[k]);
    if (lLost.count(k) == 0) Receive(ImagePacket(lStream.mPackets[k]));
  }

  // The filter asked for the lost packets from the port its data packets leave from.
  std::set<ULONG> lAsked;
  for (int lRound = 0; lRound < 4 && !lGrab->mCompleted; ++lRound) {
    std::vector<Frame> lSent;
    lSent.swap(mRig.mDown);
    for (Frame& lFrame : lSent) {
      UDP lDatagram(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)));
      ASSERT_TRUE(lDatagram.IsValid());
      EXPECT_EQ(lDatagram.GetUDPSrcPort(), Context::SOURCE_PORT_BASE);
      EXPECT_EQ(lDatagram.GetUDPDstPort(), DEVICE_DATA_PORT);
      ResendRequest lRequest{};
      ASSERT_TRUE(TbReadResendRequest(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize(), lRequest));
      EXPECT_EQ(lRequest.mBlockID, 7u);
      lAsked.insert(lRequest.mPacketID);
      Receive(ImagePacket(lStream.Resent(lRequest.mPacketID)));
    }
  }
  EXPECT_EQ(lAsked, lLost);
  ASSERT_TRUE(lGrab->mCompleted);
  EXPECT_EQ(lGrab->mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lGrab->mInformation, IMAGE_SIZE);
  // The plain form puts its status block before the image.
  EXPECT_TRUE(std::equal(lStream.mImage.begin(), lStream.mImage.end(), lImage.begin() + DRIVER_SHARED_MEMORY_SIZE));

  // Exactly the other frames went up, whole and unchanged.
  EXPECT_EQ(mRig.mUp, lOthers);
}

INSTANTIATE_TEST_SUITE_P(Forms, FilterGrab, ::testing::Values(Form::Whole, Form::LookAhead));

// The read forms that name the caller's status block and image memory by address: the flag of
// the shorter form, the setting (here a copy program that spreads 3 bytes over 4) of the longer
// one, the receiver's own block when none is named, and memory that is not the caller's.
TEST(FilterLockedReadTest, StatusBlockFlagAndSettingReachTheReceiver) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lFile;
  lRig.OpenConnected(&lFile);
  constexpr ULONG kImage = 3 * 1024;
  constexpr ULONG kMemory = 2 * 4096 + 4 * 1024;
  auto* lMemory = static_cast<UCHAR*>(VirtualAlloc(nullptr, kMemory, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(lMemory, nullptr);
  auto Address = [&](ULONG aOffset) {
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(lMemory + aOffset));
  };
  DataReceiverSetting lSpread = TbDefaultReceiverSetting();
  lSpread.mCopyOpCount = 2;
  lSpread.mCopyOps[0] = {0, 3};  // copy 3 bytes
  lSpread.mCopyOps[1] = {6, 1};  // skip 1 in the buffer
  struct Case {
    bool mWithSetting;
    bool mStatusBlock;
    ULONG mFlags;        // of the shorter form
    ULONG mImageStatus;  // in the trailer
    ULONG mBufferSize;
    ULONG mStatus;       // of the request
    ULONG mResult;       // in the status block
  };
  const Case kCases[] = {
      {false, true, 0, 0x01, kImage, TB_STATUS_UNEXPECTED_ERROR, TB_RESULT_IMAGE_ERROR},
      {false, true, 1, 0x01, kImage, TB_STATUS_SUCCESS, TB_RESULT_OK},  // image errors accepted
      {false, false, 0, 0, kImage, TB_STATUS_SUCCESS, TB_RESULT_OK},    // the receiver's own block
      {true, true, 0, 0, kImage / 3 * 4, TB_STATUS_SUCCESS, TB_RESULT_OK},
  };
  ULONG lBlock = 40;
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << (lCase.mWithSetting ? "with setting" : "with flag ") << lCase.mFlags
                                    << (lCase.mStatusBlock ? "" : ", no status block"));
    std::memset(lMemory, 0xEE, kMemory);
    ImageStreamGenerator lStream(kImage, PACKET_SIZE, ++lBlock);
    lStream.mTrailer.mImageStatus = lCase.mImageStatus;
    lStream.Build();
    IoctlReadData3Input lRecord{};
    lRecord.mChannel = 0;
    lRecord.mStatusBlock = lCase.mStatusBlock ? Address(0) : 0;
    lRecord.mBuffer = Address(4096);
    lRecord.mBufferSize = lCase.mBufferSize;
    if (lCase.mWithSetting) {
      lRecord.mSetting = lSpread;
    } else {
      std::memcpy(reinterpret_cast<UCHAR*>(&lRecord) + 16, &lCase.mFlags, 4);
    }
    lRig.Control(&lFile, lCase.mWithSetting ? IOCTL_READ_DATA3 : IOCTL_READ_DATA2, &lRecord,
                 lCase.mWithSetting ? sizeof(IoctlReadData3Input) : sizeof(IoctlReadDataInput));
    std::shared_ptr<Outcome> lGrab = lRig.LastShared();
    ASSERT_EQ(lGrab->mReturned, STATUS_PENDING);
    for (const auto& lPacket : lStream.mPackets) {
      Frame lFrame = UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE),
                              Ip(FilterRig::LOCAL), DEVICE_DATA_PORT, vidletfilter::Context::SOURCE_PORT_BASE, lPacket);
      lRig.mAdapter.OnReceive(lFrame.data(), static_cast<ULONG>(lFrame.size()));
    }
    ASSERT_TRUE(lGrab->mCompleted);
    EXPECT_EQ(lGrab->mStatus, lCase.mStatus);
    const auto* lStatus = reinterpret_cast<const DriverSharedMemory*>(lMemory);
    if (lCase.mStatusBlock) {
      EXPECT_EQ(lStatus->mResult, lCase.mResult);
      EXPECT_EQ(lStatus->mSize, lCase.mBufferSize);
      EXPECT_EQ(lStatus->mImageID, ImageStreamGenerator::ImageIdOf(lBlock));
    } else {
      EXPECT_EQ(lMemory[0], 0xEE);  // nobody wrote there
    }
    const UCHAR* lImage = lMemory + 4096;
    for (ULONG i = 0; i < kImage; ++i) {
      const ULONG lAt = lCase.mWithSetting ? i / 3 * 4 + i % 3 : i;
      ASSERT_EQ(lImage[lAt], lStream.mImage[i]) << i;
    }
    if (lCase.mWithSetting) {
      EXPECT_EQ(lImage[3], 0xEE);  // the spread byte is left alone
    }
    EXPECT_EQ(lImage[lCase.mBufferSize], 0xEE);
  }

  // Memory the caller does not have is refused before anything pends.
  IoctlReadData3Input lNowhere{};
  lNowhere.mStatusBlock = Address(0);
  lNowhere.mBuffer = 0x1000;
  lNowhere.mBufferSize = kImage;
  for (ULONG lCode : {IOCTL_READ_DATA2, IOCTL_READ_DATA3}) {
    Outcome lOutcome = lRig.Control(&lFile, lCode, &lNowhere, sizeof lNowhere);
    EXPECT_TRUE(lOutcome.mCompleted);
    EXPECT_EQ(lOutcome.mStatus, TB_STATUS_INVALID_ARGUMENT);
  }
  VirtualFree(lMemory, 0, MEM_RELEASE);
}

TEST(FilterConnectTest, ArpReplyTeachesTheDeviceMacOnceAndPacketDataLeavesForTheDataPort) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lFile;
  lRig.OpenConnected(&lFile, false);
  // Packet data needs the channel's receiver first.
  UCHAR lData[8] = {0, 0, 0, 0, 0x1C, 0, 0, 0};
  EXPECT_EQ(lRig.Control(&lFile, IOCTL_PACKET_DATA, lData, sizeof lData).mStatus, TB_STATUS_INVALID_ARGUMENT);
  UCHAR lImage[256];
  lRig.Call(&lFile, IRP_MJ_READ, 0, nullptr, 0, sizeof lImage, lImage);
  std::shared_ptr<Outcome> lRead = lRig.LastShared();

  Frame lReply(42);
  ARP lArp(lReply.data(), 42);
  lArp.Init(ARP_REPLY, Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE), Ip(FilterRig::LOCAL));
  EXPECT_EQ(lRig.mAdapter.OnReceive(lReply.data(), 42), NDIS_STATUS_NOT_ACCEPTED);
  EXPECT_EQ(lRig.mAdapter.OnReceive(lReply.data(), 42), NDIS_STATUS_SUCCESS);  // later ones go up
  EXPECT_EQ(lRig.mUp.size(), 1u);

  ASSERT_EQ(lRig.Control(&lFile, IOCTL_PACKET_DATA, lData, sizeof lData).mStatus, TB_STATUS_SUCCESS);
  ASSERT_EQ(lRig.mDown.size(), 1u);
  UDP lDatagram(IP(Ethernet(lRig.mDown[0].data(), static_cast<ULONG>(lRig.mDown[0].size()), true)));
  ASSERT_TRUE(lDatagram.IsValid());
  EXPECT_EQ(lDatagram.GetEthDstAddress(), Mac(FilterRig::DEVICE));
  EXPECT_EQ(lDatagram.GetUDPSrcPort(), 57568);
  EXPECT_EQ(lDatagram.GetUDPDstPort(), 20202);
  EXPECT_EQ(lDatagram.GetUDPDataSize(), 4u);

  // The largest payload the transmit buffer holds goes out; one byte more was refused above.
  std::vector<UCHAR> lLargest(4 + vidletfilter::Device::PACKET_DATA_LIMIT, 0);
  EXPECT_EQ(lRig.Control(&lFile, IOCTL_PACKET_DATA, lLargest.data(), static_cast<ULONG>(lLargest.size())).mStatus,
            TB_STATUS_SUCCESS);
  EXPECT_EQ(lRig.mDown.back().size(), 1500u);

  // A second handle cannot take the same device.
  FILE_OBJECT lSecond;
  ASSERT_EQ(lRig.Call(&lSecond, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  IoctlConnectInput lInput{};
  Ethernet::EthAddress lMac = Mac(FilterRig::DEVICE);
  std::memcpy(lInput.mEthAddress, lMac.mBytes, 6);
  lInput.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
  EXPECT_EQ(lRig.Control(&lSecond, IOCTL_CONNECT, &lInput, sizeof lInput).mStatus, TB_STATUS_ALREADY_IN_USE);
  lInput.mEthAddressState = IOCTL_CONNECT_ETH_UNKNOWN;
  lInput.mMulticastGroup = 5;
  EXPECT_EQ(lRig.Control(&lSecond, IOCTL_CONNECT, &lInput, sizeof lInput).mStatus, TB_STATUS_NOT_IMPLEMENTED);

  // The read still pending ends as aborted when the adapter is halted.
  ASSERT_FALSE(lRead->mCompleted);
  lRig.mAdapter.OnHalt();
  ASSERT_TRUE(lRead->mCompleted);
  EXPECT_EQ(lRead->mStatus, TB_STATUS_ABORTED);
}

TEST(FilterDetectTest, OnlyTheAskingHandleGetsTheAnswerAndItIsTakenOnce) {
  FilterRig lRig;
  lRig.Learn();
  FILE_OBJECT lAsker;
  FILE_OBJECT lOther;
  ASSERT_EQ(lRig.Call(&lAsker, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  ASSERT_EQ(lRig.Call(&lOther, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  UCHAR lRequest[16] = {9};
  ASSERT_EQ(lRig.Control(&lAsker, IOCTL_DETECT, lRequest, sizeof lRequest).mStatus, TB_STATUS_SUCCESS);
  ASSERT_EQ(lRig.mDown.size(), 1u);
  UDP lSent(IP(Ethernet(lRig.mDown[0].data(), static_cast<ULONG>(lRig.mDown[0].size()), true)));
  ASSERT_TRUE(lSent.IsValid());
  EXPECT_TRUE(lSent.IsEthBroadcast());
  EXPECT_EQ(lSent.GetUDPSrcPort(), 3341);
  EXPECT_EQ(lSent.GetUDPDstPort(), 20200);

  Frame lAnswer = UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE),
                           Ip(FilterRig::LOCAL), 20200, 3341, std::vector<UCHAR>(40, 0x11));
  EXPECT_EQ(lRig.mAdapter.OnReceive(lAnswer.data(), static_cast<ULONG>(lAnswer.size())), NDIS_STATUS_NOT_ACCEPTED);
  EXPECT_TRUE(lRig.mUp.empty());
  EXPECT_EQ(lRig.Control(&lOther, IOCTL_DETECT, nullptr, 0, 512).mStatus, TB_STATUS_NOT_CONNECTED);
  Outcome lRead = lRig.Control(&lAsker, IOCTL_DETECT, nullptr, 0, 512);
  ASSERT_EQ(lRead.mStatus, TB_STATUS_SUCCESS);
  ASSERT_EQ(lRead.mInformation, lAnswer.size());
  EXPECT_TRUE(std::equal(lAnswer.begin(), lAnswer.end(), lRead.mOutput.begin()));

  // Once the asking handle is gone, answers go up to the stack again.
  lRig.Call(&lAsker, IRP_MJ_CLOSE);
  EXPECT_EQ(lRig.mAdapter.OnReceive(lAnswer.data(), static_cast<ULONG>(lAnswer.size())), NDIS_STATUS_SUCCESS);
  EXPECT_EQ(lRig.mUp.size(), 1u);
}

}  // namespace

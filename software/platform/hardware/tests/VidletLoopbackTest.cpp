// The device on loopback, as a PC reaches it: every answer travels as UDP through the host's
// stack. No root needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "CommandPacket.h"
#include "TbAdapterID.h"
#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "UdpPeer.h"
#include "VidletDevice.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

using namespace tbhardware;

namespace {

using Bytes = std::vector<UCHAR>;

// A loopback address of this process's own, so tests running side by side never meet.
ULONG TestAddress(UCHAR aLast) {
  ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) |
         (static_cast<ULONG>(aLast) << 24);
}

class VidletLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSettings.mAddress = TestAddress(10);
    mSettings.mModuleID = 3;
    mSettings.mSubID = 1;
    mSettings.mName = "Line 4";
    mSettings.mListenSetIP = false;
    mDevice = std::make_unique<VidletDevice>(mSettings);
    ASSERT_EQ(mDevice->Connect(0u), 0u);
  }

  // Sends a request and reads the one answer it gets.
  UdpAnswer Ask(const Bytes& aRequest, USHORT aPort = TB_ENGINE_CMD_PORT) {
    EXPECT_TRUE(mPeer.Send(aRequest, mSettings.mAddress, aPort));
    UdpAnswer lAnswer;
    EXPECT_TRUE(mPeer.Receive(lAnswer));
    return lAnswer;
  }

  VidletSettings mSettings;
  std::unique_ptr<VidletDevice> mDevice;
  UdpPeer mPeer;
};

TEST_F(VidletLoopbackTest, DiscoveryGetsTheIdentifyAnswerWithTheDevicesName) {
  UdpAnswer lAnswer = Ask({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  const ULONG lAddress = mSettings.mAddress;
  Bytes lExpected = {0x09, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0xFF, 3,    1,    0x00, 0x01, 0x02,
                     0x02, 0x56, static_cast<UCHAR>(lAddress), static_cast<UCHAR>(lAddress >> 8),
                     static_cast<UCHAR>(lAddress >> 16), static_cast<UCHAR>(lAddress >> 24),
                     static_cast<UCHAR>(lAddress), static_cast<UCHAR>(lAddress >> 8),
                     static_cast<UCHAR>(lAddress >> 16), static_cast<UCHAR>(lAddress >> 24),
                     0x00, 0x00, 0x01, 0x00, 'L', 'i', 'n', 'e', ' ', '4'};
  lExpected.resize(62, 0);
  EXPECT_EQ(lAnswer.mData, lExpected);
  EXPECT_EQ(lAnswer.mFromPort, TB_ENGINE_CMD_PORT);
  EXPECT_EQ(lAnswer.mFromAddr, lAddress);

  // The multicast group the PC configures is reported from then on.
  Ask(Command(7, 1, 2, 2, 6, {0x01, 0x02}));
  lAnswer = Ask({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(lAnswer.mData.size(), 62u);
  EXPECT_EQ(lAnswer.mData[26], 0x01);
  EXPECT_EQ(lAnswer.mData[27], 0x02);
}

TEST_F(VidletLoopbackTest, RegisterAndConfigurationCommandsAreAnswered) {
  EXPECT_EQ(Ask(Command(4, 1, 0x1234, 8, 8)).mData,
            (Bytes{4, 0, 0x34, 0x12, 8, 0, 8, 0, 0, 0, 0xA0, 0x05, 0, 0, 0xA0, 0x05, 0, 0}));
  EXPECT_EQ(Ask(Command(5, 1, 2, 8, 0x100, {5, 0, 0, 0, 7, 0, 0, 0})).mData,
            (Bytes{5, 0, 2, 0, 0, 0, 0x00, 0x01, 0, 0}));
  ULONG lValue = 0;
  mDevice->ReadRegister(0x100, &lValue);
  EXPECT_EQ(lValue, 7u);
  EXPECT_EQ(Ask(Command(7, 1, 3, 2, 6, {0x02, 0x01})).mData, (Bytes{7, 0, 3, 0, 0, 0, 6, 0, 0, 0}));
  EXPECT_EQ(Ask(Command(6, 1, 4, 2, 6)).mData, (Bytes{6, 0, 4, 0, 2, 0, 6, 0, 0, 0, 0x02, 0x01}));
  EXPECT_EQ(mDevice->GetMulticastGroup(), 0x0102);
  // A read asking for more than 64 bytes is answered with 64.
  UdpAnswer lLong = Ask(Command(4, 1, 5, 1000, 8));
  ASSERT_EQ(lLong.mData.size(), 74u);
  EXPECT_EQ(TbGetLE16(&lLong.mData[4]), 64);
}

// Dropped requests get no answer: each is followed by a register read, and the first answer
// that comes back is that read's.
TEST_F(VidletLoopbackTest, DroppedRequestsGetNoAnswer) {
  Bytes lReadPlusOne = Command(4, 1, 1, 4, 8);
  lReadPlusOne.push_back(0);
  const Bytes lDropped[] = {lReadPlusOne, Command(4, 0, 1, 4, 8), Bytes{4, 1, 1, 0},
                            Command(8, 1, 1, 4, 8), Command(5, 1, 1, 4, 8, {1, 2, 3})};
  USHORT lRequest = 100;
  for (const Bytes& lPacket : lDropped) {
    ASSERT_TRUE(mPeer.Send(lPacket, mSettings.mAddress, TB_ENGINE_CMD_PORT));
    UdpAnswer lAnswer = Ask(Command(4, 1, lRequest, 4, 8));
    ASSERT_EQ(lAnswer.mData.size(), 14u);
    EXPECT_EQ(TbGetLE16(&lAnswer.mData[2]), lRequest);
    ++lRequest;
  }
}

TEST_F(VidletLoopbackTest, InterruptsAndDataPortActionsLeaveFromTheirPorts) {
  UdpAnswer lAck = Ask({3, 1, 0x21, 0x43, 0, 0, 0xCD, 0xAB, 0, 0, 1, 2, 3, 4}, TB_ENGINE_IRQ_PORT);
  EXPECT_EQ(lAck.mData, (Bytes{11, 0, 0x21, 0x43, 14, 0, 0xCD, 0xAB, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(lAck.mFromPort, TB_ENGINE_IRQ_PORT);
  UdpAnswer lReset = Ask(Command(9, 0, 9, 0, TB_ACTION_MODULE_RESET), TB_ENGINE_DATA_PORT);
  EXPECT_EQ(lReset.mData, (Bytes{9, 0, 9, 0, 0, 0, 0x04, 0x20, 0, 0}));
  EXPECT_EQ(lReset.mFromPort, TB_ENGINE_CMD_PORT);
}

TEST_F(VidletLoopbackTest, ASecondDeviceOnTheSameAddressIsRefused) {
  VidletDevice lSecond(mSettings);
  EXPECT_EQ(lSecond.Connect(0u), TB_RESULT_NETWORK_ERROR);
  EXPECT_FALSE(lSecond.IsConnected());
  EXPECT_EQ(lSecond.Connect(1u), TB_RESULT_NOT_FOUND);
}

TEST_F(VidletLoopbackTest, DisconnectEndsTheDeviceAndFreesItsPorts) {
  ASSERT_EQ(mDevice->Disconnect(), 0u);
  EXPECT_FALSE(mDevice->IsRunning());
  VidletDevice lSecond(mSettings);
  EXPECT_EQ(lSecond.Connect(0u), 0u);
  EXPECT_EQ(Ask(Command(4, 1, 1, 4, 8)).mData.size(), 14u);
}

TEST_F(VidletLoopbackTest, ConnectsByTheAdapterIdentityOfItsEthernetAddress) {
  ASSERT_EQ(mDevice->Disconnect(), 0u);
  EXPECT_EQ(mDevice->Connect(TbAdapterID()), TB_RESULT_NOT_FOUND);
  TbErrorInfo lInfo;
  mDevice->GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Invalid adapter ID");
  EXPECT_EQ(mDevice->Connect(TbAdapterID(TbString(FormatMAC(mDevice->GetMAC())))), 0u);
  EXPECT_EQ(Ask(Command(4, 1, 1, 4, 8)).mData.size(), 14u);
}

// A resend request that comes while another block streams is answered between that block's
// packets, not after its last one: a continuous stream must never starve the resends.
TEST(VidletResend, AnsweredWhileAnotherBlockStreams) {
  VidletSettings lSettings;
  lSettings.mAddress = TestAddress(11);
  lSettings.mListenSetIP = false;
  VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  UdpPeer lPeer;
  const ULONG lPeerAddress = htonl(INADDR_LOOPBACK);
  VidletImageSender& lSender = lUnit.GetImageSender();
  const Bytes lOld(4000, 0x11);
  ASSERT_EQ(lSender.Send(lOld.data(), static_cast<ULONG>(lOld.size()), lPeerAddress,
                         lPeer.GetPort(), 7, 1440),
            0u);
  UdpAnswer lPacket;
  for (ULONG i = 0; i < VidletImageSender::PacketCount(4000, 1440); ++i) {
    ASSERT_TRUE(lPeer.Receive(lPacket));
  }

  // Half a second of stream for block 8.
  lSender.SetBandwidth(1000000);
  const Bytes lNew(500000, 0x22);
  std::atomic<bool> lStreamed{false};
  std::thread lStream([&] {
    lSender.Send(lNew.data(), static_cast<ULONG>(lNew.size()), lPeerAddress, lPeer.GetPort(), 8,
                 1440);
    lStreamed = true;
  });
  Hdr_Data lHeader{};
  ASSERT_TRUE(lPeer.Receive(lPacket));
  ASSERT_TRUE(TbReadDataHeader(lPacket.mData.data(), static_cast<ULONG>(lPacket.mData.size()),
                               lHeader));
  EXPECT_EQ(lHeader.mBlockID, 8u);

  UCHAR lRequest[RESEND_REQUEST_SIZE];
  TbWriteResendRequest(lRequest, ResendRequest{1, 1, 7, 1440 * 1 + 7});
  ASSERT_TRUE(lPeer.Send(Bytes(lRequest, lRequest + sizeof(lRequest)), lSettings.mAddress,
                         TB_ENGINE_DATA_PORT));
  bool lAnswered = false;
  while (!lAnswered && lPeer.Receive(lPacket)) {
    ASSERT_TRUE(TbReadDataHeader(lPacket.mData.data(),
                                 static_cast<ULONG>(lPacket.mData.size()), lHeader));
    lAnswered = (lHeader.mFlags & FLAG_DATA_RESENT) != 0;
  }
  EXPECT_TRUE(lAnswered);
  EXPECT_FALSE(lStreamed) << "the resend waited for the whole block";
  EXPECT_EQ(lHeader.mBlockID, 7u);
  EXPECT_EQ(lHeader.mPacketID, 1u);
  lStream.join();
  EXPECT_EQ(lSender.GetCounters().mResends, 1u);
}

// Resends travel on the same link as the stream: their bytes count against the set
// bandwidth, so a burst of resends delays the stream instead of pushing the device past it.
TEST(VidletResend, ResendsShareTheSetBandwidth) {
  using tbplatform::Clock;
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  Clock::SetAutoGrace(tbplatform::kMillisecond);
  VidletSettings lSettings;
  lSettings.mAddress = TestAddress(12);
  lSettings.mListenSetIP = false;
  VidletDevice lDevice(lSettings);
  ASSERT_EQ(lDevice.Connect(0u), 0u);
  VidletImageSender lSender(lDevice);
  UdpPeer lPeer;
  const ULONG lPeerAddress = htonl(INADDR_LOOPBACK);
  constexpr ULONG kPackets = 40;
  constexpr ULONG kSize = kPackets * 1440 - 100;  // the trailer shares the last packet
  const Bytes lImage(kSize, 0x33);
  ASSERT_EQ(lSender.Send(lImage.data(), kSize, lPeerAddress, lPeer.GetPort(), 7, 1440), 0u);

  lSender.SetBandwidth(1000000);  // a byte a microsecond
  const tbplatform::Nanoseconds lStart = Clock::Now();
  ULONGLONG lBytes = 0;
  UCHAR lPacket[HDR_DATA_SIZE + 1440];
  for (USHORT lId = 0; lId < kPackets; ++lId) {
    UCHAR lRequest[RESEND_REQUEST_SIZE];
    TbWriteResendRequest(lRequest, ResendRequest{lId, lId, 7, 1440u * lId + 7});
    ASSERT_TRUE(lSender.OnAction(lRequest, sizeof(lRequest), lPeerAddress, lPeer.GetPort()));
    lBytes += 2 * VidletImageSender::BuildPacket(lImage.data(), kSize, 7, 1440, lId, 0, true,
                                                 lPacket);  // the resend and the stream's copy
  }
  ASSERT_EQ(lSender.GetCounters().mResends, kPackets);
  ASSERT_EQ(lSender.Send(lImage.data(), kSize, lPeerAddress, lPeer.GetPort(), 8, 1440), 0u);
  // Pacing sleeps only when more than a millisecond ahead.
  EXPECT_GE(Clock::Now() - lStart,
            static_cast<tbplatform::Nanoseconds>(lBytes) * tbplatform::kMicrosecond -
                2 * tbplatform::kMillisecond);
}

}  // namespace

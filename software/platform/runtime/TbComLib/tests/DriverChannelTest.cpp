// The grabber driver's data channel on the in-process wire: GrabNic started on a port of the
// segment, a peer port standing in for the device's image stream. Images arrive whole through
// lost packets and their resends, straight into the library's memory (below 4 GiB) and through
// the channel's own block into memory of the caller's; the trigger leaves from the driver's
// data port; an abort ends what is pending with 1; the driver's statuses become result codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "GrabNicPeerFixture.h"
#include "ImageStreamGenerator.h"
#include "MalformedStreams.h"
#include "TbBuffer.h"
#include "TbCommandHeader.h"
#include "TbDriverConnection.h"
#include "TbDriverDataChannel.h"
#include "TbMemoryManager.h"
#include "TbResultEvent.h"
#include "TbSharedMemory.h"
#include "TbStreamRecords.h"

namespace {

constexpr ULONG kImageSize = 60000;
constexpr ULONG kPacketSize = 1440;
constexpr USHORT kDriverDataPort = 7;  // the driver's data port of channel 0

class DriverChannelTest : public GrabNicPeerFixture {
 protected:
  void SetUp() override {
    GrabNicPeerFixture::SetUp();
    if (HasFatalFailure()) return;
    TbLinkSettings lSettings;
    std::memcpy(&lSettings.mDeviceAddress, kDeviceIp.mBytes, 4);
    std::memcpy(lSettings.mDeviceMac, kDeviceMac.mBytes, 6);
    lSettings.mHasDeviceMac = true;
    ASSERT_EQ(TbOpenDriverConnection(mDriver, false, lSettings, mErrors), 0u);
    ASSERT_EQ(TbDriverRequest(mDriver, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, nullptr, mErrors, "ack"), 0u);
    mChannel = std::make_unique<TbDriverDataChannel>(mDriver, 0, true);
    ASSERT_EQ(mChannel->Open(mErrors), 0u);
    Settle();
    mPeer.Take();
  }
  void TearDown() override {
    mChannel.reset();
    mDriver.Close();
    GrabNicPeerFixture::TearDown();
  }

  // The device's stream of aImage without the packets in aLost, then the answers to the
  // resend requests the gaps drew.
  void Stream(const ImageStreamGenerator& aImage, const std::set<size_t>& aLost) {
    for (size_t k = 0; k < aImage.mPackets.size(); ++k) {
      if (aLost.count(k) == 0) Send(FromDevice(aImage.mPackets[k]));
    }
    AnswerResends(aImage);
  }
  // The good packets of aImage for the resend requests the driver sent.
  void AnswerResends(const ImageStreamGenerator& aImage) {
    for (int lRound = 0; lRound < 8; ++lRound) {
      std::vector<Frame> lRequests = Udp(mPeer.Take(), 20202);
      for (Frame& lFrame : lRequests) {
        UDP lDatagram(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)));
        ResendRequest lRequest{};
        if (TbReadResendRequest(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize(), lRequest)) {
          if (lRequest.mPacketID < aImage.mPackets.size()) Send(FromDevice(aImage.Resent(lRequest.mPacketID)));
        }
      }
    }
  }
  Frame FromDevice(const std::vector<UCHAR>& aPayload) {
    return UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20202, kDriverDataPort,
                    aPayload);
  }

  std::string ErrorText() const {
    TbErrorInfo lInfo;
    mErrors.GetErrorInfo(&lInfo);
    return lInfo.mMessage;
  }

  TbErrorInterface mErrors;
  LinkDrv mDriver;
  std::unique_ptr<TbDriverDataChannel> mChannel;
};

TEST_F(DriverChannelTest, ImagesArriveWholeThroughLossIntoEitherKindOfMemory) {
  TbSimpleMemoryManager lManager(1);
  void* lLow = nullptr;
  ASSERT_EQ(lManager.AllocateBuffer(kImageSize, &lLow), 0u);
  std::vector<UCHAR> lOwn(kImageSize);
  struct Case {
    UCHAR* mMemory;
    ULONG mDirect;  // the counts after the case
    ULONG mStaged;
  };
  const Case kCases[] = {{static_cast<UCHAR*>(lLow), 1, 0}, {lOwn.data(), 1, 1}};
  ULONG lBlock = 30;
  for (const Case& lCase : kCases) {
    TbSimpleBuffer lBuffer(lCase.mMemory, kImageSize, 0);
    ASSERT_EQ(mChannel->Receive(lBuffer.GetData(), lBuffer.GetSize(), lBuffer.GetSharedMemory(),
                                lBuffer.GetResultEvent(), mErrors),
              0u);
    EXPECT_EQ(mChannel->GetDirectCount(), lCase.mDirect);
    EXPECT_EQ(mChannel->GetStagedCount(), lCase.mStaged);
    ImageStreamGenerator lImage(kImageSize, kPacketSize, ++lBlock);
    Stream(lImage, {3, 17, 18, 30});
    ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << lBlock;
    EXPECT_EQ(lBuffer.GetSharedMemory().GetImageID(), ImageStreamGenerator::ImageIdOf(lBlock));
    EXPECT_EQ(lBuffer.GetSharedMemory().GetSize(), kImageSize);
    EXPECT_EQ(lBuffer.GetSharedMemory().GetLostPacketCount(), 4u);
    EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lCase.mMemory)) << lBlock;
  }
}

// Each request's own setting reaches the driver: two requests into one buffer, each with a
// copy program that leaves the other's units alone, give the two images interleaved (the two
// halves of an interlaced pair). A plain setting over memory of the caller's above 4 GiB goes
// through the channel's own block; a copy program there is refused, for a copy-out would
// overwrite the other request's bytes.
TEST_F(DriverChannelTest, EachRequestsSettingReachesTheDriver) {
  constexpr ULONG kUnit = 100;
  constexpr ULONG kHalf = 30 * kUnit;
  TbSimpleMemoryManager lManager(1);
  void* lLow = nullptr;
  ASSERT_EQ(lManager.AllocateBuffer(2 * kHalf, &lLow), 0u);
  auto* lMemory = static_cast<UCHAR*>(lLow);
  std::memset(lMemory, 0xEE, 2 * kHalf);
  DataReceiverSetting lSettings[2] = {TbDefaultReceiverSetting(), TbDefaultReceiverSetting()};
  lSettings[0].mCopyOps[0] = {0, kUnit};  // copy a unit
  lSettings[0].mCopyOps[1] = {6, kUnit};  // leave one
  lSettings[1].mCopyOps[0] = {6, kUnit};
  lSettings[1].mCopyOps[1] = {0, kUnit};
  lSettings[0].mCopyOpCount = lSettings[1].mCopyOpCount = 2;
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  for (const DataReceiverSetting& lSetting : lSettings) {
    lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory, 2 * kHalf, 0));
    ASSERT_EQ(mChannel->Receive(lMemory, 2 * kHalf, lBuffers.back()->GetSharedMemory(),
                                lBuffers.back()->GetResultEvent(), mErrors, &lSetting),
              0u)
        << ErrorText();
  }
  EXPECT_EQ(mChannel->GetWithSettingCount(), 2u);
  const ImageStreamGenerator lImages[2] = {{kHalf, kPacketSize, 51}, {kHalf, kPacketSize, 52}};
  for (int i = 0; i < 2; ++i) {
    Stream(lImages[i], {1});
    ASSERT_EQ(lBuffers[i]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << i;
    EXPECT_EQ(lBuffers[i]->GetSharedMemory().GetImageID(), ImageStreamGenerator::ImageIdOf(51u + i));
  }
  for (ULONG lAt = 0; lAt < 2 * kHalf; ++lAt) {
    const ULONG lUnit = lAt / kUnit;
    const ULONG lFrom = lUnit / 2 * kUnit + lAt % kUnit;
    ASSERT_EQ(lMemory[lAt], lImages[lUnit % 2].mImage[lFrom]) << lAt;
  }

  std::vector<UCHAR> lHigh(kHalf);
  TbSimpleBuffer lPlain(lHigh.data(), kHalf, 0);
  const DataReceiverSetting lDefault = TbDefaultReceiverSetting();
  ASSERT_EQ(mChannel->Receive(lHigh.data(), kHalf, lPlain.GetSharedMemory(), lPlain.GetResultEvent(), mErrors,
                              &lDefault),
            0u);
  ImageStreamGenerator lImage(kHalf, kPacketSize, 53);
  Stream(lImage, {});
  ASSERT_EQ(lPlain.GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  EXPECT_EQ(lPlain.GetSharedMemory().GetImageID(), ImageStreamGenerator::ImageIdOf(53));
  EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lHigh.begin()));
  TbSimpleBuffer lRefused(lHigh.data(), kHalf, 0);
  EXPECT_EQ(mChannel->Receive(lHigh.data(), kHalf, lRefused.GetSharedMemory(), lRefused.GetResultEvent(), mErrors,
                              &lSettings[0]),
            TB_RESULT_INVALID_ARGUMENT);
}

TEST_F(DriverChannelTest, TheTriggerLeavesFromTheDriversDataPort) {
  ASSERT_EQ(mChannel->Trigger(0x80000000u, 9, mErrors), 0u);
  Settle();
  std::vector<Frame> lSent = Udp(mPeer.Take(), 20202);
  ASSERT_EQ(lSent.size(), 1u);
  UDP lDatagram(IP(Ethernet(lSent[0].data(), static_cast<ULONG>(lSent[0].size()), true)));
  EXPECT_EQ(lDatagram.GetUDPSrcPort(), kDriverDataPort);
  ASSERT_EQ(lDatagram.GetUDPDataSize(), Hdr_Command::SIZE + 4u);
  Hdr_Command lHeader;
  ASSERT_TRUE(TbReadCommandHeader(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize(), lHeader));
  EXPECT_EQ(lHeader.GetAction(), TB_ACTION_TRIGGER);
  EXPECT_EQ(lHeader.mRequestID, 9u);
  EXPECT_EQ(TbGetLE32(lDatagram.GetUDPData() + Hdr_Command::SIZE), 0x80000000u);
}

TEST_F(DriverChannelTest, AnAbortEndsEveryPendingReceiveWithAbortedAndTheChannelGoesOn) {
  std::vector<std::vector<UCHAR>> lMemory(3, std::vector<UCHAR>(kImageSize));
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  for (auto& lBlock : lMemory) lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lBlock.data(), kImageSize, 0));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(mChannel->Receive(lBuffers[i]->GetData(), kImageSize, lBuffers[i]->GetSharedMemory(),
                                lBuffers[i]->GetResultEvent(), mErrors),
              0u);
  }
  mChannel->Abort();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(lBuffers[i]->GetResultEvent().WaitUntilSignaled(INFINITE), TB_RESULT_ABORTED);
  ASSERT_EQ(mChannel->Receive(lBuffers[2]->GetData(), kImageSize, lBuffers[2]->GetSharedMemory(),
                              lBuffers[2]->GetResultEvent(), mErrors),
            0u);
  ImageStreamGenerator lImage(kImageSize, kPacketSize, 40);
  Stream(lImage, {});
  EXPECT_EQ(lBuffers[2]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
}

TEST_F(DriverChannelTest, RefusedReceivesGiveTheirCodeAtOnce) {
  TbSharedMemory lStatus;
  TbResultEvent lEvent(true, false);
  std::vector<UCHAR> lMemory(kImageSize);
  EXPECT_EQ(mChannel->Receive(nullptr, kImageSize, lStatus, lEvent, mErrors), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mChannel->Receive(lMemory.data(), 0, lStatus, lEvent, mErrors), TB_RESULT_INVALID_ARGUMENT);
  // A connection that stands in the device's reset (a restarted device) refuses reads with 13.
  DeviceContext()->SetDeviceReset(true);
  EXPECT_EQ(mChannel->Receive(lMemory.data(), kImageSize, lStatus, lEvent, mErrors), TB_RESULT_DEVICE_RESET);
  TbErrorInfo lInfo;
  mErrors.GetErrorInfo(&lInfo);
  EXPECT_EQ(std::string(lInfo.mMessage), "The driver refused the receive => TB_RESULT_DEVICE_RESET");
  EXPECT_EQ(lInfo.mSystemError, TB_STATUS_DEVICE_RESET);
}

// A device that restarted (its BOOTP request put the connection in the device's reset): the
// receive that meets it is refused with 13, and the channel takes the restarted device on,
// so the next receive gets its image instead of 13 until a reconnect.
TEST_F(DriverChannelTest, AfterADeviceRestartOneReceiveIsRefusedAndTheNextGetsItsImage) {
  std::vector<UCHAR> lMemory(kImageSize);
  TbSimpleBuffer lBuffer(lMemory.data(), kImageSize, 0);
  DeviceContext()->SetDeviceReset(true);
  EXPECT_EQ(mChannel->Receive(lBuffer.GetData(), kImageSize, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(),
                              mErrors),
            TB_RESULT_DEVICE_RESET);
  // The restarted device counts its blocks from 0 again.
  ASSERT_EQ(mChannel->Receive(lBuffer.GetData(), kImageSize, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(),
                              mErrors),
            0u);
  ImageStreamGenerator lImage(kImageSize, kPacketSize, 0);
  Stream(lImage, {5});
  ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  EXPECT_TRUE(lMemory == lImage.mImage);
}

// The faulty device's image through GrabNic: never a good result with bytes other than those
// sent. An image the good resends cannot mend stays pending (or fails) until it is aborted.
TEST_F(DriverChannelTest, AFaultyDevicesImageIsNeverGoodWithWrongBytes) {
  ULONG lBlock = 900;
  for (const MalformedStream& lCase : kMalformedStreams) {
    SCOPED_TRACE(lCase.mName);
    const ImageStreamGenerator lImage(2048, 256, ++lBlock);
    std::vector<UCHAR> lMemory(2048, 0xEE);
    TbSimpleBuffer lBuffer(lMemory.data(), 2048, 0);
    ASSERT_EQ(mChannel->Receive(lBuffer.GetData(), 2048, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(), mErrors),
              0u);
    for (const auto& lPacket : lCase.mMake(lImage)) Send(FromDevice(lPacket));
    AnswerResends(lImage);
    if (!lBuffer.GetResultEvent().IsSignaled()) mChannel->Abort();
    const ULONG lResult = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    if (lResult == TB_RESULT_OK) {
      EXPECT_EQ(lBuffer.GetSharedMemory().GetSize(), 2048u);
      EXPECT_TRUE(lMemory == lImage.mImage) << "a good result with wrong bytes";
    }
    EXPECT_EQ(lResult == TB_RESULT_OK, lCase.mRecovers) << "result " << lResult;
  }
}

}  // namespace

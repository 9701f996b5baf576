// The filter bound to a port of the in-process segment: a device peer streams images with
// 1 % of its packets lost and answers resend requests, another host's traffic shares the
// wire, and the one-second timer of the control device ends requests whose time ran out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "FilterBinding.h"
#include "FilterRig.h"
#include "ImageStreamGenerator.h"
#include "KernelTestSupport.h"
#include "TbEthernetSegment.h"
#include "TbStreamRecords.h"
#include "Win32Clock.h"

namespace {

// The filter, a device peer and another host share one in-process segment, so frames and resend
// requests cross a wire instead of being handed over by the test. A test queues a read through
// SegmentRig::Call, then DevicePeer streams the image and answers resend requests from the stream
// it remembers. Delivery is nested: a request the filter sends is answered before its send
// returns. The read must therefore be pending before the stream starts. The timer tests move a
// virtual clock and flush the DPCs before looking at the outcome.
constexpr ULONG IMAGE_SIZE = 200 * 1024;
constexpr ULONG PACKET_SIZE = 1400;
constexpr USHORT DEVICE_DATA_PORT = 20202;

// The device: sends an image's packets to the filter's port, drops 1 % of them (seeded) and
// the last aDropLast, and answers each resend request it receives from the packet asked for.
class DevicePeer {
 public:
  explicit DevicePeer(TbEthernetSegment& aSegment) : mPort(aSegment.CreatePort()) {
    mPort->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      Frame lCopy(aFrame, aFrame + aLength);
      Ethernet lFrame(lCopy.data(), static_cast<ULONG>(lCopy.size()), true);
      // Only frames to the device's MAC and data port that parse as a resend request get past
      // these checks, so the other host's traffic to LOCAL is never answered.
      if (!lFrame.IsValid() || !(lFrame.GetEthDstAddress() == Mac(FilterRig::DEVICE))) return;
      UDP lDatagram{IP(lFrame)};
      ResendRequest lRequest{};
      if (!lDatagram.IsValid() || lDatagram.GetUDPDstPort() != DEVICE_DATA_PORT ||
          !TbReadResendRequest(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize(), lRequest))
        return;
      // The port is noted before the packet is looked up, so a request that cannot be answered is
      // recorded too. The answer goes back to the port the request came from.
      mResendPorts.push_back(lDatagram.GetUDPSrcPort());
      if (mStream != nullptr && lRequest.mPacketID < mStream->mPackets.size())
        Send(mStream->Resent(lRequest.mPacketID), lDatagram.GetUDPSrcPort());
    });
  }
  // The receiver captures this, and mPort, declared first, is destroyed after the other members.
  // Detaching it keeps a late frame from reaching members that are already gone.
  ~DevicePeer() { mPort->SetReceiver({}); }

  // Keeps a pointer to aStream for later resends, so the caller must keep the stream alive or
  // reset mStream. It is set before the first Send because requests can arrive inside that call.
  void Stream(const ImageStreamGenerator& aStream, USHORT aPort, std::size_t aDropLast = 0) {
    mStream = &aStream;
    // With 150 packets and aDropLast 3, lSent is 147 and indexes 147 to 149 are dropped. The min
    // keeps the unsigned subtraction from wrapping when aDropLast exceeds the packet count.
    const std::size_t lSent = aStream.mPackets.size() - std::min(aDropLast, aStream.mPackets.size());
    for (std::size_t i = 0; i < aStream.mPackets.size(); ++i) {
      const ImageStreamGenerator::Packet& lPacket = aStream.mPackets[i];
      // The draw lies in [0, 1), so an mLoss of 0 drops nothing at random. Resent packets bypass
      // this loop and are never dropped.
      if (i >= lSent || std::uniform_real_distribution<double>(0, 1)(mRandom) < mLoss) {
        ++mLost;
        continue;
      }
      Send(lPacket, aPort);
    }
  }

  void Send(const ImageStreamGenerator::Packet& aPacket, USHORT aPort) {
    Frame lFrame = UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE),
                            Ip(FilterRig::LOCAL), DEVICE_DATA_PORT, aPort, aPacket);
    mPort->Transmit(lFrame.data(), lFrame.size());
  }

  std::unique_ptr<TbEthernetSegment::Port> mPort;
  const ImageStreamGenerator* mStream = nullptr;
  // The fixed seed repeats the same losses on each run, while the state carries on from one stream
  // to the next, so blocks do not share one loss pattern.
  std::mt19937 mRandom{21};
  double mLoss = 0.01;
  ULONG mLost = 0;
  std::vector<USHORT> mResendPorts;
};

struct SegmentRig {
  SegmentRig() : mFilterPort(mSegment.CreatePort()), mHostPort(mSegment.CreatePort()), mDevice(mSegment) {
    EXPECT_EQ(mBinding.Bind(*mFilterPort, [this](const UCHAR* aFrame, ULONG aLength) {
      mUp.emplace_back(aFrame, aFrame + aLength);
    }), NDIS_STATUS_SUCCESS);
    // One outgoing frame teaches the adapter its own MAC and IP. It also reaches the device peer,
    // which ignores it because port 20200 is not the data port.
    Frame lOut = UdpFrame(Mac(FilterRig::LOCAL), Mac(FilterRig::DEVICE), Ip(FilterRig::LOCAL),
                          Ip(FilterRig::DEVICE), 5000, 20200, {1});
    mBinding.Send(lOut.data(), static_cast<ULONG>(lOut.size()));
  }

  // The outcome is shared between mKept and the completion callback, so a pending request can
  // still fill it in later. The returned value is only a copy of the state when Dispatch came
  // back; to follow a pending read, take mKept.back().
  Outcome Call(FILE_OBJECT* aFile, UCHAR aMajor, ULONG aCode = 0, const void* aInput = nullptr, ULONG aIn = 0,
               ULONG aOut = 0, UCHAR* aDirect = nullptr) {
    auto lResult = std::make_shared<Outcome>();
    auto* lIrp = new IRP;
    lIrp->mStack.MajorFunction = aMajor;
    lIrp->mStack.FileObject = aFile;
    lIrp->mStack.Parameters.DeviceIoControl.IoControlCode = aCode;
    lIrp->mStack.Parameters.DeviceIoControl.InputBufferLength = aIn;
    lIrp->mStack.Parameters.DeviceIoControl.OutputBufferLength = aOut;
    // Input and output share one buffer, so it takes the larger size: 16 bytes in and 512 out give
    // 512, zeroed past the input.
    lIrp->mSystemBuffer.assign(std::max(aIn, aOut), 0);
    if (aIn > 0) std::memcpy(lIrp->mSystemBuffer.data(), aInput, aIn);
    lIrp->AssociatedIrp.SystemBuffer = lIrp->mSystemBuffer.empty() ? nullptr : lIrp->mSystemBuffer.data();
    lIrp->UserBuffer = aDirect;
    lIrp->mOnComplete = [lResult](IRP* aIrp) {
      lResult->mCompleted = true;
      lResult->mStatus = static_cast<ULONG>(aIrp->IoStatus.Status);
      lResult->mInformation = static_cast<ULONG>(aIrp->IoStatus.Information);
      delete aIrp;
    };
    // The completion callback deletes the IRP and may run inside Dispatch, so lIrp must not be
    // touched afterwards.
    lResult->mReturned = mBinding.GetAdapter().GetDevice()->Dispatch(lIrp);
    mKept.push_back(lResult);
    return *lResult;
  }

  // Declared first because the ports and the device are created from it, and so destroyed last.
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mFilterPort;
  std::unique_ptr<TbEthernetSegment::Port> mHostPort;
  DevicePeer mDevice;
  vidletfilter::Binding mBinding;
  std::vector<Frame> mUp;
  std::vector<std::shared_ptr<Outcome>> mKept;
};

// Opens aFile and connects it to the device peer.
void OpenConnected(SegmentRig& aRig, FILE_OBJECT* aFile) {
  ASSERT_EQ(aRig.Call(aFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  IoctlConnectInput lInput{};
  Ethernet::EthAddress lMac = Mac(FilterRig::DEVICE);
  std::memcpy(lInput.mEthAddress, lMac.mBytes, 6);
  // The MAC has to be given: the device peer answers resend requests only, so no ARP reply would
  // ever teach it.
  lInput.mEthAddressState = IOCTL_CONNECT_ETH_GIVEN;
  IP::IPAddress lIp = Ip(FilterRig::DEVICE);
  std::memcpy(lInput.mIPAddress, lIp.mBytes, 4);
  lInput.mIPAddressState = IOCTL_CONNECT_IP_GIVEN;
  ASSERT_EQ(aRig.Call(aFile, IRP_MJ_DEVICE_CONTROL, IOCTL_CONNECT, &lInput, sizeof lInput).mStatus,
            TB_STATUS_SUCCESS);
}

TEST(FilterSegmentTest, ImagesArriveWholeThroughOnePercentLossWhileOtherTrafficGoesUp) {
  SegmentRig lRig;
  FILE_OBJECT lFile;
  ASSERT_NO_FATAL_FAILURE(OpenConnected(lRig, &lFile));

  ULONG lOrdinary = 0;
  for (ULONG lBlock = 1; lBlock <= 8; ++lBlock) {
    ImageStreamGenerator lStream(IMAGE_SIZE, PACKET_SIZE, lBlock);
    std::vector<UCHAR> lImage(DRIVER_SHARED_MEMORY_SIZE + IMAGE_SIZE + 64, 0);
    IoctlReadDataInput lRead{};
    Outcome lPushed = lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRead, sizeof lRead,
                                static_cast<ULONG>(lImage.size()), lImage.data());
    ASSERT_EQ(lPushed.mReturned, STATUS_PENDING);
    std::shared_ptr<Outcome> lGrab = lRig.mKept.back();
    // Another host talks to us between the blocks: every one of its frames goes up.
    for (int i = 0; i < 5; ++i, ++lOrdinary) {
      Frame lOther = UdpFrame(Mac(77), Mac(FilterRig::LOCAL), Ip(77), Ip(FilterRig::LOCAL), 4000,
                              static_cast<USHORT>(6000 + i), std::vector<UCHAR>(300, static_cast<UCHAR>(i)));
      lRig.mHostPort->Transmit(lOther.data(), lOther.size());
    }
    lRig.mDevice.Stream(lStream, vidletfilter::Context::SOURCE_PORT_BASE);
    // No clock is advanced here, so every gap must be filled while Stream runs. Another seed or
    // packet size could lose the tail of an image, which waits for the one-second pass and would
    // fail this check.
    ASSERT_TRUE(lGrab->mCompleted) << lBlock;
    EXPECT_EQ(lGrab->mStatus, TB_STATUS_SUCCESS) << lBlock;
    EXPECT_TRUE(std::equal(lStream.mImage.begin(), lStream.mImage.end(), lImage.begin() + DRIVER_SHARED_MEMORY_SIZE));
    // lStream ends with this iteration, and a late resend request must not find it.
    lRig.mDevice.mStream = nullptr;
  }
  // An image of 204800 bytes at 1400 a packet takes at least 147 packets, so eight blocks give
  // over 1100 draws at 1 %. Without a loss the test would prove nothing about resends.
  EXPECT_GT(lRig.mDevice.mLost, 0u);
  // Equality works both ways: none of the host's 40 frames was swallowed and no image packet
  // leaked to the stack.
  EXPECT_EQ(lRig.mUp.size(), lOrdinary);
  for (USHORT lPort : lRig.mDevice.mResendPorts) EXPECT_EQ(lPort, vidletfilter::Context::SOURCE_PORT_BASE);
}

// The tail of an image is lost, so only the one-second pass asks for it, on the timer's
// thread. The segment delivers the device's answers inside that request's send, so the
// receive path runs there too: the pass must have let go of the lock that path takes.
TEST(FilterSegmentTest, ResendsOfTheOneSecondPassAreAnsweredOnItsOwnThread) {
  // The clock and the rule recorder come before the rig, so the rig is set up under them and torn
  // down before them.
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  KernelRuleRecorder lRules;
  SegmentRig lRig;
  FILE_OBJECT lFile;
  ASSERT_NO_FATAL_FAILURE(OpenConnected(lRig, &lFile));
  // With random loss off, the three packets cut from the tail are the only ones missing.
  lRig.mDevice.mLoss = 0;
  ImageStreamGenerator lStream(IMAGE_SIZE, PACKET_SIZE, 1);
  std::vector<UCHAR> lImage(DRIVER_SHARED_MEMORY_SIZE + IMAGE_SIZE + 64, 0);
  IoctlReadDataInput lRead{};
  ASSERT_EQ(lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRead, sizeof lRead,
                      static_cast<ULONG>(lImage.size()), lImage.data()).mReturned, STATUS_PENDING);
  std::shared_ptr<Outcome> lGrab = lRig.mKept.back();
  lRig.mDevice.Stream(lStream, vidletfilter::Context::SOURCE_PORT_BASE, 3);
  ASSERT_FALSE(lGrab->mCompleted);
  ASSERT_TRUE(lRig.mDevice.mResendPorts.empty());
  // The packet time-out passes within a few of the timer's periods, far inside the request's.
  for (int i = 0; i < 10 && !lGrab->mCompleted; ++i) {
    // 1000 ns times 1000000 is one second, a single timer period. The flush waits for the queued
    // DPCs, so the loop condition sees what the pass did.
    tbplatform::Clock::Advance(tbplatform::Nanoseconds(1000) * 1000000);
    KeFlushQueuedDpcs();
  }
  // Checked before the fatal assertion below, so a broken kernel rule is reported even when the
  // grab never completes.
  EXPECT_EQ(lRules.Take(), std::vector<std::string>{});
  ASSERT_TRUE(lGrab->mCompleted);
  EXPECT_EQ(lGrab->mStatus, TB_STATUS_SUCCESS);
  EXPECT_TRUE(std::equal(lStream.mImage.begin(), lStream.mImage.end(), lImage.begin() + DRIVER_SHARED_MEMORY_SIZE));
  // One request for each missing tail packet at least; repeats are allowed.
  EXPECT_GE(lRig.mDevice.mResendPorts.size(), 3u);
}

TEST(FilterSegmentTest, TheOneSecondPassEndsARequestWhoseTimeRanOut) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  SegmentRig lRig;
  FILE_OBJECT lFile;
  // The handle is never connected and nothing streams, so in this test only the time limit can end
  // the read.
  ASSERT_EQ(lRig.Call(&lFile, IRP_MJ_CREATE).mStatus, TB_STATUS_SUCCESS);
  IoctlSetTimeoutInput lTimeouts{-1, -1, -1, 2000, -1};
  ASSERT_EQ(lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_SET_TIMEOUT, &lTimeouts, sizeof lTimeouts).mStatus,
            TB_STATUS_SUCCESS);
  std::vector<UCHAR> lImage(4096);
  IoctlReadDataInput lRead{};
  lRig.Call(&lFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lRead, sizeof lRead, 4096, lImage.data());
  std::shared_ptr<Outcome> lGrab = lRig.mKept.back();
  ASSERT_FALSE(lGrab->mCompleted);
  // At 1.5 s the 2000 ms limit has not passed, so a pass that runs now must leave the request
  // alone.
  tbplatform::Clock::Advance(tbplatform::Nanoseconds(1500) * 1000000);
  KeFlushQueuedDpcs();
  EXPECT_FALSE(lGrab->mCompleted);
  // This brings the clock to 3.5 s. A limit of 2 s is noticed only on a one-second pass, so the
  // step goes well beyond it.
  tbplatform::Clock::Advance(tbplatform::Nanoseconds(2000) * 1000000);
  KeFlushQueuedDpcs();
  ASSERT_TRUE(lGrab->mCompleted);
  EXPECT_EQ(lGrab->mStatus, TB_STATUS_TIMEOUT);
  EXPECT_EQ(lGrab->mInformation, 0u);
}

}  // namespace

// A faulty device's image through the filter: cut, padded, lying or out-of-place packets are
// never taken into an image reported as good, whether the adapter hands the frame over whole
// or as a look-ahead.
#include <gtest/gtest.h>

#include "FilterRig.h"
#include "MalformedStreams.h"
#include "TbStreamRecords.h"

namespace {

// Each entry of kMalformedStreams becomes one grab on a single rig and handle shared by all cases.
// A read is queued first, then the case's packets go in through Receive, and AnswerResends plays a
// healthy device for whatever the filter asks for again. A grab that is still pending is aborted,
// so none is left over for the next case. The verdict compares the request's status with mRecovers
// and, on success, the caller's memory with the generated image.
constexpr USHORT kDeviceDataPort = 20202;

class FilterMalformedStream : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mRig.Learn();
    mRig.OpenConnected(&mFile);
  }
  void Receive(const ImageStreamGenerator::Packet& aPacket) {
    Frame lFrame = UdpFrame(Mac(FilterRig::DEVICE), Mac(FilterRig::LOCAL), Ip(FilterRig::DEVICE),
                            Ip(FilterRig::LOCAL), kDeviceDataPort, vidletfilter::Context::SOURCE_PORT_BASE, aPacket);
    if (!GetParam()) {
      mRig.mAdapter.OnReceive(lFrame.data(), static_cast<ULONG>(lFrame.size()));
      return;
    }
    // The look-ahead holds at most 32 bytes after the Ethernet header. With 20 bytes of IP and 8
    // of UDP, just 4 payload bytes are visible at first; the rest has to come through the
    // callback, whose offsets also count from the end of the Ethernet header.
    const ULONG lPacket = static_cast<ULONG>(lFrame.size()) - ETH_HEADER_SIZE;
    const UCHAR* lData = lFrame.data() + ETH_HEADER_SIZE;
    mRig.mAdapter.OnReceive(lFrame.data(), ETH_HEADER_SIZE, lData, std::min<ULONG>(lPacket, 32), lPacket,
                            [&](ULONG aOffset, UCHAR* aDestination, ULONG aLength) {
                              std::memcpy(aDestination, lData + aOffset, aLength);
                              return aLength;
                            });
  }
  // The good packets for the resend requests the filter sent, until none come.
  void AnswerResends(const ImageStreamGenerator& aImage, const Outcome& aGrab) {
    for (int lRound = 0; lRound < 8 && !aGrab.mCompleted; ++lRound) {
      std::vector<Frame> lSent;
      // Receive can make the filter send again, which appends to mDown, so the batch is swapped
      // out before it is walked.
      lSent.swap(mRig.mDown);
      for (Frame& lFrame : lSent) {
        UDP lDatagram(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)));
        ResendRequest lRequest{};
        if (lDatagram.IsValid() &&
            TbReadResendRequest(lDatagram.GetUDPData(), lDatagram.GetUDPDataSize(), lRequest) &&
            lRequest.mPacketID < aImage.mPackets.size()) {
          Receive(aImage.Resent(lRequest.mPacketID));
        }
      }
    }
  }

  FilterRig mRig;
  FILE_OBJECT mFile;
};

TEST_P(FilterMalformedStream, AFaultyDevicesImageIsNeverGoodWithWrongBytes) {
  ULONG lBlock = 300;
  for (const MalformedStream& lCase : kMalformedStreams) {
    SCOPED_TRACE(lCase.mName);
    const ImageStreamGenerator lImage(2048, 256, ++lBlock);
    // The 0xEE fill lets image bytes that were never written show up as a mismatch.
    std::vector<UCHAR> lMemory(DRIVER_SHARED_MEMORY_SIZE + 2048, 0xEE);
    IoctlReadDataInput lInput{};
    mRig.Call(&mFile, IRP_MJ_DEVICE_CONTROL, IOCTL_READ_DATA, &lInput, sizeof lInput,
              static_cast<ULONG>(lMemory.size()), lMemory.data());
    std::shared_ptr<Outcome> lGrab = mRig.LastShared();
    ASSERT_EQ(lGrab->mReturned, STATUS_PENDING);
    for (const auto& lPacket : lCase.mMake(lImage)) Receive(lPacket);
    AnswerResends(lImage, *lGrab);
    // The pending request still points at lMemory, which dies with this iteration, so it must end
    // here.
    if (!lGrab->mCompleted) {
      UCHAR lAbort[16] = {};
      mRig.Control(&mFile, IOCTL_RECEIVER_ABORT, lAbort, sizeof lAbort);
    }
    ASSERT_TRUE(lGrab->mCompleted);
    const bool lGood = lGrab->mStatus == TB_STATUS_SUCCESS;
    if (lGood) {
      EXPECT_EQ(lGrab->mInformation, 2048u);
      EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lMemory.begin() + DRIVER_SHARED_MEMORY_SIZE))
          << "a good result with wrong bytes";
    }
    EXPECT_EQ(lGood, lCase.mRecovers) << "status " << std::hex << lGrab->mStatus;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, FilterMalformedStream, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& aInfo) {
                           return std::string(aInfo.param ? "LookAhead" : "Whole");
                         });

}  // namespace

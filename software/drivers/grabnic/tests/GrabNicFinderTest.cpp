// The device finder's driver search through GrabNic: the identify broadcast leaves through the
// adapter, the device's answers come back as whole frames, and a device that answers twice is
// listed once, with the adapter it was found on.
#include <gtest/gtest.h>

#include "GrabNicPeerFixture.h"
#include "TbByteOrder.h"
#include "TbDeviceFinder.h"
#include "TbIdentifyAnswerLayout.h"

namespace {

class GrabNicFinderTest : public GrabNicPeerFixture {
 protected:
  // The finder sleeps on the clock seam while answers come in.
  GrabNicFinderTest() : GrabNicPeerFixture(tbplatform::ClockMode::VirtualAuto) {}

  static Frame IdentifyAnswer() {
    std::vector<UCHAR> lAnswer(TbIdentifyField::SIZE, 0);
    lAnswer[TbIdentifyField::TYPE] = 9;
    TbPutLE16(lAnswer.data() + TbIdentifyField::REQUEST_ID, 1);
    TbPutLE16(lAnswer.data() + TbIdentifyField::LENGTH, TbIdentifyField::LENGTH_VALUE);
    lAnswer[TbIdentifyField::DEVICE_ID] = 0x21;
    std::memcpy(lAnswer.data() + TbIdentifyField::ETHERNET, kDeviceMac.mBytes, 6);
    std::memcpy(lAnswer.data() + TbIdentifyField::IP, kDeviceIp.mBytes, 4);
    std::memcpy(lAnswer.data() + TbIdentifyField::NAME, "Vidlet", 6);
    return UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20200, 5, lAnswer);
  }
};

TEST_F(GrabNicFinderTest, ASearchThroughTheDriverFindsADeviceThatAnswersTwiceOnce) {
  auto lDevicePort = mSegment.CreatePort();
  TbEthernetSegment::Port* lDevice = lDevicePort.get();
  int lRequests = 0;
  lDevice->SetReceiver([&](const std::uint8_t* aFrame, std::size_t aLength) {
    UDP lView(IP(Ethernet(const_cast<UCHAR*>(aFrame), static_cast<ULONG>(aLength), true)));
    if (!lView.IsValid() || lView.GetUDPDstPort() != 20200 || lView.GetUDPSrcPort() != 5) return;
    ++lRequests;
    Frame lAnswer = IdentifyAnswer();
    lDevice->Transmit(lAnswer.data(), lAnswer.size());
    lDevice->Transmit(lAnswer.data(), lAnswer.size());
  });
  TbDeviceFinder lFinder;
  TbDeviceFinder::DeviceList lList;
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 50, true, nullptr, nullptr), TB_RESULT_OK);
  lDevice->SetReceiver(nullptr);
  EXPECT_EQ(lRequests, 1);
  ASSERT_EQ(lList.size(), 1u);
  const TbDeviceFinder::DeviceEntry& lEntry = *lList.begin();
  EXPECT_EQ(lEntry.mAccessMode, TbDeviceFinder::MODE_DRV);
  EXPECT_EQ(std::string(lEntry.mAddressMAC.c_str_ascii()), "00-0A-1B-2C-3D-4E");
  EXPECT_EQ(std::string(lEntry.mAddressIP.c_str_ascii()), "[192.168.2.20]");
  EXPECT_EQ(lEntry.mDeviceID, 0x21);
  EXPECT_EQ(std::string(lEntry.mName.c_str_ascii()), "Vidlet");
}

}  // namespace

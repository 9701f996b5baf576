// The finder's search through the filter driver bound to a port of the in-process segment:
// the request leaves as a broadcast, a device on the segment answers (twice, as a device
// heard through a repeated broadcast does), and the device is listed once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FilterBinding.h"
#include "TbDeviceFinder.h"
#include "TbDiscoveryPackets.h"
#include "TbEthernetSegment.h"
#include "UDP.h"
#include "Win32Clock.h"

namespace {

using Frame = std::vector<UCHAR>;

const Ethernet::EthAddress kHostMac{{0x02, 0x00, 0x5E, 0x10, 0x20, 0x01}};
const Ethernet::EthAddress kDeviceMac{{0x00, 0x0C, 0x8D, 0x00, 0x00, 0x07}};
const IP::IPAddress kHostIp{{192, 168, 7, 1}};
const IP::IPAddress kDeviceIp{{192, 168, 7, 50}};

Frame UdpFrame(const Ethernet::EthAddress& aSrcMac, const Ethernet::EthAddress& aDstMac,
               const IP::IPAddress& aSrcIp, const IP::IPAddress& aDstIp, USHORT aSrcPort,
               USHORT aDstPort, const std::vector<UCHAR>& aPayload) {
  Frame lFrame(1600);
  UDP lDatagram(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lDatagram.Init(aSrcMac, aDstMac, aSrcIp, aDstIp, aSrcPort, aDstPort,
                 static_cast<ULONG>(aPayload.size()));
  std::memcpy(lDatagram.GetUDPData(), aPayload.data(), aPayload.size());
  lFrame.resize(lDatagram.GetUDPHeaderSize() + aPayload.size());
  return lFrame;
}

// The identify answer of the device at kDeviceMac, module 1.
std::vector<UCHAR> IdentifyAnswer() {
  std::vector<UCHAR> lAnswer(62, 0);
  const UCHAR lHead[] = {9, 1, 1, 0, 20, 0, 0, 0, 0, 0, 1, 1, 0, 18, 1, 2,
                         0x00, 0x0C, 0x8D, 0x00, 0x00, 0x07, 192, 168, 7, 50};
  std::memcpy(lAnswer.data(), lHead, sizeof(lHead));
  return lAnswer;
}

// A device that answers every identify broadcast to its command port twice, to the asking
// port, and counts the requests it heard.
class AnsweringDevice {
 public:
  explicit AnsweringDevice(TbEthernetSegment& aSegment) : mPort(aSegment.CreatePort()) {
    mPort->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      Frame lCopy(aFrame, aFrame + aLength);
      UDP lDatagram{IP(Ethernet(lCopy.data(), static_cast<ULONG>(lCopy.size()), true))};
      if (!lDatagram.IsValid() || lDatagram.GetUDPDstPort() != TB_DEVICE_COMMAND_PORT) return;
      ++mRequests;
      IP::IPAddress lAsker;
      std::memcpy(lAsker.mBytes, lCopy.data() + 26, 4);
      Ethernet::EthAddress lAskerMac;
      std::memcpy(lAskerMac.mBytes, lCopy.data() + 6, 6);
      const Frame lAnswer = UdpFrame(kDeviceMac, lAskerMac, kDeviceIp, lAsker, TB_DEVICE_COMMAND_PORT,
                                     lDatagram.GetUDPSrcPort(), IdentifyAnswer());
      mPort->Transmit(lAnswer.data(), lAnswer.size());
      mPort->Transmit(lAnswer.data(), lAnswer.size());
    });
  }
  ~AnsweringDevice() { mPort->SetReceiver({}); }

  std::unique_ptr<TbEthernetSegment::Port> mPort;
  int mRequests = 0;
};

bool Count(const TbDeviceFinder::DeviceEntry&, void* aContext) {
  ++*static_cast<int*>(aContext);
  return true;
}

}  // namespace

TEST(FinderFilterTest, ASearchThroughTheFilterListsTheDeviceOnce) {
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  TbEthernetSegment lSegment;
  std::unique_ptr<TbEthernetSegment::Port> lFilterPort = lSegment.CreatePort();
  AnsweringDevice lDevice(lSegment);
  std::vector<Frame> lUp;
  vidletfilter::Binding lBinding;
  ASSERT_EQ(lBinding.Bind(*lFilterPort, [&](const UCHAR* aFrame, ULONG aLength) {
    lUp.emplace_back(aFrame, aFrame + aLength);
  }), static_cast<ULONG>(NDIS_STATUS_SUCCESS));
  // The stack's first unicast frame tells the filter its adapter's addresses.
  const Frame lOut = UdpFrame(kHostMac, kDeviceMac, kHostIp, kDeviceIp, 5000, 6000, {1});
  lBinding.Send(lOut.data(), static_cast<ULONG>(lOut.size()));
  lUp.clear();

  TbDeviceFinder lFinder;
  TbDeviceFinder::DeviceList lList;
  int lCalls = 0;
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_FILTER, lList, 100, true, Count, &lCalls), 0u);
  EXPECT_EQ(lDevice.mRequests, 1);
  ASSERT_EQ(lList.size(), 1u);
  EXPECT_EQ(lCalls, 1);
  const TbDeviceFinder::DeviceEntry& lEntry = *lList.begin();
  EXPECT_EQ(lEntry.mAccessMode, TbDeviceFinder::MODE_FILTER);
  EXPECT_EQ(lEntry.mAdapterID, TbAdapterID(kHostMac.mBytes));
  EXPECT_EQ(std::string(lEntry.mAddressMAC.c_str_ascii()), "00-0C-8D-00-00-07");
  EXPECT_EQ(std::string(lEntry.mAddressIP.c_str_ascii()), "[192.168.7.50]");
  // The answers were the finder's: none went up to the system's stack.
  EXPECT_TRUE(lUp.empty());

  // A second search without flush lists nothing twice.
  ASSERT_EQ(lFinder.Find(TbDeviceFinder::MODE_FILTER, lList, 100, false, Count, &lCalls), 0u);
  EXPECT_EQ(lDevice.mRequests, 2);
  EXPECT_EQ(lList.size(), 1u);
  EXPECT_EQ(lCalls, 1);
}

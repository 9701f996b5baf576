// The device over a real network path: the device program in one network namespace, the PC
// in another, joined by a veth pair. Discovery broadcasts reach every device; a set-IP answer
// moves a device to its new address. Needs root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "TwoDeviceNetwork.h"
#include "TbDiscoveryPackets.h"
#include "TbEngineProtocol.h"
#include "UdpPeer.h"
#include "VidletSettings.h"

using namespace tbhardware;

namespace {

using Bytes = std::vector<UCHAR>;

const Bytes kDiscovery = {0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr ULONG kBroadcast = 0xFFFFFFFFu;

// The PC's set-IP answer, as the device finder builds it, giving the device with aMAC the
// address aAddress with mask 255.255.255.0.
Bytes SetIPAnswer(const UCHAR aMAC[6], ULONG aAddress, ULONG aHost) {
  TbSetIPAnswer lAnswer{};
  std::memcpy(lAnswer.mDeviceMAC, aMAC, 6);
  std::memcpy(lAnswer.mAddress, &aAddress, 4);
  std::memcpy(lAnswer.mHostAddress, &aHost, 4);
  lAnswer.mHasSubnetMask = true;
  const UCHAR lMask[4] = {255, 255, 255, 0};
  std::memcpy(lAnswer.mSubnetMask, lMask, 4);
  Bytes lPacket(TB_SET_IP_ANSWER_SIZE);
  TbBuildSetIPAnswer(lAnswer, lPacket.data());
  return lPacket;
}

class VidletNamespaceTest : public TwoDeviceNetwork {};

TEST_F(VidletNamespaceTest, BroadcastDiscoveryAndSetIPOverAVethPair) {
  const std::string& lNet = mNet;

  const UCHAR* lFirstMAC = mFirstMAC;
  mPair.AsPC([&] {
    UdpPeer lPC(NetworkNamespacePair::Address(lNet + "1"), true);
    // One broadcast, one answer from each device.
    ASSERT_TRUE(lPC.Send(kDiscovery, kBroadcast, TB_ENGINE_CMD_PORT));
    std::vector<UCHAR> lModules;
    for (int lIndex = 0; lIndex < 2; ++lIndex) {
      UdpAnswer lAnswer;
      ASSERT_TRUE(lPC.Receive(lAnswer));
      ASSERT_EQ(lAnswer.mData.size(), 62u);
      lModules.push_back(lAnswer.mData[11]);
      if (lAnswer.mData[11] == 5) {
        EXPECT_EQ(0, std::memcmp(&lAnswer.mData[16], lFirstMAC, 6));
        EXPECT_EQ(FormatIPv4(TbGetLE32(&lAnswer.mData[22])), lNet + "2");
        EXPECT_STREQ(reinterpret_cast<const char*>(&lAnswer.mData[30]), "Cam A");
      }
    }
    std::sort(lModules.begin(), lModules.end());
    EXPECT_EQ(lModules, (std::vector<UCHAR>{5, 6}));

    // The set-IP answer goes to port 68 by broadcast; the first device takes the address.
    ASSERT_TRUE(lPC.Send(SetIPAnswer(lFirstMAC, NetworkNamespacePair::Address(lNet + "50"),
                                     NetworkNamespacePair::Address(lNet + "1")),
                         kBroadcast, TB_BOOTP_CLIENT_PORT));
  });
  EXPECT_EQ(mFirst->NextLine(), "vidlet-device: took address " + lNet + "50\n");

  mPair.AsPC([&] {
    UdpPeer lPC(NetworkNamespacePair::Address(lNet + "1"), true);
    // Discovery now reports the new address, and the device answers from it.
    ASSERT_TRUE(lPC.Send(kDiscovery, kBroadcast, TB_ENGINE_CMD_PORT));
    bool lSawNew = false;
    for (int lIndex = 0; lIndex < 2; ++lIndex) {
      UdpAnswer lAnswer;
      ASSERT_TRUE(lPC.Receive(lAnswer));
      if (lAnswer.mData.size() == 62 && lAnswer.mData[11] == 5) {
        EXPECT_EQ(FormatIPv4(TbGetLE32(&lAnswer.mData[22])), lNet + "50");
        EXPECT_EQ(FormatIPv4(lAnswer.mFromAddr), lNet + "50");
        lSawNew = true;
      }
    }
    EXPECT_TRUE(lSawNew);
    // Commands reach the device at its new address.
    ASSERT_TRUE(lPC.Send({4, 1, 7, 0, 4, 0, 8, 0, 0, 0}, NetworkNamespacePair::Address(lNet + "50"),
                         TB_ENGINE_CMD_PORT));
    UdpAnswer lRead;
    ASSERT_TRUE(lPC.Receive(lRead));
    EXPECT_EQ(lRead.mData, (Bytes{4, 0, 7, 0, 4, 0, 8, 0, 0, 0, 0xA0, 0x05, 0, 0}));
  });
}

}  // namespace

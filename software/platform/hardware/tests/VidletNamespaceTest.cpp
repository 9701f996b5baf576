// The device over a real network path: the device program in one network namespace, the PC
// in another, joined by a veth pair. Discovery broadcasts reach every device; a set-IP answer
// moves a device to its new address. Needs root.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "NetworkNamespace.h"
#include "TbDiscoveryPackets.h"
#include "TbEngineProtocol.h"
#include "UdpPeer.h"
#include "VidletSettings.h"

using namespace tbhardware;

namespace {

using Bytes = std::vector<UCHAR>;

const Bytes kDiscovery = {0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr ULONG kBroadcast = 0xFFFFFFFFu;

// A device program running in the device's namespace; ended by SIGTERM.
class DeviceProcess {
 public:
  DeviceProcess(NetworkNamespacePair& aPair, const std::vector<std::string>& aOptions) {
    int lPipe[2];
    if (pipe(lPipe) != 0) return;
    std::vector<std::string> lCommand = {VIDLET_DEVICE_PROGRAM};
    lCommand.insert(lCommand.end(), aOptions.begin(), aOptions.end());
    mChild = NetworkNamespacePair::Spawn(aPair.DeviceCommand(lCommand), lPipe[1]);
    close(lPipe[1]);
    mOutput = fdopen(lPipe[0], "r");
  }
  ~DeviceProcess() {
    if (mChild > 0) {
      kill(mChild, SIGTERM);
      int lStatus = 0;
      waitpid(mChild, &lStatus, 0);
    }
    if (mOutput != nullptr) std::fclose(mOutput);
  }
  // The program's next line of output; empty once it has ended or when none comes within a
  // bound that only keeps a broken device from hanging the test.
  std::string NextLine() {
    if (mOutput == nullptr) return "";
    pollfd lPoll = {fileno(mOutput), POLLIN, 0};
    if (poll(&lPoll, 1, 5000) != 1) return "";
    char lLine[256] = {};
    if (std::fgets(lLine, sizeof(lLine), mOutput) == nullptr) return "";
    return lLine;
  }

 private:
  pid_t mChild = -1;
  FILE* mOutput = nullptr;
};

ULONG Address(const std::string& aText) {
  ULONG lAddress = 0;
  ParseIPv4(aText, lAddress);
  return lAddress;
}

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

TEST(VidletNamespaceTest, BroadcastDiscoveryAndSetIPOverAVethPair) {
  if (!NetworkNamespacePair::CanCreate()) {
    GTEST_SKIP() << "needs root to create network namespaces (CI runs as root)";
  }
  const ULONG lTag = static_cast<ULONG>(getpid());
  const std::string lNet = "10." + std::to_string(100 + lTag % 100) + "." +
                           std::to_string((lTag / 100) % 250) + ".";
  NetworkNamespacePair lPair;
  ASSERT_TRUE(lPair.Create(lNet + "2/24", lNet + "1/24"));
  ASSERT_TRUE(lPair.InDevice({"ip", "addr", "add", lNet + "3/24", "dev", lPair.DeviceLink()}));

  DeviceProcess lFirst(lPair, {"--address", lNet + "2", "--module", "5", "--name", "Cam A",
                               "--assign-address"});
  ASSERT_NE(lFirst.NextLine().find(" at " + lNet + "2,"), std::string::npos);
  DeviceProcess lSecond(lPair, {"--address", lNet + "3", "--module", "6", "--no-set-ip"});
  ASSERT_NE(lSecond.NextLine().find(" at " + lNet + "3,"), std::string::npos);

  UCHAR lFirstMAC[6];
  DefaultMAC(Address(lNet + "2"), lFirstMAC);
  lPair.AsPC([&] {
    UdpPeer lPC(Address(lNet + "1"), true);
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
        EXPECT_EQ(FormatIPv4(TbLoad32(&lAnswer.mData[22])), lNet + "2");
        EXPECT_STREQ(reinterpret_cast<const char*>(&lAnswer.mData[30]), "Cam A");
      }
    }
    std::sort(lModules.begin(), lModules.end());
    EXPECT_EQ(lModules, (std::vector<UCHAR>{5, 6}));

    // The set-IP answer goes to port 68 by broadcast; the first device takes the address.
    ASSERT_TRUE(lPC.Send(SetIPAnswer(lFirstMAC, Address(lNet + "50"), Address(lNet + "1")),
                         kBroadcast, TB_BOOTP_CLIENT_PORT));
  });
  EXPECT_EQ(lFirst.NextLine(), "vidlet-device: took address " + lNet + "50\n");

  lPair.AsPC([&] {
    UdpPeer lPC(Address(lNet + "1"), true);
    // Discovery now reports the new address, and the device answers from it.
    ASSERT_TRUE(lPC.Send(kDiscovery, kBroadcast, TB_ENGINE_CMD_PORT));
    bool lSawNew = false;
    for (int lIndex = 0; lIndex < 2; ++lIndex) {
      UdpAnswer lAnswer;
      ASSERT_TRUE(lPC.Receive(lAnswer));
      if (lAnswer.mData.size() == 62 && lAnswer.mData[11] == 5) {
        EXPECT_EQ(FormatIPv4(TbLoad32(&lAnswer.mData[22])), lNet + "50");
        EXPECT_EQ(FormatIPv4(lAnswer.mFromAddr), lNet + "50");
        lSawNew = true;
      }
    }
    EXPECT_TRUE(lSawNew);
    // Commands reach the device at its new address.
    ASSERT_TRUE(lPC.Send({4, 1, 7, 0, 4, 0, 8, 0, 0, 0}, Address(lNet + "50"), TB_ENGINE_CMD_PORT));
    UdpAnswer lRead;
    ASSERT_TRUE(lPC.Receive(lRead));
    EXPECT_EQ(lRead.mData, (Bytes{4, 0, 7, 0, 4, 0, 8, 0, 0, 0, 0xA0, 0x05, 0, 0}));
  });
}

}  // namespace

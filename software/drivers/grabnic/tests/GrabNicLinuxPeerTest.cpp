// A started GrabNic device against real Linux peers: the device on an AF_PACKET port of the
// outer end of a veth pair, the peers in a network namespace the test makes and removes
// itself. ping, arping, dhclient served by the built-in BOOTP server, and a Linux bridge that
// lists the device's multicast group; tshark finds the capture free of malformed packets.
// Skipped when not root. The peers run in real time and their own time-outs bound every wait;
// no time-out of the driver is under test here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "GrabNicDeviceRig.h"
#include "TbCapturePort.h"
#include "TbPacketSocketPort.h"
#include "TbPcapWriter.h"
#include "TbVethNamespace.h"
#include "TsharkCheck.h"
#include "Win32Clock.h"

namespace {

const char* kPeerMacText = "02:00:00:02:00:64";
// A peer that expects an answer asks again each second until this deadline (s): the device
// answers from this process, which a busy machine may keep waiting longer than one ask lasts.
const char* kAnswerDeadline = "60";
const Ethernet::EthAddress kPeerMac{{0x02, 0x00, 0x00, 0x02, 0x00, 0x64}};
const Ethernet::EthAddress kSecondPeerMac{{0x02, 0x00, 0x00, 0x02, 0x00, 0x65}};

std::string ReadFile(const std::string& aPath) {
  std::ifstream lIn(aPath);
  std::stringstream lText;
  lText << lIn.rdbuf();
  return lText.str();
}

class GrabNicLinuxPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TbVethNamespace::CanCreate())
      GTEST_SKIP() << "needs root: the test creates a network namespace and a veth pair";
    mVeth = std::make_unique<TbVethNamespace>("192.168.2.100/24", kPeerMacText);
    ASSERT_TRUE(mVeth->IsReady()) << mVeth->Failure();
    ASSERT_TRUE(mPort.Open(mVeth->OuterInterface())) << "AF_PACKET on " << mVeth->OuterInterface();
    mCapturePath = testing::TempDir() + "/grabnic-peer-" + std::to_string(getpid()) + ".pcap";
    ASSERT_TRUE(mWriter.Open(mCapturePath));
    mCapture = std::make_unique<TbCapturePort>(mPort, mWriter);
    for (int i = 0; i < 200 && !mPort.IsLinkUp(); ++i) tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
    ASSERT_TRUE(mPort.IsLinkUp());
    mRig = std::make_unique<GrabNicDeviceRig>(mCapture.get());
    mRig->Start();
    ASSERT_NE(mRig->mDevice, nullptr);
  }
  void TearDown() override {
    mRig.reset();
    mCapture.reset();
    mPort.Close();
    mWriter.Close();
    if (!mCapturePath.empty() && !HasFailure()) std::remove(mCapturePath.c_str());
    mVeth.reset();
  }
  int Inside(const std::vector<std::string>& aArguments, std::string* aOutput = nullptr) {
    return mVeth->RunInside(aArguments, aOutput);
  }
  void ExpectCleanCapture(int aAtLeast) {
    mWriter.Close();
    int lFrames = 0;
    EXPECT_EQ(TsharkComplaints(mCapturePath, lFrames), "");
    EXPECT_GE(lFrames, aAtLeast);
  }
  // Runs dhclient once on the inner end (its script changes nothing) and gives the address
  // it was offered, empty when none came.
  std::string DhclientAddress(const std::string& aTag) {
    std::string lBase = testing::TempDir() + "/grabnic-dhclient-" + std::to_string(getpid()) + "-" + aTag;
    std::string lLog = lBase + ".log";
    std::string lLeases = lBase + ".leases";
    std::remove(lLeases.c_str());
    std::string lConfig = lBase + ".conf";
    std::ofstream(lConfig) << "timeout 20;\n";
    std::string lOutput;
    // -1: one attempt, bounded by the configured timeout; it leaves the foreground when bound.
    int lStatus = Inside({"timeout", "40", "dhclient", "-1", "-v", "-cf", lConfig, "-sf", "/bin/true", "-lf", lLeases,
                          "-pf", lBase + ".pid", mVeth->InnerInterface()},
                         &lOutput);
    std::remove(lConfig.c_str());
    // The daemon it became after binding is not wanted.
    std::string lPid = ReadFile(lBase + ".pid");
    if (!lPid.empty()) TbVethNamespace::Run({"kill", lPid.substr(0, lPid.find('\n'))});
    std::remove((lBase + ".pid").c_str());
    std::string lLease = ReadFile(lLeases);
    std::remove(lLeases.c_str());
    std::size_t lAt = lLease.find("fixed-address ");
    if (lStatus != 0 || lAt == std::string::npos) {
      ADD_FAILURE() << "dhclient " << lStatus << ":\n" << lOutput << lLease;
      return "";
    }
    std::size_t lFrom = lAt + 14;
    return lLease.substr(lFrom, lLease.find(';', lFrom) - lFrom);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Real};
  TestRegistry mRegistry;
  std::unique_ptr<TbVethNamespace> mVeth;
  TbPacketSocketPort mPort;
  TbPcapWriter mWriter;
  std::string mCapturePath;
  std::unique_ptr<TbCapturePort> mCapture;
  std::unique_ptr<GrabNicDeviceRig> mRig;
};

TEST_F(GrabNicLinuxPeerTest, PingOfOddSizesIsAnsweredButNotWithIpOptions) {
  for (const char* lSize : {"1", "57", "999", "1472"}) {
    std::string lOutput;
    EXPECT_EQ(Inside({"ping", "-n", "-c", "1", "-w", kAnswerDeadline, "-s", lSize, "192.168.2.1"}, &lOutput), 0)
        << lOutput;
  }
  std::string lOutput;
  EXPECT_NE(Inside({"ping", "-n", "-c", "1", "-W", "1", "-R", "192.168.2.1"}, &lOutput), 0) << lOutput;
  ExpectCleanCapture(9);
}

TEST_F(GrabNicLinuxPeerTest, ArpingFindsTheHostAddress) {
  std::string lOutput;
  ASSERT_EQ(Inside({"arping", "-c", "2", "-w", kAnswerDeadline, "-I", mVeth->InnerInterface(), "192.168.2.1"}, &lOutput),
            0)
      << lOutput;
  EXPECT_NE(lOutput.find("00:0A:1B:00:00:01"), std::string::npos) << lOutput;
  lOutput.clear();
  EXPECT_NE(Inside({"arping", "-c", "1", "-w", "1", "-I", mVeth->InnerInterface(), "192.168.2.77"}, &lOutput), 0)
      << lOutput;
  ExpectCleanCapture(3);
}

TEST_F(GrabNicLinuxPeerTest, DhclientIsServedFromThePoolInOrderAndKeepsItsAddress) {
  HANDLE lFirst = mRig->Open();
  ASSERT_EQ(mRig->Connect(lFirst, GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN,
                                                                  kPeerMac)),
            TB_STATUS_SUCCESS);
  HANDLE lSecond = mRig->Open();
  ASSERT_EQ(mRig->Connect(lSecond, GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN,
                                                                   kSecondPeerMac)),
            TB_STATUS_SUCCESS);
  EXPECT_EQ(DhclientAddress("first"), "192.168.2.16");
  // The same interface as another requester, then as the first again.
  ASSERT_EQ(Inside({"ip", "link", "set", "dev", mVeth->InnerInterface(), "address", "02:00:00:02:00:65"}), 0);
  EXPECT_EQ(DhclientAddress("second"), "192.168.2.17");
  ASSERT_EQ(Inside({"ip", "link", "set", "dev", mVeth->InnerInterface(), "address", kPeerMacText}), 0);
  EXPECT_EQ(DhclientAddress("again"), "192.168.2.16");
  EXPECT_GE(mRig->mDevice->GetBootpAnswers(), 3u);
  ExpectCleanCapture(6);
}

TEST_F(GrabNicLinuxPeerTest, ABridgeQuerierListsTheGroupTheDeviceJoins) {
  const std::string lInner = mVeth->InnerInterface();
  ASSERT_EQ(Inside({"ip", "link", "add", "tbbr0", "type", "bridge", "mcast_snooping", "1", "mcast_querier", "1"}), 0);
  ASSERT_EQ(Inside({"ip", "addr", "flush", "dev", lInner}), 0);
  ASSERT_EQ(Inside({"ip", "link", "set", "dev", lInner, "master", "tbbr0"}), 0);
  ASSERT_EQ(Inside({"ip", "addr", "add", "192.168.2.100/24", "dev", "tbbr0"}), 0);
  ASSERT_EQ(Inside({"ip", "link", "set", "dev", "tbbr0", "up"}), 0);

  HANDLE lHandle = mRig->Open();
  const USHORT lGroup = 0x0201;  // 224.64.1.2
  ASSERT_EQ(mRig->Connect(lHandle, GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN,
                                                                   kPeerMac, {}, lGroup)),
            TB_STATUS_SUCCESS);
  ContextPtr lContext = mRig->mDevice->GetContextList().FindContext(kPeerMac);
  ASSERT_TRUE(lContext);
  mRig->mDevice->SendPendingMembershipReports(*lContext.Get());
  // The reports went out before the answer to this ping: once it is back, the bridge has
  // taken them in.
  std::string lPing;
  ASSERT_EQ(Inside({"ping", "-n", "-c", "1", "-w", kAnswerDeadline, "192.168.2.1"}, &lPing), 0) << lPing;
  std::string lTable;
  Inside({"bridge", "mdb", "show"}, &lTable);
  EXPECT_NE(lTable.find("224.64.1.2"), std::string::npos) << lTable;
  EXPECT_NE(lTable.find(lInner), std::string::npos) << lTable;
  lContext.Reset();
  mRig->CloseAll();  // the connection goes: its leave follows
  Inside({"ip", "link", "del", "tbbr0"});
  ExpectCleanCapture(2);
}

}  // namespace

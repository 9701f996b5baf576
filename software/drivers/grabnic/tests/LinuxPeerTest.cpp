// The simulated adapter against the real Linux stack: a veth pair whose inner end sits in a
// namespace of the test's own, with the simulated adapter on the outer end (which has no
// address of its own). Skipped when not root.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "StackHarness.h"
#include "TbCapturePort.h"
#include "TbPacketSocketPort.h"
#include "TbPcapWriter.h"
#include "TbVethNamespace.h"
#include "TsharkCheck.h"
#include "Win32Clock.h"

namespace {

// Puts the StackHarness stack on the outer veth end and lets the real Linux stack inside the
// namespace judge its ARP, UDP and BOOTP traffic. SetUp builds the chain from namespace to packet
// socket, pcap writer and capture port, and the harness is started later by each test because the
// starting address differs. Both tests end by closing the capture and handing it to tshark. The
// addresses below must agree with the strings given to the namespace and with the number the
// socket calls use.
const std::array<UCHAR, 6> kAdapterMac = {0x00, 0x0A, 0x1B, 0x77, 0x00, 0x0A};
const UCHAR kPeerMac[6] = {0x02, 0x00, 0x00, 0x77, 0x00, 0x01};
const IP::IPAddress kPeerIp{{192, 168, 77, 1}};
const IP::IPAddress kAdapterIp{{192, 168, 77, 10}};

// Widens the virtual clock's grace for the life of the object.
class GraceScope {
 public:
  explicit GraceScope(tbplatform::Nanoseconds aGrace) { tbplatform::Clock::SetAutoGrace(aGrace); }
  // The end sets a fixed 10 ms, not the grace found at the start, so a scope inside another would
  // cut the outer one short.
  ~GraceScope() { tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  GraceScope(const GraceScope&) = delete;
  GraceScope& operator=(const GraceScope&) = delete;
};

// The ARP manager's result counts as success under either of two codes; SendTo in the harness
// makes the same test.
bool IsSuccess(ULONG aStatus) {
  return aStatus == TB_STATUS_SUCCESS || aStatus == static_cast<ULONG>(STATUS_SUCCESS);
}

// 64 buffers of 2048 bytes take about 128 KB where the default ring takes 256 of 8192; a frame of
// the usual 1500 byte MTU still fits in one buffer.
RingParameters SmallRing() {
  RingParameters lParameters;
  lParameters.mRxBufferQty = 64;
  lParameters.mRxBufferSize = 2048;
  return lParameters;
}

class LinuxPeerTest : public testing::Test {
 protected:
  void SetUp() override {
    // After a skip the test body does not run but TearDown does, so everything there has to cope
    // with members that were never set up.
    if (!TbVethNamespace::CanCreate())
      GTEST_SKIP() << "needs root: the test creates a network namespace and a veth pair";
    mVeth = std::make_unique<TbVethNamespace>("192.168.77.1/24", "02:00:00:77:00:01");
    ASSERT_TRUE(mVeth->IsReady()) << mVeth->Failure();
    ASSERT_TRUE(mPort.Open(mVeth->OuterInterface())) << "AF_PACKET on " << mVeth->OuterInterface();
    // The process id keeps the captures of test programs running side by side apart.
    mCapturePath = testing::TempDir() + "/linux-peer-" + std::to_string(getpid()) + ".pcap";
    ASSERT_TRUE(mWriter.Open(mCapturePath));
    mCapture = std::make_unique<TbCapturePort>(mPort, mWriter);
    // The carrier comes up shortly after both ends are up.
    for (int i = 0; i < 200 && !mPort.IsLinkUp(); ++i)
      tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
    // The loop above gives up after 200 waits of 10 ms, about 2 s, so this is where a link that
    // never came up is reported.
    ASSERT_TRUE(mPort.IsLinkUp());
  }
  // The order runs from user to used: the harness holds a bare pointer to the capture port, which
  // in turn was built on mPort and mWriter. The capture file is kept when the test failed.
  void TearDown() override {
    mHarness.reset();
    mCapture.reset();
    mPort.Close();
    mWriter.Close();
    if (!mCapturePath.empty() && !HasFailure()) std::remove(mCapturePath.c_str());
    mVeth.reset();
  }
  void StartHarness(const IP::IPAddress& aIp) {
    mHarness = std::make_unique<StackHarness>(mCapture.get(), kAdapterMac, aIp, SmallRing());
  }
  std::string TsharkComplaints(int& aFrames) {
    // The writer is closed first so that tshark reads a finished file. Call this last in a test,
    // as later frames are no longer recorded.
    mWriter.Close();
    return ::TsharkComplaints(mCapturePath, aFrames);
  }

  std::unique_ptr<TbVethNamespace> mVeth;
  TbPacketSocketPort mPort;
  TbPcapWriter mWriter;
  std::string mCapturePath;
  std::unique_ptr<TbCapturePort> mCapture;
  std::unique_ptr<StackHarness> mHarness;
};

}  // namespace

TEST_F(LinuxPeerTest, TheHostAnswersArpAndReceivesDatagramsFromTheRequestedPort) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  // The real peer answers in real time: give it a generous moment before time jumps.
  GraceScope lGrace(500 * tbplatform::kMillisecond);
  StartHarness(kAdapterIp);
  Ethernet::EthAddress lLearnt;
  ASSERT_TRUE(IsSuccess(mHarness->mArp.GetEthAddress(kPeerIp, lLearnt)));
  EXPECT_EQ(std::memcmp(lLearnt.mBytes, kPeerMac, 6), 0);
  ARPEntry* lEntry = mHarness->mArp.Find(kPeerIp);
  ASSERT_NE(lEntry, nullptr);
  EXPECT_TRUE(lEntry->IsValid());
  tbplatform::Clock::Advance(30 * tbplatform::kSecond);
  EXPECT_FALSE(lEntry->IsValid());  // stale after 30 s
  // The entry stays in the table after it has gone stale, so a higher request count shows that the
  // second lookup asked the wire again instead of using the old answer.
  ULONG lAsked = lEntry->GetRequestsSent();
  ASSERT_TRUE(IsSuccess(mHarness->mArp.GetEthAddress(kPeerIp, lLearnt)));
  EXPECT_GT(lEntry->GetRequestsSent(), lAsked);

  // The socket has to be opened in the namespace, where the peer address lives.
  int lSocket = mVeth->SocketInside(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(lSocket, 0);
  sockaddr_in lBound{};
  lBound.sin_family = AF_INET;
  lBound.sin_port = htons(9000);
  lBound.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(lSocket, reinterpret_cast<sockaddr*>(&lBound), sizeof(lBound)), 0);
  timeval lWait{5, 0};  // a bound on a real socket, not a time-out under test
  setsockopt(lSocket, SOL_SOCKET, SO_RCVTIMEO, &lWait, sizeof(lWait));

  std::string lPayload = "datagram from the simulated adapter";
  ASSERT_EQ(
      mHarness->SendTo(kPeerIp, 6000, 9000, lPayload.data(), static_cast<ULONG>(lPayload.size())),
      TB_STATUS_SUCCESS);
  char lBuffer[2048];
  sockaddr_in lFrom{};
  socklen_t lFromLength = sizeof(lFrom);
  ssize_t lReceived = recvfrom(lSocket, lBuffer, sizeof(lBuffer), 0,
                               reinterpret_cast<sockaddr*>(&lFrom), &lFromLength);
  ASSERT_EQ(lReceived, static_cast<ssize_t>(lPayload.size()));
  EXPECT_EQ(std::string(lBuffer, static_cast<std::size_t>(lReceived)), lPayload);
  EXPECT_EQ(ntohs(lFrom.sin_port), 6000);
  EXPECT_EQ(ntohl(lFrom.sin_addr.s_addr), 0xC0A84D0Au);

  // And back: Linux asks for our address first, the harness answers, the datagram queues.
  ASSERT_EQ(mHarness->mUdp.Open(1, 7000), TB_STATUS_SUCCESS);
  sockaddr_in lTo{};
  lTo.sin_family = AF_INET;
  lTo.sin_port = htons(7000);
  lTo.sin_addr.s_addr = htonl(0xC0A84D0A);
  std::string lAnswer = "answer from Linux";
  ASSERT_EQ(sendto(lSocket, lAnswer.data(), lAnswer.size(), 0, reinterpret_cast<sockaddr*>(&lTo),
                   sizeof(lTo)),
            static_cast<ssize_t>(lAnswer.size()));
  UDPParameters lLonger;
  // Loaded before the receive starts, to leave room for the ARP exchange Linux may need before its
  // datagram can leave.
  lLonger.mRxTimeoutMs = 30000;
  mHarness->mUdp.LoadParameters(lLonger);
  UCHAR lIn[2048];
  // Goes in as the room in lIn and comes back as the length of the datagram, which the comparison
  // below relies on.
  ULONG lLength = sizeof(lIn);
  USHORT lSourcePort = 0;
  ASSERT_EQ(mHarness->mUdp.ReceiveFrom(1, 7000, lIn, &lLength, nullptr, &lSourcePort),
            TB_STATUS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(lIn), lLength), lAnswer);
  EXPECT_EQ(lSourcePort, 9000);
  close(lSocket);

  int lFrames = 0;
  EXPECT_EQ(TsharkComplaints(lFrames), "");
  // Two ARP exchanges of two frames each and one datagram each way make 6; requests from Linux
  // itself only add to that.
  EXPECT_GE(lFrames, 6);
}

TEST_F(LinuxPeerTest, DnsmasqGivesTheBootpClientItsAddress) {
  std::string lLog = testing::TempDir() + "/dnsmasq-" + std::to_string(getpid()) + ".log";
  std::string lLeases = testing::TempDir() + "/dnsmasq-" + std::to_string(getpid()) + ".leases";
  pid_t lServer = mVeth->StartInside(
      {"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--port=0",
       "--conf-file=/dev/null", "--user=root", "--interface=" + mVeth->InnerInterface(),
       "--bind-interfaces", "--dhcp-range=192.168.77.50,192.168.77.60,255.255.255.0,1h",
       "--bootp-dynamic", "--dhcp-leasefile=" + lLeases, "--pid-file=", "--log-dhcp",
       "--log-facility=-"},
      lLog);
  ASSERT_GT(lServer, 0);
  // With no address yet, the answer still gets through because Route hands the BOOTP client port
  // to the client before it compares addresses.
  StartHarness(IP::IPAddress{{0, 0, 0, 0}});
  mHarness->mClient.Init(&mHarness->mRig.mRing, mHarness->Mac());
  // Requests go out 1 s after the start and every 4 s; dnsmasq answers the first it sees.
  auto lDeadline = tbplatform::Clock::DeadlineAfter(20 * tbplatform::kSecond);
  // Requests at about 1, 5, 9, 13 and 17 s fall within the 20 s, so a few lost ones do not fail
  // the test.
  while (mHarness->mClient.mChanges.load() == 0 && tbplatform::Clock::Now() < lDeadline) {
    tbplatform::Clock::SleepFor(50 * tbplatform::kMillisecond);
  }
  // The server is stopped before its log is read, so the text shown on a failure holds all it
  // wrote.
  TbVethNamespace::Stop(lServer);
  std::string lServerLog;
  TbVethNamespace::Run({"cat", lLog}, &lServerLog);
  ASSERT_EQ(mHarness->mClient.mChanges.load(), 1) << lServerLog;
  // Compared for equality, so a flag beyond address and mask fails as well.
  EXPECT_EQ(mHarness->mClient.GetFlags(), DhcpClient::FLAG_ADDRESS | DhcpClient::FLAG_NET_MASK);
  IP::IPAddress lAddress = mHarness->mClient.GetAddress();
  EXPECT_EQ(lAddress.mBytes[0], 192);
  EXPECT_EQ(lAddress.mBytes[2], 77);
  // The bounds are those of the --dhcp-range argument, .50 to .60.
  EXPECT_GE(lAddress.mBytes[3], 50);
  EXPECT_LE(lAddress.mBytes[3], 60);
  EXPECT_EQ(mHarness->mClient.GetNetMask(), (IP::IPAddress{{255, 255, 255, 0}}));
  EXPECT_EQ(mHarness->Address(), lAddress);  // the address change was reported
  std::remove(lLog.c_str());
  std::remove(lLeases.c_str());

  int lFrames = 0;
  EXPECT_EQ(TsharkComplaints(lFrames), "");
  EXPECT_GE(lFrames, 2);
}

// The mapped receive ring and its UDP stream filter on loopback, where a packet socket sees
// each datagram once per direction: only the filtered stream arrives, each datagram once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TbPacketFilter.h"
#include "TbPacketRing.h"
#include "TbSocketBuffers.h"

namespace {

using USHORT = std::uint16_t;

// A UDP socket bound to 127.0.0.1 on a port the system picks.
struct UdpSocket {
  UdpSocket() {
    mSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    TbSetReceiveBuffer(mSocket, 4 << 20);  // what the test sends, whole
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(mSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress));
    socklen_t lLength = sizeof(lAddress);
    getsockname(mSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength);
    mPort = ntohs(lAddress.sin_port);
  }
  ~UdpSocket() { close(mSocket); }
  void SendTo(USHORT aPort, const std::string& aText) const {
    sockaddr_in lTo{};
    lTo.sin_family = AF_INET;
    lTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    lTo.sin_port = htons(aPort);
    sendto(mSocket, aText.data(), aText.size(), 0, reinterpret_cast<sockaddr*>(&lTo), sizeof(lTo));
  }
  int mSocket;
  USHORT mPort = 0;
};

}  // namespace

TEST(PacketRingTest, TheFilteredStreamArrivesOnceEachAndNothingElse) {
  UdpSocket lDevice, lOther, lReceiver;
  TbPacketRing lRing;
  if (!lRing.Open(static_cast<int>(if_nametoindex("lo")), ETH_P_IP,
                  TbUdpStreamFilter(htonl(INADDR_LOOPBACK), lDevice.mPort, lReceiver.mPort), 1 << 16, 64)) {
    ASSERT_EQ(errno, EPERM);
    GTEST_SKIP() << "no packet socket without CAP_NET_RAW";
  }
  constexpr int kCount = 200;
  for (int i = 0; i < kCount; ++i) {
    lOther.SendTo(lReceiver.mPort, "other " + std::to_string(i));      // another source port
    lDevice.SendTo(lOther.mPort, "elsewhere " + std::to_string(i));    // another destination
    lDevice.SendTo(lReceiver.mPort, "stream " + std::to_string(i));
  }
  // Loopback's backlog may drop some under load before any socket sees them: the ring must
  // hold the stream's datagrams that reached the receiving socket, once each.
  std::map<std::string, int> lDelivered;
  size_t lDeliveredCount = 0;
  for (pollfd lWait{lReceiver.mSocket, POLLIN, 0}; poll(&lWait, 1, 200) > 0;) {
    char lText[64];
    const ssize_t lLength = recv(lReceiver.mSocket, lText, sizeof(lText), 0);
    if (lLength < 0) break;
    const std::string lReceived(lText, static_cast<size_t>(lLength));
    if (lReceived.rfind("stream ", 0) != 0) continue;  // the other source's, which the ring leaves out
    ++lDelivered[lReceived];
    ++lDeliveredCount;
  }
  ASSERT_GT(lDeliveredCount, 0u);
  std::map<std::string, int> lSeen;
  size_t lSeenCount = 0;
  // Blocks are handed over at the latest their retire time after their first frame: bounded rounds.
  for (int lRound = 0; lRound < 50 && lSeenCount < lDeliveredCount; ++lRound) {
    if (lRing.WaitReady(-1, 100) != TbPacketRing::Wait::Ready) continue;
    lRing.Drain([&](const std::uint8_t* aFrame, std::size_t aLength) {
      ASSERT_GE(aLength, 14u + 20u + 8u);
      const std::size_t lHeader = 14 + (aFrame[14] & 0x0F) * 4;
      ++lSeen[std::string(reinterpret_cast<const char*>(aFrame) + lHeader + 8, aLength - lHeader - 8)];
      ++lSeenCount;
    });
  }
  EXPECT_EQ(lSeen, lDelivered);
  for (const auto& [lText, lTimes] : lDelivered) {
    EXPECT_EQ(lText.rfind("stream ", 0), 0u) << lText;
    EXPECT_EQ(lTimes, 1) << lText;
  }
  // A small ring overrun by a burst drops what does not fit, and goes on.
  lRing.TakeDrops();
  constexpr int kBurst = 16000;  // 16 MB: more than the ring holds even when loopback drops some
  for (int i = 0; i < kBurst; ++i) lDevice.SendTo(lReceiver.mPort, std::string(1000, 'x'));
  std::size_t lTaken = 0;
  for (int lRound = 0; lRound < 50; ++lRound) {
    if (lRing.WaitReady(-1, 20) == TbPacketRing::Wait::Ready) lTaken += lRing.Drain([](const std::uint8_t*, std::size_t) {});
  }
  const std::uint64_t lDropped = lRing.TakeDrops();
  EXPECT_GT(lTaken, 0u);
  EXPECT_GT(lDropped, 0u);
  EXPECT_LE(lTaken + lDropped, static_cast<std::uint64_t>(kBurst));
}

TEST(PacketRingTest, AFrameLongerThanABlockIsLeftOutNotHandedOverCut) {
  UdpSocket lDevice, lReceiver;
  TbPacketRing lRing;
  // Blocks of 32 KiB: loopback (MTU 65536) carries a datagram that does not fit one.
  if (!lRing.Open(static_cast<int>(if_nametoindex("lo")), ETH_P_IP,
                  TbUdpStreamFilter(htonl(INADDR_LOOPBACK), lDevice.mPort, lReceiver.mPort), 1 << 15, 8)) {
    ASSERT_EQ(errno, EPERM);
    GTEST_SKIP() << "no packet socket without CAP_NET_RAW";
  }
  lDevice.SendTo(lReceiver.mPort, std::string(65000, 'x'));
  lDevice.SendTo(lReceiver.mPort, "after");
  std::vector<std::size_t> lLengths;
  for (int lRound = 0; lRound < 50 && lLengths.empty(); ++lRound) {
    if (lRing.WaitReady(-1, 100) != TbPacketRing::Wait::Ready) continue;
    lRing.Drain([&](const std::uint8_t*, std::size_t aLength) { lLengths.push_back(aLength); });
  }
  EXPECT_EQ(lLengths, std::vector<std::size_t>{14u + 20u + 8u + 5u});
}

// A reader that stops at a frame (its caller cannot take it yet) finds it again first on the
// next drain: nothing is skipped or seen twice, within a block or across blocks.
TEST(PacketRingTest, ADrainStoppedAtAFrameResumesWithIt) {
  UdpSocket lDevice, lReceiver;
  TbPacketRing lRing;
  if (!lRing.Open(static_cast<int>(if_nametoindex("lo")), ETH_P_IP,
                  TbUdpStreamFilter(htonl(INADDR_LOOPBACK), lDevice.mPort, lReceiver.mPort), 1 << 16, 64)) {
    ASSERT_EQ(errno, EPERM);
    GTEST_SKIP() << "no packet socket without CAP_NET_RAW";
  }
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) lDevice.SendTo(lReceiver.mPort, std::to_string(i) + std::string(300, '.'));
  size_t lDelivered = 0;
  for (pollfd lWait{lReceiver.mSocket, POLLIN, 0}; poll(&lWait, 1, 200) > 0;) {
    char lText[512];
    if (recv(lReceiver.mSocket, lText, sizeof(lText), 0) < 0) break;
    ++lDelivered;
  }
  ASSERT_GT(lDelivered, 0u);
  std::vector<int> lSeen;
  int lVisits = 0;
  int lStops = 0;
  // Blocks are handed over at the latest their retire time after their first frame: until the
  // ring stays empty a while.
  for (int lIdle = 0; lIdle < 5 && lSeen.size() < lDelivered;) {
    if (lRing.WaitReady(-1, 100) != TbPacketRing::Wait::Ready) {
      ++lIdle;
      continue;
    }
    lIdle = 0;
    lRing.Drain([&](const std::uint8_t* aFrame, std::size_t aLength) {
      // Every fifth frame is refused the first time it comes.
      if (++lVisits % 5 == 0) {
        ++lStops;
        return false;
      }
      const std::size_t lHeader = 14 + (aFrame[14] & 0x0F) * 4;
      lSeen.push_back(std::atoi(std::string(reinterpret_cast<const char*>(aFrame) + lHeader + 8, aLength - lHeader - 8).c_str()));
      return true;
    });
  }
  EXPECT_GT(lStops, 10);
  ASSERT_EQ(lSeen.size(), lDelivered);
  for (size_t i = 1; i < lSeen.size(); ++i) EXPECT_LT(lSeen[i - 1], lSeen[i]) << "in order, each once, at " << i;
}

// A ring replaced by one with another retire time: the new ring takes the stream from its
// opening, the old one nothing after it stopped, and what the old one held is still read from
// it; the rings' places exchange whole. Each frame carries the time the kernel took it.
TEST(PacketRingTest, ARingOpenedLikeAnotherTakesOverTheStream) {
  UdpSocket lDevice, lReceiver;
  TbPacketRing lRing;
  if (!lRing.Open(static_cast<int>(if_nametoindex("lo")), ETH_P_IP,
                  TbUdpStreamFilter(htonl(INADDR_LOOPBACK), lDevice.mPort, lReceiver.mPort), 1 << 16, 64, 4)) {
    ASSERT_EQ(errno, EPERM);
    GTEST_SKIP() << "no packet socket without CAP_NET_RAW";
  }
  // Every frame of the ring until it stays empty a while (blocks go by their retire time).
  auto lRead = [](TbPacketRing& aRing) {
    std::vector<std::string> lTexts;
    std::uint64_t lLast = 0;
    for (int lIdle = 0; lIdle < 3;) {
      if (aRing.WaitReady(-1, 100) != TbPacketRing::Wait::Ready) {
        ++lIdle;
        continue;
      }
      aRing.Drain([&](const std::uint8_t* aFrame, std::size_t aLength) {
        EXPECT_GE(aRing.VisitedAtNs(), lLast);
        lLast = aRing.VisitedAtNs();
        const std::size_t lHeader = 14 + (aFrame[14] & 0x0F) * 4;
        lTexts.emplace_back(reinterpret_cast<const char*>(aFrame) + lHeader + 8, aLength - lHeader - 8);
      });
    }
    EXPECT_GT(lLast, 0u);
    return lTexts;
  };
  for (int i = 0; i < 20; ++i) lDevice.SendTo(lReceiver.mPort, "old " + std::to_string(i));
  TbPacketRing lNext;
  ASSERT_TRUE(lRing.OpenLike(lNext, 16));
  EXPECT_EQ(lNext.GetRetireMs(), 16u);
  ASSERT_TRUE(lRing.StopIntake());
  for (int i = 0; i < 20; ++i) lDevice.SendTo(lReceiver.mPort, "new " + std::to_string(i));
  const std::vector<std::string> lOld = lRead(lRing);
  lRing.Swap(lNext);
  EXPECT_EQ(lRing.GetRetireMs(), 16u);
  EXPECT_EQ(lNext.GetRetireMs(), 4u);
  const std::vector<std::string> lNew = lRead(lRing);
  ASSERT_FALSE(lOld.empty());
  ASSERT_FALSE(lNew.empty());
  for (const std::string& lText : lOld) EXPECT_EQ(lText.rfind("old ", 0), 0u) << lText;
  for (const std::string& lText : lNew) EXPECT_EQ(lText.rfind("new ", 0), 0u) << lText;
  lNext.Close();
  EXPECT_FALSE(lNext.OpenLike(lRing, 4)) << "a closed ring has nothing to open like";
}

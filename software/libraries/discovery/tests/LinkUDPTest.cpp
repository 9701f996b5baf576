/*
 * Tests LinkUDP over loopback with real sockets, and checks its error codes and adapter queries. A
 * bare Peer socket supplies datagrams that a link would not send by itself, such as empty ones,
 * while the send test joins two links to each other. Receivers are addressed through GetLocalPort,
 * so each must be open before anything is sent to it. Failing calls run inside Thrown, which turns
 * the exception into a record whose code and text can be compared.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "LinkUDP.h"
#include "TbErrorInfo.h"
#include "Thrown.h"
#include "Win32Clock.h"

namespace {

// A plain socket on loopback that plays the device.
class Peer {
 public:
  Peer() : mSocket(socket(AF_INET, SOCK_DGRAM, 0)) {}
  ~Peer() { close(mSocket); }
  // Returns void because ASSERT_EQ needs that; a failed send leaves only this helper, and the test
  // itself goes on.
  void SendTo(USHORT aPort, const std::vector<char>& aBytes) {
    sockaddr_in lTarget{};
    lTarget.sin_family = AF_INET;
    lTarget.sin_port = htons(aPort);
    lTarget.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(mSocket, aBytes.data(), aBytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&lTarget), sizeof(lTarget)),
              static_cast<ssize_t>(aBytes.size()));
  }

 private:
  int mSocket;
};

}  // namespace

TEST(LinkUDPTest, ReceiveCutsLongDatagramsAndSkipsEmptyOnes) {
  LinkUDP lLink(false, false);
  lLink.Open(TbAdapterID(), "[127.0.0.1]", 20200, 4096, 0);
  USHORT lPort = lLink.GetLocalPort();
  ASSERT_NE(lPort, 0);

  Peer lPeer;
  std::vector<char> lLong(100);
  // Each byte equals its index, so the later comparison proves that the first 62 bytes (0 to 61)
  // arrived in place, not just that 62 bytes came.
  for (std::size_t lIndex = 0; lIndex < lLong.size(); ++lIndex) lLong[lIndex] = static_cast<char>(lIndex);
  lPeer.SendTo(lPort, {});  // an empty datagram must not end the wait
  lPeer.SendTo(lPort, lLong);
  char lBuffer[62];
  ASSERT_EQ(lLink.Receive(lBuffer, sizeof(lBuffer), 5000, 0), 62);
  EXPECT_EQ(std::memcmp(lBuffer, lLong.data(), 62), 0);

  // From here the 1500 ms time-out is measured on the virtual clock. The empty datagram is already
  // sent, so returning 0 early would show as too little time passed.
  tbplatform::VirtualClockScope lClock;
  lPeer.SendTo(lPort, {});
  tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  EXPECT_EQ(lLink.Receive(lBuffer, sizeof(lBuffer), 1500, 0), 0);
  EXPECT_GE(tbplatform::Clock::Now() - lStart, 1500 * tbplatform::kMillisecond);
}

TEST(LinkUDPTest, SendReachesThePeerAddress) {
  LinkUDP lReceiver(false, false);
  lReceiver.Open(TbAdapterID(), "[127.0.0.1]", 9, 4096, 0);
  LinkUDP lSender(true, false);
  lSender.Open(TbAdapterID(), "[127.0.0.1]", lReceiver.GetLocalPort(), 128, 0);
  EXPECT_EQ(lSender.Send("hello", 5, "[127.0.0.1]", lReceiver.GetLocalPort()), 5);
  // Only five bytes travel, without a terminator; the zeroed buffer supplies the one EXPECT_STREQ
  // needs.
  char lBuffer[16] = {};
  EXPECT_EQ(lReceiver.Receive(lBuffer, sizeof(lBuffer), 5000, 0), 5);
  EXPECT_STREQ(lBuffer, "hello");

  // Two malformed forms must be refused by exception: three parts instead of four, then a part
  // above 255.
  TbErrorInfo lError = Thrown([&] { lSender.Send("x", 1, "[127.0.1]", 9); });
  EXPECT_EQ(lError.mCode, TB_RESULT_BAD_ADDRESS);
  lError = Thrown([&] { lSender.Send("x", 1, "[127.0.0.300]", 9); });
  EXPECT_EQ(lError.mCode, TB_RESULT_BAD_ADDRESS);
}

TEST(LinkUDPTest, FailuresThrowTheirCodes) {
  const UCHAR lUnknown[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
  LinkUDP lLink(true, false);
  TbErrorInfo lError = Thrown([&] { lLink.Open(TbAdapterID(lUnknown), "[255.255.255.255]", 20200, 128, 0); });
  EXPECT_EQ(lError.mCode, TB_RESULT_NETWORK_ERROR);
  EXPECT_STREQ(lError.mMessage, "Cannot get host address");
  EXPECT_FALSE(lLink.IsOpen());

  // Uses the link whose Open has just failed, so there is no open socket to ask for a port.
  lError = Thrown([&] { lLink.GetLocalPort(); });
  EXPECT_EQ(lError.mCode, TB_RESULT_NETWORK_ERROR);
  EXPECT_STREQ(lError.mMessage, "Cannot retrieve the host port");

  lError = Thrown([&] { lLink.Open(TbAdapterID(), "[1.2.3]", 20200, 128, 0); });
  EXPECT_EQ(lError.mCode, TB_RESULT_BAD_ADDRESS);
}

TEST(LinkUDPTest, AdapterListEndsAndAddressesMatch) {
  ULONG lCount = 0;
  TbAdapterID lAdapter;
  // The bound keeps the loop finite should the list never end. With two adapters, indexes 0 and 1
  // succeed, lCount stops at 2, and the check after the loop asks for index 2 again.
  while (lCount < 256 && LinkUDP::GetAdapterID(lCount, lAdapter)) {
    EXPECT_TRUE(lAdapter.IsValid());
    // An adapter that is down or has no IPv4 address gives none, never 0.0.0.0.
    ULONG lAddress = 0;
    if (LinkUDP::GetAdapterAddress(lAdapter, lAddress)) {
      EXPECT_NE(lAddress, 0u) << lAdapter.GetIdentifier().c_str_ascii();
    }
    ++lCount;
  }
  EXPECT_FALSE(LinkUDP::GetAdapterID(lCount, lAdapter));
  // The same index names the same adapter from one call to the next.
  if (lCount > 0) {
    TbAdapterID lFirst, lAgain;
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lFirst));
    ASSERT_TRUE(LinkUDP::GetAdapterID(0, lAgain));
    EXPECT_EQ(lFirst, lAgain);
  }
  // A default-constructed ID names no adapter, so the lookup must report failure.
  ULONG lAddress = 0;
  EXPECT_FALSE(LinkUDP::GetAdapterAddress(TbAdapterID(), lAddress));
}

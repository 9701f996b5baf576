/*
 * Exercises UDPManager by building whole Ethernet frames in memory and feeding them in without a
 * network. Open ties a port to an owner, Feed queues a datagram on the matching port, and
 * ReceiveFrom takes it out for that owner alone. Time-outs run on a virtual clock, and the last
 * test uses a second thread to check that Close ends a blocked receive.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "TbDriverStatus.h"
#include "UDPManager.h"
#include "Win32Clock.h"

namespace {

const Ethernet::EthAddress kOwnMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
const Ethernet::EthAddress kPeerMac{{0x02, 0x00, 0x00, 0x00, 0x00, 0x07}};
const IP::IPAddress kOwnIp{{192, 168, 2, 1}};
const IP::IPAddress kPeerIp{{192, 168, 2, 16}};

// Builds a frame from the peer to this host with source port 4000. The 42 bytes are the Ethernet,
// IP and UDP headers (14 + 20 + 8); aMark fills the payload so that a test can tell datagrams
// apart.
std::vector<UCHAR> Datagram(USHORT aDestinationPort, ULONG aSize, UCHAR aMark) {
  std::vector<UCHAR> lFrame(42 + aSize, 0);
  UDP lUdp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lUdp.Init(kPeerMac, kOwnMac, kPeerIp, kOwnIp, 4000, aDestinationPort, aSize);
  std::memset(lUdp.GetUDPData(), aMark, aSize);
  return lFrame;
}

// Returns whether an open port took the datagram. The frame is often a temporary, so a later
// ReceiveFrom depends on the manager having its own copy.
bool Feed(UDPManager& aManager, const std::vector<UCHAR>& aFrame) {
  IP lIp(aFrame.data(), static_cast<ULONG>(aFrame.size()));
  return aManager.ProcessPacket(UDP(lIp));
}

}  // namespace

TEST(UDPManager, OpeningAPortAgainEmptiesItOrIsRefusedForAnotherOwner) {
  UDPManager lManager;
  ASSERT_EQ(lManager.Open(1, 5000), TB_STATUS_SUCCESS);
  EXPECT_TRUE(Feed(lManager, Datagram(5000, 10, 1)));
  EXPECT_FALSE(Feed(lManager, Datagram(5001, 10, 1)));
  EXPECT_EQ(lManager.Open(1, 5000), TB_STATUS_SUCCESS);
  EXPECT_EQ(lManager.Open(2, 5000), TB_STATUS_ALREADY_IN_USE);
  // This clock mode lets the wait time out without real delay. The time-out shows that the second
  // Open discarded the datagram fed before it.
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  UCHAR lBuffer[100];
  ULONG lLength = sizeof(lBuffer);
  EXPECT_EQ(lManager.ReceiveFrom(1, 5000, lBuffer, &lLength, nullptr, nullptr), TB_STATUS_TIMEOUT);
}

// The automatic port is one above the highest open port, but at least 2048. With 2048 and 5000
// open it is 5001, and the gap at 2049 stays unused; with only 100 open it is 2048. When 65535 is
// taken, the search starts at 2048 and finds 2050 if 2048 and 2049 are open.
TEST(UDPManager, AutomaticPorts) {
  struct Case {
    std::vector<USHORT> mOpen;
    USHORT mExpected;
  } kCases[] = {
      {{}, 2048},
      {{2048, 5000}, 5001},
      {{100}, 2048},
      {{65535}, 2048},  // past the top: the lowest free port
      {{2048, 2049, 65535}, 2050},
  };
  for (const Case& lCase : kCases) {
    UDPManager lManager;
    for (USHORT lPort : lCase.mOpen) ASSERT_EQ(lManager.Open(7, lPort), TB_STATUS_SUCCESS);
    USHORT lPort = 0;
    // Another owner asks, so the choice has to respect the ports of all owners.
    EXPECT_EQ(lManager.Open(8, &lPort), TB_STATUS_SUCCESS);
    EXPECT_EQ(lPort, lCase.mExpected);
  }
}

TEST(UDPManager, ReceiveHandsOutPayloadsAndRefusesSmallBuffers) {
  UDPManager lManager;
  ASSERT_EQ(lManager.Open(1, 6000), TB_STATUS_SUCCESS);
  Feed(lManager, Datagram(6000, 1400, 0xA1));
  Feed(lManager, Datagram(6000, 1472, 0xA2));  // a full-size datagram arrives whole
  UCHAR lBuffer[1500];
  // Too small for the 1400 bytes at the front. The refused datagram is lost: the next receive
  // returns the one with 1472 bytes.
  ULONG lLength = 1000;
  EXPECT_EQ(lManager.ReceiveFrom(1, 6000, lBuffer, &lLength, nullptr, nullptr),
            TB_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(lLength, 0u);
  // The failed call set the length to 0, so the capacity must be given again.
  lLength = sizeof(lBuffer);
  IP::IPAddress lSource{};
  USHORT lSourcePort = 0;
  EXPECT_EQ(lManager.ReceiveFrom(1, 6000, lBuffer, &lLength, &lSource, &lSourcePort),
            TB_STATUS_SUCCESS);
  EXPECT_EQ(lLength, 1472u);
  EXPECT_EQ(lBuffer[1471], 0xA2);
  EXPECT_EQ(lSource, kPeerIp);
  EXPECT_EQ(lSourcePort, 4000);
  // A port of another owner gives the same error as a port that is not open.
  EXPECT_EQ(lManager.ReceiveFrom(2, 6000, lBuffer, &lLength, nullptr, nullptr),
            TB_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(lManager.ReceiveFrom(1, 6001, lBuffer, &lLength, nullptr, nullptr),
            TB_STATUS_INVALID_ARGUMENT);
}

TEST(UDPManager, CloseRemovesOnlyTheOwnersPorts) {
  UDPManager lManager;
  lManager.Open(1, 3000);
  lManager.Open(1, 3001);
  lManager.Open(2, 3002);
  lManager.Close(1);
  EXPECT_FALSE(Feed(lManager, Datagram(3000, 8, 0)));
  EXPECT_FALSE(Feed(lManager, Datagram(3001, 8, 0)));
  EXPECT_TRUE(Feed(lManager, Datagram(3002, 8, 0)));
  // A closed port is free for a new owner at once.
  EXPECT_EQ(lManager.Open(3, 3000), TB_STATUS_SUCCESS);
}

TEST(UDPManager, CloseWakesAReceiverWaitingOnTheConnection) {
  // A waiting receive holds the connection: Close ends the wait instead of freeing it
  // beneath the receiver. Virtual time never runs out on its own here.
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  UDPManager lManager;
  ASSERT_EQ(lManager.Open(1, 7000), TB_STATUS_SUCCESS);
  // Fetched before the thread starts, and used only until Close, which may free the connection.
  auto* lConnection = static_cast<UDPConnection*>(lManager.mFirst);
  ULONG lStatus = TB_STATUS_SUCCESS;
  std::thread lReceiver([&] {
    UCHAR lBuffer[100];
    ULONG lLength = sizeof(lBuffer);
    lStatus = lManager.ReceiveFrom(1, 7000, lBuffer, &lLength, nullptr, nullptr);
  });
  // Close must not run before the reader is waiting. Otherwise ReceiveFrom would find no port and
  // return TB_STATUS_INVALID_ARGUMENT instead of the reset status.
  EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lConnection->GetFifo().GetWaitingReaders() != 0; },
                                           120 * tbplatform::kSecond));
  lManager.Close(1);
  // The join makes lStatus readable here, as the receiver thread writes it without a lock.
  lReceiver.join();
  EXPECT_EQ(lStatus, TB_STATUS_DEVICE_RESET);
  EXPECT_FALSE(Feed(lManager, Datagram(7000, 8, 0)));
}

/*
 * Checks how the name server hands out addresses from a pool and how the texts of its table are
 * parsed. A server is loaded with parameters first; requests then either find the pair already
 * recorded for a hardware address or take the next free host number. Explicit pairs, from the
 * table or added singly, share the same records and therefore take their addresses out of the
 * pool. INVALID_ADDRESS is the answer wherever no address can be given.
 */
#include <gtest/gtest.h>

#include "AddressText.h"
#include "NameServer.h"

namespace {

Ethernet::EthAddress Mac(UCHAR aLast) { return Ethernet::EthAddress{{0x02, 0, 0, 0, 0, aLast}}; }
IP::IPAddress Ip(UCHAR a, UCHAR b, UCHAR c, UCHAR d) { return IP::IPAddress{{a, b, c, d}}; }

}  // namespace

TEST(NameServer, PoolHandsOutInOrderAndRemembersRequesters) {
  NameServer lServer;
  ASSERT_TRUE(lServer.LoadParameters(NameServerParameters()));
  EXPECT_EQ(lServer.GetFirstAddress(), Ip(192, 168, 2, 16));
  EXPECT_EQ(lServer.AllocateAddress(Mac(1)), Ip(192, 168, 2, 16));
  EXPECT_EQ(lServer.AllocateAddress(Mac(2)), Ip(192, 168, 2, 17));
  EXPECT_EQ(lServer.AllocateAddress(Mac(3)), Ip(192, 168, 2, 18));
  // A repeated request gets its recorded address back and uses up no further one.
  EXPECT_EQ(lServer.AllocateAddress(Mac(2)), Ip(192, 168, 2, 17));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(3)), Ip(192, 168, 2, 18));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(9)), NameServer::INVALID_ADDRESS);
  // The default pool runs from .16 to .31, sixteen addresses, so requester 16 gets the last one.
  for (UCHAR i = 4; i <= 16; ++i) lServer.AllocateAddress(Mac(i));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(16)), Ip(192, 168, 2, 31));
  EXPECT_EQ(lServer.AllocateAddress(Mac(17)), NameServer::INVALID_ADDRESS);  // exhausted
}

TEST(NameServer, ParameterChecks) {
  // mNext is the host number the pool stands at after loading, and a refused load can still move
  // it: 20 to 255 leaves 20 and 0 to 31 leaves 1, while 40 to 30 leaves 16.
  struct Case {
    ULONG mFirst, mLast;
    bool mLoaded;
    ULONG mNext;
  } kCases[] = {{40, 30, false, 16},
                {16, 16, false, 16},
                {0, 31, false, 1},
                {20, 255, false, 20},
                {100, 200, true, 100}};
  for (const Case& lCase : kCases) {
    NameServer lServer;
    NameServerParameters lParameters;
    lParameters.mFirst = lCase.mFirst;
    lParameters.mLast = lCase.mLast;
    EXPECT_EQ(lServer.LoadParameters(lParameters), lCase.mLoaded)
        << lCase.mFirst << " " << lCase.mLast;
    EXPECT_EQ(lServer.GetNextIndex(), lCase.mNext);
  }
  NameServer lServer;
  NameServerParameters lParameters;
  // This mask leaves six host bits, numbers 0 to 63, so a pool from 100 to 120 lies outside the
  // subnet and yields nothing.
  lParameters.mNetMask = Ip(255, 255, 255, 192);
  lParameters.mFirst = 100;
  lParameters.mLast = 120;
  lServer.LoadParameters(lParameters);
  EXPECT_EQ(lServer.GetFirstAddress(), NameServer::INVALID_ADDRESS);
  EXPECT_EQ(lServer.AllocateAddress(Mac(1)), NameServer::INVALID_ADDRESS);
}

TEST(NameServer, TableEntriesAreRecordedOutsideTheSubnetAndTakenFromThePool) {
  NameServer lServer;
  lServer.LoadParameters(NameServerParameters());
  // The result is false because of the three-part IP and the MAC with colons, yet the good pairs
  // before them stay recorded, even the one outside the subnet.
  EXPECT_FALSE(lServer.LoadTable({{"02-00-00-00-00-05", "10.0.0.7"},
                                  {"00-0a-1B-2c-3d-4e", "192.168.2.16"},
                                  {"02-00-00-00-00-06", "10.1.2"},
                                  {"02:00:00:00:00:07", "192.168.2.20"}}));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(5)), Ip(10, 0, 0, 7));
  EXPECT_EQ(
      lServer.GetAddressFromPhyAddress(Ethernet::EthAddress{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}}),
      Ip(192, 168, 2, 16));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(6)), NameServer::INVALID_ADDRESS);
  EXPECT_EQ(lServer.AllocateAddress(Mac(1)), Ip(192, 168, 2, 17));  // .16 is recorded
  // The subnet check refuses, and a pair replaces older pairs of its address or its IP.
  EXPECT_EQ(lServer.AddAddress(Mac(8), Ip(10, 0, 0, 8), true), NameServer::INVALID_ADDRESS);
  EXPECT_EQ(lServer.AddAddress(Mac(8), Ip(10, 0, 0, 7), false), Ip(10, 0, 0, 7));
  EXPECT_EQ(lServer.GetAddressFromPhyAddress(Mac(5)), NameServer::INVALID_ADDRESS);
}

TEST(NameServer, NeverHandsOutItsOwnNetworkOrBroadcastAddress) {
  NameServer lServer;
  NameServerParameters lParameters;
  // The server's own address lies inside the pool and has to be stepped over.
  lParameters.mAddress = Ip(192, 168, 2, 17);
  lServer.LoadParameters(lParameters);
  EXPECT_EQ(lServer.AllocateAddress(Mac(1)), Ip(192, 168, 2, 16));
  EXPECT_EQ(lServer.AllocateAddress(Mac(2)), Ip(192, 168, 2, 18));  // .17 is the PC

  NameServer lSmall;
  // The same parameter object is used again, so the server's address must move away first.
  lParameters.mAddress = Ip(192, 168, 2, 1);
  // Four host bits: 14 is the last usable number, 15 is the broadcast address, and 16 to 20 belong
  // to the next subnet.
  lParameters.mNetMask = Ip(255, 255, 255, 240);
  lParameters.mFirst = 14;
  lParameters.mLast = 20;
  lSmall.LoadParameters(lParameters);
  EXPECT_EQ(lSmall.AllocateAddress(Mac(1)), Ip(192, 168, 2, 14));
  EXPECT_EQ(lSmall.AllocateAddress(Mac(2)), NameServer::INVALID_ADDRESS);  // .15 is broadcast
  // A failed request must not leave a record behind.
  EXPECT_EQ(lSmall.GetAddressFromPhyAddress(Mac(2)), NameServer::INVALID_ADDRESS);

  NameServer lNetwork;
  lParameters.mNetMask = Ip(255, 255, 255, 0);
  lParameters.mAddress = Ip(192, 168, 2, 200);
  lParameters.mFirst = 1;
  lParameters.mLast = 254;
  lNetwork.LoadParameters(lParameters);
  EXPECT_EQ(lNetwork.AllocateAddress(Mac(1)), Ip(192, 168, 2, 1));
}

TEST(AddressText, ParsesMacAndIpTexts) {
  // Further rows pin down the lenient side of the parsers: an empty field counts as 0, text behind
  // the last field is ignored, and a number keeps only its low byte, so 1FF gives 0xFF and 300
  // gives 44. Too few fields or a wrong separator fail.
  struct Case {
    const char* mText;
    bool mIsMac;
    bool mParses;
    UCHAR mBytes[6];
  } kCases[] = {
      {"00-0a-1B-2c-3d-4e", true, true, {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}},
      {"1-2-3-4-5-6 and more", true, true, {1, 2, 3, 4, 5, 6}},
      {"--3-4-5-6", true, true, {0, 0, 3, 4, 5, 6}},
      {"1FF-2-3-4-5-6", true, true, {0xFF, 2, 3, 4, 5, 6}},
      {"00:0a:1b:2c:3d:4e", true, false, {}},
      {"1-2-3-4-5", true, false, {}},
      {"192.168.2.1", false, true, {192, 168, 2, 1}},
      {"10.1.2", false, false, {}},
      {"300.1.2.3x", false, true, {44, 1, 2, 3}},
      {"", false, false, {}},
  };
  for (const Case& lCase : kCases) {
    if (lCase.mIsMac) {
      Ethernet::EthAddress lAddress{};
      ASSERT_EQ(TbParseEthAddress(lCase.mText, lAddress), lCase.mParses) << lCase.mText;
      // The bytes are compared only after success; nothing is required of the output when parsing
      // fails.
      if (lCase.mParses) {
        EXPECT_EQ(std::memcmp(lAddress.mBytes, lCase.mBytes, 6), 0) << lCase.mText;
      }
    } else {
      IP::IPAddress lAddress{};
      ASSERT_EQ(TbParseIpAddress(lCase.mText, lAddress), lCase.mParses) << lCase.mText;
      if (lCase.mParses) {
        EXPECT_EQ(std::memcmp(lAddress.mBytes, lCase.mBytes, 4), 0) << lCase.mText;
      }
    }
  }
}

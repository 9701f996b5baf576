/*
 * Builds frames in plain byte vectors with the packet classes, compares them at fixed offsets and
 * parses them back. Parsing goes up layer by layer, from Ethernet to IP to UDP, ICMP or BOOTP, and
 * IsValid on the last layer tells whether the frame was accepted. The Ethernet header takes 14
 * bytes and an IP header without options 20, so IP starts at 14, UDP at 34 and UDP data at 42. The
 * packet objects work on the caller's bytes, so a frame must outlive the objects made on it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ARP.h"
#include "Bootp.h"
#include "ICMP.h"
#include "IGMP.h"
#include "InternetChecksum.h"
#include "UDP.h"

namespace {

const Ethernet::EthAddress kHostMac{{0x00, 0x1B, 0x21, 0x01, 0x02, 0x03}};
const Ethernet::EthAddress kDeviceMac{{0x00, 0x50, 0xC2, 0x0A, 0x0B, 0x0C}};
const IP::IPAddress kHostIp{{192, 168, 1, 10}};
const IP::IPAddress kDeviceIp{{192, 168, 1, 20}};

// A UDP frame as a device would send it, built with our own builder.
std::vector<UCHAR> UdpFrame(ULONG aDataSize) {
  std::vector<UCHAR> lFrame(ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + aDataSize, 0);
  UDP lUdp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lUdp.Init(kDeviceMac, kHostMac, kDeviceIp, kHostIp, 20202, 5000, aDataSize);
  for (ULONG i = 0; i < aDataSize; ++i) lUdp.GetUDPData()[i] = static_cast<UCHAR>(i);
  return lFrame;
}

// The length is separate from the vector's size so that a test can claim fewer received bytes than
// the frame holds.
UDP ParseUdp(std::vector<UCHAR>& aFrame, ULONG aLength) {
  Ethernet lEthernet(aFrame.data(), aLength, true);
  return UDP(IP(lEthernet));
}

// The checksum field is cleared first because the sum covers it. Tests call this after changing
// the IP header, so that a frame is refused for the intended damage and not for a stale checksum.
void FixIpChecksum(std::vector<UCHAR>& aFrame) {
  aFrame[24] = aFrame[25] = 0;
  USHORT lSum = TbInternetChecksum(aFrame.data() + 14, 20);
  aFrame[24] = static_cast<UCHAR>(lSum >> 8);
  aFrame[25] = static_cast<UCHAR>(lSum);
}

}  // namespace

TEST(PacketTest, InternetChecksumOfAKnownHeaderAndOfAnOddLength) {
  // The checksum field, bytes 10 and 11, is zero, so the result is the value a sender would store
  // there.
  const UCHAR lHeader[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                           0x00, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7};
  EXPECT_EQ(TbInternetChecksum(lHeader, sizeof(lHeader)), 0xB861);
  const UCHAR lOdd[] = {0x01, 0x02, 0x03};
  const UCHAR lPadded[] = {0x01, 0x02, 0x03, 0x00};
  EXPECT_EQ(TbInternetChecksum(lOdd, 3), TbInternetChecksum(lPadded, 4));
  // The odd last byte counts as the high half of a word: 0x0102 + 0x0300 = 0x0402.
  EXPECT_EQ(TbInternetChecksum(lOdd, 3), static_cast<USHORT>(~0x0402));
}

TEST(PacketTest, UdpBuilderWritesEveryHeaderFieldAndParsesBack) {
  // The identification comes from this shared counter, so it is set to a known value. Building one
  // header uses 0x1234 and leaves 0x1235.
  IP::sSequence = 0x1234;
  auto lFrame = UdpFrame(18);
  ASSERT_EQ(lFrame.size(), 60u);
  // The total length is 20 + 8 + 18 = 46; 128 is the time to live and 17 the protocol, UDP.
  const std::vector<UCHAR> lExpectedIp = {0x45, 0, 0, 46, 0x12, 0x34, 0, 0, 128, 17};
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin() + 14, lFrame.begin() + 24), lExpectedIp);
  EXPECT_EQ(lFrame[12], 0x08);
  EXPECT_EQ(lFrame[13], 0x00);
  EXPECT_EQ(TbInternetChecksum(lFrame.data() + 14, 20), 0);  // the stored checksum verifies
  // Ports 20202 and 5000 in network order, the length 8 + 18 = 26, and a zero checksum, which in
  // UDP over IPv4 means none was computed.
  const std::vector<UCHAR> lExpectedUdp = {0x4E, 0xEA, 0x13, 0x88, 0, 26, 0, 0};
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin() + 34, lFrame.begin() + 42), lExpectedUdp);
  EXPECT_EQ(IP::sSequence.load(), 0x1235);

  UDP lParsed = ParseUdp(lFrame, static_cast<ULONG>(lFrame.size()));
  ASSERT_TRUE(lParsed.IsValid());
  EXPECT_EQ(lParsed.GetUDPSrcPort(), 20202);
  EXPECT_EQ(lParsed.GetUDPDstPort(), 5000);
  EXPECT_EQ(lParsed.GetUDPDataSize(), 18u);
  EXPECT_EQ(lParsed.GetUDPHeaderSize(), 42u);
  EXPECT_EQ(lParsed.GetSize(), 60u);
  EXPECT_EQ(lParsed.GetIPSrcAddress(), kDeviceIp);
  EXPECT_EQ(lParsed.GetEthSrcAddress(), kDeviceMac);
  EXPECT_FALSE(lParsed.IsEthBroadcast());
}

TEST(PacketTest, ReceivedFramesThatMustNotBeTakenAreRefused) {
  struct Case {
    const char* mName;
    void (*mDamage)(std::vector<UCHAR>&);
    ULONG mCut;  // bytes removed from the received length
  };
  // Each case breaks one rule. Damage to the IP header is followed by a new checksum, except where
  // the checksum itself is the subject; the UDP length and the Ethernet type lie outside that sum.
  // Byte 39 is the low byte of the UDP length, normally 26: 27 is one more than IP carries, and 8
  // would leave no data. A cut of 1 leaves 59 bytes for a 60-byte datagram frame, and a cut of 27
  // leaves 33, one short of the Ethernet and IP headers.
  const Case lCases[] = {
      {"header with options", [](std::vector<UCHAR>& f) { f[14] = 0x46; FixIpChecksum(f); }, 0},
      {"wrong header checksum", [](std::vector<UCHAR>& f) { f[22] ^= 1; }, 0},
      {"more fragments", [](std::vector<UCHAR>& f) { f[20] = 0x20; FixIpChecksum(f); }, 0},
      {"fragment offset", [](std::vector<UCHAR>& f) { f[21] = 0x08; FixIpChecksum(f); }, 0},
      {"IP total beyond the received bytes", [](std::vector<UCHAR>&) {}, 1},
      {"UDP length 8", [](std::vector<UCHAR>& f) { f[39] = 8; }, 0},
      {"UDP length beyond the IP data", [](std::vector<UCHAR>& f) { f[39] = 27; }, 0},
      {"not IPv4", [](std::vector<UCHAR>& f) { f[12] = 0x86; f[13] = 0xDD; }, 0},
      {"not UDP", [](std::vector<UCHAR>& f) { f[23] = 6; FixIpChecksum(f); }, 0},
      {"shorter than the headers", [](std::vector<UCHAR>&) {}, 27},
  };
  for (const Case& lCase : lCases) {
    auto lFrame = UdpFrame(18);
    lCase.mDamage(lFrame);
    EXPECT_FALSE(ParseUdp(lFrame, static_cast<ULONG>(lFrame.size()) - lCase.mCut).IsValid()) << lCase.mName;
  }
  // Don't-fragment alone is a whole datagram.
  auto lFrame = UdpFrame(18);
  lFrame[20] = 0x40;
  FixIpChecksum(lFrame);
  EXPECT_TRUE(ParseUdp(lFrame, static_cast<ULONG>(lFrame.size())).IsValid());
}

TEST(PacketTest, ArpRequestIs42BytesWithZeroTargetAndPadding) {
  // The fill tells bytes the builder cleared from bytes it never touched.
  std::vector<UCHAR> lFrame(64, 0xEE);
  ARP lArp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lArp.Init(ARP_REQUEST, kHostMac, kHostIp, kDeviceIp);
  EXPECT_EQ(lArp.GetSize(), 42u);
  EXPECT_TRUE(lArp.IsEthBroadcast());
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin() + 32, lFrame.begin() + 38), std::vector<UCHAR>(6, 0));
  // The builder clears up to byte 60, the minimum frame without its check sequence, though the
  // reported size stays 42.
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin() + 42, lFrame.begin() + 60), std::vector<UCHAR>(18, 0));
  EXPECT_EQ(lFrame[60], 0xEE);

  ARP lParsed{Ethernet(lFrame.data(), 60, true)};
  ASSERT_TRUE(lParsed.IsValid());
  EXPECT_EQ(lParsed.GetARPOperation(), ARP_REQUEST);
  EXPECT_EQ(lParsed.GetARPSrcAddress(), kHostIp);
  EXPECT_EQ(lParsed.GetARPSrcHwAddress(), kHostMac);
  EXPECT_TRUE(lParsed.CmpARPDstAddress(kDeviceIp));
  // One byte less than the 14 + 28 of an ARP frame is refused.
  EXPECT_FALSE(ARP(Ethernet(lFrame.data(), 41, true)).IsValid());
  lFrame[21] = 3;  // operation 3
  EXPECT_FALSE(ARP(Ethernet(lFrame.data(), 60, true)).IsValid());
}

TEST(PacketTest, IgmpReportAndLeaveAddressing) {
  std::vector<UCHAR> lFrame(64, 0);
  IGMP lIgmp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  // The low byte of the group number comes first in the address: 0x0302 gives 224.64.2.3. The
  // multicast MAC is 01-00-5E followed by the low 23 bits of that address.
  lIgmp.Init(IGMP_MEMBERSHIP_REPORT, kHostMac, kHostIp, 0x0302);
  const std::vector<UCHAR> lMac = {0x01, 0x00, 0x5E, 0x40, 0x02, 0x03};
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin(), lFrame.begin() + 6), lMac);
  EXPECT_EQ(lIgmp.GetIPDstAddress(), (IP::IPAddress{{224, 64, 2, 3}}));
  // Version 4 with six header words: the 24 bytes include the four-byte router alert option at
  // offset 34.
  EXPECT_EQ(lFrame[14], 0x46);
  EXPECT_EQ(lFrame[22], 1);  // time to live
  EXPECT_EQ(std::vector<UCHAR>(lFrame.begin() + 34, lFrame.begin() + 38), std::vector<UCHAR>({0x94, 0x04, 0, 0}));
  EXPECT_EQ(lIgmp.GetSize(), 14u + 24 + 8);
  EXPECT_EQ(TbInternetChecksum(lFrame.data() + 14, 24), 0);
  EXPECT_EQ(TbInternetChecksum(lIgmp.GetIPData(), 8), 0);
  EXPECT_EQ(lIgmp.GetIGMPGroup(), (IP::IPAddress{{224, 64, 2, 3}}));

  lIgmp.Init(IGMP_LEAVE_GROUP, kHostMac, kHostIp, 0x0302);
  EXPECT_EQ(lIgmp.GetIPDstAddress(), (IP::IPAddress{{224, 0, 0, 2}}));
  EXPECT_EQ(lFrame[5], 0x02);
  EXPECT_EQ(lIgmp.GetIGMPGroup(), (IP::IPAddress{{224, 64, 2, 3}}));
}

TEST(PacketTest, EchoReplyToAnOddLengthRequestAndPortUnreachable) {
  std::vector<UCHAR> lRequest(14 + 20 + 8 + 33, 0);
  ICMP lBuild(lRequest.data(), static_cast<ULONG>(lRequest.size()));
  // The cast reaches the Init of IP, which the Init functions of ICMP hide. The 41 bytes are the
  // 8-byte ICMP header and 33 of data, an odd length on purpose.
  static_cast<IP&>(lBuild).Init(kDeviceMac, kHostMac, kDeviceIp, kHostIp, IP_PROTOCOL_ICMP, 41, 128, nullptr, 0);
  lBuild.GetIPData()[0] = ICMP_ECHO_REQUEST;
  for (int i = 0; i < 33; ++i) lBuild.GetIPData()[8 + i] = static_cast<UCHAR>(0xA0 + i);
  // Comes last because the sum covers the type and the data written above.
  lBuild.ComputeCheckSum();

  ICMP lParsed{IP(Ethernet(lRequest.data(), static_cast<ULONG>(lRequest.size()), true))};
  ASSERT_TRUE(lParsed.IsValid());
  std::vector<UCHAR> lReply(128, 0);
  ICMP lAnswer(lReply.data(), static_cast<ULONG>(lReply.size()));
  lAnswer.Init(lParsed);
  ASSERT_TRUE(lAnswer.IsValid());
  EXPECT_EQ(lAnswer.GetICMPType(), ICMP_ECHO_REPLY);
  EXPECT_EQ(lAnswer.GetIPDstAddress(), kDeviceIp);
  EXPECT_EQ(lAnswer.GetEthDstAddress(), kDeviceMac);
  std::vector<UCHAR> lPadded(lAnswer.GetIPData(), lAnswer.GetIPData() + 41);
  // The zero byte stands for the padding that the checksum assumes behind an odd length; it is not
  // part of the reply.
  lPadded.push_back(0);
  EXPECT_EQ(TbInternetChecksum(lPadded.data(), 42), 0);
  EXPECT_EQ(lAnswer.GetIPData()[8 + 32], 0xA0 + 32);

  std::vector<UCHAR> lSmall(60, 0);
  ICMP lTooSmall(lSmall.data(), static_cast<ULONG>(lSmall.size()));
  // The reply needs 14 + 20 + 41 = 75 bytes. In a 60-byte buffer Init leaves an invalid packet and
  // does not shorten the data.
  lTooSmall.Init(lParsed);
  EXPECT_FALSE(lTooSmall.IsValid());

  auto lDatagram = UdpFrame(18);
  UDP lOffending = ParseUdp(lDatagram, static_cast<ULONG>(lDatagram.size()));
  ICMP lError(lReply.data(), static_cast<ULONG>(lReply.size()));
  lError.Init(ICMP_DESTINATION_UNREACHABLE, ICMP_PORT_UNREACHABLE, lOffending);
  // The 8-byte ICMP header is followed by the offending IP header and the first 8 bytes behind it,
  // here the UDP header: 8 + 20 + 8 = 36.
  EXPECT_EQ(lError.GetIPDataSize(), 36u);
  EXPECT_EQ(lError.GetIPDstAddress(), kDeviceIp);
  EXPECT_EQ(std::vector<UCHAR>(lError.GetIPData() + 8, lError.GetIPData() + 36),
            std::vector<UCHAR>(lDatagram.begin() + 14, lDatagram.begin() + 42));
  EXPECT_EQ(TbInternetChecksum(lError.GetIPData(), 36), 0);
}

TEST(PacketTest, BootpRequestReplyAndOptions) {
  std::vector<UCHAR> lFrame(14 + 20 + 8 + 548, 0);
  Bootp lRequest(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lRequest.Init(kDeviceMac);
  EXPECT_EQ(lRequest.GetUDPDataSize(), 300u);
  EXPECT_TRUE(lRequest.IsEthBroadcast());
  EXPECT_EQ(lRequest.GetIPDstAddress(), IP::BROADCAST_IP);
  EXPECT_EQ(lRequest.GetUDPSrcPort(), 68);
  EXPECT_TRUE(lRequest.CmpBootpClientHwAddr(kDeviceMac));
  UCHAR lOut[4] = {};
  // A request fresh from Init carries no options, so the lookup returns length 0.
  EXPECT_EQ(lRequest.GetBootpOption(1, lOut, 4), 0);

  // Options 53,1,2  1,4,255.255.255.0  255 in a 548-byte request.
  const UCHAR lOptions[] = {53, 1, 2, 1, 4, 255, 255, 255, 0, 255};
  // Options start at 240, behind 236 bytes of fixed fields and the 4-byte cookie.
  std::memcpy(lRequest.GetUDPData() + 240, lOptions, sizeof(lOptions));
  // This changes the length in the IP header, so the header checksum has to be computed after it,
  // or the parser would refuse the frame.
  lRequest.SetUdpDataSize(548);
  lRequest.ComputeIpCheckSum();
  Bootp lParsed{UDP(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)))};
  ASSERT_TRUE(lParsed.IsValid());
  // To find option 1 the search must step over option 53 by its length; the 1 in that length byte
  // is no option code.
  EXPECT_EQ(lParsed.GetBootpOption(1, lOut, 4), 4);
  EXPECT_EQ(std::vector<UCHAR>(lOut, lOut + 4), std::vector<UCHAR>({255, 255, 255, 0}));
  EXPECT_EQ(lParsed.GetBootpOption(3, lOut, 4), 0);
  // The parsed packet reads the frame in place, so it sees this change at once. The byte is
  // restored below because the reply is built from the same request.
  lFrame[42 + 236] = 98;  // cookie broken
  EXPECT_EQ(lParsed.GetBootpOption(1, lOut, 4), 0);
  lFrame[42 + 236] = 99;

  std::vector<UCHAR> lReplyFrame(600, 0xEE);
  Bootp lReply(lReplyFrame.data(), static_cast<ULONG>(lReplyFrame.size()));
  lReply.Init(kHostMac, kHostIp, kDeviceIp, lParsed);
  ASSERT_TRUE(lReply.IsValid());
  // The reply takes the request's data size, 548 bytes, but not its options: the cookie and option
  // area is zero even though the buffer was filled with 0xEE.
  EXPECT_EQ(lReply.GetUDPDataSize(), 548u);
  EXPECT_EQ(lReply.GetBootpOpcode(), BOOTREPLY);
  EXPECT_EQ(lReply.GetBootpYourIpAddr(), kDeviceIp);
  EXPECT_EQ(lReply.GetUDPSrcPort(), 67);
  EXPECT_EQ(lReply.GetUDPDstPort(), 68);
  EXPECT_TRUE(lReply.CmpBootpClientHwAddr(kDeviceMac));
  EXPECT_EQ(std::vector<UCHAR>(lReply.GetUDPData() + 236, lReply.GetUDPData() + 548), std::vector<UCHAR>(312, 0));

  // Wrong ports or a short message are no BOOTP.
  lFrame[35] = 99;
  EXPECT_FALSE((Bootp{UDP(IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true)))}).IsValid());
}

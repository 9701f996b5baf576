/*
 * Puts two adapter stacks on one in-process Ethernet segment and checks what crosses it: ARP
 * resolution, UDP datagrams both ways, the receive filter and the ARP retries under frame loss.
 * Each test builds its own TwoAdapters, so counters, open ports and learnt addresses start afresh.
 * The filter test adds a third port to the segment and transmits raw frames through it.
 */
#include <gtest/gtest.h>

#include <string>

#include "StackHarness.h"
#include "TbEthernetSegment.h"
#include "Win32Clock.h"

namespace {

const std::array<UCHAR, 6> kMacA = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x0A};
const std::array<UCHAR, 6> kMacB = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x0B};
const IP::IPAddress kIpA{{192, 168, 2, 1}};
const IP::IPAddress kIpB{{192, 168, 2, 16}};

RingParameters SmallRing() {
  RingParameters lParameters;
  lParameters.mRxBufferQty = 32;
  lParameters.mRxBufferSize = 2048;
  return lParameters;
}

// Members are built in this order and destroyed in reverse. The segment must exist before its
// ports, and each harness gets a raw pointer to its port, so the harnesses have to go first at the
// end.
struct TwoAdapters {
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mPortA = mSegment.CreatePort();
  std::unique_ptr<TbEthernetSegment::Port> mPortB = mSegment.CreatePort();
  StackHarness mA{mPortA.get(), kMacA, kIpA, SmallRing()};
  StackHarness mB{mPortB.get(), kMacB, kIpB, SmallRing()};
};

bool IsSuccess(ULONG aStatus) {
  return aStatus == TB_STATUS_SUCCESS || aStatus == static_cast<ULONG>(STATUS_SUCCESS);
}

}  // namespace

TEST(StackOnWire, ArpResolvesBothWays) {
  TwoAdapters lWire;
  Ethernet::EthAddress lLearnt;
  ASSERT_TRUE(IsSuccess(lWire.mA.mArp.GetEthAddress(kIpB, lLearnt)));
  EXPECT_EQ(lLearnt, lWire.mB.Mac());
  ASSERT_TRUE(IsSuccess(lWire.mB.mArp.GetEthAddress(kIpA, lLearnt)));
  EXPECT_EQ(lLearnt, lWire.mA.Mac());
  EXPECT_EQ(lWire.mA.mArp.GetEthAddress(kIpB, lLearnt), TB_STATUS_SUCCESS);  // cached
  // Still one answer from B after two lookups by A: the second lookup put no request on the wire.
  EXPECT_EQ(lWire.mB.mArpAnswered.load(), 1u);
  EXPECT_EQ(lWire.mA.mArpAnswered.load(), 1u);
}

TEST(StackOnWire, DatagramsThroughOpenedPorts) {
  TwoAdapters lWire;
  ASSERT_EQ(lWire.mB.mUdp.Open(1, 7000), TB_STATUS_SUCCESS);
  USHORT lPortA = 0;
  ASSERT_EQ(lWire.mA.mUdp.Open(1, &lPortA), TB_STATUS_SUCCESS);
  // Given a pointer instead of a number, Open picks the port and writes it back.
  EXPECT_EQ(lPortA, 2048);
  std::string lHello = "hello from A";
  ASSERT_EQ(lWire.mA.SendTo(kIpB, lPortA, 7000, lHello.data(), static_cast<ULONG>(lHello.size())),
            TB_STATUS_SUCCESS);
  // A datagram for a port nobody opened is not queued anywhere.
  ASSERT_EQ(lWire.mA.SendTo(kIpB, lPortA, 7001, "x", 1), TB_STATUS_SUCCESS);
  UCHAR lBuffer[1500];
  // In: the buffer's capacity. Out: the bytes received, which is why it is set again before the
  // second ReceiveFrom.
  ULONG lLength = sizeof(lBuffer);
  IP::IPAddress lSource;
  USHORT lSourcePort = 0;
  ASSERT_EQ(lWire.mB.mUdp.ReceiveFrom(1, 7000, lBuffer, &lLength, &lSource, &lSourcePort),
            TB_STATUS_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(lBuffer), lLength), lHello);
  EXPECT_EQ(lSource, kIpA);
  EXPECT_EQ(lSourcePort, lPortA);
  // And back, to the port A picked.
  std::vector<UCHAR> lLarge(1472, 0x5C);
  // 1472 bytes is the largest UDP payload in an unfragmented 1500-byte packet: 1500 - 20 (IP) - 8
  // (UDP).
  ASSERT_EQ(lWire.mB.SendTo(kIpA, 7000, lPortA, lLarge.data(), 1472), TB_STATUS_SUCCESS);
  lLength = sizeof(lBuffer);
  ASSERT_EQ(lWire.mA.mUdp.ReceiveFrom(1, lPortA, lBuffer, &lLength, &lSource, &lSourcePort),
            TB_STATUS_SUCCESS);
  EXPECT_EQ(lLength, 1472u);
  EXPECT_EQ(lSourcePort, 7000);
}

TEST(StackOnWire, TheReceiveFilterDropsFramesForOtherStations) {
  TwoAdapters lWire;
  auto lProbe = lWire.mSegment.CreatePort();
  std::vector<UCHAR> lFrame(60, 0);
  const UCHAR kElsewhere[6] = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x0C};
  std::memcpy(lFrame.data(), kElsewhere, 6);
  lFrame[12] = 0x08;
  ULONG lBefore = lWire.mB.mFramesReceived.load();
  for (int i = 0; i < 5; ++i) lProbe->Transmit(lFrame.data(), lFrame.size());
  std::memcpy(lFrame.data(), kMacB.data(), 6);
  lProbe->Transmit(lFrame.data(), lFrame.size());
  // B drops the five frames for the other station and takes the sixth. None of the six carries A's
  // address, so A drops them all.
  EXPECT_EQ(lWire.mB.mRig.mNic.Statistics().mFiltered, 5u);
  EXPECT_EQ(lWire.mA.mRig.mNic.Statistics().mFiltered, 6u);
  EXPECT_EQ(lWire.mB.mRig.mNic.Statistics().mReceived, 1u);
  EXPECT_TRUE(lWire.mB.WaitForFrames(lBefore + 1));
  EXPECT_EQ(lWire.mB.mFramesReceived.load(), lBefore + 1);
}

TEST(StackOnWire, LossShowsTheArpRetries) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  // The answering adapter runs on its own thread: give it time before the clock jumps.
  tbplatform::Clock::SetAutoGrace(200 * tbplatform::kMillisecond);
  TwoAdapters lWire;
  TbWireImpairment lImpairment;
  // At 60 % loss a request and its answer both arrive in about 0.4 x 0.4 = 16 % of the tries,
  // hence the room for many retries below.
  lImpairment.mLoss = 0.6;
  lImpairment.mSeed = 3;
  lWire.mSegment.SetImpairment(lImpairment);
  ARPParameters lParameters;
  lParameters.mRetryMax = 16;
  lWire.mA.mArp.LoadParameters(lParameters);
  Ethernet::EthAddress lLearnt;
  auto lStart = tbplatform::Clock::Now();
  ASSERT_TRUE(IsSuccess(lWire.mA.mArp.GetEthAddress(kIpB, lLearnt)));
  EXPECT_EQ(lLearnt, lWire.mB.Mac());
  ULONG lRequests = lWire.mA.mArp.Find(kIpB)->GetRequestsSent();
  EXPECT_GT(lRequests, 1u);
  // n requests have n - 1 waits between them, so 4 requests take at least 3 seconds of virtual
  // time.
  EXPECT_GE(tbplatform::Clock::Now() - lStart, (lRequests - 1) * tbplatform::kSecond);
  EXPECT_GT(lWire.mSegment.Statistics().mLost, 0u);
  tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
}

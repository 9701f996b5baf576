/*
 * Checks how ARPManager turns an IP address into a MAC address: it sends requests through a fake
 * packet engine, waits for an answer and keeps what it learnt for a limited time. Time is virtual,
 * so retry gaps and expiry are compared exactly and no test really waits. Answers are built as raw
 * frames and fed back through ProcessPacket, often from the engine's send hook, which puts them in
 * the middle of a lookup.
 */
#include <gtest/gtest.h>

#include "ARPManager.h"
#include "FakePacketEngine.h"
#include "TbDriverStatus.h"
#include "Win32Clock.h"

using tbplatform::Clock;

namespace {

const Ethernet::EthAddress kOwnMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
const Ethernet::EthAddress kPeerMac{{0x02, 0x00, 0x00, 0x00, 0x00, 0x07}};
const IP::IPAddress kOwnIp{{192, 168, 2, 1}};
const IP::IPAddress kPeerIp{{192, 168, 2, 16}};

// An ARP packet from the peer, as the receive pass hands it on.
std::vector<UCHAR> ArpFromPeer(USHORT aOperation, const IP::IPAddress& aSender = kPeerIp) {
  // 60 bytes is the shortest Ethernet frame without its checksum; the ARP packet fills 42 of them
  // and the rest stays zero.
  std::vector<UCHAR> lFrame(60, 0);
  ARP lArp(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  // The sender's MAC is kPeerMac whatever aSender is, so a test can vary the IP address alone.
  lArp.Init(aOperation, kPeerMac, kOwnMac, aSender, kOwnIp);
  return lFrame;
}

// Passes on ProcessPacket's answer: true when the sender's IP had an entry to refresh, false for
// unknown senders and short frames.
bool Feed(ARPManager& aManager, std::vector<UCHAR>& aFrame) {
  Ethernet lFrame(aFrame.data(), static_cast<ULONG>(aFrame.size()), true);
  return aManager.ProcessPacket(ARP(lFrame));
}

}  // namespace

TEST(ARPManager, UnansweredRequestsGoOutAboutASecondApartThenTimeOut) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  FakePacketEngine lEngine;
  ARPManager lManager(&lEngine);
  lManager.SetOwnAddresses(kOwnMac, kOwnIp);
  std::vector<tbplatform::Nanoseconds> lSentAt;
  // Notes the virtual time of each send, for the gaps checked below.
  lEngine.mOnSend = [&](const std::vector<UCHAR>&) { lSentAt.push_back(Clock::Now()); };
  // Filled with ones so that the zeros expected after the time-out must have been written by the
  // lookup.
  Ethernet::EthAddress lLearnt{{1, 1, 1, 1, 1, 1}};
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_TIMEOUT);
  ASSERT_EQ(lEngine.mFrames.size(), 8u);
  for (std::size_t i = 1; i < lSentAt.size(); ++i) {
    EXPECT_EQ(lSentAt[i] - lSentAt[i - 1], tbplatform::kSecond);
  }
  EXPECT_EQ(lLearnt, (Ethernet::EthAddress{{0, 0, 0, 0, 0, 0}}));
  // Each one a broadcast request from our addresses for the peer's IP.
  const auto& lRequest = lEngine.mFrames[0];
  // 14 bytes of Ethernet header and 28 of ARP: the request is handed over without padding.
  ASSERT_EQ(lRequest.size(), 42u);
  // The view takes a writable pointer, while the recorded frame is const here.
  std::vector<UCHAR> lCopy = lRequest;
  Ethernet lView(lCopy.data(), 42, true);
  ARP lArp(lView);
  ASSERT_TRUE(lArp.IsValid());
  EXPECT_TRUE(lArp.IsEthBroadcast());
  EXPECT_EQ(lArp.GetARPOperation(), ARP_REQUEST);
  EXPECT_EQ(lArp.GetARPSrcAddress(), kOwnIp);
  EXPECT_TRUE(lArp.CmpARPDstAddress(kPeerIp));
}

TEST(ARPManager, RetryDelayZeroAndNoBufferStillCountAttempts) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  FakePacketEngine lEngine;
  ARPManager lManager(&lEngine);
  ARPParameters lParameters;
  // Without a delay the attempts need no clock movement, which this mode leaves to Clock::Advance.
  lParameters.mRetryDelayMs = 0;
  lParameters.mRetryMax = 20;  // clamped to 16
  EXPECT_FALSE(lManager.LoadParameters(lParameters));
  auto lStart = Clock::Now();
  Ethernet::EthAddress lLearnt;
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_TIMEOUT);
  EXPECT_EQ(lEngine.mFrames.size(), 16u);
  EXPECT_EQ(Clock::Now(), lStart);  // back to back
  // With the link down no frame is recorded, yet the attempts must still run out and the call
  // return; the count stays at 16.
  lEngine.mLinkUp = false;
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_TIMEOUT);
  EXPECT_EQ(lEngine.mFrames.size(), 16u);
}

TEST(ARPManager, AnAnswerWhileWaitingIsLearntAndValidForThirtySeconds) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  FakePacketEngine lEngine;
  ARPManager lManager(&lEngine);
  lManager.SetOwnAddresses(kOwnMac, kOwnIp);
  lEngine.mOnSend = [&](const std::vector<UCHAR>&) {
    // The frame is recorded before the hook runs, so a size of 2 means the second request is just
    // going out.
    if (lEngine.mFrames.size() != 2) return;  // the second request is answered at once
    auto lReply = ArpFromPeer(ARP_REPLY);
    Feed(lManager, lReply);
  };
  Ethernet::EthAddress lLearnt;
  // After a wait the result is compared with STATUS_SUCCESS, for a known address with
  // TB_STATUS_SUCCESS; ResolveEthAddress gives the latter in both cases.
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), static_cast<ULONG>(STATUS_SUCCESS));
  EXPECT_EQ(lLearnt, kPeerMac);
  EXPECT_EQ(lEngine.mFrames.size(), 2u);
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_SUCCESS);
  EXPECT_EQ(lEngine.mFrames.size(), 2u);  // valid: nobody asked

  // Exactly 30 s is already too old. The hook stays silent from here on, as the frame count has
  // passed 2, so all 8 requests go unanswered: 2 + 8 = 10.
  Clock::Advance(30 * tbplatform::kSecond);
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_TIMEOUT);
  EXPECT_EQ(lEngine.mFrames.size(), 10u);  // stale: asked again
  EXPECT_EQ(lLearnt, kPeerMac);            // the old address still copied out
}

// Callers that test for the driver's success status see one whether the address was known
// or came while they waited.
TEST(ARPManager, ResolvingGivesTheDriversSuccessStatusAlsoAfterAWait) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::VirtualAuto);
  FakePacketEngine lEngine;
  ARPManager lManager(&lEngine);
  lManager.SetOwnAddresses(kOwnMac, kOwnIp);
  lEngine.mOnSend = [&](const std::vector<UCHAR>&) {
    auto lReply = ArpFromPeer(ARP_REPLY);
    Feed(lManager, lReply);
  };
  Ethernet::EthAddress lLearnt;
  EXPECT_EQ(lManager.ResolveEthAddress(kPeerIp, lLearnt), TB_STATUS_SUCCESS);
  EXPECT_EQ(lLearnt, kPeerMac);
  EXPECT_EQ(lManager.ResolveEthAddress(kPeerIp, lLearnt), TB_STATUS_SUCCESS);
  // Nobody answers any more, and kOwnIp was never learnt, so this lookup has to time out.
  lEngine.mOnSend = nullptr;
  EXPECT_EQ(lManager.ResolveEthAddress(kOwnIp, lLearnt), TB_STATUS_TIMEOUT);
}

TEST(ARPManager, AnyArpFromAHostInTheTableRefreshesItsEntry) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  FakePacketEngine lEngine;
  ARPManager lManager(&lEngine);
  ARPParameters lParameters;
  lParameters.mRetryDelayMs = 0;
  lManager.LoadParameters(lParameters);
  Ethernet::EthAddress lLearnt;
  auto lRequest = ArpFromPeer(ARP_REQUEST);
  EXPECT_FALSE(Feed(lManager, lRequest));  // not in the table yet
  // Times out, but leaves an entry for the peer's IP; that entry is why the same frame, refused
  // above, is accepted next.
  lManager.GetEthAddress(kPeerIp, lLearnt);
  EXPECT_TRUE(Feed(lManager, lRequest));  // a request, not an answer, still teaches
  std::size_t lSent = lEngine.mFrames.size();
  EXPECT_EQ(lManager.GetEthAddress(kPeerIp, lLearnt), TB_STATUS_SUCCESS);
  EXPECT_EQ(lLearnt, kPeerMac);
  EXPECT_EQ(lEngine.mFrames.size(), lSent);
  // Even a reply teaches nothing when its sender was never looked up.
  auto lOther = ArpFromPeer(ARP_REPLY, IP::IPAddress{{192, 168, 2, 99}});
  EXPECT_FALSE(Feed(lManager, lOther));
  // 30 bytes cannot hold the 42 of an ARP frame.
  std::vector<UCHAR> lShort(30, 0);
  EXPECT_FALSE(Feed(lManager, lShort));
}

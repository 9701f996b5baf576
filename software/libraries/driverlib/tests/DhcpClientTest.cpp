/*
 * Drives a DhcpClient through its request timer and its reply handling with no network and no real
 * waiting. Time moves when Tick advances the virtual clock, requests collect in the fake engine's
 * mFrames, and Reply turns a captured request into a server's answer that Feed hands straight to
 * the client. The order matters: virtual clock mode comes first, then Init, then enough ticks for
 * a request to exist, because replies are built from it.
 */
#include <gtest/gtest.h>

#include "DhcpClient.h"
#include "FakePacketEngine.h"
#include "TbByteOrder.h"
#include "Win32Clock.h"

using tbplatform::Clock;

namespace {

const Ethernet::EthAddress kOwnMac{{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}};
const Ethernet::EthAddress kServerMac{{0x02, 0, 0, 0, 0, 0x67}};

class CountingClient : public DhcpClient {
 public:
  void OnAddrChange() override { ++mChanges; }
  int mChanges = 0;
};

// Flushing after the advance lets the timer's queued DPC finish before the caller looks at the
// captured frames.
void Tick(tbplatform::Nanoseconds aDuration) {
  Clock::Advance(aDuration);
  KeFlushQueuedDpcs();
}

// The reply a server sends to aRequest; aOptions are written after the cookie.
std::vector<UCHAR> Reply(const std::vector<UCHAR>& aRequest,
                         const std::vector<UCHAR>& aOptions = {}) {
  std::vector<UCHAR> lRequest = aRequest;
  IP lRequestIp(lRequest.data(), static_cast<ULONG>(lRequest.size()));
  Bootp lRequestView{UDP(lRequestIp)};
  // Working room, cut to GetSize() at the end; options reaching past that size would be lost.
  std::vector<UCHAR> lFrame(600, 0);
  Bootp lReply(lFrame.data(), static_cast<ULONG>(lFrame.size()));
  lReply.Init(kServerMac, IP::IPAddress{{192, 168, 7, 1}}, IP::IPAddress{{192, 168, 7, 50}},
              lRequestView);
  if (!aOptions.empty()) {
    std::memcpy(lReply.GetUDPData() + BOOTP_FIXED_SIZE, BOOTP_MAGIC_COOKIE, 4);
    std::memcpy(lReply.GetUDPData() + BOOTP_OPTIONS_OFFSET, aOptions.data(), aOptions.size());
  }
  lFrame.resize(lReply.GetSize());
  return lFrame;
}

// Takes the frame by value, so the views work on a writable copy and a captured request can be
// used again.
bool Feed(DhcpClient& aClient, std::vector<UCHAR> aFrame) {
  IP lIp(aFrame.data(), static_cast<ULONG>(aFrame.size()));
  return aClient.ProcessBootpAnswer(Bootp(UDP(lIp)));
}

}  // namespace

TEST(DhcpClient, AsksEveryFourSecondsWithItsOwnTransactionIdUntilAnswered) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  FakePacketEngine lEngine;
  CountingClient lClient;
  ASSERT_TRUE(lClient.Init(&lEngine, kOwnMac));
  EXPECT_NE(lClient.GetTransactionId(), 0u);
  // The first request is due one second after Init: nothing at 999 ms, one frame at 1000 ms, the
  // next at 5 s.
  Tick(999 * tbplatform::kMillisecond);
  EXPECT_EQ(lEngine.mFrames.size(), 0u);
  Tick(tbplatform::kMillisecond);
  ASSERT_EQ(lEngine.mFrames.size(), 1u);
  Tick(4 * tbplatform::kSecond);
  EXPECT_EQ(lEngine.mFrames.size(), 2u);
  lEngine.mLinkUp = false;  // no buffer: that request is skipped
  Tick(4 * tbplatform::kSecond);
  EXPECT_EQ(lEngine.mFrames.size(), 2u);
  lEngine.mLinkUp = true;

  std::vector<UCHAR> lRequest = lEngine.mFrames[0];
  // 42 bytes are the Ethernet (14), IP (20) and UDP (8) headers; the BOOTP message starts there,
  // with its transaction ID at offset 4.
  ASSERT_EQ(lRequest.size(), 42u + 300);
  IP lIp(lRequest.data(), static_cast<ULONG>(lRequest.size()));
  Bootp lView{UDP(lIp)};
  ASSERT_TRUE(lView.IsValid());
  EXPECT_EQ(lView.GetBootpOpcode(), BOOTREQUEST);
  EXPECT_TRUE(lView.CmpBootpClientHwAddr(kOwnMac));
  EXPECT_EQ(TbGetBE32(lView.GetUDPData() + 4), lClient.GetTransactionId());
  EXPECT_EQ(lView.GetUDPSrcPort(), 68);
  EXPECT_EQ(lView.GetUDPDstPort(), 67);

  // A reply for another transaction, another client or a request is not ours.
  auto lForeign = Reply(lRequest);
  TbPutBE32(lForeign.data() + 42 + 4, lClient.GetTransactionId() + 1);
  EXPECT_FALSE(Feed(lClient, lForeign));
  auto lOtherClient = Reply(lRequest);
  // The client hardware address starts at BOOTP offset 28, so this turns its last byte from 0x4E
  // into 0x4F.
  lOtherClient[42 + 28 + 5] ^= 1;
  EXPECT_FALSE(Feed(lClient, lOtherClient));
  EXPECT_FALSE(Feed(lClient, lRequest));
  EXPECT_EQ(lClient.GetFlags(), 0u);

  // Message type (53) with value 2, an offer, then a four-byte subnet mask (1) and the end mark
  // 255.
  EXPECT_TRUE(Feed(lClient, Reply(lRequest, {53, 1, 2, 1, 4, 255, 255, 255, 0, 255})));
  EXPECT_EQ(lClient.GetFlags(), DhcpClient::FLAG_ADDRESS | DhcpClient::FLAG_NET_MASK);
  EXPECT_EQ(lClient.GetAddress(), (IP::IPAddress{{192, 168, 7, 50}}));
  EXPECT_EQ(lClient.GetNetMask(), (IP::IPAddress{{255, 255, 255, 0}}));
  EXPECT_EQ(lClient.mChanges, 1);
  Tick(4 * tbplatform::kSecond);  // this tick cancels the timer
  // Two more periods with the link up again, so silence here means the timer has stopped.
  Tick(8 * tbplatform::kSecond);
  EXPECT_EQ(lEngine.mFrames.size(), 2u);
}

TEST(DhcpClient, AMaskOptionOfThreeBytesSetsTheAddressButNotTheMaskAndLaterRepliesAreIgnored) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  FakePacketEngine lEngine;
  CountingClient lClient;
  lClient.Init(&lEngine, kOwnMac);
  Tick(tbplatform::kSecond);
  ASSERT_EQ(lEngine.mFrames.size(), 1u);
  // The mask option claims three bytes, so the fourth 255 is read as the end mark.
  EXPECT_TRUE(Feed(lClient, Reply(lEngine.mFrames[0], {1, 3, 255, 255, 255, 255})));
  EXPECT_EQ(lClient.GetFlags(), DhcpClient::FLAG_ADDRESS);
  // A later reply with the same transaction ID, which any host may have seen broadcast,
  // changes nothing once an address is held.
  auto lLater = Reply(lEngine.mFrames[0], {1, 4, 255, 255, 0, 0});
  lLater[42 + 16 + 3] = 99;  // yiaddr 192.168.7.99
  EXPECT_FALSE(Feed(lClient, lLater));
  EXPECT_EQ(lClient.GetAddress(), (IP::IPAddress{{192, 168, 7, 50}}));
  EXPECT_EQ(lClient.GetFlags(), DhcpClient::FLAG_ADDRESS);
  EXPECT_EQ(lClient.mChanges, 1);
}

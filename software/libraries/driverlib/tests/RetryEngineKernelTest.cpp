/*
 * Drives a RetryList with a RetryEngineKernel behind it and catches the finished Ethernet frames
 * in a fake packet engine. The list asks the engine for a buffer per request, the engine wraps the
 * request in UDP, and the test parses the frame again to check addresses, ports and payload. The
 * second half takes buffers away, or makes them too small, to show that a request stays in the
 * list until it has really left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RetryEngineKernel.h"
#include "RetryList.h"
#include "TbDriverStatus.h"
#include "TbStreamRecords.h"
#include "UDP.h"

namespace {

// Lends out one buffer and copies each sent frame, so earlier frames survive its reuse. Unlike the
// other test engines, it has no value for an unlimited supply.
class CapturingEngine : public PacketEngine {
 public:
  void* LockTxBuffer(bool) override {
    if (mBuffersLeft == 0) return nullptr;
    --mBuffersLeft;
    return mBuffer;
  }
  ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool) override {
    // Length 0 means that the buffer comes back unused, so nothing counts as sent.
    if (aLength == 0) {
      ++mGivenBack;
    } else {
      mFrames.emplace_back(static_cast<UCHAR*>(aBuffer), static_cast<UCHAR*>(aBuffer) + aLength);
    }
    return TB_STATUS_SUCCESS;
  }
  ULONG GetTxBufferSize() const override { return mSize; }

  UCHAR mBuffer[1514] = {};
  ULONG mSize = 1514;
  int mBuffersLeft = 100;
  int mGivenBack = 0;
  std::vector<std::vector<UCHAR>> mFrames;
};

}  // namespace

TEST(RetryEngineKernelTest, RequestsLeaveAsUdpFramesToTheDevicePortOfTheirChannel) {
  CapturingEngine lWire;
  RetryEngineKernel lEngine;
  lEngine.mPacketEngine = &lWire;
  lEngine.mLocalMac = {{0x00, 0x1B, 0x21, 1, 2, 3}};
  lEngine.mDeviceMac = {{0x00, 0x50, 0xC2, 4, 5, 6}};
  lEngine.mLocalIp = {{192, 168, 7, 1}};
  lEngine.mDeviceIp = {{192, 168, 7, 2}};
  lEngine.mLocalPortBase = 5000;
  RetryList lList;
  lList.SetRetryEngine(&lEngine);
  lList.SetChannel(1);
  lList.Reset(64);
  lList.SetImageId(300);
  lList.SetPacketSize(8128);
  ASSERT_TRUE(lList.AddRetries(4, 5));
  ASSERT_EQ(lWire.mFrames.size(), 2u);
  // The second frame carries packet 5 and request ID 1, as the counter starts at 0.
  auto& lFrame = lWire.mFrames[1];
  UDP lParsed{IP(Ethernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true))};
  ASSERT_TRUE(lParsed.IsValid());
  EXPECT_EQ(lParsed.GetEthDstAddress(), lEngine.mDeviceMac);
  EXPECT_EQ(lParsed.GetIPDstAddress(), lEngine.mDeviceIp);
  // The local port is the base plus the channel: 5000 + 1.
  EXPECT_EQ(lParsed.GetUDPSrcPort(), 5001);
  EXPECT_EQ(lParsed.GetUDPDstPort(), 20203);
  ASSERT_EQ(lParsed.GetUDPDataSize(), RESEND_REQUEST_SIZE);
  ResendRequest lRequest{};
  ASSERT_TRUE(TbReadResendRequest(lParsed.GetUDPData(), RESEND_REQUEST_SIZE, lRequest));
  EXPECT_EQ(lRequest.mRequestID, 1);
  EXPECT_EQ(lRequest.mPacketID, 5);
  EXPECT_EQ(lRequest.mBlockID, 300u);

  // No transmit buffer: the request waits in the list; a buffer too small is given back.
  lWire.mBuffersLeft = 0;
  ASSERT_TRUE(lList.AddRetries(6, 6));
  EXPECT_EQ(lWire.mFrames.size(), 2u);
  lWire.mBuffersLeft = 1;
  // The headers take 14 + 20 + 8 = 42 bytes and the request 18, so 60 bytes do not fit into 50.
  lWire.mSize = 50;
  lList.SendRequests();
  EXPECT_EQ(lWire.mGivenBack, 1);
  lWire.mBuffersLeft = 1;
  lWire.mSize = 1514;
  // Packet 6 is still unsent after both failures and now leaves as the third frame.
  lList.SendRequests();
  EXPECT_EQ(lWire.mFrames.size(), 3u);
}

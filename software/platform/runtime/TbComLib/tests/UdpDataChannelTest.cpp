// The data channel's choice of receive path and its warning about a receive buffer smaller
// than the images it is asked to take.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TbBuffer.h"
#include "TbUdpDataChannel.h"
#include "Win32Trace.h"

namespace {

class UdpDataChannelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TbUdpDataChannel::SetPacketRingAllowed(true);
    tbplatform::SetTraceSink(mPreviousSink);
  }
  void CatchTrace() {
    mPreviousSink = tbplatform::SetTraceSink([this](const std::string& aText) { mTrace.push_back(aText); });
  }
  size_t Warnings() const {
    size_t lCount = 0;
    for (const std::string& lText : mTrace) lCount += lText.find("net.core.rmem_max") != std::string::npos;
    return lCount;
  }
  // A receive with no device behind it: it stays pending until the channel closes.
  void Receive(TbUdpDataChannel& aChannel, ULONG aSize) {
    mMemory.emplace_back(aSize);
    mBuffers.push_back(std::make_unique<TbSimpleBuffer>(mMemory.back().data(), aSize, 0));
    TbSimpleBuffer& lBuffer = *mBuffers.back();
    ASSERT_EQ(aChannel.Receive(lBuffer.GetData(), aSize, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(), mError),
              0u);
  }

  tbplatform::TraceSink mPreviousSink;
  std::vector<std::string> mTrace;
  TbErrorInterface mError;
  std::vector<std::vector<UCHAR>> mMemory;
  std::vector<std::unique_ptr<TbSimpleBuffer>> mBuffers;
};

}  // namespace

TEST_F(UdpDataChannelTest, TheRingIsTakenWhenPermittedElseTheSocket) {
  TbUdpDataChannel lRing(0, htonl(0x7F000001));
  ASSERT_EQ(lRing.Open(0, mError), 0u);
  // Root here has the right to packet sockets; anyone else reads the socket.
  EXPECT_EQ(lRing.UsesPacketRing(), geteuid() == 0);
  TbUdpDataChannel::SetPacketRingAllowed(false);
  TbUdpDataChannel lSocket(0, htonl(0x7F000001));
  ASSERT_EQ(lSocket.Open(0, mError), 0u);
  EXPECT_FALSE(lSocket.UsesPacketRing());
}

TEST_F(UdpDataChannelTest, AReceiveBufferSmallerThanTheImagesIsWarnedAboutOnce) {
  TbUdpDataChannel::SetPacketRingAllowed(false);
  CatchTrace();
  TbUdpDataChannel lChannel(0, htonl(0x7F000001));
  ASSERT_EQ(lChannel.Open(0, mError), 0u);
  Receive(lChannel, 64 * 1024);  // within what any system grants
  EXPECT_EQ(Warnings(), 0u);
  constexpr ULONG kLarge = 48 * 1024 * 1024;  // beyond the 32 MiB the channel asks for
  Receive(lChannel, kLarge);
  Receive(lChannel, kLarge);
  ASSERT_EQ(Warnings(), 1u);
  lChannel.Abort();
}

// The data channel's choice of receive path, its warning about a receive buffer smaller
// than the images it is asked to take, and what it makes of a faulty device's stream on
// either path.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoopbackAddress.h"
#include "MalformedStreams.h"
#include "TbBuffer.h"
#include "TbTransportDrops.h"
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

namespace {

// A device that sends what the test gives it from its data port and answers resend
// requests with the good packets of the image.
class FakeStreamDevice {
 public:
  explicit FakeStreamDevice(ULONG aAddress) : mSocket(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_addr.s_addr = aAddress;
    lAddress.sin_port = htons(TB_STREAM_DEVICE_PORT_BASE);
    mBound = mSocket >= 0 && bind(mSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) == 0;
  }
  ~FakeStreamDevice() {
    if (mSocket >= 0) close(mSocket);
  }
  bool IsBound() const { return mBound; }
  void Send(const std::vector<UCHAR>& aPacket, USHORT aPort) const {
    sockaddr_in lTo{};
    lTo.sin_family = AF_INET;
    lTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    lTo.sin_port = htons(aPort);
    sendto(mSocket, aPacket.data(), aPacket.size(), 0, reinterpret_cast<sockaddr*>(&lTo), sizeof(lTo));
  }
  // Answers resend requests for aImage until the receive has ended.
  void Serve(const ImageStreamGenerator& aImage, USHORT aPort, const TbResultEvent& aDone) const {
    while (!aDone.IsSignaled()) {
      pollfd lWait = {mSocket, POLLIN, 0};
      if (poll(&lWait, 1, 5) <= 0) continue;
      UCHAR lRequest[64];
      const ssize_t lLength = recv(mSocket, lRequest, sizeof(lRequest), 0);
      ResendRequest lAsk{};
      if (lLength > 0 && TbReadResendRequest(lRequest, static_cast<ULONG>(lLength), lAsk) &&
          lAsk.mBlockID == aImage.mBlockId && lAsk.mPacketID < aImage.mPackets.size()) {
        Send(aImage.Resent(lAsk.mPacketID), aPort);
      }
    }
  }

 private:
  int mSocket;
  bool mBound = false;
};

class MalformedStreamOnUdp : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { TbUdpDataChannel::SetPacketRingAllowed(true); }
};

}  // namespace

// Both ways the channel reads the stream (the mapped ring, the socket) hand the faulty
// device's image to the receiver: never a good result with bytes other than those sent.
TEST_P(MalformedStreamOnUdp, AFaultyDevicesImageIsNeverGoodWithWrongBytes) {
  const bool lRing = GetParam();
  if (lRing && geteuid() != 0) GTEST_SKIP() << "the mapped ring needs the right to packet sockets";
  const ULONG lDeviceAddress = TestAddress(lRing ? 62 : 61);
  FakeStreamDevice lDevice(lDeviceAddress);
  ASSERT_TRUE(lDevice.IsBound());
  TbUdpDataChannel::SetPacketRingAllowed(lRing);
  TbErrorInterface lError;
  ULONG lBlock = 700;
  for (const MalformedStream& lCase : kMalformedStreams) {
    SCOPED_TRACE(lCase.mName);
    // A channel of its own: the answers to a case that failed may still be on their way and
    // would start the next case's receive with an older block.
    TbUdpDataChannel lChannel(0, lDeviceAddress);
    ASSERT_EQ(lChannel.Open(0, lError), 0u);
    ASSERT_EQ(lChannel.UsesPacketRing(), lRing);
    // Short: the cases that cannot recover end by the request time-out.
    lChannel.SetTimeouts(1000, 20, 1000);
    const USHORT lPort = lChannel.GetPort();
    const ImageStreamGenerator lImage(2048, 256, ++lBlock);
    std::vector<UCHAR> lMemory(2048, 0xEE);
    TbSimpleBuffer lBuffer(lMemory.data(), 2048, 0);
    ASSERT_EQ(lChannel.Receive(lBuffer.GetData(), 2048, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(), lError),
              0u);
    for (const auto& lPacket : lCase.mMake(lImage)) lDevice.Send(lPacket, lPort);
    lDevice.Serve(lImage, lPort, lBuffer.GetResultEvent());
    const ULONG lResult = lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    if (lResult == TB_RESULT_OK) {
      EXPECT_EQ(lBuffer.GetSharedMemory().GetSize(), 2048u);
      EXPECT_TRUE(lMemory == lImage.mImage) << "a good result with wrong bytes";
    }
    EXPECT_EQ(lResult == TB_RESULT_OK, lCase.mRecovers) << "result " << lResult;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, MalformedStreamOnUdp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& aInfo) {
                           return std::string(aInfo.param ? "Ring" : "Socket");
                         });

// The channel's late-copy drop weighs block IDs against block IDs: a device whose image
// counter runs apart from its block numbers (blocks from 40000, images from 0, or the other
// way round) loses no image, and one that restarts is heard again from its first block.
TEST(UdpDataChannelBlocks, ImageIdsApartFromBlockIdsAndARestartLoseNoImage) {
  TbUdpDataChannel::SetPacketRingAllowed(false);
  const ULONG lDeviceAddress = TestAddress(63);
  FakeStreamDevice lDevice(lDeviceAddress);
  ASSERT_TRUE(lDevice.IsBound());
  TbUdpDataChannel lChannel(0, lDeviceAddress);
  TbErrorInterface lError;
  ASSERT_EQ(lChannel.Open(0, lError), 0u);
  TbUdpDataChannel::SetPacketRingAllowed(true);
  lChannel.SetTimeouts(5000, 20, 5000);
  const USHORT lPort = lChannel.GetPort();
  const std::pair<ULONG, USHORT> kImages[] = {{40000, 0}, {40001, 1}, {40002, 2}, {0, 40000}, {1, 40001}};
  for (const auto& [lBlock, lImageId] : kImages) {
    SCOPED_TRACE(lBlock);
    ImageStreamGenerator lImage(2048, 256, lBlock);
    lImage.mTrailer.mImageID = lImageId;
    lImage.Build();
    std::vector<UCHAR> lMemory(2048, 0xEE);
    TbSimpleBuffer lBuffer(lMemory.data(), 2048, 0);
    ASSERT_EQ(lChannel.Receive(lBuffer.GetData(), 2048, lBuffer.GetSharedMemory(), lBuffer.GetResultEvent(), lError),
              0u);
    for (const auto& lPacket : lImage.mPackets) lDevice.Send(lPacket, lPort);
    lDevice.Serve(lImage, lPort, lBuffer.GetResultEvent());
    ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
    EXPECT_EQ(lBuffer.GetSharedMemory().GetImageID(), lImageId);
    EXPECT_TRUE(lMemory == lImage.mImage);
  }
}

namespace {

// This process's UDP socket bound to aPort (-1: none).
int SocketBoundTo(USHORT aPort) {
  DIR* lFolder = opendir("/proc/self/fd");
  if (lFolder == nullptr) return -1;
  int lFound = -1;
  for (dirent* lEntry = readdir(lFolder); lEntry != nullptr && lFound < 0; lEntry = readdir(lFolder)) {
    const int lHandle = std::atoi(lEntry->d_name);
    int lType = 0;
    socklen_t lTypeLength = sizeof(lType);
    sockaddr_in lAddress{};
    socklen_t lLength = sizeof(lAddress);
    if (lHandle > 2 && getsockopt(lHandle, SOL_SOCKET, SO_TYPE, &lType, &lTypeLength) == 0 && lType == SOCK_DGRAM &&
        getsockname(lHandle, reinterpret_cast<sockaddr*>(&lAddress), &lLength) == 0 &&
        lAddress.sin_family == AF_INET && ntohs(lAddress.sin_port) == aPort) {
      lFound = lHandle;
    }
  }
  closedir(lFolder);
  return lFound;
}

}  // namespace

// What the kernel drops for a channel whose socket cannot hold a burst is counted, while the
// channel is open and after it closed: a receiver's loss on a clean stream is held against it.
TEST(UdpDataChannelDrops, PacketsTheKernelDroppedAreCounted) {
  TbUdpDataChannel::SetPacketRingAllowed(false);
  const ULONG lDeviceAddress = TestAddress(64);
  FakeStreamDevice lDevice(lDeviceAddress);
  ASSERT_TRUE(lDevice.IsBound());
  TbUdpDataChannel lChannel(0, lDeviceAddress);
  TbErrorInterface lError;
  ASSERT_EQ(lChannel.Open(0, lError), 0u);
  TbUdpDataChannel::SetPacketRingAllowed(true);
  const USHORT lPort = lChannel.GetPort();
  const std::uint64_t lBefore = TbGetTransportDrops();
  // The socket's buffer made as small as the kernel allows: a packet or two fit, and a burst
  // overruns it however fast the receive thread reads.
  const int lSocket = SocketBoundTo(lPort);
  ASSERT_GE(lSocket, 0);
  const int lSmallest = 0;
  ASSERT_EQ(setsockopt(lSocket, SOL_SOCKET, SO_RCVBUF, &lSmallest, sizeof(lSmallest)), 0);
  const ImageStreamGenerator lImage(64 * 1024, 1024, 5);
  std::uint64_t lSent = 0;
  for (int lBurst = 0; lBurst < 1000 && TbGetTransportDrops() == lBefore; ++lBurst) {
    for (const auto& lPacket : lImage.mPackets) lDevice.Send(lPacket, lPort);
    lSent += lImage.mPackets.size();
  }
  const std::uint64_t lDropped = TbGetTransportDrops() - lBefore;
  EXPECT_GT(lDropped, 0u);
  EXPECT_LE(lDropped, lSent);
  lChannel.Close();
  EXPECT_GE(TbGetTransportDrops() - lBefore, lDropped) << "a closed channel's drops stay counted";
}

// Two AF_PACKET ports on the ends of a veth pair (MTU 1500): what one sends through its
// transmit ring reaches the other once, in order, whatever the number of frames in the ring,
// a lone frame included; a frame the interface refuses is reported and the ring goes on; a
// port never receives its own frames; the link state follows the interface. Needs root to make the pair; skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TbPacketSocketPort.h"
#include "TbVethNamespace.h"
#include "Win32Clock.h"

namespace {

constexpr std::uint8_t kEtherType[2] = {0x88, 0xB5};  // local experimental
const std::uint8_t kMacA[6] = {0x02, 0x00, 0x00, 0x5A, 0x00, 0x01};
const std::uint8_t kMacB[6] = {0x02, 0x00, 0x00, 0x5A, 0x00, 0x02};

std::vector<std::uint8_t> Numbered(const std::uint8_t* aFrom, std::uint32_t aNumber, std::size_t aLength) {
  std::vector<std::uint8_t> lFrame(aLength, 0x5A);
  std::memcpy(lFrame.data(), aFrom == kMacA ? kMacB : kMacA, 6);
  std::memcpy(lFrame.data() + 6, aFrom, 6);
  std::memcpy(lFrame.data() + 12, kEtherType, 2);
  std::memcpy(lFrame.data() + 14, &aNumber, 4);
  return lFrame;
}

// The numbers of our test frames a port received (anything else the interface sees is left).
class Collector {
 public:
  explicit Collector(TbPacketSocketPort& aPort) : mPort(aPort) {
    mPort.SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      if (aLength < 18 || std::memcmp(aFrame + 12, kEtherType, 2) != 0) return;
      std::uint32_t lNumber = 0;
      std::memcpy(&lNumber, aFrame + 14, 4);
      std::lock_guard<std::mutex> lHold(mLock);
      mNumbers.push_back(lNumber);
      mLengths.push_back(aLength);
      mChanged.notify_all();
    });
  }
  ~Collector() { mPort.SetReceiver(nullptr); }
  // Waits (bounded) until aCount frames are in.
  std::size_t WaitFor(std::size_t aCount) {
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait_for(lHold, std::chrono::seconds(10), [&] { return mNumbers.size() >= aCount; });
    return mNumbers.size();
  }
  std::vector<std::uint32_t> Numbers() {
    std::lock_guard<std::mutex> lHold(mLock);
    return mNumbers;
  }
  std::vector<std::size_t> Lengths() {
    std::lock_guard<std::mutex> lHold(mLock);
    return mLengths;
  }

 private:
  TbPacketSocketPort& mPort;
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<std::uint32_t> mNumbers;
  std::vector<std::size_t> mLengths;
};

class PacketSocketPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TbVethNamespace::CanCreate()) GTEST_SKIP() << "needs root to create a veth pair";
    const std::string lTag = std::to_string(getpid() % 100000);
    mOne = "tbpa" + lTag;
    mTwo = "tbpb" + lTag;
    TbVethNamespace::Run({"ip", "link", "del", mOne});
    ASSERT_EQ(TbVethNamespace::Run({"ip", "link", "add", mOne, "mtu", "1500", "type", "veth", "peer", "name", mTwo,
                                    "mtu", "1500"}), 0);
    mMade = true;
    for (const std::string& lEnd : {mOne, mTwo}) {
      ASSERT_EQ(TbVethNamespace::Run({"sysctl", "-q", "-w", "net.ipv6.conf." + lEnd + ".disable_ipv6=1"}), 0);
      ASSERT_EQ(TbVethNamespace::Run({"ip", "link", "set", lEnd, "up"}), 0);
    }
    ASSERT_TRUE(mA.Open(mOne));
    ASSERT_TRUE(mB.Open(mTwo));
    // The carrier comes a moment after the link is set up.
    ASSERT_TRUE(BothUp());
  }
  // What the kernel's network does comes in real time: the bound only turns a hang into a failure.
  static constexpr tbplatform::Nanoseconds kKernelBound = 60 * tbplatform::kSecond;
  bool BothUp() {
    return tbplatform::Clock::PollUntil([&] { return mA.IsLinkUp() && mB.IsLinkUp(); }, kKernelBound);
  }
  void TearDown() override {
    mA.Close();
    mB.Close();
    if (mMade) TbVethNamespace::Run({"ip", "link", "del", mOne});
  }

  std::string mOne, mTwo;
  bool mMade = false;
  TbPacketSocketPort mA, mB;
};

TEST_F(PacketSocketPortTest, FramesArriveOnceEachInOrderAndOwnFramesNeverComeBack) {
  Collector lAtA(mA), lAtB(mB);
  // More frames than the transmit ring has slots, in rounds the veth's backlog holds whole;
  // each round's last frame has none behind it to fill its block.
  constexpr std::uint32_t kRound = 100;
  constexpr std::uint32_t kFrames = 7 * kRound;
  std::vector<std::uint32_t> lExpected;
  for (std::uint32_t lNumber = 0; lNumber < kFrames; ++lNumber) {
    const std::size_t lLength = lNumber % 3 == 0 ? 1514 : 60 + lNumber % 1400;
    const auto lFrame = Numbered(kMacA, lNumber, lLength);
    ASSERT_TRUE(mA.Transmit(lFrame.data(), lFrame.size())) << lNumber;
    lExpected.push_back(lNumber);
    if ((lNumber + 1) % kRound == 0) {
      ASSERT_EQ(lAtB.WaitFor(lNumber + 1), lNumber + 1);
    }
  }
  EXPECT_EQ(lAtB.Numbers(), lExpected);
  const auto lLengths = lAtB.Lengths();
  for (std::uint32_t lNumber = 0; lNumber < kFrames; ++lNumber) {
    EXPECT_EQ(lLengths[lNumber], lNumber % 3 == 0 ? 1514u : 60 + lNumber % 1400) << lNumber;
  }
  // A frame from B behind them all: once it is in, A would have had its own by then.
  const auto lLast = Numbered(kMacB, kFrames, 60);
  ASSERT_TRUE(mB.Transmit(lLast.data(), lLast.size()));
  ASSERT_EQ(lAtA.WaitFor(1), 1u);
  EXPECT_EQ(lAtA.Numbers(), std::vector<std::uint32_t>{kFrames});
}

TEST_F(PacketSocketPortTest, AFrameTheInterfaceRefusesIsReportedAndTheNextGoes) {
  Collector lAtB(mB);
  const auto lTooLong = Numbered(kMacA, 1, 3000);  // beyond the MTU
  auto lEmpty = Numbered(kMacA, 2, 60);
  lEmpty.resize(13);  // shorter than a header
  const auto lGood = Numbered(kMacA, 3, 1514);
  // Refused ones, repeated beyond the ring's slots, must never hold back a good frame.
  for (unsigned i = 0; i < TbPacketTxRing::DEFAULT_FRAME_COUNT + 10; ++i) {
    EXPECT_FALSE(mA.Transmit(lTooLong.data(), lTooLong.size())) << i;
    EXPECT_FALSE(mA.Transmit(lEmpty.data(), lEmpty.size())) << i;
  }
  ASSERT_TRUE(mA.Transmit(lGood.data(), lGood.size()));
  ASSERT_EQ(lAtB.WaitFor(1), 1u);
  EXPECT_EQ(lAtB.Numbers(), std::vector<std::uint32_t>{3});
}

TEST_F(PacketSocketPortTest, TheLinkStateFollowsTheInterfaceAndNothingGoesOutWhileItIsDown) {
  Collector lAtB(mB);
  ASSERT_EQ(TbVethNamespace::Run({"ip", "link", "set", mOne, "down"}), 0);
  const auto lFrame = Numbered(kMacA, 1, 100);
  EXPECT_FALSE(mA.Transmit(lFrame.data(), lFrame.size()));
  // Both ends learn of it from the kernel's notifications.
  tbplatform::Clock::PollUntil([&] { return !mA.IsLinkUp() && !mB.IsLinkUp(); }, kKernelBound);
  EXPECT_FALSE(mA.IsLinkUp());
  EXPECT_FALSE(mB.IsLinkUp());  // no carrier without the other end
  ASSERT_EQ(TbVethNamespace::Run({"ip", "link", "set", mOne, "up"}), 0);
  ASSERT_TRUE(BothUp());
  // The refused frame was not kept for later: once the link is back only the next one comes.
  const auto lNext = Numbered(kMacA, 2, 100);
  ASSERT_TRUE(mA.Transmit(lNext.data(), lNext.size()));
  ASSERT_EQ(lAtB.WaitFor(1), 1u);
  EXPECT_EQ(lAtB.Numbers(), std::vector<std::uint32_t>{2});
}

}  // namespace

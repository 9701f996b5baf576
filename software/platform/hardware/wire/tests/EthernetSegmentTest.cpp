/*
 * Tests the in-process Ethernet segment and the pcap capture by sending numbered frames between
 * ports and comparing which numbers arrive, and in what order. Probe couples a port with a list of
 * the numbers it heard. Without a delay or reordering, delivery happens inside the sender's
 * Transmit call, so the tests check results right after sending, without threads or waits. The
 * delay test moves a virtual clock by hand, and the capture test reads the written file back byte
 * by byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "TbCapturePort.h"
#include "TbEthernetSegment.h"
#include "TbPcapWriter.h"

namespace {

// The number sits in byte 14, the first after the 14-byte Ethernet header, where Probe and the
// capture test look for it.
std::vector<std::uint8_t> FrameNumbered(std::uint8_t aNumber) {
  std::vector<std::uint8_t> lFrame(60, 0);
  lFrame[0] = 0xFF;  // anything; the segment does not filter
  lFrame[14] = aNumber;
  return lFrame;
}

// The receiver captures this, so a Probe must stay where it was built. Declare it after its
// segment, so that its port is destroyed first.
struct Probe {
  explicit Probe(TbEthernetSegment& aSegment) : mPort(aSegment.CreatePort()) {
    mPort->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      mSeen.push_back(aLength > 14 ? aFrame[14] : 0xFF);
    });
  }
  bool Send(std::uint8_t aNumber) {
    auto lFrame = FrameNumbered(aNumber);
    return mPort->Transmit(lFrame.data(), lFrame.size());
  }
  std::unique_ptr<TbEthernetSegment::Port> mPort;
  std::vector<std::uint8_t> mSeen;
};

}  // namespace

TEST(EthernetSegment, EveryOtherPortReceivesAndTheSenderDoesNot) {
  TbEthernetSegment lSegment;
  Probe lA(lSegment), lB(lSegment), lC(lSegment);
  EXPECT_TRUE(lA.Send(1));
  EXPECT_TRUE(lA.mSeen.empty());
  EXPECT_EQ(lB.mSeen, std::vector<std::uint8_t>{1});
  EXPECT_EQ(lC.mSeen, std::vector<std::uint8_t>{1});
  lC.mPort->SetLinkUp(false);
  EXPECT_FALSE(lC.Send(2));
  EXPECT_TRUE(lB.Send(3));
  EXPECT_EQ(lC.mSeen.size(), 1u);  // a port whose link is down hears nothing
  // Ten bytes are fewer than the 14 of MIN_FRAME, so the frame is refused although the link is up.
  std::uint8_t lShort[10] = {};
  EXPECT_FALSE(lA.mPort->Transmit(lShort, sizeof(lShort)));
}

TEST(EthernetSegment, AnAnswerFromInsideAReceiverIsQueuedNotNested) {
  TbEthernetSegment lSegment;
  Probe lA(lSegment);
  auto lB = lSegment.CreatePort();
  int lDepth = 0, lMaxDepth = 0;
  lB->SetReceiver([&](const std::uint8_t* aFrame, std::size_t) {
    ++lDepth;
    lMaxDepth = std::max(lMaxDepth, lDepth);
    // Frames 1 and 2 are answered with 11 and 12. Were an answer delivered from within Transmit, a
    // further call of this receiver could nest and lMaxDepth would pass 1.
    if (aFrame[14] < 3) {
      auto lAnswer = FrameNumbered(static_cast<std::uint8_t>(aFrame[14] + 10));
      lB->Transmit(lAnswer.data(), lAnswer.size());
    }
    --lDepth;
  });
  lA.Send(1);
  lA.Send(2);
  EXPECT_EQ(lA.mSeen, (std::vector<std::uint8_t>{11, 12}));
  EXPECT_EQ(lMaxDepth, 1);
}

TEST(EthernetSegment, ImpairmentsAreSeededAndCounted) {
  auto lRun = [](std::uint32_t aSeed) {
    TbEthernetSegment lSegment;
    TbWireImpairment lImpairment;
    lImpairment.mLoss = 0.3;
    lImpairment.mDuplicate = 0.1;
    lImpairment.mSeed = aSeed;
    lSegment.SetImpairment(lImpairment);
    Probe lA(lSegment), lB(lSegment);
    for (int i = 0; i < 200; ++i) lA.Send(static_cast<std::uint8_t>(i));
    auto lStatistics = lSegment.Statistics();
    // Each lost frame takes one arrival from the 200 and each duplicated one adds one, whatever
    // the seed.
    EXPECT_EQ(lB.mSeen.size(), 200 - lStatistics.mLost + lStatistics.mDuplicated);
    return lB.mSeen;
  };
  auto lFirst = lRun(7);
  EXPECT_EQ(lFirst, lRun(7));
  EXPECT_NE(lFirst, lRun(8));
  // About 200 * 0.7 * 1.1 = 154 arrivals are expected; the wide bounds only show that loss took
  // place without swallowing most frames.
  EXPECT_GT(lFirst.size(), 100u);
  EXPECT_LT(lFirst.size(), 190u);
}

TEST(EthernetSegment, ReorderHoldsAFrameBehindTheNextAndDelayWaitsForTheClock) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  {
    TbEthernetSegment lSegment;
    Probe lA(lSegment), lB(lSegment);
    TbWireImpairment lImpairment;
    lImpairment.mReorder = 1.0;  // every frame is held back
    lSegment.SetImpairment(lImpairment);
    lA.Send(1);
    lA.Send(2);
    EXPECT_TRUE(lB.mSeen.empty());
    // Frames 1 and 2 are still held from before. Frame 3 is not held, so it goes first and
    // releases them in their old order, giving 3, 1, 2.
    lImpairment.mReorder = 0;
    lSegment.SetImpairment(lImpairment);
    lA.Send(3);
    EXPECT_EQ(lB.mSeen, (std::vector<std::uint8_t>{3, 1, 2}));
  }
  TbEthernetSegment lSegment;
  Probe lA(lSegment), lB(lSegment);
  TbWireImpairment lImpairment;
  lImpairment.mDelay = 5 * tbplatform::kMillisecond;
  lSegment.SetImpairment(lImpairment);
  lA.Send(1);
  // No virtual time has passed since the send, so this Pump must deliver nothing; only after the
  // full 5 ms does the next one.
  lSegment.Pump();
  EXPECT_TRUE(lB.mSeen.empty());
  tbplatform::Clock::Advance(5 * tbplatform::kMillisecond);
  lSegment.Pump();
  EXPECT_EQ(lB.mSeen, std::vector<std::uint8_t>{1});
  EXPECT_EQ(lSegment.Statistics().mDelayed, 1u);
}

TEST(PcapWriter, WritesAHeaderAndOneRecordPerFrame) {
  std::string lPath = testing::TempDir() + "/segment.pcap";
  TbPcapWriter lWriter;
  ASSERT_TRUE(lWriter.Open(lPath));
  TbEthernetSegment lSegment;
  lSegment.SetCapture(&lWriter);
  Probe lA(lSegment), lB(lSegment);
  lA.Send(1);
  // A capture wrapper around a port records what passes it both ways.
  TbPcapWriter lPortWriter;
  ASSERT_TRUE(lPortWriter.Open(lPath + ".port"));
  // The wrapper's SetReceiver replaces the receiver lB installed on this port, so later frames
  // reach lSeen instead of lB.mSeen.
  TbCapturePort lWrapped(*lB.mPort, lPortWriter);
  std::vector<std::uint8_t> lSeen;
  lWrapped.SetReceiver([&](const std::uint8_t*, std::size_t aLength) {
    lSeen.push_back(1);
    (void)aLength;
  });
  auto lFrame = FrameNumbered(2);
  lWrapped.Transmit(lFrame.data(), lFrame.size());
  lA.Send(3);
  lWriter.Close();
  // Frame 2 went out through the wrapper and frame 3 came in, which makes two records. Only frame
  // 3 reaches lSeen, because a sender does not hear itself.
  EXPECT_EQ(lPortWriter.FrameCount(), 2u);
  EXPECT_EQ(lSeen.size(), 1u);

  std::ifstream lFile(lPath, std::ios::binary);
  std::vector<unsigned char> lBytes((std::istreambuf_iterator<char>(lFile)), {});
  // The segment's capture saw frames 1, 2 and 3: a 24-byte file header, then for each a 16-byte
  // record header and 60 bytes, 252 in all.
  ASSERT_EQ(lBytes.size(), 24u + 3 * (16 + 60));
  // The pcap magic number 0xA1B2C3D4 in little-endian order, lowest byte first.
  EXPECT_EQ(lBytes[0], 0xD4);
  EXPECT_EQ(lBytes[3], 0xA1);
  EXPECT_EQ(lBytes[20], 1);       // Ethernet
  EXPECT_EQ(lBytes[24 + 8], 60);  // captured length
  // Byte 54 is the first frame's number: file header, record header, then 14 bytes of Ethernet
  // header.
  EXPECT_EQ(lBytes[24 + 16 + 14], 1);
  std::remove(lPath.c_str());
  std::remove((lPath + ".port").c_str());
}

// The grabber module and the image sender's cutting of a block into packets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TbEngine.h"
#include "TbEngineGrabber.h"
#include "TbResultEvent.h"
#include "TbStreamRecords.h"
#include "VidletImageSender.h"
#include "Win32Clock.h"

namespace {

using tbhardware::VidletImageSender;

// An engine without a network: actions are handed to it, image blocks are counted.
class CountingEngine : public TbEngine {
 public:
  ~CountingEngine() override = default;
  using TbEngine::Connect;
  // Refuses an adapter, so the only packets this engine processes are those Trigger hands it.
  ULONG Connect(const TbAdapterID&) override { return TB_RESULT_NOT_SUPPORTED; }
  // Records size and destination without touching the data, and signals success before returning,
  // so a caller waiting on the event is released at once.
  ULONG SendData(const void*, ULONG aSize, ULONG aAddress, USHORT aPort, TbResultEvent* aEvent,
                 TbEngineSharedMemory*, bool) override {
    mSizes.push_back(aSize);
    mDestinations.push_back({aAddress, aPort});
    if (aEvent != nullptr) aEvent->SignalResult(0);
    return TB_RESULT_OK;
  }
  // Passes a trigger packet to ProcessPacket as if it had come in on the data port from aFrom and
  // aPort. The word fills the last four of the 14 bytes, offsets 10 to 13.
  void Trigger(ULONG aWord, ULONG aFrom, USHORT aPort) {
    UCHAR lPacket[14] = {TB_CMD_ACTION, 1, 7, 0, 4, 0, TB_ACTION_TRIGGER, 0, 0, 0};
    TbStore32(lPacket + 10, aWord);
    ProcessPacket(lPacket, sizeof(lPacket), TB_ENGINE_DATA_PORT, aFrom, aPort);
  }
  std::vector<ULONG> mSizes;
  std::vector<std::pair<ULONG, USHORT>> mDestinations;

 protected:
  ULONG GetAddresses(UCHAR*, UCHAR*) override { return TB_RESULT_NOT_CONNECTED; }
  ULONG ReceivePacket(UCHAR*, ULONG*, USHORT*, ULONG*, USHORT*) override {
    return TB_RESULT_NOT_CONNECTED;
  }
  ULONG SendPacket(const UCHAR*, ULONG, ULONG, USHORT, USHORT) override { return 0; }
};

// The result of the read is dropped; the value starts at 0 so that it is defined even if the read
// stores nothing.
ULONG Register(const TbEngine& aEngine, ULONG aAddress) {
  ULONG lValue = 0;
  aEngine.ReadRegister(aAddress, &lValue);
  return lValue;
}

TEST(EngineGrabber, GeometryLivesInTheRegisters) {
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  EXPECT_EQ(lGrabber.Connect(nullptr), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  // A second Connect is refused even for the same engine.
  EXPECT_EQ(lGrabber.Connect(lEngine), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(Register(lEngine, 12), 640u * 480u);
  EXPECT_EQ(Register(lEngine, 16), 640u);
  EXPECT_EQ(Register(lEngine, 20), 480u);
  EXPECT_EQ(Register(lEngine, 24), 0u);
  // Both refused calls must leave the registers as they were, which the next read of register 12
  // checks.
  EXPECT_EQ(lGrabber.SetImageSize(100, 10, 3), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lGrabber.SetImageSize(64, 2, 5), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(Register(lEngine, 12), 640u * 480u);  // nothing written
  ASSERT_EQ(lGrabber.SetImageSize(64, 2, 3), 0u);
  // 64 * 2 * 3 = 384 bytes: the block size follows from all three arguments.
  EXPECT_EQ(Register(lEngine, 12), 384u);
  EXPECT_EQ(Register(lEngine, 24), 0x600000u);
}

TEST(EngineGrabber, OneBlockPerTriggeredImageToWhoeverTriggered) {
  // Declared first, so the virtual clock is in force before the engine and grabber are made and
  // until they are gone.
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  std::vector<UCHAR> lImage(640 * 480);
  TbResultEvent lEvent(true, false);
  // The word 3 asks for three images: each successful SendData uses one up, and the fourth call
  // finds none left and times out.
  lEngine.Trigger(3, 0x0500000A, 5000);
  for (int i = 0; i < 3; ++i) {
    // The event still holds the result of the previous send, so it is reset before each reuse.
    lEvent.Reset();
    ASSERT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), 0u);
  }
  lEvent.Reset();
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), TB_RESULT_TIMEOUT);
  // The timeout reaches the caller both ways, as return value and through the event.
  EXPECT_EQ(lEvent.GetResult(), TB_RESULT_TIMEOUT);
  ASSERT_EQ(lEngine.mSizes.size(), 3u);
  EXPECT_EQ(lEngine.mSizes[0], 640u * 480u);
  // The first number of an address is in the lowest byte, so 0x0500000A is 10.0.0.5. The
  // destination is the sender of the trigger; SendData is never given one.
  EXPECT_EQ(lEngine.mDestinations[2], (std::pair<ULONG, USHORT>{0x0500000A, 5000}));

  // Continuous: every call goes until the trigger is cleared; another host takes the stream.
  lEngine.Trigger(TbEngineGrabber::TRIGGER_CONTINUOUS, 0x0600000A, 6000);
  // One trigger serves all five calls, as no count runs down in this mode.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), 0u);
  EXPECT_EQ(lEngine.mDestinations.back(), (std::pair<ULONG, USHORT>{0x0600000A, 6000}));
  lGrabber.ClearTrigger();
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), TB_RESULT_TIMEOUT);
}

// The size grew while the source waited for a trigger: its image is too small to send, so the
// trigger waits for the image made at the new size instead of reading past the old one.
TEST(EngineGrabber, AnImageSmallerThanTheSizeIsNotSentAndTheTriggerStays) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  std::vector<UCHAR> lImage(640 * 480);
  TbResultEvent lEvent(true, false);
  lEngine.Trigger(1, 0x0500000A, 5000);
  // The last argument is the number of bytes the image really has: one short of 307200 is refused,
  // exactly 307200 is sent.
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false, 640 * 480 - 1),
            TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(lEvent.GetResult(), TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_TRUE(lEngine.mSizes.empty());
  lEvent.Reset();
  // The only trigger asked for one image, so this success proves that the refused call did not use
  // it up.
  ASSERT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false, 640 * 480), 0u);
  ASSERT_EQ(lEngine.mSizes.size(), 1u);
}

// mLastLength counts the data of the last packet after its header, trailer included.
struct Cut {
  ULONG mSize, mPacketSize, mCount, mLastLength;
};

TEST(ImageSender, CutsBlocksWithoutReadingPastTheImage) {
  // The 32-byte trailer is never split. It joins the remaining image bytes if both fit: 1000000
  // bytes make 694 packets of 1440 and leave 640, and 640 + 32 = 672 fits. For 1990 bytes, 990 +
  // 32 = 1022 exceeds 1000, so the trailer needs a third packet.
  const Cut kCuts[] = {
      {900, 1024, 1, 932},          // image, trailer in one packet
      {1000000, 1440, 695, 672},    // 640 image bytes and the trailer last
      {307200, 1024, 301, 32},      // an exact multiple: the trailer alone
      {1990, 1000, 3, 32},          // 990 left over: padded to 1000, then the trailer alone
  };
  for (const Cut& lCut : kCuts) {
    std::vector<UCHAR> lImage(lCut.mSize);  // exactly sized: the sanitizer sees any overread
    // The pattern repeats only every 256 bytes, so bytes shifted by less than that fail the
    // comparison below.
    for (ULONG i = 0; i < lCut.mSize; ++i) lImage[i] = static_cast<UCHAR>(i * 13);
    ASSERT_EQ(VidletImageSender::PacketCount(lCut.mSize, lCut.mPacketSize), lCut.mCount);
    std::vector<UCHAR> lStream;
    std::vector<UCHAR> lPacket(HDR_DATA_SIZE + lCut.mPacketSize);
    for (ULONG k = 0; k < lCut.mCount; ++k) {
      // Each packet is built from its index k alone; the returned size includes the header.
      const ULONG lBytes = VidletImageSender::BuildPacket(lImage.data(), lCut.mSize, 9,
                                                          lCut.mPacketSize, k, 0, false,
                                                          lPacket.data());
      Hdr_Data lHeader;
      ASSERT_TRUE(TbReadDataHeader(lPacket.data(), lBytes, lHeader));
      EXPECT_EQ(lHeader.mPacketID, k);
      EXPECT_EQ(lHeader.mBlockID, 9u);
      EXPECT_EQ(lHeader.mLength, lBytes - HDR_DATA_SIZE);
      EXPECT_EQ((lHeader.mFlags & FLAG_DATA_LAST) != 0, k + 1 == lCut.mCount);
      if (k + 1 == lCut.mCount) {
        EXPECT_EQ(lHeader.mLength, lCut.mLastLength) << lCut.mSize;
        ImageTrailer lTrailer;
        // The trailer is found from the end of the packet, so this works whether or not image
        // bytes precede it.
        ASSERT_TRUE(TbReadImageTrailer(lPacket.data() + lBytes - IMAGE_TRAILER_SIZE,
                                       IMAGE_TRAILER_SIZE, lTrailer));
        EXPECT_TRUE(TbImageTrailerMarkersIntact(lTrailer));
        EXPECT_EQ(lTrailer.mImageID, 9);
        // Header and trailer are cut off, leaving image bytes and padding in lStream. If the
        // trailer came alone, this adds nothing.
        lStream.insert(lStream.end(), lPacket.begin() + HDR_DATA_SIZE,
                       lPacket.begin() + lBytes - IMAGE_TRAILER_SIZE);
      } else {
        EXPECT_EQ(lHeader.mLength, lCut.mPacketSize);
        lStream.insert(lStream.end(), lPacket.begin() + HDR_DATA_SIZE, lPacket.begin() + lBytes);
      }
    }
    // The image, then only zeros of padding.
    ASSERT_GE(lStream.size(), lImage.size());
    // The size check above must come first, since std::equal reads as many bytes from lStream as
    // the image has.
    EXPECT_TRUE(std::equal(lImage.begin(), lImage.end(), lStream.begin()));
    // For 1990 bytes the stream is two packets of 1000, so bytes 1990 to 1999 must be zero.
    for (size_t i = lImage.size(); i < lStream.size(); ++i) ASSERT_EQ(lStream[i], 0) << i;
  }
}

}  // namespace

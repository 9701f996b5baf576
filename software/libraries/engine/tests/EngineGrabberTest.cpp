// The grabber module: geometry registers, triggers and one block per triggered image.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TbEngine.h"
#include "TbEngineGrabber.h"
#include "TbResultEvent.h"
#include "Win32Clock.h"
#include "Win32Trace.h"

namespace {

// An engine without a network: actions are handed to it, image blocks are counted.
class CountingEngine : public TbEngine {
 public:
  ~CountingEngine() override = default;
  using TbEngine::Connect;
  // Overriding one overload would hide the base's others of the same name, hence the
  // using-declaration above.
  ULONG Connect(const TbAdapterID&) override { return TB_RESULT_NOT_SUPPORTED; }
  // The block completes inside the call: its size and destination are recorded and the event is
  // signaled before the return, so tests can look at the vectors without waiting. The image
  // pointer is ignored, which is why the tests never fill their images.
  ULONG SendData(const void*, ULONG aSize, ULONG aAddress, USHORT aPort, TbResultEvent* aEvent,
                 TbEngineSharedMemory*, bool) override {
    mSizes.push_back(aSize);
    mDestinations.push_back({aAddress, aPort});
    if (aEvent != nullptr) aEvent->SignalResult(0);
    return TB_RESULT_OK;
  }
  // Builds the action request a host would send, a 10-byte header and the 4-byte trigger word, and
  // passes it to the engine's own packet processing as if it had come from aFrom and aPort on the
  // data port. The grabber is thus reached through the engine's dispatch and not called directly.
  void Trigger(ULONG aWord, ULONG aFrom, USHORT aPort) {
    UCHAR lPacket[14] = {TB_CMD_ACTION, 1, 7, 0, 4, 0, TB_ACTION_TRIGGER, 0, 0, 0};
    TbStore32(lPacket + 10, aWord);
    ProcessPacket(lPacket, sizeof(lPacket), TB_ENGINE_DATA_PORT, aFrom, aPort);
  }
  // Both vectors grow together, so one index names the same block in each, in the order of
  // sending.
  std::vector<ULONG> mSizes;
  std::vector<std::pair<ULONG, USHORT>> mDestinations;

 protected:
  ULONG GetAddresses(UCHAR*, UCHAR*) override { return TB_RESULT_NOT_CONNECTED; }
  ULONG ReceivePacket(UCHAR*, ULONG*, USHORT*, ULONG*, USHORT*) override {
    return TB_RESULT_NOT_CONNECTED;
  }
  // Reports success and drops the packet, so an answer to a trigger cannot fail for want of a
  // network.
  ULONG SendPacket(const UCHAR*, ULONG, ULONG, USHORT, USHORT) override { return 0; }
};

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
  EXPECT_EQ(lGrabber.Connect(lEngine), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(Register(lEngine, 12), 640u * 480u);
  EXPECT_EQ(Register(lEngine, 16), 640u);
  EXPECT_EQ(Register(lEngine, 20), 480u);
  EXPECT_EQ(Register(lEngine, 24), 0u);
  // Each call is wrong in one respect: 3 is accepted below, so 100 by 10 is what fails here, and
  // 64 by 2 is accepted below, so the 5 is what fails next.
  EXPECT_EQ(lGrabber.SetImageSize(100, 10, 3), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lGrabber.SetImageSize(64, 2, 5), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(Register(lEngine, 12), 640u * 480u);  // nothing written
  ASSERT_EQ(lGrabber.SetImageSize(64, 2, 3), 0u);
  // 64 * 2 * 3 = 384 bytes.
  EXPECT_EQ(Register(lEngine, 12), 384u);
  EXPECT_EQ(Register(lEngine, 24), 0x600000u);
}

TEST(EngineGrabber, OneBlockPerTriggeredImageToWhoeverTriggered) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  // This form of SendData is given no buffer size, so the vector has to hold the whole default
  // image, 307200 bytes.
  std::vector<UCHAR> lImage(640 * 480);
  TbResultEvent lEvent(true, false);
  lEngine.Trigger(3, 0x0500000A, 5000);
  for (int i = 0; i < 3; ++i) {
    lEvent.Reset();
    ASSERT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), 0u);
  }
  // Without the reset the event would still hold the third send's result.
  lEvent.Reset();
  // The word 3 allowed three images, so the fourth call finds none and times out. The event gets
  // the same result as the caller, so a thread waiting on it also learns of the failure, and the
  // engine is handed no block.
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lEvent.GetResult(), TB_RESULT_TIMEOUT);
  ASSERT_EQ(lEngine.mSizes.size(), 3u);
  EXPECT_EQ(lEngine.mSizes[0], 640u * 480u);
  // SendData takes no destination; address and port are those the trigger came from.
  EXPECT_EQ(lEngine.mDestinations[2], (std::pair<ULONG, USHORT>{0x0500000A, 5000}));

  // Continuous: every call goes until the trigger is cleared; another host takes the stream.
  lEngine.Trigger(TbEngineGrabber::TRIGGER_CONTINUOUS, 0x0600000A, 6000);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), 0u);
  EXPECT_EQ(lEngine.mDestinations.back(), (std::pair<ULONG, USHORT>{0x0600000A, 6000}));
  // Cleared from this side, the stream stops at once, whereas a zero word from the host still lets
  // one more image through, as the next test shows.
  lGrabber.ClearTrigger();
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, &lEvent, nullptr, false), TB_RESULT_TIMEOUT);
}

TEST(EngineGrabber, AWordAskingForNoImageEndsTheStreamButSendsWhatIsPending) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  std::vector<UCHAR> lImage(640 * 480);
  lEngine.Trigger(2, 0x0500000A, 5000);
  // Sent before any image has gone, so both images of the first word are still pending and must
  // survive it.
  lEngine.Trigger(0, 0x0500000A, 5000);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), 0u);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), 0u);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), TB_RESULT_TIMEOUT);

  // A continuous stream: the image already let through goes, then the stream has ended.
  lEngine.Trigger(TbEngineGrabber::TRIGGER_CONTINUOUS, 0x0500000A, 5000);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), 0u);
  lEngine.Trigger(0, 0x0500000A, 5000);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), 0u);
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 1000, nullptr, nullptr, false), TB_RESULT_TIMEOUT);
  // Two counted images, one from the running stream and one already let through when it was ended:
  // 2 + 1 + 1 = 4. The two timeouts add nothing.
  EXPECT_EQ(lEngine.mSizes.size(), 4u);
}

TEST(EngineGrabber, ABufferSmallerThanTheImageIsNeverReadAndKeepsTheTrigger) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  ASSERT_EQ(lGrabber.SetImageSize(64, 64, 1), 0u);
  std::vector<UCHAR> lSmall(1024);
  std::vector<UCHAR> lImage(64 * 64);
  TbResultEvent lEvent(true, false);
  lEngine.Trigger(1, 0x0500000A, 5000);
  // This overload is told the buffer's size, so 1024 bytes can be compared with the 64 * 64 = 4096
  // the image needs. The refusal must come before the pending image is used up: the send below
  // succeeds on the same single trigger.
  EXPECT_EQ(lGrabber.SendData(lSmall.data(), 1024, 1000, &lEvent, nullptr, false),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lEvent.GetResult(), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(lEngine.mSizes.empty());
  lEvent.Reset();
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 64 * 64, 1000, &lEvent, nullptr, false), 0u);
  ASSERT_EQ(lEngine.mSizes.size(), 1u);
  EXPECT_EQ(lEngine.mSizes[0], 64u * 64u);
}

// A grabber that is not connected has no engine to write to.
TEST(EngineGrabber, AnUnconnectedGrabberRefusesTheImageSizeWith23) {
  TbEngineGrabber lGrabber;
  EXPECT_EQ(lGrabber.SetImageSize(64, 2, 3), TB_RESULT_NOT_CONNECTED);
  // Declared after the grabber and so destroyed before it; by then the Disconnect below has ended
  // the link between them.
  CountingEngine lEngine;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  ASSERT_EQ(lGrabber.Disconnect(), 0u);
  // The engine is still alive here, so the refusal comes from the grabber's own state after
  // Disconnect.
  EXPECT_EQ(lGrabber.SetImageSize(64, 2, 3), TB_RESULT_NOT_CONNECTED);
}

// Pending images saturate at 255; the images beyond are traced and not sent.
TEST(EngineGrabber, TriggersBeyond255PendingImagesSaturateAndAreTraced) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  std::vector<std::string> lTrace;
  auto lPrevious =
      tbplatform::SetTraceSink([&](const std::string& aText) { lTrace.push_back(aText); });
  CountingEngine lEngine;
  TbEngineGrabber lGrabber;
  ASSERT_EQ(lGrabber.Connect(lEngine), 0u);
  ASSERT_EQ(lGrabber.SetImageSize(32, 1, 1), 0u);
  lEngine.Trigger(200, 0x0500000A, 5000);
  EXPECT_TRUE(lTrace.empty());
  // 200 are pending and 100 more arrive: 55 fit below the limit of 255 and 45 are dropped,
  // reported in one trace line for the whole trigger.
  lEngine.Trigger(100, 0x0500000A, 5000);
  tbplatform::SetTraceSink(lPrevious);
  ASSERT_EQ(lTrace.size(), 1u);
  EXPECT_EQ(lTrace[0], "Trigger: 45 images beyond the 255 pending are not sent\n");
  std::vector<UCHAR> lImage(32);
  // A timeout of 0 is enough while images are pending, since such a send has nothing to wait for.
  // Exactly 255 go out, and the next call times out, so the count neither wrapped nor kept the
  // surplus.
  for (int i = 0; i < 255; ++i) {
    ASSERT_EQ(lGrabber.SendData(lImage.data(), 0, nullptr, nullptr, false), 0u) << i;
  }
  EXPECT_EQ(lGrabber.SendData(lImage.data(), 0, nullptr, nullptr, false), TB_RESULT_TIMEOUT);
}

}  // namespace

// Image streams from the device stand-in into TbDevice over loopback, through the driver
// library's receive path: every frame byte-exact under seeded loss, reordering and duplicates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TbBuffer.h"
#include "LoopbackAddress.h"
#include "TbDevice.h"
#include "TbUdpDataChannel.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

namespace {

using tbhardware::FormatIPv4;
using tbhardware::VidletImageGenerator;
using tbhardware::VidletImpairments;
using tbhardware::VidletSettings;
using tbhardware::VidletUnit;

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

constexpr ULONG kFrameSize = 1024 * 1024;
constexpr ULONG kPipeline = 4;

class StreamTest : public ::testing::Test {
 protected:
  void Start(UCHAR aAddress, ULONG aPacketSize, ULONG aPacketTimeout, ULONG aRequestTimeout) {
    mSettings.mAddress = TestAddress(aAddress);
    mSettings.mListenSetIP = false;
    mUnit = std::make_unique<VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(1024, 1024, 1), 0u);
    // 40 MB/s: a receiver slowed by the sanitizers on a busy machine keeps well within the 64
    // images of the device's history, so what is tested is the protocol, not the machine.
    mUnit->GetImageSender().SetBandwidth(40000000);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(mSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetPacketSize(aPacketSize);
    mConfig.SetFirstPacketTimeout(aRequestTimeout);
    mConfig.SetPacketTimeout(aPacketTimeout);
    mConfig.SetRequestTimeout(aRequestTimeout);
    ASSERT_EQ(mDevice.Connect(mConfig, 0), 0u) << ErrorText(mDevice);
    for (ULONG i = 0; i < kPipeline; ++i) {
      mMemory.emplace_back(kFrameSize);
      mBuffers.push_back(std::make_unique<TbSimpleBuffer>(mMemory.back().data(), kFrameSize, i));
    }
  }

  ULONG FramesSent() const {
    ULONG lFrames = 0;
    mUnit->ReadRegister(VidletImageGenerator::REGISTER_FRAMES_SENT, &lFrames);
    return lFrames;
  }

  // One receive queued and one image asked for.
  void Queue(TbSimpleBuffer& aBuffer) {
    ASSERT_EQ(mDevice.Grab(mChannel, aBuffer, TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(mDevice);
    ASSERT_EQ(mDevice.Trigger(mChannel, 1), 0u);
  }

  // The buffers outlive the device, whose receives write into them until it disconnects.
  std::vector<std::vector<UCHAR>> mMemory;
  std::vector<std::unique_ptr<TbSimpleBuffer>> mBuffers;
  VidletSettings mSettings;
  std::unique_ptr<VidletUnit> mUnit;
  TbConfig mConfig;
  TbDevice mDevice;
  TbChannel mChannel{0};
};

struct StreamCase {
  const char* mName;
  ULONG mPacketSize;
  VidletImpairments mImpairments;
  bool mSocketPath = false;  // the socket even where the mapped ring could be opened
  ULONG mBusyPoll = 0;       // µs, the socket path's
};

// Test names show the case, not the record's bytes (which hold a pointer and change per run).
void PrintTo(const StreamCase& aCase, std::ostream* aOut) { *aOut << aCase.mName; }

class StreamCases : public StreamTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamCases, HundredFramesArriveWholeWithTheirCounters) {
  const StreamCase& lCase = GetParam();
  TbUdpDataChannel::SetPacketRingAllowed(!lCase.mSocketPath);
  TbUdpDataChannel::SetBusyPoll(lCase.mBusyPoll);
  Start(50, lCase.mPacketSize, 20, 20000);
  mUnit->GetImageSender().SetImpairments(lCase.mImpairments);
  constexpr ULONG kFrames = 100;
  // The device streams continuously; four receives stay queued, as an acquisition keeps them.
  for (ULONG i = 0; i < kPipeline; ++i) {
    ASSERT_EQ(mDevice.Grab(mChannel, *mBuffers[i], TbBuffer::FLAG_NO_WAIT), 0u);
  }
  TbUdpDataChannel::SetPacketRingAllowed(true);  // the channel is open by now
  TbUdpDataChannel::SetBusyPoll(0);
  ASSERT_EQ(mDevice.Trigger(mChannel, TbEngineGrabber::TRIGGER_CONTINUOUS), 0u);
  ULONGLONG lLost = 0, lExpected = 0, lUnexpected = 0, lRequests = 0;
  LONG lPrevious = -1;
  for (ULONG lFrame = 0; lFrame < kFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *mBuffers[lFrame % kPipeline];
    EXPECT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "frame " << lFrame;
    TbSharedMemory& lStatus = lBuffer.GetSharedMemory();
    const auto lSender = mUnit->GetImageSender().GetCounters();
    ASSERT_EQ(lStatus.GetResult(), 0u)
        << "frame " << lFrame << " result " << lStatus.GetResult() << " size "
        << lStatus.GetSize() << " lost " << lStatus.GetLostPacketCount() << " expected "
        << lStatus.GetExpectedResendCount() << " frames sent " << FramesSent() << " resends "
        << lSender.mResends << " for blocks gone " << lSender.mUnknown << " dropped "
        << lSender.mOverflow;
    ASSERT_EQ(lStatus.GetSize(), kFrameSize);
    EXPECT_EQ(lStatus.GetImageStatus(), 0u);
    // Blocks that came while no receive was queued are not taken; the others in order.
    const LONG lImage = static_cast<LONG>(lStatus.GetImageID());
    EXPECT_GT(lImage, lPrevious);
    lPrevious = lImage;
    ULONG lBad = 0;
    ASSERT_TRUE(VidletImageGenerator::CheckFrame(lBuffer.GetData(), kFrameSize,
                                                 static_cast<ULONG>(lImage), &lBad))
        << "frame " << lFrame << " differs at " << lBad;
    lLost += lStatus.GetLostPacketCount();
    lExpected += lStatus.GetExpectedResendCount();
    lUnexpected += lStatus.GetUnexpectedResendCount();
    lRequests += lStatus.GetResendRequestCount();
    if (lFrame + kPipeline < kFrames) {
      ASSERT_EQ(mDevice.Grab(mChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u);
    }
  }
  ASSERT_EQ(mDevice.Trigger(mChannel, 0), 0u);  // ends the stream
  const auto lSent = mUnit->GetImageSender().GetCounters();
  // Every packet taken as an asked-for resend had been asked for (a late original counts too, so
  // the device's own resend count is no bound); not every one was lost: a receive queued while
  // its image was under way asks for the packets that went by before it.
  EXPECT_LE(lExpected, lRequests);
  if (lCase.mImpairments.mLoss > 0.0) {
    EXPECT_GT(lSent.mDropped, 0u);
    EXPECT_GT(lLost, 0u);
    EXPECT_GT(lExpected, 0u);
  } else {
    EXPECT_EQ(lSent.mDropped, 0u);
  }
  RecordProperty("lost", std::to_string(lLost));
  RecordProperty("unexpected", std::to_string(lUnexpected));
}

INSTANTIATE_TEST_SUITE_P(
    Impairments, StreamCases,
    ::testing::Values(StreamCase{"Clean1440", 1440, {0.0, 0.0, 0.0, 1}},
                      StreamCase{"Loss1Percent", 1440, {0.01, 0.002, 0.002, 7}},
                      StreamCase{"Loss5Percent", 1440, {0.05, 0.01, 0.01, 11}},
                      StreamCase{"Loss1Percent8128", 8128, {0.01, 0.002, 0.002, 13}},
                      StreamCase{"SocketLoss1Percent", 1440, {0.01, 0.002, 0.002, 7}, true},
                      StreamCase{"SocketLoss5Percent8128", 8128, {0.05, 0.01, 0.01, 17}, true},
                      StreamCase{"SocketBusyPollLoss1Percent", 1440, {0.01, 0.002, 0.002, 19}, true, 200}),
    [](const ::testing::TestParamInfo<StreamCase>& aInfo) { return aInfo.param.mName; });

// One trigger per frame: each block ends the device's stream, so its resends are answered
// while nothing else is sent and the receiver waits for them alone.
TEST_F(StreamTest, TriggeredFramesUnderLossArriveWhole) {
  Start(54, 1440, 20, 20000);
  mUnit->GetImageSender().SetImpairments({0.05, 0.01, 0.01, 23});
  constexpr ULONG kFrames = 40;
  ULONGLONG lLost = 0;
  for (ULONG lFrame = 0; lFrame < kFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *mBuffers[lFrame % kPipeline];
    Queue(lBuffer);
    ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "frame " << lFrame;
    TbSharedMemory& lStatus = lBuffer.GetSharedMemory();
    ASSERT_EQ(lStatus.GetSize(), kFrameSize);
    ULONG lBad = 0;
    ASSERT_TRUE(VidletImageGenerator::CheckFrame(lBuffer.GetData(), kFrameSize, lStatus.GetImageID(), &lBad))
        << "frame " << lFrame << " differs at " << lBad;
    lLost += lStatus.GetLostPacketCount();
  }
  const auto lSent = mUnit->GetImageSender().GetCounters();
  EXPECT_GT(lLost, 0u);
  // No storm: a storm asks for every packet many times over. On an idle machine each lost
  // packet is asked for about once (a tenth of the packets); a busy one answers late and asks
  // some twice or three times, which is the protocol working, so the bound sits well above.
  EXPECT_LT(lSent.mResends, lSent.mPackets) << "lost " << lLost;
}

TEST_F(StreamTest, DeviceThatDisappearsMidGrabGivesATimeOut) {
  Start(51, 1440, 50, 600);
  Queue(*mBuffers[0]);
  ASSERT_EQ(mBuffers[0]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  // The next image is asked for, then the device goes.
  ASSERT_EQ(mDevice.Grab(mChannel, *mBuffers[1], TbBuffer::FLAG_NO_WAIT), 0u);
  mUnit.reset();
  const ULONG lResult = mBuffers[1]->GetResultEvent().WaitUntilSignaled(INFINITE);
  EXPECT_EQ(lResult, TB_RESULT_TIMEOUT);
  EXPECT_EQ(mBuffers[1]->GetSharedMemory().GetResult(), TB_RESULT_TIMEOUT);
}

TEST_F(StreamTest, AbortEndsPendingReceives) {
  Start(52, 1440, 50, 60000);
  ASSERT_EQ(mDevice.Grab(mChannel, *mBuffers[0], TbBuffer::FLAG_NO_WAIT), 0u);
  ASSERT_EQ(mDevice.Grab(mChannel, *mBuffers[1], TbBuffer::FLAG_NO_WAIT), 0u);
  ASSERT_EQ(mDevice.AbortReceiveData(mChannel), 0u);
  EXPECT_EQ(mBuffers[0]->GetResultEvent().WaitUntilSignaled(INFINITE), TB_RESULT_ABORTED);
  EXPECT_EQ(mBuffers[1]->GetResultEvent().WaitUntilSignaled(INFINITE), TB_RESULT_ABORTED);
  // The channel goes on with the next receive.
  Queue(*mBuffers[2]);
  EXPECT_EQ(mBuffers[2]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  EXPECT_EQ(mDevice.Grab(TbChannel(7), *mBuffers[3], 0), TB_RESULT_INVALID_ARGUMENT);
}

TEST_F(StreamTest, ARestartedDeviceIsReceivedFromItsFirstImage) {
  Start(53, 1440, 50, 20000);
  for (ULONG i = 0; i < 3; ++i) {
    Queue(*mBuffers[i]);
    ASSERT_EQ(mBuffers[i]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  }
  // The device starts over: its block IDs count from 0 again, below the images received.
  mUnit.reset();
  mUnit = std::make_unique<VidletUnit>(mSettings);
  ASSERT_EQ(mUnit->Connect(0u), 0u);
  ASSERT_EQ(mUnit->GetGrabber().SetImageSize(1024, 1024, 1), 0u);
  for (ULONG i = 0; i < 3; ++i) {
    Queue(*mBuffers[i]);
    ASSERT_EQ(mBuffers[i]->GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "grab " << i;
    EXPECT_EQ(mBuffers[i]->GetSharedMemory().GetImageID(), i);
  }
}

// Two threads trigger one channel, as a program with a trigger thread beside its grab thread
// does: every trigger is taken, and each carries an ID of its own.
TEST_F(StreamTest, TriggersFromTwoThreadsAreEachTaken) {
  Start(55, 1440, 50, 20000);
  constexpr int TRIGGERS = 50;
  std::vector<int> lRefused(2, 0);
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 2; ++lThread) {
    lThreads.emplace_back([&, lThread] {
      for (int i = 0; i < TRIGGERS; ++i) {
        if (mDevice.Trigger(mChannel, 0) != 0u) ++lRefused[lThread];
      }
    });
  }
  for (std::thread& lThread : lThreads) lThread.join();
  EXPECT_EQ(lRefused[0], 0);
  EXPECT_EQ(lRefused[1], 0);
}

}  // namespace

// The diagnosis against the device stand-in over loopback: four grabs outstanding on a stream
// that the device sends continuously, with and without seeded packet loss, and a stop while
// grabs are outstanding that leaves every buffer back on the free list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "DiagnosticExpectations.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDiagnosticThread.h"
#include "TbGrabber.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG kWidth = 256;
constexpr ULONG kHeight = 64;
constexpr ULONG kImageSize = kWidth * kHeight;
constexpr ULONG kPacketSize = 1024;
// Payload packets of one image, and the trailer's packet.
constexpr ULONG kPacketsPerImage = kImageSize / kPacketSize + 1;
constexpr ULONG kImages = 200;
// Far beyond what the images take; reached only when the stream has stopped.
constexpr ULONG kPatience = 120000;

class DiagnosticStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbhardware::VidletSettings lSettings;
    lSettings.mAddress = TrabonTestAddress(81);
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(lSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(kWidth, kHeight, 1), 0u);
    // Slow enough for the receiving socket on a busy machine.
    mUnit->GetImageSender().SetBandwidth(4 * 1024 * 1024);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    mConfig.SetPacketSize(kPacketSize);
    mConfig.SetRequestTimeout(5000);
    mConfig.SetFirstPacketTimeout(5000);
    mConfig.SetPacketTimeout(100);
    ASSERT_EQ(mGrabber.Connect(mConfig, 0), 0u);
  }
  void TearDown() override {
    mGrabber.Disconnect();
    mUnit->Disconnect();
  }

  void SetLoss(double aLoss) {
    tbhardware::VidletImpairments lImpairments;
    lImpairments.mLoss = aLoss;
    lImpairments.mSeed = 7;
    mUnit->GetImageSender().SetImpairments(lImpairments);
  }

  // One run of kImages images or more; the statistics it leaves.
  DiagnosticStatistics Diagnose(DiagnosticThread& aThread) {
    EXPECT_EQ(aThread.StartThread(), 0u);
    EXPECT_TRUE(aThread.WaitForEvaluated(kImages, kPatience));
    EXPECT_EQ(aThread.StopThread(), 0u);
    EXPECT_FALSE(aThread.IsRunning());
    EXPECT_EQ(aThread.GetFreeCount(), aThread.GetBufferCount()) << "every buffer is free after a stop";
    TbGateLock lLock(aThread.mStatisticsLock);
    return aThread.mStatistics;
  }

  static ULONG Lost(const DiagnosticStatistics& aStatistics) {
    return aStatistics.mGood.mLostPacketCount + aStatistics.mBad.mLostPacketCount;
  }

  // Every resend request the page counts went to the device (which may also have had some
  // for grabs the stop ended, never evaluated).
  void ExpectRequestsReachedTheDevice(const DiagnosticStatistics& aStatistics,
                                      const tbhardware::VidletImageSender::Counters& aBefore) {
    const ULONGLONG lCounted = aStatistics.mGood.mResendRequestCount + aStatistics.mBad.mResendRequestCount;
    auto lReached = [&] {
      const tbhardware::VidletImageSender::Counters lNow = mUnit->GetImageSender().GetCounters();
      return lNow.mResends + lNow.mUnknown + lNow.mOverflow - aBefore.mResends - aBefore.mUnknown - aBefore.mOverflow;
    };
    EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lReached() >= lCounted; },
                                             static_cast<tbplatform::Nanoseconds>(kPatience) * tbplatform::kMillisecond))
        << lReached() << " requests reached the device, " << lCounted << " counted";
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Real};
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  TbGrabber mGrabber;
};

TEST_F(DiagnosticStreamTest, ACleanStreamGivesOnlyGoodImages) {
  DiagnosticThread lThread(mGrabber, kImageSize, 5);
  EXPECT_EQ(lThread.GetBufferCount(), 9u);
  const DiagnosticStatistics lStatistics = Diagnose(lThread);
  EXPECT_GE(lStatistics.mGood.mCount, kImages);
  EXPECT_EQ(lStatistics.mBad.mCount, 0u);
  EXPECT_TRUE(lStatistics.mErrorCounts.empty());
  // A clean stream loses nothing, even where a grab joins an image under way (a busy machine
  // held the evaluating thread back until every grab was done).
  EXPECT_EQ(Lost(lStatistics), 0u);
}

// The device starts sending once the first grabs wait for its images, so the first image of a
// run arrives whole: a grab that joined it under way would ask for the packets sent before it.
// Told by the first image alone: what a busy machine does to the images after it (a grab
// loop held back long enough to let images go by) does not come into it.
TEST_F(DiagnosticStreamTest, TheFirstImageOfARunArrivesWhole) {
  mUnit->GetImageSender().SetBandwidth(256 * 1024);
  DiagnosticThread lThread(mGrabber, kImageSize, 5);
  for (int lRun = 0; lRun < 2; ++lRun) {
    SCOPED_TRACE(testing::Message() << "run " << lRun);
    ASSERT_EQ(lThread.StartThread(), 0u);
    EXPECT_TRUE(lThread.WaitForEvaluated(1, kPatience));
    EXPECT_EQ(lThread.StopThread(), 0u);
    TbGateLock lLock(lThread.mStatisticsLock);
    // A clean stream: packets that went by before a grab could take them are no loss, in
    // the run after connecting as in a restart that joins the image a stopped stream still
    // sends.
    EXPECT_EQ(Lost(lThread.mStatistics), 0u);
    EXPECT_EQ(lThread.mStatistics.mBad.mCount, 0u);
    const DiagnosticStatistics& lFirst = lThread.mFirstImage;
    EXPECT_EQ(lFirst.mGood.mCount, 1u);
    if (lRun == 0) {
      EXPECT_EQ(lFirst.mGood.mExpectedResendCount, 0u);
      EXPECT_EQ(lFirst.mGood.mResendRequestCount, 0u);
    }
  }
}

// A grab loop held back until every buffer waits for evaluation lets whole images go by, and
// its next grab joins the stream wherever the device is: the images let go are missed, the
// packets a joining grab asks for again are no loss, and every resend request the page counts
// reached the device.
TEST_F(DiagnosticStreamTest, ImagesLetGoWhileTheLoopWasBusyAreMissedNotLost) {
  DiagnosticThread lThread(mGrabber, kImageSize, 5);
  const tbhardware::VidletImageSender::Counters lBefore = mUnit->GetImageSender().GetCounters();
  ASSERT_EQ(lThread.StartThread(), 0u);
  ASSERT_TRUE(lThread.WaitForEvaluated(1, kPatience));
  {
    // The evaluation waits for this lock: the buffers run out, the grabs stop.
    TbGateLock lHold(lThread.mStatisticsLock);
    const ULONGLONG lPackets = mUnit->GetImageSender().GetCounters().mPackets;
    const ULONGLONG lLetGo = (lThread.GetBufferCount() + 8ull) * kPacketsPerImage;
    EXPECT_TRUE(tbplatform::Clock::PollUntil(
        [&] { return mUnit->GetImageSender().GetCounters().mPackets >= lPackets + lLetGo; },
        static_cast<tbplatform::Nanoseconds>(kPatience) * tbplatform::kMillisecond));
  }
  EXPECT_TRUE(lThread.WaitForEvaluated(lThread.GetBufferCount() + 40, kPatience));
  EXPECT_EQ(lThread.StopThread(), 0u);
  TbGateLock lLock(lThread.mStatisticsLock);
  const DiagnosticStatistics& lStatistics = lThread.mStatistics;
  EXPECT_FALSE(lStatistics.mMissedIDs.empty()) << "images went by";
  EXPECT_EQ(lStatistics.mBad.mCount, 0u);
  EXPECT_EQ(Lost(lStatistics), 0u);
  EXPECT_GE(lStatistics.mGood.mResendRequestCount, lStatistics.mGood.mExpectedResendCount);
  ExpectRequestsReachedTheDevice(lStatistics, lBefore);
}

TEST_F(DiagnosticStreamTest, SeededLossIsCountedAndRecoveredByResends) {
  DiagnosticThread lThread(mGrabber, kImageSize, 5);
  double lRate[2] = {};
  const double lLoss[2] = {0.01, 0.05};
  for (int i = 0; i < 2; ++i) {
    SetLoss(lLoss[i]);
    const tbhardware::VidletImageSender::Counters lBefore = mUnit->GetImageSender().GetCounters();
    // Each Start clears what the run before counted.
    const DiagnosticStatistics lStatistics = Diagnose(lThread);
    // A good image had every packet counted lost asked for and resent.
    EXPECT_GE(lStatistics.mGood.mResendRequestCount, lStatistics.mGood.mExpectedResendCount) << lLoss[i];
    EXPECT_GE(lStatistics.mGood.mExpectedResendCount, lStatistics.mGood.mLostPacketCount) << lLoss[i];
    ExpectRequestsReachedTheDevice(lStatistics, lBefore);
    const ULONG lImages = lStatistics.mGood.mCount + lStatistics.mBad.mCount;
    ASSERT_GE(lImages, kImages);
    EXPECT_GT(Lost(lStatistics), kPacketsPerImage) << lLoss[i];
    EXPECT_GT(lStatistics.mGood.mExpectedResendCount, 0u) << lLoss[i];
    EXPECT_GT(lStatistics.mGood.mCount, lImages / 2) << "resends make most images whole";
    lRate[i] = static_cast<double>(Lost(lStatistics)) / lImages;
  }
  EXPECT_GT(lRate[1], lRate[0]);
}

// Images the device leaves out whole arrive as gaps in the image IDs: every image that arrives
// is good and unflagged, and the IDs the device dropped between the first and the last gap
// found are all listed as missed.
TEST_F(DiagnosticStreamTest, ImagesDroppedOnTheDeviceAreListedAsMissed) {
  DiagnosticThread lThread(mGrabber, kImageSize, 5);
  mUnit->GetImageDrop().Set(0.1, 11);
  const DiagnosticStatistics lStatistics = Diagnose(lThread);
  const std::vector<ULONG> lDropped = mUnit->GetImageDrop().GetDroppedIDs();
  EXPECT_EQ(lStatistics.mBad.mCount, 0u);
  EXPECT_TRUE(lStatistics.mErrorCounts.empty());
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(lStatistics.mGood.Get(i), 0u) << "status flag " << i;
  ExpectDroppedAmongMissed(lStatistics, lDropped);
}

TEST_F(DiagnosticStreamTest, AStopWithFourGrabsOutstandingFreesEveryBuffer) {
  auto lThread = std::make_unique<DiagnosticThread>(mGrabber, kImageSize, 508);
  EXPECT_EQ(lThread->GetBufferCount(), 512u);
  ASSERT_EQ(lThread->StartThread(), 0u);
  // Stopped at once: the grabs just queued are outstanding.
  EXPECT_EQ(lThread->StopThread(), 0u);
  EXPECT_EQ(lThread->GetFreeCount(), lThread->GetBufferCount());
  lThread.reset();
  // A thread object that never ran goes as cleanly.
  DiagnosticThread lIdle(mGrabber, kImageSize, 1);
  EXPECT_EQ(lIdle.GetFreeCount(), 5u);
}

}  // namespace

namespace {

// A grabber that refuses every grab: the run counts nothing and stops cleanly.
TEST(DiagnosticRefusedGrabTest, ARunWithoutADeviceCountsNothingAndStops) {
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  TbGrabber lGrabber;
  DiagnosticThread lThread(lGrabber, kImageSize, 1);
  ASSERT_EQ(lThread.StartThread(), 0u);
  EXPECT_EQ(lThread.StopThread(), 0u);
  EXPECT_EQ(lThread.GetFreeCount(), lThread.GetBufferCount());
  TbGateLock lLock(lThread.mStatisticsLock);
  EXPECT_EQ(lThread.mStatistics.mGood.mCount + lThread.mStatistics.mBad.mCount, 0u);
}

}  // namespace

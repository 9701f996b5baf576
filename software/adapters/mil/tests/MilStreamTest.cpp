// Continuous acquisition on the digitizer's threads: at most four grabs queued, the hooks and
// their counts, the statistics after Halt, what is refused while it runs, a program slower
// than the camera, and freeing a digitizer that still streams.
#include <atomic>
#include <cstdio>
#include <thread>

#include "MILDriver.h"
#include "MilHookRecorder.h"
#include "MilTestSupport.h"
#include "TbMilTable.h"
#include "VidletGpio.h"
#include "VidletImageSender.h"

namespace tbmiltest {
namespace {

constexpr LONG DESTINATION = 9;

struct Statistics {
  unsigned mProcessed = 0, mProcessedBad = 0, mGrabbed = 0, mGrabbedBad = 0;
};

// The numbers of the "Info" box, which must read exactly as its format writes them.
bool ReadStatistics(const std::string& aText, Statistics& aStatistics) {
  static constexpr const char* kFormat =
      "Processing: %3.3f fps, average %3.3f fps, %u images, %u bad\n"
      "Grabbing: %3.3f fps, average %3.3f fps, %u images, %u bad\n";
  double lRates[4] = {};
  if (std::sscanf(aText.c_str(), "Processing: %lf fps, average %lf fps, %u images, %u bad Grabbing: %lf fps, average %lf fps, %u images, %u bad",
                  &lRates[0], &lRates[1], &aStatistics.mProcessed, &aStatistics.mProcessedBad, &lRates[2], &lRates[3],
                  &aStatistics.mGrabbed, &aStatistics.mGrabbedBad) != 8) {
    return false;
  }
  char lAgain[512];
  std::snprintf(lAgain, sizeof lAgain, kFormat, lRates[0], lRates[1], aStatistics.mProcessed, aStatistics.mProcessedBad,
                lRates[2], lRates[3], aStatistics.mGrabbed, aStatistics.mGrabbedBad);
  return aText == lAgain;
}

class MilStreamTest : public MilTest {
 protected:
  void SetUp() override {
    MilTest::SetUp();
    WriteConfig();
    mID = Alloc();
    ASSERT_NE(mID, 0) << ::testing::PrintToString(Boxes());
    tbmilhost::CreateBuffer(DESTINATION, tbmil::FindDigitizer(mID)->GetImageBuffer().GetBufferSize());
    // Queued grabs at the grabber: hook 13 less hook 5 (no clearing while the stream runs).
    mHooks.mOnHook = [this](LONG aType) {
      if (aType == 13) {
        const int lQueued = ++mQueued;
        int lMost = mMostQueued;
        while (lQueued > lMost && !mMostQueued.compare_exchange_weak(lMost, lQueued)) {
        }
      } else if (aType == 5) {
        --mQueued;
      }
      if (mThen) mThen(aType);
    };
    mHooks.Install(mID);
  }
  // The statistics box of the last Halt.
  Statistics HaltStatistics() {
    TbMdigHalt(mID);
    std::vector<Box> lBoxes = Boxes();
    Statistics lStatistics;
    EXPECT_EQ(lBoxes.size(), 1u) << ::testing::PrintToString(lBoxes);
    if (lBoxes.size() == 1) {
      EXPECT_EQ(lBoxes[0].mCaption, "Info");
      EXPECT_TRUE(ReadStatistics(lBoxes[0].mText, lStatistics)) << lBoxes[0].mText;
    }
    return lStatistics;
  }

  LONG mID = 0;
  HookRecorder mHooks;
  std::atomic<int> mQueued{0};
  std::atomic<int> mMostQueued{0};
  std::function<void(LONG)> mThen;
};

TEST_F(MilStreamTest, StreamsWithFourGrabsQueuedAndStopsOnHalt) {
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 8);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([] { return tbmilhost::PutCount(DESTINATION) >= 2; }, 60 * tbplatform::kSecond));
  EXPECT_EQ(mMostQueued, 4) << "four grabs queued, never more";
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 1);

  // Refused while it runs: a single grab (reported, no hook of its own) and a second start.
  const size_t lStartsBefore = mHooks.Count(4);
  TbMdigGrab(mID, DESTINATION);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("Could not grab!")});
  TbMdigGrabContinuous(mID, DESTINATION);
  EXPECT_EQ(mHooks.Count(4), lStartsBefore);

  // A program thread waiting for the end is let go by Halt (at hook 3).
  std::thread lWaiter([&] { TbMdigGrabWait(mID, 0); });
  const Statistics lStatistics = HaltStatistics();
  lWaiter.join();
  EXPECT_EQ(mHooks.Count(4), 1u) << "once, at the first frame";
  EXPECT_EQ(mHooks.Count(3), 1u);
  const size_t lFrames = mHooks.Count(5);
  EXPECT_GE(lFrames, 8u);
  EXPECT_GE(mHooks.Count(13), lFrames) << "a grab queued for every frame";
  EXPECT_LE(mHooks.Count(13), lFrames + 4) << "and at most the four cleared at the end";
  EXPECT_GE(lStatistics.mGrabbed, 8u);
  EXPECT_GE(lStatistics.mProcessed, 2u);
  EXPECT_EQ(lStatistics.mGrabbedBad, 0u);
  EXPECT_TRUE(mHooks.EventsAllZero());

  // Nothing stays in progress, and a second Halt has nothing to stop (no statistics).
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 0);
  TbMdigHalt(mID);
  EXPECT_TRUE(Boxes().empty());

  // It starts again (once the previous processing thread has ended).
  mHooks.Take();
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 3);
  TbMdigHalt(mID);
  EXPECT_EQ(mHooks.Count(4), 1u);
  EXPECT_EQ(mHooks.Count(3), 1u);
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 0);
}

// The program takes its first frame only after the camera has sent a dozen: frames waiting
// for it were dropped for new grabs instead of holding acquisition back.
TEST_F(MilStreamTest, ASlowProgramLosesFramesNotTheStream) {
  std::atomic<bool> lHeld{false};
  tbmilhost::SetPutHandler([&](LONG) {
    if (!lHeld.exchange(true)) mHooks.WaitFor(5, 12);
  });
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 12);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([] { return tbmilhost::PutCount(DESTINATION) >= 2; }, 60 * tbplatform::kSecond));
  const Statistics lStatistics = HaltStatistics();
  EXPECT_LT(lStatistics.mProcessed, lStatistics.mGrabbed);
  EXPECT_LT(tbmilhost::PutCount(DESTINATION), mHooks.Count(5));
  EXPECT_LE(mMostQueued, 4);
}

// Freeing a digitizer that streams stops it first; a hook handler that calls the library
// meanwhile finds the identifier gone instead of deadlocking on the table.
TEST_F(MilStreamTest, FreeWhileStreamingStopsTheThreadsFirst) {
  std::atomic<LONG> lInquired{-1};
  const LONG lID = mID;
  mThen = [&lInquired, lID](LONG aType) {
    if (aType == 3) lInquired = TbMdigInquire(lID, 4128, nullptr);
  };
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 3);
  Free(mID);
  EXPECT_EQ(mHooks.Count(3), 1u);
  EXPECT_EQ(lInquired, MIL_DEFAULT);
  std::vector<Box> lBoxes = Boxes();
  ASSERT_EQ(lBoxes.size(), 3u) << ::testing::PrintToString(lBoxes);
  EXPECT_EQ(lBoxes[0], Error("Invalid device ID!"));
  EXPECT_EQ(lBoxes[1], Error("Digiter ID is Invalid!"));
  EXPECT_EQ(lBoxes[2].mCaption, "Info");
  EXPECT_EQ(TbMdigGetCamera(lID), nullptr);
}

// A GPIO interrupt wakes the acquisition thread, which only waits again: the stream goes on.
TEST_F(MilStreamTest, AGpioInterruptChangesNothing) {
  std::shared_ptr<tbmil::MILDriver> lDriver = tbmil::FindDigitizer(mID);
  ASSERT_NE(lDriver, nullptr);
  ASSERT_EQ(lDriver->GetDevice().SetGPIOInterrupts(0x0001), 0u);
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 3);
  tbhardware::VidletGpio& lGpio = mUnit->GetGpio();
  lGpio.SetInputs(0x0001);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return lGpio.GetUnacknowledgedCount() == 0; }, 60 * tbplatform::kSecond));
  const size_t lFrames = mHooks.Count(5);
  mHooks.WaitFor(5, lFrames + 3);
  EXPECT_EQ(mHooks.Count(4), 1u);
  EXPECT_EQ(mHooks.Count(3), 0u);
  lDriver.reset();
  HaltStatistics();
  EXPECT_EQ(mHooks.Count(3), 1u);
}

// A device whose packets are all lost for a while: the grabs waiting then fail and count as bad
// frames, and the stream goes on after a restart. (The grabber's own monitor starts again from
// zero at each restart of the stream, so its bad frames do not last until Halt.)
class MilLossTest : public MilStreamTest {
 protected:
  void SetUp() override {
    mFirstPacketTimeout = 300;
    mBufferCount = 16;
    MilStreamTest::SetUp();
  }
};

TEST_F(MilLossTest, LostFramesAreBadAndTheStreamGoesOn) {
  std::shared_ptr<tbmil::MILDriver> lDriver = tbmil::FindDigitizer(mID);
  ASSERT_NE(lDriver, nullptr);
  const TbPerfMonitor& lProcessing = lDriver->GetProcessingThread()->GetPerformanceMonitor();
  TbMdigGrabContinuous(mID, DESTINATION);
  mHooks.WaitFor(5, 3);
  tbhardware::VidletImpairments lSilent;
  lSilent.mLoss = 1.0;
  mUnit->GetImageSender().SetImpairments(lSilent);
  EXPECT_TRUE(tbplatform::Clock::PollUntil(
      [&] { return lProcessing.GetBadImageCount() >= 1; }, 120 * tbplatform::kSecond));
  mUnit->GetImageSender().SetImpairments(tbhardware::VidletImpairments{});
  // Frames come again and reach the program.
  const size_t lFrames = mHooks.Count(5);
  const size_t lPuts = tbmilhost::PutCount(DESTINATION);
  mHooks.WaitFor(5, lFrames + 5);
  EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return tbmilhost::PutCount(DESTINATION) > lPuts; }, 120 * tbplatform::kSecond));
  lDriver.reset();
  const Statistics lStatistics = HaltStatistics();
  EXPECT_GE(lStatistics.mProcessedBad, 1u);
  EXPECT_EQ(TbMdigInquire(mID, 4128, nullptr), 0);
}

}  // namespace
}  // namespace tbmiltest

// The medium-mode grabber over a continuous stream of the pair's camera: every frame reaches
// both devices under one number, the grabs take the frames of the stream (no trigger each) and
// merge them whole; a frame one device missed, and loss on one device only.
#include <functional>
#include <vector>

#include "MediumPairFixture.h"
#include "TbEngineGrabber.h"
#include "VidletPairCamera.h"
#include "Win32Clock.h"

namespace {

using namespace tbmediumtest;
using tbhardware::VidletPairCamera;

// A grab far beyond any of the pair's time-outs is a hang.
constexpr ULONG kGrabBound = 60000;

// Waits for what the devices' threads make true; the bound only turns a hang into a failure.
bool WaitFor(const std::function<bool()>& aReady) {
  return tbplatform::Clock::PollUntil(aReady, 120 * tbplatform::kSecond);
}

// One grab in flight: the caller's buffer, event and status block.
struct PendingGrab {
  explicit PendingGrab(ULONG aSize) : mImage(aSize, 0xEE) {}
  std::vector<UCHAR> mImage;
  TbResultEvent mEvent{true, false};
  DriverSharedMemory mStatus{};
};

class MediumStreamTest : public MediumPairTest {
 protected:
  // Before the generator runs, so no frame of its own goes out.
  void BeforeConnect(tbhardware::VidletUnit& aUnit, UINT aIndex) override {
    aUnit.GetImageGenerator().AttachCamera(&mCamera, aIndex);
  }
  // Changes both entries of the pair's configuration.
  void ForBothEntries(const std::function<void(TbConfig&)>& aChange) {
    mList.GoFirst();
    aChange(mList);
    mList.GoNext();
    aChange(mList);
    mList.GoFirst();
  }
  // The layout on the grabber and the devices; the camera's next frame has it.
  void SetLayout(ULONG aMode, ULONG aSizeX, ULONG aSizeY) {
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_MEDIUM_MODE, LONGLONG{aMode}, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_X, aSizeX, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_Y, aSizeY, false), 0u);
    ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
    for (auto& lUnit : mUnits) lUnit->WriteRegister(VidletImageGenerator::REGISTER_MEDIUM_LAYOUT, aMode);
    mSize = TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE);
  }
  void StartStream() {
    ASSERT_EQ(mGrabber->StartContinuous(mChannel, true, 0), 0u) << ErrorText(*mGrabber);
    // The devices take the stream's trigger on their own thread.
    for (auto& lUnit : mUnits) {
      ASSERT_TRUE(WaitFor([&] { return (lUnit->GetGrabber().GetTriggerWord() & TbEngineGrabber::TRIGGER_CONTINUOUS) != 0; }))
          << "trigger word " << lUnit->GetGrabber().GetTriggerWord();
    }
  }
  // The camera takes a frame; back once every device that got it has sent it.
  void TakeFrame(UINT aMissedBy = VidletPairCamera::MISSED_BY_NONE) {
    ULONG lSent[2];
    for (int i = 0; i < 2; ++i) lSent[i] = Register(*mUnits[i], VidletImageGenerator::REGISTER_FRAMES_SENT);
    mCamera.NextFrame(aMissedBy);
    for (UINT i = 0; i < 2; ++i) {
      if (i == aMissedBy) continue;
      ASSERT_TRUE(WaitFor([&] { return Register(*mUnits[i], VidletImageGenerator::REGISTER_FRAMES_SENT) > lSent[i]; }))
          << "device " << i << " has not sent frame " << mCamera.GetFrame() << "; trigger word "
          << mUnits[i]->GetGrabber().GetTriggerWord();
    }
  }
  ULONG StartGrab(PendingGrab& aGrab) {
    return mGrabber->Grab(mChannel, aGrab.mImage.data(), mSize, &aGrab.mEvent, &aGrab.mStatus,
                          TbGrabber::FLAG_NO_WAIT, nullptr);
  }
  // The grab's merged result; the image is then the whole frame aFrame of the camera.
  void ExpectWhole(PendingGrab& aGrab, ULONG aFrame) {
    ASSERT_EQ(aGrab.mEvent.WaitUntilSignaled(kGrabBound), 0u) << "frame " << aFrame;
    EXPECT_EQ(aGrab.mStatus.mImageID, aFrame);
    EXPECT_EQ(aGrab.mStatus.mResult, 0u);
    ULONG lFirstBad = 0;
    EXPECT_TRUE(VidletImageGenerator::CheckFrame(aGrab.mImage.data(), mSize, aFrame, &lFirstBad))
        << "frame " << aFrame << ", first bad byte " << lFirstBad;
    mLost += aGrab.mStatus.mLostPacketCount;
  }
  // One grab of the camera's next frame, checked whole.
  void GrabNextFrame() {
    PendingGrab lGrab(mSize);
    ASSERT_EQ(StartGrab(lGrab), 0u) << ErrorText(*mGrabber);
    TakeFrame();
    ExpectWhole(lGrab, mCamera.GetFrame());
  }

  VidletPairCamera mCamera;
  ULONG mSize = 0;
};

// The grabs take the frames of the stream one after the other and several at once, and each
// merges into the whole frame in every layout.
TEST_F(MediumStreamTest, StreamMergesEveryFrameWholeInEveryLayout) {
  Connect();
  const struct {
    ULONG mMode;
    ULONG mSizeX, mSizeY;
  } lLayouts[] = {{TbGrabberMedium::MODE_HALF_FRAME, 128, 32},
                  {TbGrabberMedium::MODE_HALF_LINE, 128, 32},
                  {TbGrabberMedium::MODE_INTERLACED, 128, 32},
                  {TbGrabberMedium::MODE_HALF_LINE, 320, 40}};
  for (const auto& lLayout : lLayouts) {
    SCOPED_TRACE(lLayout.mMode);
    SetLayout(lLayout.mMode, lLayout.mSizeX, lLayout.mSizeY);
    StartStream();
    for (int i = 0; i < 3; ++i) GrabNextFrame();
    // Three grabs wait for the stream at once; each takes the next frame.
    std::vector<std::unique_ptr<PendingGrab>> lGrabs;
    for (int i = 0; i < 3; ++i) {
      lGrabs.push_back(std::make_unique<PendingGrab>(mSize));
      ASSERT_EQ(StartGrab(*lGrabs.back()), 0u) << ErrorText(*mGrabber);
    }
    const ULONG lFirst = mCamera.GetFrame() + 1;
    for (int i = 0; i < 3; ++i) TakeFrame();
    for (ULONG i = 0; i < 3; ++i) ExpectWhole(*lGrabs[i], lFirst + i);
    ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u) << ErrorText(*mGrabber);
  }
}

// A frame that one device missed: the half waiting for it never gets it and ends at its
// first-packet time-out, which is the grab's result; the other half's frame is not passed off
// as the image. The grabs after it take the next frames whole again.
TEST_F(MediumStreamTest, AFrameOneDeviceMissedFailsThatGrabAndTheNextAreWhole) {
  ForBothEntries([](TbConfig& aEntry) { aEntry.SetFirstPacketTimeout(300); });
  Connect();
  SetLayout(TbGrabberMedium::MODE_HALF_LINE, 128, 32);
  StartStream();
  GrabNextFrame();
  for (UINT lMissedBy : {1u, 0u}) {
    SCOPED_TRACE(lMissedBy);
    PendingGrab lGrab(mSize);
    ASSERT_EQ(StartGrab(lGrab), 0u);
    TakeFrame(lMissedBy);
    EXPECT_EQ(lGrab.mEvent.WaitUntilSignaled(kGrabBound), TB_RESULT_TIMEOUT);
    for (int i = 0; i < 2; ++i) GrabNextFrame();
  }
  ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u);
}

// The same with three grabs waiting at once. The half that waits for the missed frame lets the
// frames after it pass to the younger grabs' halves, so at most that one grab fails; the others
// take the next frames whole, and the grabs after them too. (Kept from the next frames, every
// grab behind it would miss its frame in turn for as long as grabs keep waiting.) Which grab
// gets which frame depends on whether the other half had finished the missed frame when its
// partner met the next one; either way no image is made of two frames.
TEST_F(MediumStreamTest, AMissedFrameFailsOneOfSeveralWaitingGrabsAtMost) {
  ForBothEntries([](TbConfig& aEntry) { aEntry.SetFirstPacketTimeout(300); });
  Connect();
  SetLayout(TbGrabberMedium::MODE_HALF_LINE, 128, 32);
  StartStream();
  GrabNextFrame();
  std::vector<std::unique_ptr<PendingGrab>> lGrabs;
  for (int i = 0; i < 3; ++i) {
    lGrabs.push_back(std::make_unique<PendingGrab>(mSize));
    ASSERT_EQ(StartGrab(*lGrabs.back()), 0u) << ErrorText(*mGrabber);
  }
  TakeFrame(1);
  for (int i = 0; i < 3; ++i) TakeFrame();
  ULONG lLastFrame = 0;
  for (size_t i = 0; i < lGrabs.size(); ++i) {
    SCOPED_TRACE(i);
    const ULONG lResult = lGrabs[i]->mEvent.WaitUntilSignaled(kGrabBound);
    if (i == 0 && lResult == TB_RESULT_TIMEOUT) continue;
    ASSERT_EQ(lResult, 0u);
    EXPECT_GT(lGrabs[i]->mStatus.mImageID, lLastFrame);
    lLastFrame = lGrabs[i]->mStatus.mImageID;
    ExpectWhole(*lGrabs[i], lLastFrame);
  }
  for (int i = 0; i < 3; ++i) GrabNextFrame();
  ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u);
}

// A device that goes away while a grab waits for the stream: the other half takes its frame,
// the gone device's half ends at its time-out, and the grab ends with that error.
TEST_F(MediumStreamTest, ADeviceVanishingMidGrabEndsTheGrabWithAnError) {
  ForBothEntries([](TbConfig& aEntry) {
    aEntry.SetFirstPacketTimeout(300);
    aEntry.SetRequestTimeout(600);
  });
  Connect();
  SetLayout(TbGrabberMedium::MODE_HALF_FRAME, 128, 32);
  StartStream();
  GrabNextFrame();
  PendingGrab lGrab(mSize);
  ASSERT_EQ(StartGrab(lGrab), 0u);
  mUnits[1]->Disconnect();
  TakeFrame(1);
  EXPECT_EQ(lGrab.mEvent.WaitUntilSignaled(kGrabBound), TB_RESULT_TIMEOUT);
  EXPECT_TRUE(lGrab.mEvent.IsSignaled()) << "ended, not given up on";
}

// Triggered grabs of the camera's frames. A grab whose second half cannot start (grabber 0
// is gone) leaves grabber 1's half started alone; it is ended before the work item goes back to
// the pool, so when the next grab takes that item, no half of the failed grab completes into
// it: the next frame reaches the next grab's buffer whole.
TEST_F(MediumStreamTest, AHalfLeftAloneByAFailedGrabWritesNothingIntoTheNextGrab) {
  Connect();
  SetLayout(TbGrabberMedium::MODE_HALF_FRAME, 128, 32);
  GrabNextFrame();
  ASSERT_EQ(mGrabber->GetGrabber(0).Disconnect(), 0u);
  {
    PendingGrab lFailed(mSize);
    EXPECT_EQ(StartGrab(lFailed), TB_RESULT_NOT_CONNECTED);
    EXPECT_FALSE(lFailed.mEvent.IsSignaled()) << "a grab that did not start signals nothing";
  }
  ASSERT_EQ(mGrabber->GetGrabber(0).Connect(mSingle[0], 0), 0u) << ErrorText(mGrabber->GetGrabber(0));
  for (int i = 0; i < 2; ++i) GrabNextFrame();
}

// Loss on one device only, on the virtual clock: the lossy half asks for what it missed and
// the pair's images stay whole; no grab lasts the request time-out, so neither half waited it
// out (a lost last packet costs one packet time-out, an eighth of it here).
class MediumLossTest : public MediumStreamTest {
 protected:
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(MediumLossTest, LossOnOneDeviceIsRecoveredWithinTheRequestTimeOut) {
  constexpr ULONG kRequestTimeout = 60000;
  ForBothEntries([](TbConfig& aEntry) {
    aEntry.SetPacketSize(1000);
    aEntry.SetRequestTimeout(kRequestTimeout);
    aEntry.SetFirstPacketTimeout(kRequestTimeout);
  });
  Connect();
  SetLayout(TbGrabberMedium::MODE_HALF_LINE, 1024, 64);
  StartStream();
  tbhardware::VidletImpairments lLoss;
  lLoss.mLoss = 0.01;
  lLoss.mSeed = 7;
  mUnits[1]->GetImageSender().SetImpairments(lLoss);
  for (int i = 0; i < 30; ++i) {
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    GrabNextFrame();
    EXPECT_LT(tbplatform::Clock::Now() - lStart, kRequestTimeout * tbplatform::kMillisecond) << "grab " << i;
  }
  EXPECT_GT(mLost, 0u) << "the seed loses packets";
  mUnits[1]->GetImageSender().SetImpairments({});
  ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u);
}

}  // namespace

// The end of a run while images stream: acquisition and display stop on every channel before
// camera, grabber and buffers go. The grabber tells what still ran when it went; the sanitizer
// pass also sees any write into a freed buffer.
#include <vector>

#include "TbChannel.h"
#include "TbDisplayEx.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"

namespace {

// What was still running when the grabber went: the buffers go after it, so a channel that
// still grabbed or a sub-display that still drew would be writing or reading a freed buffer.
struct TbExitState {
  std::vector<ULONG> mGrabbing;
  std::vector<ULONG> mDisplaying;
  bool mSeen = false;
};

class TbWatchedGrabber : public TbGrabber {
 public:
  TbWatchedGrabber(TbDisplayEx& aDisplay, TbExitState& aState) : TbGrabber(true, 0), mDisplay(aDisplay), mState(aState) {}
  ~TbWatchedGrabber() override {
    mState.mSeen = true;
    for (ULONG i = 0; i < 2; ++i) {
      if (IsGrabbing(TbChannel(i))) mState.mGrabbing.push_back(i);
      if (mDisplay.IsDisplaying(i)) mState.mDisplaying.push_back(i);
    }
  }

 private:
  TbDisplayEx& mDisplay;
  TbExitState& mState;
};

class TbExitApp : public TbTestApp {
 public:
  TbExitApp(std::string aFolder, TbExitState& aState) : TbTestApp(std::move(aFolder)), mState(aState) {}

 protected:
  TbGrabber* CreateGrabber(bool) override { return new TbWatchedGrabber(GetDisplay(), mState); }

 private:
  TbExitState& mState;
};

class ExitOrderTest : public TrabonTest {};

TEST_F(ExitOrderTest, ChannelsThatGrabAndDisplayAreStoppedBeforeTheBuffersGo) {
  // Images stream for real here.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(61);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  ASSERT_EQ(lUnit.GetGrabber().SetImageSize(64, 32, 1), 0u);
  TbExitState lExit;
  {
    TbExitApp lApp(mFolder, lExit);
    lApp.GetConfig().AddDevice();
    lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
    lApp.GetConfig().SetAnswerTimeout(1000);
    lApp.GetConfig().SetRequestTimeout(2000);
    lApp.GetConfig().SetFirstPacketTimeout(2000);
    ULONG lChannels = 0;
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbGrabber& lGrabber = *lApp.GetGrabber();
      ASSERT_EQ(lGrabber.Connect(lApp.GetConfig(), 0), 0u);
      lChannels = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
      ASSERT_EQ(lChannels, 2u) << "the simulated unit has two data channels";
      ASSERT_EQ(lApp.GetDisplay().Open(nullptr, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION, 320,
                                       240, 2, 1, false),
                0u);
      // Both channels grab, each shown on its sub-display.
      for (ULONG i = 0; i < lChannels; ++i) {
        TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(i));
        ASSERT_EQ(lBuffer.SetCapacity(64, 32, 0x10001), 0u);
        ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
        ASSERT_EQ(lGrabber.StartGrabbing(TbChannel(i), lBuffer, 0), 0u);
        ASSERT_EQ(lApp.GetDisplay().StartDisplaying(lBuffer, i, 0), 0u);
        EXPECT_TRUE(lGrabber.IsGrabbing(TbChannel(i)));
      }
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
    EXPECT_EQ(lChannels, 2u);
    ASSERT_TRUE(lApp.GetGrabber()->IsGrabbing(TbChannel(0))) << "still grabbing when the sheet has closed";
  }
  ASSERT_TRUE(lExit.mSeen);
  EXPECT_TRUE(lExit.mGrabbing.empty()) << "channels grabbing when the grabber went, before the buffers";
  EXPECT_TRUE(lExit.mDisplaying.empty()) << "sub-displays drawing when the grabber went, before the buffers";
  lUnit.Disconnect();
}

}  // namespace

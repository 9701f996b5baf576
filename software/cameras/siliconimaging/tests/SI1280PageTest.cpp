// The SI1280's page in the camera's sheet: what it shows, its enable rules, its range checks,
// applying with and without the sheet's store-only word, and the values it shows afterwards.
#include <cstdio>

#include "SiliconImagingTestSupport.h"
#include "TbSI1280.h"
#include "TbSI1280Page.h"
#include "VidletSI1280Model.h"

namespace {

using P = TbSI1280Page;
using SI1280PageTest = SiliconImagingTest<tbhardware::VidletSI1280Model>;

TEST_F(SI1280PageTest, ShowsTheCameraAndFollowsTheEnableRules) {
  TbSI1280 lCamera(&mGrabber, true);
  lCamera.SetDualSlope(true);
  lCamera.SetDualSlopeKneePoint(2);
  // The script runs inside ShowDialog, so this flag proves it ran; without it, a sheet that never
  // opened would pass with none of the expectations checked.
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Silicon Imaging SI-1280"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // The list starts at 10 MHz in steps of 5, so the default 40 MHz is entry (40 - 10) / 5 = 6,
    // and 110 MHz is entry 20, the last of 21.
    EXPECT_EQ(lPage.Selection(P::IDC_CLOCK_RATE), 6);
    EXPECT_EQ(lPage.SelectedText(P::IDC_CLOCK_RATE), "40 MHz");
    EXPECT_EQ(lPage.Items(P::IDC_CLOCK_RATE).size(), 21u);
    EXPECT_EQ(lPage.Items(P::IDC_GAIN).size(), 17u);
    EXPECT_EQ(lPage.Selection(P::IDC_GAIN), 2);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "20000");
    EXPECT_EQ(lPage.Text(P::IDC_BLACK_LEVEL), "55");
    EXPECT_EQ(lPage.Text(P::IDC_BLACK_LEVEL_FINE), "50");
    // Knee points and time bases count from 1 but their lists from 0: knee point 2 is entry 1, and
    // the default time base 4 is entry 3.
    EXPECT_EQ(lPage.Selection(P::IDC_KNEE_POINT), 1);
    EXPECT_EQ(lPage.Selection(P::IDC_TIME_BASE), 3);
    EXPECT_TRUE(lPage.IsChecked(P::IDC_DUAL_SLOPE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_KNEE_POINT));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_TIME_BASE));
    EXPECT_EQ(lPage.Range(P::IDC_BLACK_LEVEL_SPIN), (std::pair<int, int>{0, 127}));
    // Entry 1 is triggered mode. It turns off dual slope, knee point and frame rate and turns on
    // the time base, the reverse of free run.
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 1));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_DUAL_SLOPE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_KNEE_POINT));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_TIME_BASE));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 0));
    // The box was checked, so this click clears it. The knee point needs both free run and dual
    // slope, while the frame rate needs free run alone.
    ASSERT_TRUE(lPage.Click(P::IDC_DUAL_SLOPE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_KNEE_POINT));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    aSheet.Cancel();
  });
  // Cancel makes ShowDialog return 1, where an accepted sheet returns 0.
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 1u);
  EXPECT_TRUE(lScripted);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// Applying: a value out of range keeps the sheet open and applies nothing; a good one is sent,
// and the page shows the frame rate the camera computed.
TEST_F(SI1280PageTest, AppliesSendsAndShowsWhatTheCameraKept) {
  TbSI1280 lCamera(&mGrabber, true);
  // 42.5 MHz lies between two list steps and shows as the lower one. Applying therefore changes
  // the camera's clock to 40 MHz even though nobody touches the list.
  lCamera.SetClockRate(42.5f);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().SelectedText(P::IDC_CLOCK_RATE), "40 MHz");
    // One above the upper limit of 127. OK must fail here and leave the sheet open, because the
    // rest of the script goes on using it.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_BLACK_LEVEL, "128"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(mPeer.GetReceived().empty());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_BLACK_LEVEL, "100"));
    // Typed before the control mode changes, since triggered mode disables this box.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_FRAME_RATE, "5000"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_TIME_BASE, 1));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  EXPECT_EQ(lRate, 40.0f);  // the list's step
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  // List entry 1 is stored as synchronization mode 3, not as the index.
  EXPECT_EQ(lMode, 3u);
  UCHAR lBase = 0;
  lCamera.GetTriggeredShutterTimeBase(lBase);
  EXPECT_EQ(lBase, 2);
  EXPECT_EQ(mPeer.Register(9), 100);
  // Triggered mode contributes 0x004 and the time base (2 - 1) << 6 = 0x040; time base 4 would
  // give 0x0c4.
  EXPECT_EQ(mPeer.Register(0), 0x044);
  EXPECT_EQ(mPeer.Mode(), 'f');
  double lFrameRate = 0.0;
  lCamera.GetFrameRate(lFrameRate);
  EXPECT_LT(lFrameRate, 5000.0);
}

// Makes the protected AddPropertyPage callable, so a test can hold the page object and apply it
// without running a dialog.
class TbSI1280SheetProbe : public TbSI1280 {
 public:
  using TbSI1280::AddPropertyPage;
  using TbSI1280::TbSI1280;
};

// After an apply the page holds the frame rate and exposure the update wrote back.
TEST_F(SI1280PageTest, PageReadsBackWhatTheUpdateWroteBack) {
  TbSI1280SheetProbe lCamera(&mGrabber, true);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  // The model's page is the last one added, behind the general camera page.
  auto* lPage = dynamic_cast<TbSI1280Page*>(lSheet.GetPage(lSheet.GetPageCount() - 1));
  ASSERT_NE(lPage, nullptr);
  // Setting the members directly bypasses the dialog's range checks, so the limiting seen below
  // comes from the camera's update.
  lPage->mFrameRate = 5000.0;
  lPage->mExposureTime = 999999;
  ASSERT_EQ(lCamera.OnApply(lPage), 0u) << ErrorText(lCamera);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lPage->mFrameRate, lRate);
  // A line takes 35.75 µs at 40 MHz and 1280 columns, so the shortest frame is 1028 * 35.75 =
  // 36751 µs, about 27.2 frames per second.
  EXPECT_NEAR(lRate, 1.0 / (1028 * 35.75 / 1e6), 1e-9);  // size Y + 4 lines
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lPage->mExposureTime, lExposure);
  EXPECT_LT(lExposure, 999999u);
  // Counting down keeps the remaining indices valid even if deleting a page shortens the sheet's
  // list.
  for (int lAt = lSheet.GetPageCount() - 1; lAt >= 0; --lAt) delete lSheet.GetPage(lAt);
}

// A non-zero user-data word on the sheet: the page's values are stored, nothing is sent.
TEST_F(SI1280PageTest, UserDataWordMeansStoreOnly) {
  TbSI1280 lCamera(&mGrabber, false);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    // Entry 20 is 10 + 20 * 5 = 110 MHz. Gain entries, by contrast, are the gain codes themselves,
    // so entry 16 is read back as 16.
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CLOCK_RATE, 20));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 16));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  EXPECT_EQ(lRate, 110.0f);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 16);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// On a multicast slave the camera's own page applies nothing.
TEST_F(SI1280PageTest, MulticastSlavePageAppliesNothing) {
  mDevice.SetMulticastSlave(true);
  TbSI1280 lCamera(&mGrabber, true);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 9));
    aSheet.Ok();
  });
  // The sheet still closes with 0: on a slave, skipping the page counts as success, and the gain
  // keeps its default of 2.
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 2);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace

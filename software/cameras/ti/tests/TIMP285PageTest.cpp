// The TI-MC285SPD's page in the host's sheet: what it shows and what OK takes over and sends,
// the camera's gain range, a refused shutter speed, the sheet's store-only word, the slave, a
// mode the page cannot show, and a foreign page.
#include <gtest/gtest.h>

#include "MfcDriver.h"
#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "TITestSupport.h"
#include "TbResultCodes.h"
#include "TbTIMP285Page.h"

namespace {

using P = TbTIMP285Page;

// A gain above 127 read from the camera is shown and applied as it is, and the lists' repeated
// entries at index 3 send 3.
TEST_F(TITest, PageShowsTheCameraAndAppliesItBack) {
  PresetAll(5, 200, 1, 0, 2, 1, 0);
  TbTIMP285Probe lCamera(&mGrabber);
  TakeLines();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.SelectedText(P::IDC_SYNC_MODE), "External Sync, Level-Controlled");
    EXPECT_EQ(lPage.Text(P::IDC_GAIN), "200");
    EXPECT_EQ(lPage.Text(P::IDC_SHUTTER_SPEED), "5");
    EXPECT_EQ(lPage.SelectedText(P::IDC_AVERAGING), "Twice");
    EXPECT_EQ(lPage.SelectedText(P::IDC_FAN_CONTROL), "OFF");
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 0));
    ASSERT_TRUE(lPage.Select(P::IDC_BINNING, 3));
    ASSERT_TRUE(lPage.Select(P::IDC_FAN_CONTROL, 3));
    ASSERT_TRUE(lPage.Select(P::IDC_SHUTTER_SELECTION, 1));
    ASSERT_TRUE(lPage.Type(P::IDC_SHUTTER_SPEED, "127"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  // The frame's page is applied first, with the camera's update; the TI page's seven lines end
  // the traffic.
  const Commands lLines = TakeLines();
  ASSERT_GE(lLines.size(), 7u);
  EXPECT_EQ(Commands(lLines.end() - 7, lLines.end()),
            (Commands{"sh,127", "ga,200", "av,1", "bn,3", "fa,3", "vi,0", "ss,1"}));
  EXPECT_EQ(ModeOf(lCamera), 0u);
  EXPECT_EQ(mCamera.Value("ga"), 200);
}

TEST_F(TITest, PageRefusesShutterSpeed128AndTakesGain255) {
  TbTIMP285Probe lCamera(&mGrabber);
  TakeLines();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_SPEED, "128"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(TakeLines().empty());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_SPEED, "9"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "256"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "255"));
    aSheet.Ok();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(TbUi::TakePrompts().empty());
  EXPECT_EQ(GainOf(lCamera), 255);
  EXPECT_EQ(mCamera.Value("ga"), 255);
  EXPECT_EQ(mCamera.Value("sh"), 9);
}

TEST_F(TITest, PageStoresOnlyOnASheetThatSaysSo) {
  TbTIMP285Probe lCamera(&mGrabber);
  TakeLines();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_SPEED, "77"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SYNC_MODE, 1));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(ByName(lCamera, "ShutterSpeedControl"), 77);
  EXPECT_EQ(ModeOf(lCamera), 2u);
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(TITest, PageOnASlaveChangesNothing) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-9600");
  TbTIMP285Probe lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "12"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_BINNING, 2));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(GainOf(lCamera), 0);
  EXPECT_EQ(ByName(lCamera, "BinningMode"), 0);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// A mode other than 0 or 2 adds no page, and none is left behind (the sanitizer pass sees a
// page made and dropped).
TEST_F(TITest, NoPageForAModeItCannotShow) {
  TbTIMP285Probe lCamera(&mGrabber);
  lCamera.GetLimits().mSupportedSyncModes[3] = 1;
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  CPropertySheet lSheet("Camera Configuration");
  EXPECT_EQ(lCamera.AddPropertyPage(&lSheet), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid synchronization mode from camera");
  // The frame's page only.
  EXPECT_EQ(lSheet.GetPageCount(), 1);
  for (int lAt = lSheet.GetPageCount() - 1; lAt >= 0; --lAt) delete lSheet.GetPage(lAt);
}

TEST_F(TITest, AForeignPageGoesToTheBase) {
  TbTIMP285Probe lCamera(&mGrabber);
  TakeLines();
  CPropertyPage lForeign(P::IDD);
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(TakeLines().empty());
}

}  // namespace

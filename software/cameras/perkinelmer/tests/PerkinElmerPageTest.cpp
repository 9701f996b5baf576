// The LD3500's page in the host's sheet: what it shows and what OK sends, the offset that is
// never applied, the sheet's store-only word, the slave, a mode the page cannot show.
#include <gtest/gtest.h>

#include "MfcDriver.h"
#include "MfcPropertySheet.h"
#include "PerkinElmerTestSupport.h"
#include "TbPerkinElmerLD3500Page.h"
#include "TbResultCodes.h"

namespace {

using P = TbPerkinElmerLD3500Page;

TEST_F(PerkinElmerTest, PageShowsTheCameraAndAppliesModeAndGain) {
  mCamera.PresetControlMode('S');
  mCamera.Preset("G", 2);
  mCamera.Preset("OS", 6);
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, true, false);
  TakeCommands();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.SelectedText(P::IDC_SYNC_MODE), "External Sync, Level-Controlled");
    EXPECT_EQ(lPage.SelectedText(P::IDC_GAIN), "2 (7.0 dB)");
    EXPECT_EQ(lPage.SelectedText(P::IDC_OFFSET), "6");
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_OFFSET));
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 0));
    ASSERT_TRUE(lPage.Select(P::IDC_GAIN, 5));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  const Commands lCommands = TakeCommands();
  ASSERT_GE(lCommands.size(), 2u);
  EXPECT_EQ(Commands(lCommands.end() - 2, lCommands.end()), (Commands{"S EM M", "S G 5"}));
  EXPECT_EQ(mCamera.ControlMode(), 'M');
  EXPECT_EQ(mCamera.Value("G"), 5);
  EXPECT_EQ(OffsetOf(lCamera), 6);
}

// The offset's index on the page is never taken over, even when the list was changed.
TEST_F(PerkinElmerTest, PageNeverAppliesTheOffset) {
  mCamera.Preset("OS", 1);
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, true, false);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  auto* lPage = static_cast<P*>(lSheet.GetPage(lSheet.GetPageCount() - 1));
  lPage->mOffsetIndex = 6;
  lPage->mSyncModeIndex = 0;
  lPage->mGainIndex = 3;
  ::SetWindowLong(lSheet.m_hWnd, GWL_USERDATA, 1);
  EXPECT_EQ(lCamera.OnApply(lPage), 0u);
  EXPECT_EQ(OffsetOf(lCamera), 1);
  EXPECT_EQ(GainOf(lCamera), 3);
  for (int lAt = lSheet.GetPageCount() - 1; lAt >= 0; --lAt) delete lSheet.GetPage(lAt);
}

TEST_F(PerkinElmerTest, PageStoresOnlyOnASheetThatSaysSo) {
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, true, false);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 4));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SYNC_MODE, 1));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(GainOf(lCamera), 4);
  EXPECT_EQ(ModeOf(lCamera), 2u);
  for (const std::string& lCommand : TakeCommands()) EXPECT_NE(lCommand.rfind("S ", 0), 0u) << lCommand;
}

TEST_F(PerkinElmerTest, PageOnASlaveChangesNothing) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-9600");
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, true, false);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 6));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(GainOf(lCamera), 0);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// A mode other than 0 or 2 adds no page, and none is left behind (the sanitizer pass sees a
// page made and dropped).
TEST_F(PerkinElmerTest, NoPageForAModeItCannotShow) {
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, true, false);
  lCamera.GetLimits().mSupportedSyncModes[3] = 1;
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  CPropertySheet lSheet("Camera Configuration");
  EXPECT_EQ(lCamera.AddPropertyPage(&lSheet), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid synchronization mode from camera");
  // The frame's page only.
  EXPECT_EQ(lSheet.GetPageCount(), 1);
  for (int lAt = lSheet.GetPageCount() - 1; lAt >= 0; --lAt) delete lSheet.GetPage(lAt);
}

}  // namespace

// The VCC8850CL's page in the host's sheet: what it shows, what OK takes over and sends, the
// sheet's store-only word, the slave, a refused number and a foreign page.
#include <gtest/gtest.h>

#include "CISTestSupport.h"
#include "MfcDriver.h"
#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "TbResultCodes.h"
#include "TbVCC8850CLPage.h"

namespace {

using P = TbVCC8850CLPage;

// Register 4 at 1 shows as external sync, and register 11 fills the red gain. The three edits must
// then arrive in registers 4, 1 and 12.
TEST_F(CISTest, PageShowsTheSynchronisationAndAppliesItBack) {
  mCamera.Preset(4, 1);
  mCamera.Preset(11, 40);
  TbVCC8850CLProbe lCamera(&mGrabber);
  TakeCommands();
  // The checks in the script run only if the dialog opens, so this flag keeps an unopened dialog
  // from passing as success.
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.SelectedText(P::IDC_SYNC_MODE), "External Sync, Programmable");
    EXPECT_EQ(lPage.Text(P::IDC_R_GAIN), "40");
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 0));
    ASSERT_TRUE(lPage.Select(P::IDC_GAIN_MODE, 3));
    ASSERT_TRUE(lPage.Type(P::IDC_B_GAIN, "99"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  ULONG lMode = 9;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 0u);
  EXPECT_EQ(mCamera.Register(4), 0);
  EXPECT_EQ(mCamera.Register(1), 3);
  EXPECT_EQ(mCamera.Register(12), 99);
}

// With 1 in the sheet window's user data, OK changes the camera object but writes nothing to the
// device: list index 1 becomes synchronisation mode 3.
TEST_F(CISTest, PageStoresOnlyOnASheetThatSaysSo) {
  TbVCC8850CLProbe lCamera(&mGrabber);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SYNC_MODE, 1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_MANUAL_SHUTTER_HIGH, "77"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  USHORT lHigh = 0;
  lCamera.GetManualShutterHigh(lHigh);
  EXPECT_EQ(lHigh, 77);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  const Commands lCommands = TakeCommands();
  // Reads are allowed here. The prefix matches a write to any register from 0 to 99, which covers
  // all those the camera uses.
  for (const std::string& lCommand : lCommands) EXPECT_EQ(lCommand.find("000000W0"), std::string::npos) << lCommand;
}

// The device is made a slave before the camera exists, since construction already sends commands.
// OK still closes the sheet with 0, but the typed gain and the selected mode are dropped.
TEST_F(CISTest, PageOnASlaveChangesNothing) {
  mDevice.SetMulticastSlave(true);
  TbVCC8850CLProbe lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_MANUAL_GAIN, "12"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN_MODE, 2));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  USHORT lGain = 9;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 0);
  USHORT lMode = 9;
  lCamera.GetParameter(TbString("GainMode"), lMode);
  EXPECT_EQ(lMode, 0);
  EXPECT_TRUE(TakeCommands().empty());
}

// 256 is the first number past the limit. OK must leave the sheet open with nothing sent, so the
// script has to cancel for ShowDialog to return.
TEST_F(CISTest, PageRefusesANumberAbove255) {
  TbVCC8850CLProbe lCamera(&mGrabber);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_R_GAIN, "256"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(TakeCommands().empty());
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(TbUi::TakePrompts().empty());
  USHORT lGain = 9;
  lCamera.GetGain(2, lGain);
  EXPECT_EQ(lGain, 0);
}

// The foreign page bears the same dialog number as the camera's own, so that number alone must not
// make OnApply treat it as the camera's page.
TEST_F(CISTest, AForeignPageGoesToTheBase) {
  TbVCC8850CLProbe lCamera(&mGrabber);
  TakeCommands();
  CPropertyPage lForeign(P::IDD);
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace

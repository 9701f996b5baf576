// The CLinkCam's page: what it shows (the FPGA identifier too), the enabling of the mode list
// and the trigger, the trigger button, a refused 256, the sheet's store-only word, the slave.
#include <gtest/gtest.h>

#include "MfcDriver.h"
#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "NeuricamTestSupport.h"
#include "TbNeuricamCLinkCamPage.h"
#include "TbResultCodes.h"

namespace {

using P = TbNeuricamCLinkCamPage;

// ShowDialog runs the function given to OnDialog, so the checks on the page happen inside that
// call and the checks on the camera after it. An ASSERT in the lambda leaves only the lambda;
// lScripted then shows just that the script was entered.
TEST_F(NeuricamTest, PageShowsEnablesTriggersAndApplies) {
  mCamera.SetFpgaId(7);
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  TakeBytes();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_FPGA_ID), "7");
    EXPECT_EQ(lPage.Text(P::IDC_VREF), "93");
    EXPECT_EQ(lPage.Text(P::IDC_VPREC), "128");
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SYNC_MODE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_TRIGGER));
    ASSERT_TRUE(lPage.Click(P::IDC_SINGLE_SHOT));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SYNC_MODE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_TRIGGER));
    // Drops what the earlier steps sent, so the next check sees the trigger's two bytes alone.
    TakeBytes();
    ASSERT_TRUE(lPage.Click(P::IDC_TRIGGER));
    EXPECT_EQ(TakeBytes(), (Bytes{22, 4}));
    ASSERT_TRUE(lPage.Click(P::IDC_SINGLE_SHOT));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SYNC_MODE));
    // Position 1 of the list stands for mode 3, not mode 1, as the check after the dialog shows.
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 1));
    ASSERT_TRUE(lPage.Type(P::IDC_VCM, "200"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  EXPECT_EQ(mCamera.Register(10), 200);
  // Register 22 ends at 16, the value that goes with mode 3.
  EXPECT_EQ(mCamera.Register(22), 16);
}

TEST_F(NeuricamTest, PageRefuses256) {
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TakeBytes();
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_VBG, "256"));
    aSheet.Ok();
    // A refused value keeps the sheet open, so the script has to cancel it for ShowDialog to
    // return.
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(TakeBytes().empty());
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(TbUi::TakePrompts().empty());
  USHORT lGain = 0;
  lCamera.GetGain(4, lGain);
  // The refused 256 has not reached the camera object either: gain 4 is still at its 93.
  EXPECT_EQ(lGain, 93);
}

TEST_F(NeuricamTest, PageStoresOnlyOnASheetThatSaysSo) {
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TakeBytes();
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_VREF, "12"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  USHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 12);
  // Looks at register numbers and values alike, so the test's own values must stay clear of 8, the
  // register of gain 1.
  for (UCHAR lByte : TakeBytes()) EXPECT_NE(lByte, 8) << "gain register written";
}

// On a slave the page shows no identifier and its trigger sends nothing.
TEST_F(NeuricamTest, PageOnASlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-57600");
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  // The page enables its trigger button only under single shot; without this the click below could
  // not be made.
  lCamera.SetSingleShot(true);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().Text(P::IDC_FPGA_ID), "");
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_TRIGGER));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_VREF, "12"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  USHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  // OK closes the sheet without an error, yet the typed 12 is dropped and the gain stays 93.
  EXPECT_EQ(lGain, 93);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

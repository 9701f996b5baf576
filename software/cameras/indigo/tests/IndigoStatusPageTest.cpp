// The status page on the virtual clock: the kinds shown as the page opens, a camera plugged in
// between two ticks, the second row hidden on module 12, the timer stopped when the page is
// left.
#include <gtest/gtest.h>

#include "IndigoTestSupport.h"
#include "MfcDriver.h"
#include "MfcPropertySheet.h"
#include "TbIndigoStatusPage.h"

namespace {

using P = TbIndigoStatusPage;

TEST_F(IndigoTest, StatusShownAtOnceAndFollowedEachSecond) {
  ASSERT_TRUE(Connect(13, {{7, 1}, {11, 0}, {12, 1}, {13, 0}}));
  TbIndigoCameraProbe lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL0_TYPE), "Serial Camera with dual data channel");
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL1_TYPE), "Unknown/Not present");
    EXPECT_TRUE(lPage.IsVisible(P::IDC_CHANNEL1_TYPE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_CHANNEL0_TYPE));
    // A camera on channel 1 between two ticks: shown at the next.
    SetInput(11, 1);
    SetInput(13, 1);
    TbUi::AdvanceTime(999);
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL1_TYPE), "Unknown/Not present");
    TbUi::AdvanceTime(1);
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL1_TYPE), "Serial Camera with dual data channel");
    SetInput(7, 0);
    TbUi::AdvanceTime(1000);
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL0_TYPE), "Unknown/Not present");
    // Leaving the page stops its polling.
    ASSERT_TRUE(aSheet.SelectPage(0));
    SetInput(7, 1);
    TbUi::AdvanceTime(3000);
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().SelectedText(P::IDC_CHANNEL0_TYPE), "Serial Camera with dual data channel");
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_TRUE(lScripted);
}

TEST_F(IndigoTest, StatusPageTimerRunsOnlyWhileActive) {
  ASSERT_TRUE(Connect(12, {{7, 1}, {11, 1}}));
  TbIndigoCameraProbe lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_TRUE(TbUi::HasTimer(lPage.Window(), P::TIMER_ID));
    EXPECT_EQ(lPage.SelectedText(P::IDC_CHANNEL0_TYPE), "Parallel Camera");
    // Module 12 has one channel: the second row is hidden.
    EXPECT_FALSE(lPage.IsVisible(P::IDC_CHANNEL1_TYPE));
    EXPECT_FALSE(lPage.IsVisible(P::IDC_CHANNEL1_LABEL));
    ASSERT_TRUE(aSheet.SelectPage(0));
    EXPECT_FALSE(TbUi::HasTimer(lPage.Window(), P::TIMER_ID));
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
}

TEST_F(IndigoTest, NoCameraShowsUnknownOnBothRows) {
  ASSERT_TRUE(Connect(13, {}));
  TbIndigoCameraProbe lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().SelectedText(P::IDC_CHANNEL0_TYPE), "Unknown/Not present");
    EXPECT_EQ(aSheet.Page().SelectedText(P::IDC_CHANNEL1_TYPE), "Unknown/Not present");
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
}

}  // namespace

// The SI3170's page: what it shows, the frame rate's enable rule, range checks, applying with
// and without the sheet's store-only word.
#include "SiliconImagingTestSupport.h"
#include "TbSI3170.h"
#include "TbSI3170Page.h"
#include "VidletSI3170Model.h"

namespace {

using P = TbSI3170Page;
using SI3170PageTest = SiliconImagingTest<tbhardware::VidletSI3170Model>;

TEST_F(SI3170PageTest, ShowsAppliesAndSends) {
  TbSI3170 lCamera(&mGrabber);
  // Index 3 is the entry shown as 8.0x, and it reaches register dc as 3 after the apply.
  lCamera.SetGain(TbSI3170::sGreenGainIndex, 3);
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Silicon Imaging SI-3170"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.SelectedText(P::IDC_CLOCK_RATE), "40 MHz");
    EXPECT_EQ(lPage.Selection(P::IDC_GLOBAL_GAIN), 1);
    EXPECT_EQ(lPage.SelectedText(P::IDC_GREEN_GAIN), "8.0x");
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "81131");
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 1));
    // The frame rate can be edited with the first control mode and is locked with the second,
    // which is stored as synchronisation mode 3 and sent as f.
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    // The value just under the limit keeps the sheet open, and the 6 typed next is accepted. The
    // control mode chosen before the refused Ok is still in force at the second one.
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "5"));  // below 6 µs
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE, "6"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_BLUE_GAIN, 2));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  EXPECT_EQ(mPeer.Register(0x81), 3);
  EXPECT_EQ(mPeer.Register(0xdd), 2);
  EXPECT_EQ(mPeer.Register(0xdc), 3);
  // The 6 µs exposure is shorter than the camera's minimum, so the register gets 4 rows.
  EXPECT_EQ(mPeer.Register(0xb8), 4);
  EXPECT_EQ(mPeer.Mode(), 'f');
}

TEST_F(SI3170PageTest, UserDataWordMeansStoreOnly) {
  TbSI3170 lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CLOCK_RATE, 0));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  // Entry 0 of the clock list, 10 MHz, is stored in the camera object while the line stays silent.
  EXPECT_EQ(lRate, 10.0f);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace

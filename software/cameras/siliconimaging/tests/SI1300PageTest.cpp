// The SI-1300's and SI-3300's page: the title, the gain factor labels, the gains of a new
// camera applied unedited, range checks, and the frame rate shown after an apply.
#include "SiliconImagingTestSupport.h"
#include "TbSI1300.h"
#include "TbSI1300Page.h"
#include "VidletSI1300Model.h"

namespace {

using P = TbSI1300Page;
using SI1300PageTest = SiliconImagingTest<tbhardware::VidletSI1300Model>;

// The cases straddle the borders between the pieces of the curve. They fit code/8 from 8 to 32 (20
// gives 2.5), a flat 4.0 up to 80, quarter steps up to 96 (81 gives 4.25) and whole steps up to
// 103 (97 gives 9.0). Codes outside 8 to 103 fall back to 1.0.
TEST(SI1300GainFactorTest, LabelsOfTheGainCodes) {
  const std::pair<long, float> lCases[] = {{7, 1.0f},   {8, 1.0f},   {20, 2.5f},   {32, 4.0f},  {33, 4.0f},
                                           {50, 4.0f},  {80, 4.0f},  {81, 4.25f},  {96, 8.0f},  {97, 9.0f},
                                           {103, 15.0f}, {104, 1.0f}, {-3, 1.0f}};
  for (const auto& [lCode, lFactor] : lCases) EXPECT_FLOAT_EQ(P::GainFactorOf(lCode), lFactor) << lCode;
}

// A new camera's page applied as it opens: all four gains go out as 8.
TEST_F(SI1300PageTest, NewCameraAppliesUnedited) {
  TbSI1300 lCamera(&mGrabber, TbSI1300::LimitsOf(false, true), true, false);
  // Set inside the script and checked after ShowDialog, because a dialog that never opened would
  // skip every expectation in the lambda and still pass.
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Silicon Imaging SI-1300"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_RED_GAIN), "8");
    EXPECT_EQ(lPage.Text(P::IDC_RED_LABEL), "Gain value = 1.000");
    EXPECT_EQ(lPage.Range(P::IDC_BLUE_SPIN), (std::pair<int, int>{8, 103}));
    EXPECT_EQ(lPage.SelectedText(P::IDC_CLOCK_RATE), "40 MHz");
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    // Typing 97 shows that the label follows the edit box at once. The 8 must be typed back before
    // Ok, or the blue register checked below would read 97.
    ASSERT_TRUE(lPage.Type(P::IDC_BLUE_GAIN, "97"));
    EXPECT_EQ(lPage.Text(P::IDC_BLUE_LABEL), "Gain value = 9.000");
    ASSERT_TRUE(lPage.Type(P::IDC_BLUE_GAIN, "8"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  for (const unsigned lRegister : {0x2bu, 0x2cu, 0x2du, 0x2eu}) EXPECT_EQ(mPeer.Register(lRegister), 8) << lRegister;
  EXPECT_EQ(mPeer.Mode(), 'c');
}

TEST_F(SI1300PageTest, RangeChecksAndTheSI3300Title) {
  TbSI1300 lCamera(&mGrabber, TbSI1300::LimitsOf(true, false), true, true);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Silicon Imaging SI-3300"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    // One above the top code 103, so Ok has to leave the sheet open. The same sheet is then
    // corrected and closed by the second Ok.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GREEN2_GAIN, "104"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GREEN2_GAIN, "103"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 1));
    // Entry 20 of the clock list is the 110 MHz read back at the end, the top of the range.
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CLOCK_RATE, 20));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.Register(0x2e), 103);
  EXPECT_EQ(mPeer.Mode(), 'f');
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  EXPECT_EQ(lRate, 110.0f);
}

TEST_F(SI1300PageTest, UserDataWordMeansStoreOnly) {
  TbSI1300 lCamera(&mGrabber, TbSI1300::LimitsOf(false, false), true, false);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_RED_GAIN, "50"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  // The gain has reached the camera object although nothing went over the line, so storing and
  // sending are separate steps of the apply.
  lCamera.GetGain(TbSI1300::sRedGainIndex, lGain);
  EXPECT_EQ(lGain, 50);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace

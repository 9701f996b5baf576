// The pages of the L100K and the L301KC: filled from the camera, the ranges their data exchange
// keeps, applied and sent.
#include "BaslerTestSupport.h"
#include "TbBaslerL100K.h"
#include "TbBaslerL100KPage.h"
#include "TbBaslerL301KC.h"
#include "TbBaslerL301KCPage.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletBaslerCamera;

// Gives the texts of the message boxes in the order they came up and leaves out prompts of other
// kinds. The tests compare the whole list, so a message too many fails them just as a missing one
// does.
std::vector<std::string> Messages() {
  std::vector<std::string> lMessages;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lMessages.push_back(lPrompt.mText);
  }
  return lMessages;
}

class BaslerL100KPageTest : public BaslerCameraTest {
 protected:
  BaslerL100KPageTest() : BaslerCameraTest(VidletBaslerCamera::Kind::L100K, 2048) {}
};

class BaslerL301KCPageTest : public BaslerCameraTest {
 protected:
  BaslerL301KCPageTest() : BaslerCameraTest(VidletBaslerCamera::Kind::L301KC) {}
};

// An L104K 2K: its name on the tab, gains up to 319.
TEST_F(BaslerL100KPageTest, ShowsAndApplies) {
  TbBaslerL100K lCamera(&mGrabber, TbBaslerL100K::Limits(true, true), TbString("Basler L104K 2K"));
  // These settings are made on the object before the dialog opens, so the page has to show them
  // when it is filled. Level 1 is the even pixels and level 2 the odd ones.
  ASSERT_EQ(lCamera.SetSynchronizationMode(4), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 300), 0u);
  ASSERT_EQ(lCamera.SetOffset(2, 700), 0u);
  using P = TbBaslerL100KPage;
  // Set by the script and checked after ShowDialog. Without it, a dialog that never opened would
  // skip all the expectations in the script and still pass.
  bool lScripted = false;
  // The script is only stored here and runs inside ShowDialog. It captures by reference, and an
  // ASSERT that fails in it leaves the script alone, not the test.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Basler L104K 2K"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 4);
    EXPECT_EQ(lPage.Items(P::IDC_CONTROL_MODE).size(), 5u);
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_EVEN), "300");
    EXPECT_EQ(lPage.Text(P::IDC_OFFSET_ODD), "700");
    // One above the L104K's largest gain: OK has to put up the range message and keep the sheet
    // open.
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN_ODD, "320"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_GAIN_ODD, "319"));
    ASSERT_TRUE(lAgain.Type(P::IDC_EXPOSURE, "100"));
    ASSERT_TRUE(lAgain.Type(P::IDC_FRAME_RATE, "1000"));
    ASSERT_TRUE(lAgain.Select(P::IDC_CONTROL_MODE, 1));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter an integer between 0 and 319."});
  EXPECT_EQ(mCamera.Value(0x80), 319);  // the odd pixels
  // 100 µs of exposure is 100 * 16 = 1600. At 1000 lines per second the period is 1000 µs, and the
  // 900 µs that remain give 14400 in the second timer.
  EXPECT_EQ(mCamera.Value(0xA6), 1600);
  EXPECT_EQ(mCamera.Value(0xA7), 14400);
  EXPECT_EQ(mCamera.Value(0xA0), 2);  // free-run, edge-controlled
}

TEST_F(BaslerL301KCPageTest, ShowsAndApplies) {
  // Preset before the camera object is built, as its constructor reads the registers that the page
  // then shows.
  mCamera.Preset(0xAD, 5);
  mCamera.Preset(0xAE, 1);
  TbBaslerL301KC lCamera(&mGrabber);
  using P = TbBaslerL301KCPage;
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_DELAY), "5");
    EXPECT_EQ(lPage.Selection(P::IDC_START_LINE), 1);
    EXPECT_EQ(lPage.Range(P::IDC_DELAY_SPIN), (std::pair<int, int>{0, 16}));
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_GREEN), "400");
    ASSERT_TRUE(lPage.Type(P::IDC_DELAY, "17"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_DELAY, "16"));
    ASSERT_TRUE(lAgain.Select(P::IDC_START_LINE, 0));
    // 95 is one below the smallest gain. The delay and starting line entered along with it are not
    // typed again for the third OK, yet they must reach the camera, so a refused OK has to keep
    // the other entries.
    ASSERT_TRUE(lAgain.Type(P::IDC_GAIN_BLUE, "95"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());  // below the smallest gain
    TbDialogDriver lThird = aSheet.Page();
    ASSERT_TRUE(lThird.Type(P::IDC_GAIN_BLUE, "1000"));
    ASSERT_TRUE(lThird.Type(P::IDC_LINE_RATE, "15151"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  const ULONG lResult = lCamera.ShowDialog(nullptr);
  EXPECT_EQ(lResult, 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Please enter an integer between 0 and 16.",
                                                  "Please enter an integer between 96 and 1023."}));
  EXPECT_EQ(mCamera.Value(0xAD), 16);
  EXPECT_EQ(mCamera.Value(0xAE), 0);
  EXPECT_EQ(mCamera.Value(0x82), 1000);
  // The page's top line rate is a success, held within the limits after the read-back.
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  // A period of 66 µs works out at 1000000 / 66 = 15151.5 lines per second, above the limit of
  // 15151, so the rate read back has to be cut to the limit.
  EXPECT_LE(lRate, 15151.0);
}

}  // namespace

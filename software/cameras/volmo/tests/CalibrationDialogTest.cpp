// The calibration dialog on its own: it opens at the bottom of the value's range, steps and
// checks both values, and hands them back on "OK" only.
#include "MfcResources.h"
#include "TbCalibrationDialog.h"
#include "VolmoTestSupport.h"

namespace {

// The module state is switched by a member, so it holds from before the test body until the
// fixture is destroyed, and both dialogs find their template.
class CalibrationDialogTest : public ::testing::Test {
 protected:
  // Runs even when a fatal assertion ends the test early, so no scripted dialog is left for the
  // next test.
  void TearDown() override { TbUi::Reset(); }
  // The dialog's template is the plug-in's resource.
  AFX_MAINTAIN_STATE2 mModule{AfxGetStaticModuleState()};
};

using D = TbCalibrationDialog;

TEST_F(CalibrationDialogTest, ExchangesValueAndTimeoutWithinTheirRanges) {
  D lDialog;
  EXPECT_EQ(lDialog.mTimeout, 30000u);
  // The preset 900 lies inside 512 to 1007, yet the box must open with 512: the opening text comes
  // from the minimum, not from mCalibrationValue.
  lDialog.mMinimumValue = 512;
  lDialog.mMaximumValue = 1007;
  lDialog.mCalibrationValue = 900;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Automatic Calibration Settings");
    EXPECT_EQ(aDialog.Text(D::IDC_VALUE), "512");
    EXPECT_EQ(aDialog.Text(D::IDC_TIMEOUT), "30000");
    EXPECT_EQ(aDialog.Range(D::IDC_VALUE_SPIN), (std::pair<int, int>{512, 1007}));
    EXPECT_EQ(aDialog.Range(D::IDC_TIMEOUT_SPIN), (std::pair<int, int>{1, 120000}));
    ASSERT_TRUE(aDialog.Type(D::IDC_VALUE, "1008"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    ASSERT_TRUE(aDialog.Type(D::IDC_VALUE, "1007"));
    // The value is now valid at its upper bound, so only the timeout of 0 can cause this second
    // refusal.
    ASSERT_TRUE(aDialog.Type(D::IDC_TIMEOUT, "0"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    ASSERT_TRUE(aDialog.Type(D::IDC_TIMEOUT, "120000"));
    aDialog.Ok();
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Please enter an integer between 512 and 1007.",
                                                       "Please enter an integer between 1 and 120000."}));
  EXPECT_EQ(lDialog.mCalibrationValue, 1007u);
  EXPECT_EQ(lDialog.mTimeout, 120000u);

  // 500 is a valid timeout, so the unchanged 30000 at the end is due to the cancel and not to a
  // failed check.
  D lCancelled;
  lCancelled.mMinimumValue = 1;
  lCancelled.mMaximumValue = 100;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    ASSERT_TRUE(aDialog.Type(D::IDC_TIMEOUT, "500"));
    aDialog.Cancel();
  });
  EXPECT_EQ(lCancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(lCancelled.mTimeout, 30000u);
}

}  // namespace

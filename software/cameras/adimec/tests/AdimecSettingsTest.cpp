// The 1000m and 2000m in the plug-in frame: their XML element and their page.
#include <unistd.h>

#include "AdimecTestSupport.h"
#include "TbAdimecMCamera.h"
#include "TbAdimecMPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using Commands = std::vector<std::string>;
using P = TbAdimecMPage;

class AdimecSettingsTest : public AdimecCameraTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "adimec-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(AdimecSettingsTest, XMLRoundTrip) {
  TbAdimec1000m lFirst(&mGrabber, false);
  ASSERT_EQ(lFirst.SetOffsetY(321), 0u);
  ASSERT_EQ(lFirst.SetCC1Polarity(false), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  TbAdimec1000m lSecond(&mGrabber, false);
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  USHORT lOffset = 0;
  bool lPolarity = true;
  lSecond.GetOffsetY(lOffset);
  lSecond.GetCC1Polarity(lPolarity);
  EXPECT_EQ(lOffset, 321);
  EXPECT_FALSE(lPolarity);
  // The 2000m has an element of its own: the 1000m's is no settings for it; the document's
  // error is the camera's.
  TbAdimec2000m lOther(&mGrabber, false);
  ASSERT_EQ(lOther.SetSizeY(1004), 0u);
  const ULONG lResult = lOther.LoadFromXML(mDocument);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, mDocument.GetErrorInfo(nullptr));
}

TEST_F(AdimecSettingsTest, PageShowsAppliesAndReadsBack) {
  mCamera.Preset("MO", {4});
  mCamera.Preset("GA", {4});
  mCamera.Preset("IT", {1500});
  mCamera.Preset("FP", {3000});
  mCamera.Preset("AG", {-12});
  mCamera.Preset("BL", {100, 200});
  TbAdimec1000m lCamera(&mGrabber, true);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mCamera.ClearReceived();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Adimec 1000m"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_MODE), 0);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "15000");
    EXPECT_NEAR(std::stod(lPage.Text(P::IDC_FRAME_RATE)), 33.333, 0.001);
    EXPECT_EQ(lPage.Selection(P::IDC_DIGITAL_GAIN), 2);
    EXPECT_EQ(lPage.Text(P::IDC_ANALOG_GAIN), "-12");
    EXPECT_EQ(lPage.Text(P::IDC_LEFT_BLACK_LEVEL), "100");
    EXPECT_EQ(lPage.Text(P::IDC_RIGHT_BLACK_LEVEL), "200");
    EXPECT_EQ(lPage.Selection(P::IDC_CC1_POLARITY), 1);
    EXPECT_FALSE(lPage.IsChecked(P::IDC_AUTOMATIC_MAXIMUM));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_ANALOG_GAIN));
    // Free running: exposure and frame rate count, the CC1 polarity does not.
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_CC1_POLARITY));
    ASSERT_TRUE(lPage.Click(P::IDC_AUTOMATIC_MAXIMUM));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(P::IDC_MODE, 1));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_CC1_POLARITY));
    ASSERT_TRUE(lPage.Select(P::IDC_MODE, 0));
    // Out of the page's range: the sheet stays.
    ASSERT_TRUE(lPage.Type(P::IDC_FRAME_RATE, "24"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_FRAME_RATE, "40"));
    ASSERT_TRUE(lAgain.Select(P::IDC_DIGITAL_GAIN, 3));
    ASSERT_TRUE(lAgain.Type(P::IDC_ANALOG_GAIN, "-2047"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
    // After the apply the page shows what the camera reports.
    EXPECT_EQ(lAgain.Text(P::IDC_EXPOSURE), "40000");
    EXPECT_EQ(std::stod(lAgain.Text(P::IDC_FRAME_RATE)), 40.0);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  EXPECT_TRUE(lCamera.GetAutomaticMaximum());
  const Commands lCommands = TakeCommands();
  for (const char* lSent : {"@AG-2047", "@GA8", "@FP2500", "@IT4000", "@MO4", "@IT?", "@FP?"}) {
    EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), lSent), lCommands.end()) << lSent;
  }
  EXPECT_EQ(lCommands.back(), "@FP?");
}

// With the sheet's user data set the page's values are stored, and nothing is sent or read
// back: no traffic, and no wait for a camera that may not be there.
TEST_F(AdimecSettingsTest, UserDataStoresWithoutTalking) {
  TbAdimec2000m lCamera(&mGrabber, false);
  mCamera.ClearReceived();
  mCamera.SetCameraLine(tbhardware::VidletLineOf("8N1-9600"));  // nobody would answer
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Adimec 2000m"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_ANALOG_GAIN));  // the Single form
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "80000"));  // the 2000m's page goes to 80 ms
    ASSERT_TRUE(lPage.Type(P::IDC_LEFT_BLACK_LEVEL, "4095"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_LT(tbplatform::Clock::Now() - lStart, tbplatform::kSecond);
  ULONG lExposure = 0;
  SHORT lLevel = 0;
  lCamera.GetExposureTime(lExposure);
  lCamera.GetGain(3, lLevel);
  EXPECT_EQ(lExposure, 80000000u);
  EXPECT_EQ(lLevel, 4095);
}

TEST_F(AdimecSettingsTest, NoPageForAModeThePageCannotShow) {
  TbAdimec1000m lCamera(&mGrabber, false);
  lCamera.GetLimits().mSupportedSyncModes[3] = 1;
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  bool lPages = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lPages = aSheet.PageTitles().size() > 1;
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(lPages);
  EXPECT_EQ(ErrorText(lCamera), "Invalid synchronization mode from camera");
}

}  // namespace

namespace {

// "Automatic Maximum" sends the longest exposure of the camera's own form: 80 ms on the 2000m
// Single, 40 ms on its Dual form, both 4000 counts of their time bases.
TEST_F(AdimecSettingsTest, AutomaticMaximumIsTheFormsLongestExposure) {
  for (bool lDual : {false, true}) {
    TbAdimec2000m lCamera(&mGrabber, lDual);
    mCamera.ClearReceived();
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_TRUE(aSheet.SelectPage(1));
      ASSERT_TRUE(aSheet.Page().Click(P::IDC_AUTOMATIC_MAXIMUM));
      aSheet.Ok();
    });
    EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
    const Commands lCommands = TakeCommands();
    EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "@IT4000"), lCommands.end()) << lDual;
    EXPECT_EQ(lCamera.GetLimits().mMaxExposureTime, lDual ? 40000000u : 80000000u);
  }
}

}  // namespace

// The A102K and A202K in the plug-in frame: their XML elements and their pages.
#include <unistd.h>

#include "BaslerTestSupport.h"
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"
#include "TbBaslerPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// The fixture adds a document to the base's camera, device double and grabber. The base is built
// with its default argument, so the camera model behind the port is the A202K kind even in tests
// that drive an A102K object.
class BaslerSettingsTest : public BaslerCameraTest {
 protected:
  // Every test starts from a newly created document, so nothing an earlier test saved can be found
  // by a later load.
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id in the file name keeps test processes running side by side from sharing one
  // file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "basler-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Both models keep their offsets in their own element; loading sends nothing.
TEST_F(BaslerSettingsTest, OffsetsRoundTripThroughXML) {
  const struct {
    const TbCameraLimits& mLimits;
    const TbString& mKey;
    const char* mDisplayName;
  } lModels[] = {{TbBaslerA202KLimits(), sKeyBaslerA202K, "Basler A202K"},
                 {TbBaslerA102KLimits(), sKeyBaslerA102K, "Basler A102K"}};
  // Both passes use the same document, which is why each pass deletes its own element again before
  // it ends.
  for (const auto& lModel : lModels) {
    TbBaslerA202K lFirst(&mGrabber, lModel.mLimits, lModel.mKey);
    ASSERT_EQ(lFirst.SetOffsetX(600), 0u);
    ASSERT_EQ(lFirst.SetOffsetY(500), 0u);
    ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
    // Only the horizontal offset changes between the two saves. Reading back 700 shows that the
    // second save counts, and 500 shows that the value left alone was saved again with it.
    ASSERT_EQ(lFirst.SetOffsetX(700), 0u);
    ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
    TbBaslerA202K lSecond(&mGrabber, lModel.mLimits, lModel.mKey);
    // Clearing after lSecond is built leaves only what the load itself sends, which must be
    // nothing.
    mCamera.ClearReceived();
    ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
    EXPECT_TRUE(mCamera.GetReceived().empty());
    USHORT lOffset = 0;
    lSecond.GetOffsetX(lOffset);
    EXPECT_EQ(lOffset, 700) << lModel.mDisplayName;
    lSecond.GetOffsetY(lOffset);
    EXPECT_EQ(lOffset, 500) << lModel.mDisplayName;
    // One element, holding the second save.
    ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
    ASSERT_EQ(mDocument.GotoElement(lModel.mKey), 0u);
    ASSERT_EQ(mDocument.DeleteElement(), 0u);
    // Finding the key again here would mean that the second save had added a second element beside
    // the first. The deletion leaves the document at the camera element, so one step to the parent
    // leads back to where a load begins.
    EXPECT_NE(mDocument.GotoElement(lModel.mKey), 0u);
    mDocument.GotoParentElement();
    // The two models part here: the A202K treats its missing element as a corrupted file, while
    // the A102K accepts the document.
    if (lModel.mKey == sKeyBaslerA202K) {
      EXPECT_EQ(lSecond.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
      EXPECT_EQ(ErrorText(lSecond), std::string("No settings for ") + lModel.mDisplayName + " in XML");
    } else {
      // An A102K document from before its element existed loads, the offsets untouched.
      EXPECT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
      lSecond.GetOffsetX(lOffset);
      EXPECT_EQ(lOffset, 700);
    }
  }
}

// A saved offset beyond this model's range ends the load with the setter's text.
TEST_F(BaslerSettingsTest, LoadRefusesAnOffsetOutOfRange) {
  TbBaslerA202K lCamera(&mGrabber, TbBaslerA202KLimits(), sKeyBaslerA202K);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("basler_a202k"), 0u);
  ASSERT_EQ(mDocument.GotoElement("offset_x"), 0u);
  // The saved offset is swapped for 1001, one above the largest value the A202K takes. The new
  // element is not entered when it is created, so two steps up, out of basler_a202k and camera,
  // return to the start.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement("offset_x", USHORT{1001}), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  EXPECT_EQ(lCamera.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid horizontal offset, must be between 0 and 1000.");
}

TEST_F(BaslerSettingsTest, A202KPageShowsAndApplies) {
  TbBaslerA202K lCamera(&mGrabber, TbBaslerA202KLimits(), sKeyBaslerA202K);
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(20000), 0u);
  ASSERT_EQ(lCamera.SetFrameRate(25.0), 0u);
  // The two taps get different values, 300 and 301 here and 7 and 8 below, so a page that mixed up
  // left and right would fail.
  ASSERT_EQ(lCamera.SetGain(1, 300), 0u);
  ASSERT_EQ(lCamera.SetGain(2, 301), 0u);
  ASSERT_EQ(lCamera.SetOffset(1, 7), 0u);
  ASSERT_EQ(lCamera.SetOffset(2, 8), 0u);
  ASSERT_EQ(lCamera.SetDigitalShift(2), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(1), 0u);
  ASSERT_EQ(lCamera.SetImageFlip(true), 0u);
  mCamera.ClearReceived();
  // The expectations in the script run only if the dialog opens. This flag turns a dialog that
  // never appeared into a failure instead of a silent pass.
  bool lScripted = false;
  using P = TbBaslerPage;
  // The script has to be in place before ShowDialog, which runs it while the sheet is open and
  // returns only afterwards.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Basler A202K"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // The list index is not the mode number: mode 3 shows as entry 2, and choosing entry 1 further
    // down yields mode 2.
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 2);
    EXPECT_EQ(lPage.Items(P::IDC_CONTROL_MODE),
              (std::vector<std::string>{"Free-Run, Programmable", "Ex Sync, Level-Controlled", "Ex Sync, Programmable"}));
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "20000");
    // Compared as a number, so the test does not depend on how many decimals the page prints.
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_FRAME_RATE)), 25.0);
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_LEFT), "300");
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_RIGHT), "301");
    EXPECT_EQ(lPage.Text(P::IDC_OFFSET_LEFT), "7");
    EXPECT_EQ(lPage.Text(P::IDC_OFFSET_RIGHT), "8");
    EXPECT_EQ(lPage.Selection(P::IDC_DIGITAL_SHIFT), 2);
    EXPECT_EQ(lPage.Selection(P::IDC_TEST_PATTERN), 1);
    EXPECT_TRUE(lPage.IsChecked(P::IDC_MIRROR_IMAGE));
    // The frame rate is bounded by whole numbers: 48.5 is refused, the sheet stays.
    ASSERT_TRUE(lPage.Type(P::IDC_FRAME_RATE, "48.5"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_FRAME_RATE, "10"));
    ASSERT_TRUE(lAgain.Select(P::IDC_CONTROL_MODE, 1));
    ASSERT_TRUE(lAgain.Type(P::IDC_EXPOSURE, "1000"));
    ASSERT_TRUE(lAgain.Type(P::IDC_GAIN_RIGHT, "512"));
    ASSERT_TRUE(lAgain.Type(P::IDC_OFFSET_RIGHT, "9"));
    // The flip was switched on above, so this one click clears the box, and both the getter and
    // the camera must report it off.
    ASSERT_TRUE(lAgain.Click(P::IDC_MIRROR_IMAGE));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  std::vector<std::string> lMessages;
  // Other kinds of prompt are passed over. Exactly one message box is expected, the one for 48.5,
  // so the second OK must have gone through without a complaint.
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lMessages.push_back(lPrompt.mText);
  }
  EXPECT_EQ(lMessages, std::vector<std::string>{"Please enter a number between 0 and 48."});
  ULONG lMode = 0;
  ULONG lExposure = 0;
  double lFrameRate = 0;
  SHORT lValue = 0;
  // Starts as true so that a getter that wrote nothing would fail the check for false.
  bool lFlip = true;
  lCamera.GetSynchronizationMode(lMode);
  lCamera.GetExposureTime(lExposure);
  lCamera.GetFrameRate(lFrameRate);
  EXPECT_EQ(lMode, 2u);
  EXPECT_EQ(lExposure, 1000u);
  EXPECT_EQ(lFrameRate, 10.0);
  lCamera.GetGain(2, lValue);
  EXPECT_EQ(lValue, 512);
  lCamera.GetOffset(2, lValue);
  EXPECT_EQ(lValue, 9);
  lCamera.GetImageFlip(lFlip);
  EXPECT_FALSE(lFlip);
  // Applied and sent: the camera holds the new settings.
  EXPECT_EQ(mCamera.Value(0xA0), 4);
  EXPECT_EQ(mCamera.Value(0xA6), 1000);
  // At 10 frames per second a frame lasts 100000 microseconds; less the exposure of 1000, 99000
  // remain for this register.
  EXPECT_EQ(mCamera.Value(0xA7), 99000);
  EXPECT_EQ(mCamera.Value(0x82), 512);
  EXPECT_EQ(mCamera.Value(0x83), 9);
  EXPECT_EQ(mCamera.Value(0xC1), 0);
}

// The A102K page has one tap's gain and offset and no mirror image; with the sheet's user data
// set it stores without sending.
TEST_F(BaslerSettingsTest, A102KPageStoresWithoutSending) {
  TbBaslerA202K lCamera(&mGrabber, TbBaslerA102KLimits(), sKeyBaslerA102K);
  mCamera.ClearReceived();
  using P = TbBaslerPage;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Basler A102K"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.Has(P::IDC_MIRROR_IMAGE));
    EXPECT_FALSE(lPage.Has(P::IDC_GAIN_RIGHT));
    EXPECT_FALSE(lPage.Has(P::IDC_OFFSET_RIGHT));
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN_LEFT, "1024"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());  // beyond 1023
    // The refused 1024 left the sheet open, so the same run can go on with 1023, the largest gain
    // the page takes.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN_LEFT, "1023"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 1023);
  // The gain has reached the camera object, as the getter shows, yet no byte has gone to the
  // camera since the object was built.
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

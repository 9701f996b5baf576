// The CV-A33CL in the plug-in frame: hook order, its XML element, the property sheet with its
// page, and store-only versus send.
#include <unistd.h>

#include "JAITestSupport.h"
#include "TbParameterAccess.h"
#include "TbXMLDocument.h"

namespace {

using Commands = std::vector<std::string>;

// Notes where the grabber's window stood when the model's own update ran.
class TbSpyCamera : public TbJAICVA33CL {
 public:
  using TbJAICVA33CL::TbJAICVA33CL;
  ULONG LocalUpdate(bool aFlag) const override {
    mGrabberOffsetAtLocal = TbGetParameterValue(GetGrabber(), TB_GRABBER_OFFSET_X);
    return TbJAICVA33CL::LocalUpdate(aFlag);
  }
  mutable ULONG mGrabberOffsetAtLocal = 0;
};

std::vector<std::string> ChildNames(TbXMLDocument& aDocument) {
  std::vector<std::string> lNames;
  if (aDocument.GotoFirstChild() != 0) return lNames;
  do {
    TbString lName;
    aDocument.GetName(lName);
    lNames.emplace_back(lName.c_str_ascii());
  } while (aDocument.GotoNextElement() == 0);
  aDocument.GotoParentElement();
  return lNames;
}

class JAIFrameTest : public JAICameraTest {
 protected:
  void SetUp() override {
    JAICameraTest::SetUp();
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "jai-" + std::to_string(getpid()) + ".xml").c_str())};
};

// The model's update runs before the base's grabber update.
TEST_F(JAIFrameTest, LocalUpdateRunsBeforeTheBaseUpdate) {
  TbSpyCamera lCamera(&mGrabber);
  mGrabber.SetParameter(TB_GRABBER_OFFSET_X, ULONG{999}, false);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(lCamera.mGrabberOffsetAtLocal, 999u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 15u);
}

// Saving twice leaves one camera element with one model element, after the base's own
// parameters and holding the second save's values; the model's settings are not among the
// base's parameters.
TEST_F(JAIFrameTest, SavingTwiceLeavesOneElement) {
  TbJAICVA33CL lCamera(&mGrabber);
  // The model name the registry gives a camera it creates; the element's type.
  ASSERT_EQ(lCamera.SetParameter(TB_CAMERA_MODEL, TbString("Jai CV A33CL"), false), 0u);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SetShutterSpeed(TbJAICVA33CL::SHUTTER_SPEED_20000, false), 0u);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  EXPECT_EQ(ChildNames(mDocument), std::vector<std::string>{"camera"});
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  TbString lType;
  EXPECT_EQ(mDocument.GetAttribute("type", lType), 0u);
  EXPECT_STREQ(lType.c_str_ascii(), "Jai CV A33CL");
  const std::vector<std::string> lChildren = ChildNames(mDocument);
  ASSERT_FALSE(lChildren.empty());
  EXPECT_EQ(lChildren.front(), "parameter");
  EXPECT_EQ(lChildren.back(), "jai_cva33cl");
  EXPECT_EQ(std::count(lChildren.begin(), lChildren.end(), "jai_cva33cl"), 1);
  EXPECT_NE(mDocument.GotoElement("parameter", "name", "auto_trigger"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_cva33cl"), 0u);
  EXPECT_EQ(ChildNames(mDocument), (std::vector<std::string>{"auto_trigger_mode", "auto_trigger", "trigger_input",
                                                             "trigger_polarity", "shutter_mode", "shutter_speed"}));
  UCHAR lSpeed = 0;
  EXPECT_EQ(mDocument.GetValue("shutter_speed", lSpeed), 0u);
  EXPECT_EQ(lSpeed, 7);
}

// Loading applies the element without sending; a second round trip changes nothing.
TEST_F(JAIFrameTest, LoadRoundTripSendsNothing) {
  TbJAICVA33CL lFirst(&mGrabber);
  lFirst.SetAutoTriggerMode(true);
  lFirst.SetAutoTriggerValue(321);
  lFirst.SetTriggerPolarity(TbJAICVA33CL::POSITIVE);
  lFirst.SetShutterMode(TbJAICVA33CL::SHUTTER_MODE_PROGRAMMABLE_EXPOSURE);
  lFirst.SetExposureTime(84);
  lFirst.SetGain(1, 9);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u);

  mPeer.Preset("GA", 2);
  TbJAICVA33CL lSecond(&mGrabber);
  mPeer.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  bool lAuto = false;
  USHORT lValue = 0;
  TbJAICVA33CL::Polarity lPolarity{};
  TbJAICVA33CL::ShutterMode lMode{};
  ULONG lExposure = 0;
  SHORT lGain = 0;
  lSecond.GetAutoTriggerMode(lAuto);
  lSecond.GetAutoTriggerValue(lValue);
  lSecond.GetTriggerPolarity(lPolarity);
  lSecond.GetShutterMode(lMode);
  lSecond.GetExposureTime(lExposure);
  lSecond.GetGain(1, lGain);
  EXPECT_TRUE(lAuto);
  EXPECT_EQ(lValue, 321);
  EXPECT_EQ(lPolarity, TbJAICVA33CL::POSITIVE);
  EXPECT_EQ(lMode, TbJAICVA33CL::SHUTTER_MODE_PROGRAMMABLE_EXPOSURE);
  EXPECT_EQ(lExposure, 84u);
  EXPECT_EQ(lGain, 9);
  TbString lName;
  mDocument.GetName(lName);
  EXPECT_STREQ(lName.c_str_ascii(), "Capture_Bench");  // the cursor is back

  ASSERT_EQ(lSecond.SaveToXML(mDocument), 0u);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u);
  lSecond.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 84u);
  mPeer.ClearReceived();
  ASSERT_EQ(lSecond.LocalUpdate(false), 0u);
  const Commands lCommands = mPeer.GetCommands();
  EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "PE=5"), lCommands.end());
}

TEST_F(JAIFrameTest, LoadFailures) {
  TbJAICVA33CL lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  TbJAICVA33CL lOther(&mGrabber);
  lOther.SetAutoTriggerValue(50);
  lOther.SetTriggerInput(TbJAICVA33CL::CAMERA_LINK_CC1);
  lOther.SetTriggerPolarity(TbJAICVA33CL::NEGATIVE);

  // One key missing: the document's error; the keys before it are applied.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_cva33cl"), 0u);
  ASSERT_EQ(mDocument.GotoElement("trigger_polarity"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_NOT_FOUND);
  USHORT lValue = 0;
  TbJAICVA33CL::TriggerInput lInput{};
  TbJAICVA33CL::Polarity lPolarity{};
  lOther.GetAutoTriggerValue(lValue);
  lOther.GetTriggerInput(lInput);
  lOther.GetTriggerPolarity(lPolarity);
  EXPECT_EQ(lValue, 100);
  EXPECT_EQ(lInput, TbJAICVA33CL::HIROSE_CONNECTOR);
  EXPECT_EQ(lPolarity, TbJAICVA33CL::NEGATIVE);
  TbString lName;
  mDocument.GetName(lName);
  EXPECT_STREQ(lName.c_str_ascii(), "Capture_Bench");

  // No model element: 9 and the text; nothing changes.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_cva33cl"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  lOther.SetAutoTriggerValue(60);
  EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lOther), "No settings for Jai CV A33 CL in XML");
  lOther.GetAutoTriggerValue(lValue);
  EXPECT_EQ(lValue, 60);

  // The base loads first: its failure comes back unchanged and the model's element is not read.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("parameter", "name", "SizeX"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement("parameter", "no number"), 0u);
  ASSERT_EQ(mDocument.GotoLastChild(), 0u);
  ASSERT_EQ(mDocument.SetAttribute("name", "SizeX"), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lOther), "Invalid value of parameter SizeX in XML");
  lOther.GetAutoTriggerValue(lValue);
  EXPECT_EQ(lValue, 60);
}

// The sheet: the base's page first, then the model's; the page shows the camera's values,
// follows the enable rules and the derived label, refuses a value out of range, and applies.
TEST_F(JAIFrameTest, PageShowsAppliesAndSends) {
  TbJAICVA33CL lCamera(&mGrabber);
  mPeer.ClearReceived();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Jai CV A33CL"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_GAIN), "5");
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_BLACK_LEVEL), "10");
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_EXPOSURE), "1680");
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_EXPOSURE_LINES), "100H");
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_AUTO_TRIGGER), "100");
    EXPECT_EQ(lPage.Selection(TbCVA33CLPage::IDC_TRIGGER_MODE), 1);
    EXPECT_EQ(lPage.Selection(TbCVA33CLPage::IDC_POLARITY), 0);
    EXPECT_EQ(lPage.Selection(TbCVA33CLPage::IDC_INPUT), 1);
    EXPECT_EQ(lPage.Selection(TbCVA33CLPage::IDC_SHUTTER_SPEED), 2);
    EXPECT_TRUE(lPage.IsChecked(TbCVA33CLPage::IDC_SHUTTER_NORMAL));
    // Normal shutter: the speed counts, the exposure does not; mode 1 has no auto trigger.
    EXPECT_TRUE(lPage.IsEnabled(TbCVA33CLPage::IDC_SHUTTER_SPEED));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_EXPOSURE));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_AUTO_TRIGGER));
    ASSERT_TRUE(lPage.Click(TbCVA33CLPage::IDC_SHUTTER_PROGRAMMABLE));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_SHUTTER_SPEED));
    EXPECT_TRUE(lPage.IsEnabled(TbCVA33CLPage::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(TbCVA33CLPage::IDC_TRIGGER_MODE, 3));
    EXPECT_TRUE(lPage.IsEnabled(TbCVA33CLPage::IDC_AUTO_TRIGGER));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(TbCVA33CLPage::IDC_TRIGGER_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_AUTO_TRIGGER));
    EXPECT_FALSE(lPage.IsEnabled(TbCVA33CLPage::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(TbCVA33CLPage::IDC_TRIGGER_MODE, 0));
    ASSERT_TRUE(lPage.Type(TbCVA33CLPage::IDC_EXPOSURE, "336"));
    EXPECT_EQ(lPage.Text(TbCVA33CLPage::IDC_EXPOSURE_LINES), "20H");
    // The calibration goes at once.
    ASSERT_TRUE(lPage.Click(TbCVA33CLPage::IDC_CALIBRATE));
    EXPECT_EQ(mPeer.GetCommands(), Commands{"CB=0"});
    // Out of range: the standard message, the sheet stays and nothing is applied.
    ASSERT_TRUE(lPage.Type(TbCVA33CLPage::IDC_GAIN, "12"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_FALSE(aSheet.HasEnded());
    ASSERT_TRUE(aSheet.Page().Type(TbCVA33CLPage::IDC_GAIN, "7"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  bool lRangeMessage = false;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) {
      lRangeMessage = lRangeMessage || lPrompt.mText == "Please enter an integer between 1 and 11.";
    }
  }
  EXPECT_TRUE(lRangeMessage);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 7);
  ULONG lMode = 9;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 0u);
  const Commands lCommands = mPeer.GetCommands();
  for (const char* lSent : {"GA=7", "SM=1", "TR=0", "PE=20"}) {
    EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), lSent), lCommands.end()) << lSent;
  }
}

// OK pressed while the base's page is active still validates the model's page: an edit out of
// range there keeps the sheet open and applies nothing.
TEST_F(JAIFrameTest, OkOnAnotherPageStillValidatesTheModelsPage) {
  TbJAICVA33CL lCamera(&mGrabber);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbCVA33CLPage::IDC_GAIN, "12"));
    ASSERT_TRUE(aSheet.SelectPage(0));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_FALSE(aSheet.HasEnded());
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbCVA33CLPage::IDC_GAIN, "6"));
    ASSERT_TRUE(aSheet.SelectPage(0));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  bool lRangeMessage = false;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    lRangeMessage = lRangeMessage || lPrompt.mText == "Please enter an integer between 1 and 11.";
  }
  EXPECT_TRUE(lRangeMessage);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 6);
  const Commands lCommands = mPeer.GetCommands();
  EXPECT_EQ(std::count(lCommands.begin(), lCommands.end(), "GA=6"), 1);
  EXPECT_EQ(std::count(lCommands.begin(), lCommands.end(), "GA=12"), 0);
}

// A non-zero user-data word on the sheet: the page's values are stored, nothing is sent.
TEST_F(JAIFrameTest, UserDataWordMeansStoreOnly) {
  TbJAICVA33CL lCamera(&mGrabber);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbCVA33CLPage::IDC_GAIN, "3"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 3);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// The base's page applies through the base, which writes the camera and the grabber; a page
// nobody made for this camera changes and sends nothing.
TEST_F(JAIFrameTest, OnApplyHandsOtherPagesToTheBase) {
  TbJAICVA33CL lCamera(&mGrabber);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(0));
    TbDialogDriver lPage = aSheet.Page();
    const std::vector<std::vector<std::string>> lRows = lPage.Rows(TbParameterRepositoryPage::IDC_PARAMETERS);
    int lSizeX = -1;
    for (size_t lRow = 0; lRow < lRows.size(); ++lRow) {
      if (!lRows[lRow].empty() && lRows[lRow][0] == "SizeX") lSizeX = static_cast<int>(lRow);
    }
    ASSERT_GE(lSizeX, 0) << lRows.size() << " rows";
    ASSERT_TRUE(lPage.SelectRow(TbParameterRepositoryPage::IDC_PARAMETERS, lSizeX));
    EXPECT_EQ(lPage.Text(TbParameterRepositoryPage::IDC_VALUE), "652");
    EXPECT_EQ(lPage.Text(TbParameterRepositoryPage::IDC_DESCRIPTION), "4 to 656");
    ASSERT_TRUE(lPage.Type(TbParameterRepositoryPage::IDC_VALUE, "320"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  USHORT lSize = 0;
  lCamera.GetSizeX(lSize);
  EXPECT_EQ(lSize, 320);
  const Commands lCommands = mPeer.GetCommands();
  EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "WW=320"), lCommands.end());
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_SIZE_X), 320u);

  CPropertyPage lForeign(TbCVA33CLPage::IDD);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// On a multicast slave the page changes nothing.
TEST_F(JAIFrameTest, MulticastSlaveAppliesNothing) {
  mDevice.SetMulticastSlave(true);
  TbJAICVA33CL lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbCVA33CLPage::IDC_GAIN, "4"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 1);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace

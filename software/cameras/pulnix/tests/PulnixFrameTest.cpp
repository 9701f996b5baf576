// The TM-4000 family and the TM-6710CL in the plug-in frame: their XML elements, their pages
// and the GE models as the registry offers them.
#include <unistd.h>

#include "PulnixTestSupport.h"
#include "TbCameraRegistry.h"
#include "TbPulnixGECreator.h"
#include "TbPulnixTM4000.h"
#include "TbPulnixTM4000Page.h"
#include "TbPulnixTM6710.h"
#include "TbTM6710Page.h"
#include "TbXMLDocument.h"
#include "VidletPulnixColonCamera.h"
#include "VidletPulnixTM6710Model.h"

namespace {

using tbhardware::VidletSerialFault;
using Commands = std::vector<std::string>;

// Lists the names of the current element's children in document order. A non-zero result from the
// document ends the walk. Without children the list is empty and there is no step back up, since
// none was made down.
std::vector<std::string> ChildNames(TbXMLDocument& aDocument) {
  std::vector<std::string> lNames;
  if (aDocument.GotoFirstChild() != 0) return lNames;
  do {
    TbString lName;
    aDocument.GetName(lName);
    lNames.emplace_back(lName.c_str_ascii());
  } while (aDocument.GotoNextElement() == 0);
  // Returns the cursor to the element it started from, because the callers count their own steps
  // up from there.
  aDocument.GotoParentElement();
  return lNames;
}

// Adds an XML document to the camera fixture, for either camera peer. The tests move the
// document's single cursor by hand and have to bring it back to the root before a camera loads
// from it.
template <typename Camera>
class PulnixFrameTest : public PulnixCameraTest<Camera> {
 protected:
  void SetUp() override {
    // The base's set-up comes first. The ASSERT after it keeps the test body from running if the
    // document has no root element to save into.
    PulnixCameraTest<Camera>::SetUp();
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  // The process id in the name keeps test processes that run side by side from sharing a file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "pulnix-frame-" + std::to_string(getpid()) + ".xml").c_str())};
};

class PulnixTM4000FrameTest : public PulnixFrameTest<tbhardware::VidletPulnixColonCamera> {
 protected:
  // 10-bit colour with two taps at 1920 x 1080, the same figures the registry test expects for the
  // model named below.
  TbCameraLimits mLimits = PulnixGELimits(10, true, 2, 1920, 1080);
  const TbString mName{"Pulnix TMC-2030GE (10-Bit)"};
};

// The element holds the model's settings in their order; loading applies them without sending
// and checks the values with the setters.
TEST_F(PulnixTM4000FrameTest, XmlRoundTrip) {
  TbPulnixTM4000 lFirst(&mGrabber, mName, mLimits);
  // The numbers differ from one another, so an element saved or loaded under another's name would
  // show.
  lFirst.SetShutterValue(6);
  lFirst.SetDirectShutterMode(true);
  lFirst.SetScanMode(TbPulnixTM4000::SM_HALF);
  lFirst.SetLookUpTableMode(TbPulnixTM4000::LUT_KNEE);
  lFirst.SetNegativeLUT(true);
  lFirst.SetKneeX1(1);
  lFirst.SetKneeY1(2);
  lFirst.SetKneeX2(3);
  lFirst.SetKneeY2(4);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_tm4000"), 0u);
  EXPECT_EQ(ChildNames(mDocument),
            (std::vector<std::string>{"auto_gain_channel_balance", "auto_calibration", "direct_shutter_mode",
                                      "shutter_value", "scan_mode", "lut_mode", "negative_lut", "knee_x1", "knee_y1",
                                      "knee_x2", "knee_y2"}));
  INT lScan = 0;
  EXPECT_EQ(mDocument.GetValue("scan_mode", lScan), 0u);
  // The scan mode is stored as the number of its enumerator: 0x42 is the character 'B', a letter
  // like the 'D' the peer holds for another scan mode in the page test.
  EXPECT_EQ(lScan, 0x42);
  // Two steps up, out of the model's element and out of "camera": loading looks for "camera" from
  // the root.
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();

  TbPulnixTM4000 lSecond(&mGrabber, mName, mLimits);
  // Cleared after the constructor, so that the check below sees nothing but what loading might
  // send.
  mPeer.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  UCHAR lByte = 0;
  bool lFlag = false;
  TbPulnixTM4000::ScanMode lMode{};
  TbPulnixTM4000::LookUpTableMode lTable{};
  lSecond.GetShutterValue(lByte);
  EXPECT_EQ(lByte, 6);
  lSecond.GetDirectShutterMode(lFlag);
  EXPECT_TRUE(lFlag);
  lSecond.GetScanMode(lMode);
  EXPECT_EQ(lMode, TbPulnixTM4000::SM_HALF);
  lSecond.GetLookUpTableMode(lTable);
  EXPECT_EQ(lTable, TbPulnixTM4000::LUT_KNEE);
  lSecond.GetNegativeLUT(lFlag);
  EXPECT_TRUE(lFlag);
  // The last of the saved elements, so loading has gone through to the end.
  lSecond.GetKneeY2(lByte);
  EXPECT_EQ(lByte, 4);

  // A scan mode of 0 is refused with the setter's text; the values before it are applied.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_tm4000"), 0u);
  ASSERT_EQ(mDocument.GotoElement("scan_mode"), 0u);
  // Replaces the element by one with a bad value. The two steps up that follow count on the cursor
  // being at "pulnix_tm4000" again after this.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement("scan_mode", "0"), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  // A new camera, so the shutter value 6 found in it afterwards can only come from the load that
  // failed.
  TbPulnixTM4000 lThird(&mGrabber, mName, mLimits);
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lThird), "Invalid scan mode");
  lThird.GetShutterValue(lByte);
  EXPECT_EQ(lByte, 6);

  // The refused load stopped inside the model's element, so the cursor has to be brought up by two
  // levels before the elements can be found again.
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_tm4000"), 0u);
  // Takes away the model's element but leaves "camera", so the load fails for the missing settings
  // and not for a missing camera.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lThird), "No settings for Pulnix TM-4000 in XML");
}

using P4 = TbPulnixTM4000Page;

// The sheet: the base's page, the model's titled with the model's name, the information page.
// The page shows the camera, follows its enable rules, applies the automatic functions at once
// and the rest on OK.
TEST_F(PulnixTM4000FrameTest, PageShowsAndApplies) {
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  // Drops what the constructor exchanged with the camera; the list of commands checked below must
  // hold the page's own only.
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(),
              (std::vector<std::string>{"Camera", "Pulnix TMC-2030GE (10-Bit)", "Pulnix Information"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P4::IDC_GAIN_A), "256");
    EXPECT_EQ(lPage.Text(P4::IDC_OFFSET_B), "64");
    EXPECT_EQ(lPage.Items(P4::IDC_SHUTTER_MODE),
              (std::vector<std::string>{"Free Run Programmable", "Ex Sync, Programmable", "Ex Sync, Level-Controled"}));
    EXPECT_EQ(lPage.Range(P4::IDC_DIRECT_SHUTTER_SPIN), (std::pair<int, int>{0, 2079}));
    // The knee points can be edited only with the knee table. Of the two shutter fields one at
    // most is enabled, as the direct mode decides.
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_KNEE_X1));
    EXPECT_TRUE(lPage.IsEnabled(P4::IDC_MANUAL_SHUTTER));
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_DIRECT_SHUTTER));
    EXPECT_TRUE(lPage.IsEnabled(P4::IDC_GAIN_B));
    ASSERT_TRUE(lPage.Select(P4::IDC_LUT_MODE, 2));
    EXPECT_TRUE(lPage.IsEnabled(P4::IDC_KNEE_Y2));
    ASSERT_TRUE(lPage.Click(P4::IDC_DIRECT_SHUTTER_MODE));
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_MANUAL_SHUTTER));
    EXPECT_TRUE(lPage.IsEnabled(P4::IDC_DIRECT_SHUTTER));
    // In the level-controlled mode neither shutter value applies, so the direct-mode box is locked
    // along with both fields.
    ASSERT_TRUE(lPage.Select(P4::IDC_SHUTTER_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_DIRECT_SHUTTER_MODE));
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_DIRECT_SHUTTER));
    EXPECT_FALSE(lPage.IsEnabled(P4::IDC_MANUAL_SHUTTER));
    // Back to a programmable mode. The direct mode is still checked, which is why the direct
    // shutter of 100 typed further down becomes the exposure.
    ASSERT_TRUE(lPage.Select(P4::IDC_SHUTTER_MODE, 1));
    // The automatic functions go at once; one the camera refuses is cleared again.
    ASSERT_TRUE(lPage.Click(P4::IDC_AUTO_GAIN_BALANCE));
    EXPECT_EQ(mPeer.GetCommands(), Commands{"EABL"});
    // With no acknowledgement the command fails, and the page has to take the tick out again so
    // that it does not show a state the camera never confirmed.
    mPeer.AddFault(VidletSerialFault::On(":EACL").NoAnswer());
    ASSERT_TRUE(lPage.Click(P4::IDC_AUTO_CALIBRATION));
    EXPECT_FALSE(lPage.IsChecked(P4::IDC_AUTO_CALIBRATION));
    // One above the limit of 767: the sheet must stay open, and the same page is then corrected
    // and accepted.
    ASSERT_TRUE(lPage.Type(P4::IDC_GAIN_A, "768"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(lPage.Type(P4::IDC_GAIN_A, "767"));
    ASSERT_TRUE(lPage.Type(P4::IDC_DIRECT_SHUTTER, "100"));
    ASSERT_TRUE(lPage.Type(P4::IDC_KNEE_X2, "200"));
    ASSERT_TRUE(lPage.Select(P4::IDC_SCAN_MODE, 3));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  // Exactly one message, that of the gain. The failed automatic calibration clears its box without
  // one.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Please enter an integer between 0 and 767."});
  // Starts as true, so that the false expected next must have been written by the getter.
  bool lFlag = true;
  lCamera.GetAutoCalibration(lFlag);
  EXPECT_FALSE(lFlag);
  lCamera.GetAutoGainChannelBalance(lFlag);
  EXPECT_TRUE(lFlag);
  const auto lState = mPeer.GetState();
  EXPECT_EQ(lState.mGain[0], 767);
  EXPECT_EQ(lState.mShutterMode, 'A');
  EXPECT_EQ(lState.mScanMode, 'D');
  // The knees lie in the order X1, Y1, X2, Y2, so index 2 is the X2 typed on the page.
  EXPECT_EQ(lState.mKnees[2], 200);
  EXPECT_EQ(lState.mLookUpTable, 'K');
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 100u);
}

// A non-zero user-data word on the sheet stores the page's values and sends nothing; a page
// the camera did not make goes to the base; a multicast slave applies nothing.
TEST_F(PulnixTM4000FrameTest, ApplyWithoutSending) {
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P4::IDC_OFFSET_A, "500"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lOffset = 0;
  lCamera.GetOffset(1, lOffset);
  // The value has reached the camera object although nothing went over the wire.
  EXPECT_EQ(lOffset, 500);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  // It uses the same template as the model's page but is another object, so the template's id
  // alone must not make the camera take it for its own.
  CPropertyPage lForeign(P4::IDD);
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());

  // Set before the camera is constructed, so that it is a slave from the start.
  mDevice.SetMulticastSlave(true);
  TbPulnixTM4000 lSlave(&mGrabber, mName, mLimits);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P4::IDC_OFFSET_A, "400"));
    aSheet.Ok();
  });
  EXPECT_EQ(lSlave.ShowDialog(nullptr), 0u);
  lSlave.GetOffset(1, lOffset);
  // lOffset still held 500 from the first camera; 0 shows that the getter wrote it and that the
  // typed 400 was not taken.
  EXPECT_EQ(lOffset, 0);
  // The record has not been cleared since before the first sheet, so the slave's constructor has
  // sent nothing either.
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

class PulnixTM6710FrameTest : public PulnixFrameTest<tbhardware::VidletPulnixTM6710Model> {
 protected:
  TbCameraLimits mLimits = PulnixTM6710Limits();
};

// The five settings are kept in the element and loaded without sending; a value the camera
// would refuse is refused on load.
TEST_F(PulnixTM6710FrameTest, XmlKeepsTheSettings) {
  // Register 9 packs several settings. 0xE3 stands for half clock, asynchronous shutter and
  // two-row binning among others, as the getters confirm after loading; register 10 holds the
  // shutter value.
  mPeer.Preset(9, 0xE3);
  mPeer.Preset(10, 5);
  TbPulnixTM6710 lFirst(&mGrabber, mLimits);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_TM6710cl"), 0u);
  EXPECT_EQ(ChildNames(mDocument), (std::vector<std::string>{"async_shutter", "shutter_value", "half_clock",
                                                             "scan_mode", "async_sync_out"}));
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  // With both registers at zero the second camera cannot get the settings from the peer, only from
  // the document.
  mPeer.Preset(9, 0x00);
  mPeer.Preset(10, 0);
  TbPulnixTM6710 lSecond(&mGrabber, mLimits);
  mPeer.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  bool lFlag = false;
  lSecond.GetHalfClock(lFlag);
  EXPECT_TRUE(lFlag);
  lSecond.GetAsyncShutterMode(lFlag);
  EXPECT_TRUE(lFlag);
  TbPulnixTM6710::ScanMode lScan{};
  lSecond.GetScanMode(lScan);
  EXPECT_EQ(lScan, TbPulnixTM6710::SCAN_TWO_ROW_BINNING);
  // Loading only stored the values; this sends them. Both registers must then be back at their
  // first contents, so no bit was lost on the way through the document.
  ASSERT_EQ(lSecond.UpdateToCamera(true), 0u) << ErrorText(lSecond);
  EXPECT_EQ(mPeer.Number(9), 0xE3);
  EXPECT_EQ(mPeer.Number(10), 5);

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("pulnix_TM6710cl"), 0u);
  ASSERT_EQ(mDocument.GotoElement("shutter_value"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  // A well-formed number above the limit of 9, so the refusal comes from the range check.
  ASSERT_EQ(mDocument.CreateElement("shutter_value", "12"), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  EXPECT_EQ(lSecond.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lSecond), "Invalid shutter value, must be from 0 to 9");
}

// A document that cannot make the model's element: CreateElement of it fails as an invalid
// name fails, leaving the document's error.
class TbRefusingDocument : public TbXMLDocument {
 public:
  using TbXMLDocument::TbXMLDocument;
  using TbXMLDocument::CreateElement;
  // Virtual, so the camera reaches it through the base reference that SaveToXML takes. The
  // using-declaration above keeps the other overloads visible, which this override would otherwise
  // hide.
  ULONG CreateElement(const TbString& aName) override {
    // An XML name cannot begin with a digit, so the base refuses it and sets its own error. Other
    // names pass through, which lets "camera" be created first.
    if (aName == TbString("pulnix_TM6710cl")) return TbXMLDocument::CreateElement(TbString("0 not a name"));
    return TbXMLDocument::CreateElement(aName);
  }
};

// Saving stops with the document's code and the model's text when its element cannot be made.
TEST_F(PulnixTM6710FrameTest, SaveReportsAnElementItCannotCreate) {
  TbRefusingDocument lDocument(
      TbString((::testing::TempDir() + "pulnix-refusing-" + std::to_string(getpid()) + ".xml").c_str()));
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  // The code is the document's and the text the camera's, so a caller learns both the cause and
  // the place.
  EXPECT_EQ(lCamera.SaveToXML(lDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Could not create TM-6710CL tag");
}

using P6 = TbTM6710Page;

// Every change on the page goes to the camera at once; OK applies nothing more.
TEST_F(PulnixTM6710FrameTest, PageSendsEachChange) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    // This model has no information page, unlike the TM-4000 family.
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Pulnix TM-6710CL"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P6::IDC_MAIN_GAIN), "128");
    EXPECT_EQ(lPage.Text(P6::IDC_VTOP), "16");
    EXPECT_EQ(lPage.Range(P6::IDC_DIAL_SPIN), (std::pair<int, int>{0, 9}));
    // Opening the page and filling its controls must not be mistaken for changes and sent.
    EXPECT_TRUE(mPeer.GetReceived().empty());
    ASSERT_TRUE(lPage.Type(P6::IDC_DIAL, "7"));
    ASSERT_TRUE(lPage.Select(P6::IDC_SCAN_MODE, 2));
    ASSERT_TRUE(lPage.Select(P6::IDC_SHUTTER_MODE, 1));
    ASSERT_TRUE(lPage.Click(P6::IDC_HALF_CLOCK));
    ASSERT_TRUE(lPage.Type(P6::IDC_GAIN_B, "255"));
    ASSERT_TRUE(lPage.Type(P6::IDC_OFFSET_A, "300"));  // refused by the page: nothing sent
    // The order is that of the changes. The dial goes out as SM7 in the manual mode; the switch to
    // the asynchronous shutter sends the same 7 again as SA7. The gain travels in hexadecimal, 255
    // as FF. The refused offset of 300 left no command.
    EXPECT_EQ(mPeer.GetCommands(), (Commands{"SM7", "N2", "SA7", "C1", "GBFF"}));
    // The refused 300 has to be replaced by a valid value before OK, which would otherwise find it
    // still in the field.
    ASSERT_TRUE(lPage.Type(P6::IDC_OFFSET_A, "3"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  TakeMessages();
  EXPECT_EQ(mPeer.Number(3), 0xFF);
  EXPECT_EQ(mPeer.Number(4), 3);
  EXPECT_EQ(mPeer.Number(9), 0xA1);
  EXPECT_EQ(mPeer.Number(10), 7);
}

class PulnixGETest : public PulnixCameraTest<tbhardware::VidletPulnixColonCamera> {};

// The GE models by sub-module: name, sizes, taps, gain channels and exactly their pixel types.
TEST_F(PulnixGETest, RegistrationsByModuleAndSubModule) {
  // The names here lack the tap count, which the loop adds. The variants differ from the plain
  // type by one part of the ID: 0x100000 for normalized and 0x400000 for packed, so 0x10002 gives
  // 0x110002 and 0x410002.
  const std::vector<std::pair<std::string, LONGLONG>> lMono8{{"Grayscale 8-bit", 0x10001}};
  const std::vector<std::pair<std::string, LONGLONG>> lMono10{
      {"Grayscale 10", 0x10002}, {"Grayscale 10, Normalized", 0x110002}, {"Grayscale 10, Packed", 0x410002}};
  const std::vector<std::pair<std::string, LONGLONG>> lColour8{{"Bayer GRBG 8-bit", 0x20010}, {"Bayer RGGB 8", 0x20013}};
  // Only GRBG has a packed variant; the exact count checked below would catch a packed RGGB entry.
  const std::vector<std::pair<std::string, LONGLONG>> lColour10{{"Bayer GRBG 10", 0x20011},
                                                                {"Bayer GRBG 10, Normalized", 0x120011},
                                                                {"Bayer GRBG 10, Packed", 0x420011},
                                                                {"Bayer RGGB 10", 0x20014},
                                                                {"Bayer RGGB 10, Normalized", 0x120014}};
  // The sub-modules follow a pattern: 8 times the model code plus 1, with 2 more for 10 bits and 4
  // more for colour. The TMC-2030GE with 10 bits has model code 6: 48 + 1 + 2 + 4 = 55.
  const struct {
    UCHAR mSubModule;
    const char* mName;
    ULONG mWidth;
    ULONG mHeight;
    UCHAR mTaps;
    const std::vector<std::pair<std::string, LONGLONG>>* mPixels;
  } lModels[] = {
      {9, "Pulnix TM-4000GE (8-Bit)", 2048, 2048, 2, &lMono8},
      {13, "Pulnix TMC-4000GE (8-Bit)", 2048, 2048, 2, &lColour8},
      {11, "Pulnix TM-4000GE (10-Bit)", 2048, 2048, 2, &lMono10},
      {15, "Pulnix TMC-4000GE (10-Bit)", 2048, 2048, 2, &lColour10},
      {17, "Pulnix TM-1405GE (8-Bit)", 1392, 1040, 1, &lMono8},
      {21, "Pulnix TMC-1405GE (8-Bit)", 1392, 1040, 1, &lColour8},
      {19, "Pulnix TM-1405GE (10-Bit)", 1392, 1040, 1, &lMono10},
      {23, "Pulnix TMC-1405GE (10-Bit)", 1392, 1040, 1, &lColour10},
      {25, "Pulnix TM-6740GE (8-Bit)", 640, 480, 2, &lMono8},
      {29, "Pulnix TMC-6740GE (8-Bit)", 640, 480, 2, &lColour8},
      {27, "Pulnix TM-6740GE (10-Bit)", 640, 480, 2, &lMono10},
      {31, "Pulnix TMC-6740GE (10-Bit)", 640, 480, 2, &lColour10},
      {33, "Pulnix TM-11000GE (8-Bit)", 4008, 2672, 2, &lMono8},
      {37, "Pulnix TMC-11000GE (8-Bit)", 4008, 2672, 2, &lColour8},
      {35, "Pulnix TM-11000GE (10-Bit)", 4008, 2672, 2, &lMono10},
      {39, "Pulnix TMC-11000GE (10-Bit)", 4008, 2672, 2, &lColour10},
      {41, "Pulnix TM-1060GE (8-Bit)", 1008, 1018, 2, &lMono8},
      {45, "Pulnix TMC-1060GE (8-Bit)", 1008, 1018, 2, &lColour8},
      {43, "Pulnix TM-1060GE (10-Bit)", 1008, 1018, 2, &lMono10},
      {47, "Pulnix TMC-1060GE (10-Bit)", 1008, 1018, 2, &lColour10},
      {49, "Pulnix TM-2030GE (8-Bit)", 1920, 1080, 2, &lMono8},
      {53, "Pulnix TMC-2030GE (8-Bit)", 1920, 1080, 2, &lColour8},
      {51, "Pulnix TM-2030GE (10-Bit)", 1920, 1080, 2, &lMono10},
      {55, "Pulnix TMC-2030GE (10-Bit)", 1920, 1080, 2, &lColour10},
  };
  // A slave sends nothing when it is constructed, so cameras of all these models can be made
  // against the one peer.
  mDevice.SetMulticastSlave(true);
  TbCameraRegistry lRegistry;
  for (const auto& lModel : lModels) {
    const ULONG lID = TbCameraRegistry::GetCameraID(PULNIX_GE_MODULE, lModel.mSubModule);
    // Exactly one entry, so no two registrations claim the same ID. FindCamera then sets the
    // registry's position, from which GetName and CreateCamera work.
    ASSERT_EQ(lRegistry.CountCameras(lID), 1u) << lModel.mName;
    ASSERT_EQ(lRegistry.FindCamera(lID), 0u);
    TbString lName;
    lRegistry.GetName(lName);
    EXPECT_STREQ(lName.c_str_ascii(), lModel.mName);
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(&lCamera, &mGrabber), 0u) << ErrorText(lRegistry);
    const TbCameraLimits& lLimits = lCamera->GetLimits();
    // Told by the address of the list and not by its contents, so a new colour list has to be
    // added here as well.
    const bool lColour = lModel.mPixels == &lColour8 || lModel.mPixels == &lColour10;
    EXPECT_EQ(lLimits.mMaxSizeX, lModel.mWidth) << lModel.mName;
    EXPECT_EQ(lLimits.mMaxSizeY, lModel.mHeight) << lModel.mName;
    // The largest offset leaves 4 pixels of the sensor: 2048 gives 2044.
    EXPECT_EQ(lLimits.mMaxOffsetX, lModel.mWidth - 4) << lModel.mName;
    EXPECT_EQ(lLimits.mMaxOffsetY, lModel.mHeight - 4) << lModel.mName;
    EXPECT_EQ(lLimits.mMaxDecimationBlockX, lColour ? 1 : 16) << lModel.mName;
    // Least and greatest are equal, so the tap count is fixed by the model, and there is one gain
    // for each tap.
    EXPECT_EQ(lLimits.mMinTapQuantity, lModel.mTaps) << lModel.mName;
    EXPECT_EQ(lLimits.mMaxTapQuantity, lModel.mTaps) << lModel.mName;
    EXPECT_EQ(lLimits.mGainQuantity, lModel.mTaps) << lModel.mName;
    // An ASSERT, because the loop below uses the same index in the expected list and must not run
    // past its end.
    ASSERT_EQ(lLimits.GetPixelTypeCount(), lModel.mPixels->size()) << lModel.mName;
    for (ULONG lAt = 0; lAt < lLimits.GetPixelTypeCount(); ++lAt) {
      const std::string lTaps = lModel.mTaps == 1 ? ", 1 tap" : ", 2 taps";
      EXPECT_EQ(lLimits.GetPixelTypeLabel(lAt), TbString((*lModel.mPixels)[lAt].first + lTaps)) << lModel.mName;
      EXPECT_EQ(lLimits.GetPixelTypeID(lAt), (*lModel.mPixels)[lAt].second) << lModel.mName;
      EXPECT_EQ(lLimits.GetPixelTypeTaps(lAt), lModel.mTaps) << lModel.mName;
    }
    // The registry hands the new camera over to the caller, who has to delete it.
    delete lCamera;
  }
  // Model code 0 in every combination is the generic model, with all 38 entries; model code 7
  // is nobody's.
  for (const UCHAR lSubModule : {0, 1, 3, 5, 7}) {
    ASSERT_EQ(lRegistry.FindCamera(TbCameraRegistry::GetCameraID(PULNIX_GE_MODULE, lSubModule)), 0u);
    TbString lName;
    lRegistry.GetName(lName);
    EXPECT_STREQ(lName.c_str_ascii(), "Pulnix TM[C]-XXXXGE");
  }
  TbCameraInterface* lGeneric = nullptr;
  // Creates from the entry the loop found last, sub-module 7.
  ASSERT_EQ(lRegistry.CreateCamera(&lGeneric, &mGrabber), 0u);
  EXPECT_EQ(lGeneric->GetLimits().GetPixelTypeCount(), 38u);
  EXPECT_EQ(lGeneric->GetLimits().GetPixelTypeLabel(0), TbString("Grayscale 8-bit, 1 tap"));
  EXPECT_EQ(lGeneric->GetLimits().GetPixelTypeLabel(37), TbString("Bayer RGGB 12, Normalized, 2 taps"));
  // The generic model is not tied to one sensor and accepts sizes far above those in the table.
  EXPECT_EQ(lGeneric->SetSizeX(16380), 0u);
  EXPECT_EQ(lGeneric->SetSizeY(16383), 0u);
  delete lGeneric;
  // 57 is 8 * 7 + 1, the first sub-module with model code 7.
  EXPECT_EQ(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(PULNIX_GE_MODULE, 57)), 0u);
  // A 12-bit depth takes the 12-bit sets and is not told apart in the sub-module.
  EXPECT_EQ(PulnixGESubModule(12, true, 1), PulnixGESubModule(8, true, 1));
  // Index 2 is the packed grey type, as in the 10-bit list, but with the 12-bit ID: 0x410003 in
  // place of 0x410002.
  EXPECT_EQ(PulnixGELimits(12, false, 1, 640, 480).GetPixelTypeID(2), 0x410003);
  // A depth of 16 gets the 8-bit sets: index 1 is the 8-bit Bayer RGGB type.
  EXPECT_EQ(PulnixGELimits(16, true, 2, 640, 480).GetPixelTypeID(1), 0x20013);
}

}  // namespace

/*
 * Supplies the settings page for the L301KC: a dialog template built in code, its registration,
 * and the checked transfer between controls and members. The camera class fills the members before
 * adding the page to the sheet and reads them back in its OnApply. The members hold plain control
 * values, such as combo positions, which the camera casts to its own types. After an apply the
 * camera rewrites exposure and line rate in the members, and AfterApply brings them to the screen.
 */
#include "TbBaslerL301KCPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbBaslerL301KCPage;

// The combo boxes are stored by position and passed on by a cast, so the order of their strings is
// part of the meaning: "Test image 6" becomes pattern 6, and the start lines must stand in the
// order of the camera's enumeration.
TbDialogTemplate PageTemplate() {
  return TbDialogTemplate{
      P::IDD,
      "Basler L301KC Settings",
      CSize(312, 330),
      {tbmfc::GroupBox("Synchronization"),
       tbmfc::Label("Control Mode"),
       tbbasler::ControlModeBox(P::IDC_CONTROL_MODE),
       tbmfc::Label("Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Line Rate"),
       tbmfc::Edit(P::IDC_LINE_RATE),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Image"),
       tbmfc::Label("Digital Shift"),
       tbbasler::DigitalShiftBox(P::IDC_DIGITAL_SHIFT),
       tbmfc::Label("Test Pattern"),
       tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"No test image", "Test image 1", "Test image 2", "Test image 3",
                                             "Test image 4", "Test image 5", "Test image 6"}),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Spatial Correction"),
       tbmfc::Label("Start Line"),
       tbmfc::ComboBox(P::IDC_START_LINE, {"Red Line", "Blue Line"}),
       tbmfc::Label("Delay"),
       tbmfc::Edit(P::IDC_DELAY, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Spin(P::IDC_DELAY_SPIN),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Gain"),
       tbmfc::Label("Red"),
       tbmfc::Edit(P::IDC_GAIN_RED, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Green"),
       tbmfc::Edit(P::IDC_GAIN_GREEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Blue"),
       tbmfc::Edit(P::IDC_GAIN_BLUE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Offset"),
       tbmfc::Label("Red"),
       tbmfc::Edit(P::IDC_OFFSET_RED, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Green"),
       tbmfc::Edit(P::IDC_OFFSET_GREEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Blue"),
       tbmfc::Edit(P::IDC_OFFSET_BLUE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox()}};
}

// Registered under the same module state that AddPropertyPage selects before it constructs the
// page.
const TbResourceRegistration sL301KCTemplate(AfxGetStaticModuleState(), PageTemplate());

// Red, green, blue in both tables: index 0 to 2 here is the index into mGain and mOffset and
// corresponds to the camera's channels 1 to 3.
constexpr int GAIN_CONTROLS[] = {P::IDC_GAIN_RED, P::IDC_GAIN_GREEN, P::IDC_GAIN_BLUE};
constexpr int OFFSET_CONTROLS[] = {P::IDC_OFFSET_RED, P::IDC_OFFSET_GREEN, P::IDC_OFFSET_BLUE};

}  // namespace

// The spin button has no entry of its own; a new delay is noticed through the text of its edit.
BEGIN_MESSAGE_MAP(TbBaslerL301KCPage, TbBaslerSettingsPage)
  ON_CBN_SELCHANGE(TbBaslerL301KCPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbBaslerL301KCPage::IDC_DIGITAL_SHIFT, OnChange)
  ON_CBN_SELCHANGE(TbBaslerL301KCPage::IDC_TEST_PATTERN, OnChange)
  ON_CBN_SELCHANGE(TbBaslerL301KCPage::IDC_START_LINE, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_LINE_RATE, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_DELAY, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_GAIN_RED, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_GAIN_GREEN, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_GAIN_BLUE, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_OFFSET_RED, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_OFFSET_GREEN, OnChange)
  ON_EN_CHANGE(TbBaslerL301KCPage::IDC_OFFSET_BLUE, OnChange)
END_MESSAGE_MAP()

TbBaslerL301KCPage::TbBaslerL301KCPage(TbCameraInterface* aCamera) : TbBaslerSettingsPage(IDD, aCamera) {}

TbBaslerL301KCPage::~TbBaslerL301KCPage() = default;

void TbBaslerL301KCPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  // The first exchange attaches mDelaySpin to its window, so InitControls can set the range only
  // after that.
  DDX_Control(aExchange, IDC_DELAY_SPIN, mDelaySpin);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  // These bounds are literals, unlike those of the L100K page, and must agree with
  // TbBaslerL301KC::Limits.
  DDV_MinMaxULong(aExchange, mExposureTime, 2, 16777215);
  DDX_Text(aExchange, IDC_LINE_RATE, mLineRate);
  // The bounds are floats like the member, to which the camera's double rate is cast before it
  // gets here.
  DDV_MinMaxFloat(aExchange, mLineRate, 0.0298f, 15151.0f);
  DDX_CBIndex(aExchange, IDC_DIGITAL_SHIFT, mDigitalShift);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_CBIndex(aExchange, IDC_START_LINE, mStartLine);
  DDX_Text(aExchange, IDC_DELAY, mDelay);
  DDV_MinMaxInt(aExchange, mDelay, 0, 16);
  for (int lAt = 0; lAt < 3; ++lAt) {
    // Exchange and check stay paired within one pass, so a refused number puts the focus on its
    // own edit and not on the last one of the group.
    DDX_Text(aExchange, GAIN_CONTROLS[lAt], mGain[lAt]);
    DDV_MinMaxLong(aExchange, mGain[lAt], 96, 1023);
  }
  for (int lAt = 0; lAt < 3; ++lAt) {
    DDX_Text(aExchange, OFFSET_CONTROLS[lAt], mOffset[lAt]);
    DDV_MinMaxLong(aExchange, mOffset[lAt], 0, 255);
  }
}

// The same range as the check in DoDataExchange, so the arrows cannot step to a value that is then
// refused.
void TbBaslerL301KCPage::InitControls() { mDelaySpin.SetRange(0, 16); }

// After a successful apply the controls show the values the camera holds now.
void TbBaslerL301KCPage::AfterApply() { UpdateData(FALSE); }

/*
 * Lets the user edit the settings of one camera on a property page and hands them back when they
 * are applied. The camera fills the page's members before the page is shown, and DoDataExchange
 * moves them to and from the controls and checks their ranges. Each edit leads to OnChange, which
 * greys out what does not apply and enables the Apply button. On OK or Apply the controls are read
 * into the members first, and then the camera's OnApply picks them up from there. The page counts
 * as applied only when both steps succeed.
 */
#include "TbAtmelCameliaM1Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace {

using P = TbAtmelCameliaM1Page;

// The same range, in microseconds, as the camera's own exposure limits; the two copies have to be
// kept equal.
constexpr ULONG MIN_EXPOSURE = 1000;
constexpr ULONG MAX_EXPOSURE = 2000000;
// Positions in combo boxes: the third control mode and the second shutter mode. Reordering those
// lists means changing these numbers.
constexpr int LEVEL_CONTROLLED = 2;
constexpr int SHUTTER_ACTIVE = 1;

// The order of the combo box entries carries meaning, because the selected position is the stored
// value: "20 ms" is delay 2. The bytes C2 B5 are the micro sign in UTF-8, and the doubled
// ampersand shows as one instead of marking a shortcut key.
TbDialogTemplate PageTemplate() {
  return TbDialogTemplate{
      P::IDD,
      "Atmel Camelia M1",
      CSize(312, 300),
      {tbmfc::GroupBox("Synchronization"),
       tbmfc::Label("Control Mode"),
       tbmfc::ComboBox(P::IDC_CONTROL_MODE,
                       {"Free-Run, Programmable", "Ex Sync, Programmable", "Ex Sync, Level-Controlled"}),
       tbmfc::Label("Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Red Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_RED_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Green Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_GREEN_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Blue Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_BLUE_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Image"),
       tbmfc::Label("Shutter Mode && Delay"),
       tbmfc::ComboBox(P::IDC_SHUTTER_MODE, {"Inactive (always open)", "Active", "Inactive (always closed)"}),
       tbmfc::ComboBox(P::IDC_SHUTTER_DELAY, {"1 ms", "10 ms", "20 ms", "40 ms"}),
       tbmfc::Label("Test Pattern"),
       tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"Sensor Image", "Pattern Image", "Sensor Image Filtered"}),
       tbmfc::CheckBox(P::IDC_ANTI_BLOOMING, "Anti-blooming"),
       tbmfc::CheckBox(P::IDC_COLOR_MODE, "Three Shot Color Mode"),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Gain && Offset"),
       tbmfc::Label("Gain"),
       tbmfc::Edit(P::IDC_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Offset"),
       tbmfc::Edit(P::IDC_OFFSET, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox()}};
}

// Built during static initialisation, because the page's constructor passes only the number IDD
// and the template has to be known by then.
const TbResourceRegistration sCameliaTemplate(AfxGetStaticModuleState(), PageTemplate());

}  // namespace

// Every input of the template reports to the same handler. A control added without an entry here
// would not enable Apply when edited.
BEGIN_MESSAGE_MAP(TbAtmelCameliaM1Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbAtmelCameliaM1Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbAtmelCameliaM1Page::IDC_SHUTTER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbAtmelCameliaM1Page::IDC_SHUTTER_DELAY, OnChange)
  ON_CBN_SELCHANGE(TbAtmelCameliaM1Page::IDC_TEST_PATTERN, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_RED_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_GREEN_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_BLUE_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbAtmelCameliaM1Page::IDC_OFFSET, OnChange)
  ON_BN_CLICKED(TbAtmelCameliaM1Page::IDC_COLOR_MODE, OnChange)
  ON_BN_CLICKED(TbAtmelCameliaM1Page::IDC_ANTI_BLOOMING, OnChange)
END_MESSAGE_MAP()

TbAtmelCameliaM1Page::TbAtmelCameliaM1Page(TbCameraInterface* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbAtmelCameliaM1Page::~TbAtmelCameliaM1Page() = default;

// Mode 3 is list entry 1, mode 2 is entry 2 and all others show as entry 0. SynchronizationModeOf
// undoes this for modes 0, 2 and 3.
int TbAtmelCameliaM1Page::ControlModeOf(ULONG aSynchronizationMode) {
  return aSynchronizationMode == 3 ? 1 : aSynchronizationMode == 2 ? 2 : 0;
}

ULONG TbAtmelCameliaM1Page::SynchronizationModeOf(int aControlMode) {
  return aControlMode == 1 ? 3 : aControlMode == 2 ? 2 : 0;
}

// Runs in both directions: members to controls when the page opens, controls to members on
// UpdateData(TRUE). The control objects are attached first, since EnableControls works through
// them.
void TbAtmelCameliaM1Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_EXPOSURE, mExposureEdit);
  DDX_Control(aExchange, IDC_RED_EXPOSURE, mRedEdit);
  DDX_Control(aExchange, IDC_GREEN_EXPOSURE, mGreenEdit);
  DDX_Control(aExchange, IDC_BLUE_EXPOSURE, mBlueEdit);
  DDX_Control(aExchange, IDC_SHUTTER_MODE, mShutterModeCombo);
  DDX_Control(aExchange, IDC_SHUTTER_DELAY, mShutterDelayCombo);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_Control(aExchange, IDC_COLOR_MODE, mColorModeCheck);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  // Each range check has to follow the exchange of its own field, because on failure MFC puts the
  // focus back on the control exchanged last. A failed check makes UpdateData return FALSE.
  DDV_MinMaxULong(aExchange, mExposureTime, MIN_EXPOSURE, MAX_EXPOSURE);
  DDX_Text(aExchange, IDC_RED_EXPOSURE, mRedExposureTime);
  DDV_MinMaxULong(aExchange, mRedExposureTime, MIN_EXPOSURE, MAX_EXPOSURE);
  DDX_Text(aExchange, IDC_GREEN_EXPOSURE, mGreenExposureTime);
  DDV_MinMaxULong(aExchange, mGreenExposureTime, MIN_EXPOSURE, MAX_EXPOSURE);
  DDX_Text(aExchange, IDC_BLUE_EXPOSURE, mBlueExposureTime);
  DDV_MinMaxULong(aExchange, mBlueExposureTime, MIN_EXPOSURE, MAX_EXPOSURE);
  DDX_CBIndex(aExchange, IDC_SHUTTER_MODE, mShutterMode);
  DDX_CBIndex(aExchange, IDC_SHUTTER_DELAY, mShutterDelay);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_Check(aExchange, IDC_COLOR_MODE, mColorMode);
  DDX_Check(aExchange, IDC_ANTI_BLOOMING, mAntiBlooming);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxULong(aExchange, mGain, 0, 928);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxULong(aExchange, mOffset, 0, 255);
}

// Exposure times are editable unless the control mode is level-controlled. The colour times also
// need a colour camera and the colour box ticked. The shutter delay is open only while the shutter
// is active.
void TbAtmelCameliaM1Page::EnableControls() {
  const bool lTimed = mControlModeCombo.GetCurSel() != LEVEL_CONTROLLED;
  const bool lColour = lTimed && !mMonochrome && mColorModeCheck.GetCheck() == 1;
  mExposureEdit.EnableWindow(lTimed);
  mRedEdit.EnableWindow(lColour);
  mGreenEdit.EnableWindow(lColour);
  mBlueEdit.EnableWindow(lColour);
  mShutterDelayCombo.EnableWindow(mShutterModeCombo.GetCurSel() == SHUTTER_ACTIVE);
}

BOOL TbAtmelCameliaM1Page::OnInitDialog() {
  // The base class runs the first data exchange, which attaches the control objects;
  // EnableControls would have no windows to work on before it.
  CPropertyPage::OnInitDialog();
  EnableControls();
  mColorModeCheck.EnableWindow(!mMonochrome);
  // Set last, so that change messages raised while the fields are being filled are ignored by
  // OnChange.
  mInitialized = true;
  return TRUE;
}

void TbAtmelCameliaM1Page::OnChange() {
  if (!mInitialized) return;
  EnableControls();
  SetModified(TRUE);
}

// Clears mApplied first and sets it again only after both the range checks and the camera's
// OnApply succeed, so each early return leaves it false.
void TbAtmelCameliaM1Page::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
BOOL TbAtmelCameliaM1Page::OnApply() {
  // OnOK returns nothing, so mApplied carries its outcome. FALSE tells the sheet to stay open.
  OnOK();
  return mApplied ? TRUE : FALSE;
}

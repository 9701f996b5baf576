/*
 * Shows the camera's settings on an MFC property page and keeps the controls consistent with one
 * another. The dialog layout is registered as a static object, and the camera fills the page's
 * public members before the dialog exists. DoDataExchange then moves those members to and from the
 * controls, checking number ranges on the way back. Edits only mark the page as modified and wait
 * for Apply, while the two automatic functions call the camera directly from their click handlers.
 * Change notifications are ignored until OnInitDialog has finished, because filling the controls
 * raises them too.
 */
#include "TbPulnixTM4000Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbPulnixTM4000.h"
#include "TbResultCodes.h"

namespace {

using P = TbPulnixTM4000Page;

// The order of the combo box entries is a contract: the exchange stores the entry's index, and
// ApplyEnableRules and the camera's page code compare it with fixed numbers. Index 2 is the
// level-controlled entry in the shutter list and "Knee" in the look-up list, so inserting an entry
// before them would change what those tests select. ES_NUMBER lets the user type digits only,
// which suits ranges that start at 0. The doubled ampersand in the caption displays as a single
// one.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Pulnix TM-4000",
        CSize(320, 230),
        {tbmfc::GroupBox("Shutter"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_SHUTTER_MODE,
                         {"Free Run Programmable", "Ex Sync, Programmable", "Ex Sync, Level-Controled"}),
         tbmfc::CheckBox(P::IDC_DIRECT_SHUTTER_MODE, "Direct Shutter Mode"),
         tbmfc::Label("Manual Shutter"),
         tbmfc::Edit(P::IDC_MANUAL_SHUTTER, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_MANUAL_SHUTTER_SPIN),
         tbmfc::Label("Direct Shutter"),
         tbmfc::Edit(P::IDC_DIRECT_SHUTTER, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_DIRECT_SHUTTER_SPIN),
         tbmfc::GroupBox("Gains && Image Generation"),
         tbmfc::Label("Scan Mode"),
         tbmfc::ComboBox(P::IDC_SCAN_MODE, {"Full", "Half", "Quarter", "Eight"}),
         tbmfc::CheckBox(P::IDC_TEST_PATTERN, "Test Pattern"),
         tbmfc::Label("Channel A (Gain, Offset)"),
         tbmfc::Edit(P::IDC_GAIN_A, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_GAIN_A_SPIN),
         tbmfc::Edit(P::IDC_OFFSET_A, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_OFFSET_A_SPIN),
         tbmfc::Label("Channel B (Gain, Offset)"),
         tbmfc::Edit(P::IDC_GAIN_B, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_GAIN_B_SPIN),
         tbmfc::Edit(P::IDC_OFFSET_B, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_OFFSET_B_SPIN),
         tbmfc::CheckBox(P::IDC_AUTO_GAIN_BALANCE, "Auto Gain Channel Balance"),
         tbmfc::CheckBox(P::IDC_AUTO_CALIBRATION, "Automatic Calibration"),
         tbmfc::GroupBox("Look-Up Table"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_LUT_MODE, {"Linear", "Gamma Correction 0.45", "Knee"}),
         tbmfc::CheckBox(P::IDC_NEGATIVE_LUT, "Negative LUT"),
         tbmfc::Label("Knee (X1, Y1, X2, Y2 )"),
         tbmfc::Edit(P::IDC_KNEE_X1, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_KNEE_Y1, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_KNEE_X2, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_KNEE_Y2, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::EndGroupBox()}});

// These maxima are used both for the spin ranges and for the checks in DoDataExchange, so an arrow
// click cannot produce a number that the exchange then rejects.
constexpr int DIRECT_SHUTTER_MAX = 2079;
constexpr int GAIN_MAX = 767;
constexpr int OFFSET_MAX = 511;

}  // namespace

// Every setting that waits for Apply is routed to OnChange. The two automatic functions have
// handlers of their own because they act at once and leave the page's modified state alone.
BEGIN_MESSAGE_MAP(TbPulnixTM4000Page, TbPulnixPage)
  ON_CBN_SELCHANGE(TbPulnixTM4000Page::IDC_SHUTTER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbPulnixTM4000Page::IDC_SCAN_MODE, OnChange)
  ON_CBN_SELCHANGE(TbPulnixTM4000Page::IDC_LUT_MODE, OnChange)
  ON_BN_CLICKED(TbPulnixTM4000Page::IDC_DIRECT_SHUTTER_MODE, OnChange)
  ON_BN_CLICKED(TbPulnixTM4000Page::IDC_NEGATIVE_LUT, OnChange)
  ON_BN_CLICKED(TbPulnixTM4000Page::IDC_TEST_PATTERN, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_MANUAL_SHUTTER, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_DIRECT_SHUTTER, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_GAIN_A, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_GAIN_B, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_OFFSET_A, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_OFFSET_B, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_KNEE_X1, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_KNEE_Y1, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_KNEE_X2, OnChange)
  ON_EN_CHANGE(TbPulnixTM4000Page::IDC_KNEE_Y2, OnChange)
  ON_BN_CLICKED(TbPulnixTM4000Page::IDC_AUTO_GAIN_BALANCE, OnAutoGainBalance)
  ON_BN_CLICKED(TbPulnixTM4000Page::IDC_AUTO_CALIBRATION, OnAutoCalibration)
END_MESSAGE_MAP()

TbPulnixTM4000Page::TbPulnixTM4000Page(TbPulnixTM4000* aCamera) : TbPulnixPage(IDD, aCamera), mCamera(aCamera) {}

TbPulnixTM4000Page::~TbPulnixTM4000Page() = default;

// Must run before the page is added to a sheet, since the title is taken from m_psp at that point.
void TbPulnixTM4000Page::SetTitle(const std::string& aTitle) {
  mTitle = aTitle;
  // The structure keeps only the pointer, so the text has to live in mTitle as long as the page
  // does; pointing at a caller's temporary would leave it dangling.
  m_psp.pszTitle = mTitle.c_str();
  // Without this flag Windows ignores pszTitle and uses the caption of the dialog template.
  m_psp.dwFlags |= PSP_USETITLE;
}

// Runs in both directions: from members to controls when the dialog opens, and back when the input
// is collected. On the way back a failed conversion or range check throws and ends the exchange,
// so members further down keep their former values.
void TbPulnixTM4000Page::DoDataExchange(CDataExchange* aExchange) {
  TbPulnixPage::DoDataExchange(aExchange);
  // Controls are attached before any value is moved. Only those that the enable rules, the spin
  // setup or the click handlers touch need a member; channel A's edits have none because nothing
  // here disables them.
  DDX_Control(aExchange, IDC_SHUTTER_MODE, mShutterModeCombo);
  DDX_Control(aExchange, IDC_LUT_MODE, mLUTModeCombo);
  DDX_Control(aExchange, IDC_DIRECT_SHUTTER_MODE, mDirectShutterCheck);
  DDX_Control(aExchange, IDC_AUTO_GAIN_BALANCE, mAutoGainBalanceCheck);
  DDX_Control(aExchange, IDC_AUTO_CALIBRATION, mAutoCalibrationCheck);
  DDX_Control(aExchange, IDC_MANUAL_SHUTTER, mManualShutterEdit);
  DDX_Control(aExchange, IDC_DIRECT_SHUTTER, mDirectShutterEdit);
  DDX_Control(aExchange, IDC_GAIN_B, mGainBEdit);
  DDX_Control(aExchange, IDC_OFFSET_B, mOffsetBEdit);
  // Shared by both loops below; the order X1, Y1, X2, Y2 must match mKneeEdits and lKnees.
  const int lKneeIds[] = {IDC_KNEE_X1, IDC_KNEE_Y1, IDC_KNEE_X2, IDC_KNEE_Y2};
  for (int lKnee = 0; lKnee < 4; ++lKnee) DDX_Control(aExchange, lKneeIds[lKnee], mKneeEdits[lKnee]);
  DDX_Control(aExchange, IDC_MANUAL_SHUTTER_SPIN, mManualShutterSpin);
  DDX_Control(aExchange, IDC_DIRECT_SHUTTER_SPIN, mDirectShutterSpin);
  DDX_Control(aExchange, IDC_GAIN_A_SPIN, mGainASpin);
  DDX_Control(aExchange, IDC_GAIN_B_SPIN, mGainBSpin);
  DDX_Control(aExchange, IDC_OFFSET_A_SPIN, mOffsetASpin);
  DDX_Control(aExchange, IDC_OFFSET_B_SPIN, mOffsetBSpin);
  DDX_CBIndex(aExchange, IDC_SHUTTER_MODE, mShutterMode);
  DDX_Check(aExchange, IDC_DIRECT_SHUTTER_MODE, mDirectShutterMode);
  DDX_Text(aExchange, IDC_MANUAL_SHUTTER, mManualShutter);
  // Each range check directly follows the transfer of its own field, because MFC puts the focus
  // back on the control exchanged last when the check fails.
  DDV_MinMaxInt(aExchange, mManualShutter, 0, 9);
  DDX_Text(aExchange, IDC_DIRECT_SHUTTER, mDirectShutter);
  DDV_MinMaxInt(aExchange, mDirectShutter, 0, DIRECT_SHUTTER_MAX);
  DDX_CBIndex(aExchange, IDC_SCAN_MODE, mScanMode);
  DDX_Check(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_Text(aExchange, IDC_GAIN_A, mGainA);
  DDV_MinMaxInt(aExchange, mGainA, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET_A, mOffsetA);
  DDV_MinMaxInt(aExchange, mOffsetA, 0, OFFSET_MAX);
  DDX_Text(aExchange, IDC_GAIN_B, mGainB);
  DDV_MinMaxInt(aExchange, mGainB, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET_B, mOffsetB);
  DDV_MinMaxInt(aExchange, mOffsetB, 0, OFFSET_MAX);
  DDX_Check(aExchange, IDC_AUTO_GAIN_BALANCE, mAutoGainBalance);
  DDX_Check(aExchange, IDC_AUTO_CALIBRATION, mAutoCalibration);
  DDX_CBIndex(aExchange, IDC_LUT_MODE, mLUTMode);
  DDX_Check(aExchange, IDC_NEGATIVE_LUT, mNegativeLUT);
  // Runs parallel to lKneeIds: index 2, for instance, pairs IDC_KNEE_X2 with mKneeX2.
  int* const lKnees[] = {&mKneeX1, &mKneeY1, &mKneeX2, &mKneeY2};
  for (int lKnee = 0; lKnee < 4; ++lKnee) {
    DDX_Text(aExchange, lKneeIds[lKnee], *lKnees[lKnee]);
    // The upper bound of 255 lets the camera narrow these values to UCHAR without loss.
    DDV_MinMaxInt(aExchange, *lKnees[lKnee], 0, 255);
  }
}

BOOL TbPulnixTM4000Page::OnInitDialog() {
  // Comes first because it runs the initial exchange, which attaches the control members used
  // below and fills in the values that ApplyEnableRules reads.
  TbPulnixPage::OnInitDialog();
  // An up-down control starts with a range of 100 to 0, so each one needs its own limits here.
  mManualShutterSpin.SetRange32(0, 9);
  mDirectShutterSpin.SetRange32(0, DIRECT_SHUTTER_MAX);
  mGainASpin.SetRange32(0, GAIN_MAX);
  mGainBSpin.SetRange32(0, GAIN_MAX);
  mOffsetASpin.SetRange32(0, OFFSET_MAX);
  mOffsetBSpin.SetRange32(0, OFFSET_MAX);
  ApplyEnableRules();
  // Done once is enough: ApplyEnableRules never touches channel B, so later changes cannot enable
  // these fields again.
  if (mSingleTap) {
    mGainBEdit.EnableWindow(FALSE);
    mOffsetBEdit.EnableWindow(FALSE);
    mGainBSpin.EnableWindow(FALSE);
    mOffsetBSpin.EnableWindow(FALSE);
  }
  // Set last, so that notifications raised while the fields were being filled do not mark the page
  // as modified.
  mInitialized = true;
  return TRUE;
}

// Reads the controls rather than the members, which are stale until the next exchange. At most one
// of the two shutter values is enabled: with entry 0 and the direct box ticked, the manual field
// is off and the direct one on; with entry 2 both are off and the box itself is disabled, whether
// ticked or not.
void TbPulnixTM4000Page::ApplyEnableRules() {
  const bool lKnee = mLUTModeCombo.GetCurSel() == 2;
  for (CEdit& lEdit : mKneeEdits) lEdit.EnableWindow(lKnee ? TRUE : FALSE);
  const bool lLevelControlled = mShutterModeCombo.GetCurSel() == 2;
  const bool lDirect = mDirectShutterCheck.GetCheck() == 1;
  mDirectShutterCheck.EnableWindow(lLevelControlled ? FALSE : TRUE);
  const BOOL lManual = !lLevelControlled && !lDirect ? TRUE : FALSE;
  const BOOL lDirectValue = !lLevelControlled && lDirect ? TRUE : FALSE;
  mManualShutterEdit.EnableWindow(lManual);
  mManualShutterSpin.EnableWindow(lManual);
  mDirectShutterEdit.EnableWindow(lDirectValue);
  mDirectShutterSpin.EnableWindow(lDirectValue);
}

void TbPulnixTM4000Page::OnChange() {
  // Edit controls send EN_CHANGE for text set by the program as well, so this also catches the
  // initial fill.
  if (!mInitialized) return;
  ApplyEnableRules();
  // Enables the sheet's Apply button; nothing is sent to the camera from here.
  SetModified(TRUE);
}

// The two automatic functions go to the camera at once; a box the camera did not take goes
// back to what the camera holds.
void TbPulnixTM4000Page::OnAutoGainBalance() {
  // The state comes from the control, since mAutoGainBalance does not follow a click until the
  // next exchange.
  const bool lOn = mAutoGainBalanceCheck.GetCheck() == 1;
  // SetCheck raises no click notification, so putting the box back does not call this handler
  // again.
  if (mCamera->SetAutoGainChannelBalance(lOn) != TB_RESULT_OK) mAutoGainBalanceCheck.SetCheck(lOn ? 0 : 1);
}

void TbPulnixTM4000Page::OnAutoCalibration() {
  const bool lOn = mAutoCalibrationCheck.GetCheck() == 1;
  // If switching on is refused, lOn is true and the box is cleared; if switching off is refused,
  // it is ticked again.
  if (mCamera->SetAutoCalibration(lOn) != TB_RESULT_OK) mAutoCalibrationCheck.SetCheck(lOn ? 0 : 1);
}

/*
 * Shows the camera's settings as a property page and returns them when the user confirms. The
 * camera fills the page's members before the sheet opens; the data exchange moves them into the
 * controls and later back, checking the numbers. OnOK then has the camera read the members, and
 * OnApply tells the sheet how that ended through mApplied. Combo boxes are exchanged by index, so
 * the order of their entries is part of the agreement with the camera class.
 */
#include "TbVCC8850CLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbResultCodes.h"
#include "TbVCC8850CL.h"

namespace {

using P = TbVCC8850CLPage;

// ES_NUMBER only keeps other characters from being typed; the range is checked in DoDataExchange.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
constexpr int NUMBER_MAX = 255;

// Registered during static initialization, so the template is known before a page is built with
// its id. In the mode lists an entry's position is the value stored, with one exception: entry 1
// of the synchronization list stands for mode 3.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "CIS VCC8850CL",
        CSize(312, 122),
        {tbmfc::GroupBox("Synchronization"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free Running, Programmable", "External Sync, Programmable"}),
         tbmfc::Label("Input Trigger Mode"),
         tbmfc::ComboBox(P::IDC_INPUT_TRIGGER_MODE, {"NEGATIVE", "POSITIVE"}),
         tbmfc::EndGroupBox(),
         tbmfc::GroupBox("Gains and Other parameters"),
         tbmfc::Label("Manual Gain Mode"),
         tbmfc::ComboBox(P::IDC_GAIN_MODE, {"0 - 0dB", "1 - +6dB", "2 - +12dB", "3 - MANUAL"}),
         tbmfc::Label("Manual Gain"),
         tbmfc::Edit(P::IDC_MANUAL_GAIN, NUMBER),
         tbmfc::Label("Manual R-Gain"),
         tbmfc::Edit(P::IDC_R_GAIN, NUMBER),
         tbmfc::Label("Manual B-Gain"),
         tbmfc::Edit(P::IDC_B_GAIN, NUMBER),
         tbmfc::Label("Manual Shutter High/Low"),
         tbmfc::Edit(P::IDC_MANUAL_SHUTTER_HIGH, NUMBER),
         tbmfc::Label("/"),
         tbmfc::Edit(P::IDC_MANUAL_SHUTTER_LOW, NUMBER),
         tbmfc::Label("White Balance Mode"),
         tbmfc::ComboBox(P::IDC_WHITE_BALANCE_MODE, {"0 - 2600K", "1 - 3600K", "2 - 5600K", "3 - 9000K", "4 - MANUAL"}),
         tbmfc::Label("E-Shutter Mode"),
         tbmfc::ComboBox(P::IDC_E_SHUTTER_MODE,
                         {"0 - 1/12s (OFF)", "1 - 1/30s", "2 - 1/60s", "3 - 1/100s", "4 - 1/120s", "5 - 1/250s",
                          "6 - 1/500s", "7 - 1/1000s", "8 - 1/2000s", "9 - 1/4000s", "10 - 1/6000s",
                          "11 - 1/12s (OFF)", "12 - 1/12s (OFF)", "13 - 1/12s (OFF)", "14 - 1/12s (OFF)",
                          "15 - 1/12s (OFF)", "16 - MANUAL"}),
         tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbVCC8850CLPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbVCC8850CLPage::IDC_SYNC_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVCC8850CLPage::IDC_INPUT_TRIGGER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVCC8850CLPage::IDC_WHITE_BALANCE_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVCC8850CLPage::IDC_E_SHUTTER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVCC8850CLPage::IDC_GAIN_MODE, OnChange)
  ON_EN_CHANGE(TbVCC8850CLPage::IDC_MANUAL_GAIN, OnChange)
  ON_EN_CHANGE(TbVCC8850CLPage::IDC_R_GAIN, OnChange)
  ON_EN_CHANGE(TbVCC8850CLPage::IDC_B_GAIN, OnChange)
  ON_EN_CHANGE(TbVCC8850CLPage::IDC_MANUAL_SHUTTER_HIGH, OnChange)
  ON_EN_CHANGE(TbVCC8850CLPage::IDC_MANUAL_SHUTTER_LOW, OnChange)
END_MESSAGE_MAP()

TbVCC8850CLPage::TbVCC8850CLPage(TbVCC8850CL* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVCC8850CLPage::~TbVCC8850CLPage() = default;

// Each range check directly follows the transfer of its own field, because MFC returns the focus
// to the control exchanged last. A failed check abandons the rest of the exchange and makes
// UpdateData return FALSE.
void TbVCC8850CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncModeCombo);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncModeIndex);
  DDX_CBIndex(aExchange, IDC_E_SHUTTER_MODE, mEShutterModeIndex);
  DDX_Text(aExchange, IDC_MANUAL_GAIN, mManualGain);
  DDV_MinMaxInt(aExchange, mManualGain, 0, NUMBER_MAX);
  DDX_Text(aExchange, IDC_R_GAIN, mRGain);
  DDV_MinMaxInt(aExchange, mRGain, 0, NUMBER_MAX);
  DDX_Text(aExchange, IDC_MANUAL_SHUTTER_HIGH, mManualShutterHigh);
  DDV_MinMaxInt(aExchange, mManualShutterHigh, 0, NUMBER_MAX);
  DDX_Text(aExchange, IDC_MANUAL_SHUTTER_LOW, mManualShutterLow);
  DDV_MinMaxInt(aExchange, mManualShutterLow, 0, NUMBER_MAX);
  DDX_CBIndex(aExchange, IDC_INPUT_TRIGGER_MODE, mInputTriggerModeIndex);
  DDX_CBIndex(aExchange, IDC_WHITE_BALANCE_MODE, mWhiteBalanceModeIndex);
  DDX_CBIndex(aExchange, IDC_GAIN_MODE, mGainModeIndex);
  DDX_Text(aExchange, IDC_B_GAIN, mBGain);
  DDV_MinMaxInt(aExchange, mBGain, 0, NUMBER_MAX);
}

BOOL TbVCC8850CLPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Set only after the base class has filled the controls. Filling the edit fields sends change
  // messages too, and those must not mark the page as modified.
  mInitialized = true;
  return TRUE;
}

void TbVCC8850CLPage::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbVCC8850CLPage::OnOK() {
  // Cleared first, so that both early returns below report a failure, even after an earlier
  // successful apply.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  // This fails also when the camera does not take the settings; the base class is then not told
  // that the page is done.
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so its outcome comes back in mApplied. FALSE tells the sheet that the
// changes were not accepted, and it stays open.
BOOL TbVCC8850CLPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

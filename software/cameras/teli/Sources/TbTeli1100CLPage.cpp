/*
 * Builds the settings page of the Teli CSB 1100CL and of models with a wider gain range. A static
 * registration supplies the dialog template under the page's IDD, and the constructor picks the
 * title and the top gain. DoDataExchange moves values between controls and fields, while Enable
 * reads the controls themselves to grey out what the chosen mode does not use. User edits arrive
 * in OnChange, which does nothing until OnInitDialog has finished.
 */
#include "TbTeli1100CLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbTeli1100CLPage;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
// Only a threshold: a limits top of 16 or less selects GAIN_MAX_1100CL, while one of 17 is used as
// it stands.
constexpr UINT GAIN_MAX_CSB1100CL_LIMITS = 16;

// The order of the control mode strings is part of the logic: their index is what DDX_CBIndex
// stores in mControlMode and what Enable compares with 0 and 1.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Teli CSB 1100CL",
                     CSize(312, 127),
                     {tbmfc::GroupBox("Exposure Settings"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Level-Controlled",
                                                            "Ex Sync, Programmable"}),
                      tbmfc::Label("Exposure Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, NUMBER),
                      tbmfc::CheckBox(P::IDC_TRIGGER_POSITIVE, "Trigger Positive"),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Miscellaneous Settings"),
                      tbmfc::Label("Gain"),
                      tbmfc::Edit(P::IDC_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_SPIN),
                      tbmfc::CheckBox(P::IDC_ROLLING_SHUTTER, "Rolling Shutter"),
                      tbmfc::CheckBox(P::IDC_PIXEL_CORRECTION, "Defective Pixel Correction"),
                      tbmfc::CheckBox(P::IDC_GAMMA, "Gamma Correction"),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbTeli1100CLPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbTeli1100CLPage::IDC_CONTROL_MODE, OnChange)
  ON_EN_CHANGE(TbTeli1100CLPage::IDC_EXPOSURE, OnChange)
  ON_BN_CLICKED(TbTeli1100CLPage::IDC_ROLLING_SHUTTER, OnChange)
  ON_EN_CHANGE(TbTeli1100CLPage::IDC_GAIN, OnChange)
  ON_BN_CLICKED(TbTeli1100CLPage::IDC_PIXEL_CORRECTION, OnChange)
  ON_BN_CLICKED(TbTeli1100CLPage::IDC_TRIGGER_POSITIVE, OnChange)
  ON_BN_CLICKED(TbTeli1100CLPage::IDC_GAMMA, OnChange)
END_MESSAGE_MAP()

// The CSB 1100CL (gain limits 0 .. 16) keeps the page's 0 .. 15; a wider model's gain runs to
// its limits' top, so a camera at a high gain can still be applied.
TbTeli1100CLPage::TbTeli1100CLPage(TbCameraInterface* aCamera, const std::string& aTitle, UINT aLimitsGainMax)
    : TbTeliPage(IDD, aCamera),
      mTitle(aTitle),
      mGainMax(aLimitsGainMax > GAIN_MAX_CSB1100CL_LIMITS ? aLimitsGainMax : GAIN_MAX_1100CL) {
  // m_psp keeps a bare pointer into mTitle, so the string must stay unchanged for as long as the
  // page is in use.
  m_psp.pszTitle = mTitle.c_str();
  m_psp.dwFlags |= PSP_USETITLE;
}

void TbTeli1100CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeList);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  // Each range check directly follows the DDX_Text of its own edit, because a failing DDV puts the
  // focus back on the control exchanged last.
  DDV_MinMaxUInt(aExchange, mExposure, EXPOSURE_MIN, EXPOSURE_MAX);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxUInt(aExchange, mGain, 0, mGainMax);
  DDX_Check(aExchange, IDC_ROLLING_SHUTTER, mRollingShutter);
  DDX_Check(aExchange, IDC_PIXEL_CORRECTION, mPixelCorrection);
  DDX_Check(aExchange, IDC_TRIGGER_POSITIVE, mTriggerPositive);
  DDX_Check(aExchange, IDC_GAMMA, mGamma);
}

BOOL TbTeli1100CLPage::OnInitDialog() {
  // The base call runs the first data exchange, which attaches mControlModeList and mGainSpin; the
  // lines below need both.
  CPropertyPage::OnInitDialog();
  // Uses the same top as the DDV check on mGain, so the spin cannot reach a value that validation
  // refuses.
  mGainSpin.SetRange32(0, static_cast<int>(mGainMax));
  Enable();
  mInitialized = true;
  return TRUE;
}

// Level-controlled sync leaves the exposure to the trigger; free run has no trigger.
void TbTeli1100CLPage::Enable() {
  // Asks the list box rather than mControlMode, which is refreshed only by a data exchange and
  // would lag behind the user's choice.
  const int lMode = mControlModeList.GetCurSel();
  EnableControl(IDC_EXPOSURE, lMode != 1);
  EnableControl(IDC_TRIGGER_POSITIVE, lMode > 0);
}

void TbTeli1100CLPage::OnChange() {
  if (!mInitialized) return;
  Enable();
  SetModified(TRUE);
}

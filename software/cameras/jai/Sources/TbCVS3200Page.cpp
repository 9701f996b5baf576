/*
 * Builds a second camera's settings page, with shutter, image and gain controls whose values pass
 * through DoDataExchange to the page's members. List positions double as setting values: they are
 * stored as they are and also compared with the camera class's constants to decide which fields
 * are enabled. The limits for iris level and manual white balance come from the camera class, the
 * other two from this page, and each one bounds both a validation and a spin. The spins and three
 * of the combo boxes must be attached by a data exchange before InitControls or ApplyEnableRules
 * uses them.
 */
#include "TbCVS3200Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbJAICVS3200.h"

namespace {

using P = TbCVS3200Page;

// Upper bounds for the two number fields whose limit is not taken from the camera class; the lower
// bound is 0 in both cases.
constexpr ULONG MAX_LUMINANCE = 255;
constexpr ULONG MAX_MANUAL_GAIN = 1023;

// The strings may be reworded freely, but their order may not change alone. "Manual" stands at
// position 1 of the white balance list and at position 3 of the gain list, and ApplyEnableRules
// compares those positions with WB_MANUAL and AGC_MANUAL.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Jai CV-S3200/3300",
        CSize(312, 190),
        {tbmfc::GroupBox("Exposure"),
         tbmfc::Label("Shutter Speed"),
         tbmfc::ComboBox(P::IDC_SHUTTER, {"CCD Iris", "Flickerless", "Off", "1/125", "1/250", "1/500", "1/1000",
                                          "1/2000", "1/4000", "1/10000"}),
         tbmfc::Label("Sensitivity"),
         tbmfc::ComboBox(P::IDC_SENSITIVITY, {"2 Fields", "4 Fields", "8 Fields (Off)", "16 Fields (Off)",
                                              "32 Fields (Off)", "64 Fields (Off)", "Off"}),
         tbmfc::Label("Iris level"),
         tbmfc::Edit(P::IDC_IRIS, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_IRIS_SPIN),
         tbmfc::Label("Luminance"),
         tbmfc::Edit(P::IDC_LUMINANCE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_LUMINANCE_SPIN),
         tbmfc::GroupBox("Image"),
         tbmfc::Label("Gamma Corr."),
         tbmfc::ComboBox(P::IDC_GAMMA, {"0.45", "0.6", "1.0"}),
         tbmfc::Label("White Balance"),
         tbmfc::ComboBox(P::IDC_WHITE_BALANCE, {"Automatic", "Manual", "One Push", "3200K", "4600K", "5200K"}),
         tbmfc::Label("Manual WB "),
         tbmfc::Edit(P::IDC_MANUAL_WB, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_MANUAL_WB_SPIN),
         tbmfc::Label("Backlight Comp."),
         tbmfc::ComboBox(P::IDC_BACKLIGHT, {"Off", "Pattern 1", "Pattern 2", "Pattern 3"}),
         tbmfc::CheckBox(P::IDC_MIRROR, "Mirror Image"),
         tbmfc::GroupBox("Automatic Gain Control"),
         tbmfc::Label("Gain Setup"),
         tbmfc::ComboBox(P::IDC_GAIN_SETUP, {"AGC ( Max 12 dB )", "AGC ( Max 24 dB )", "Off", "Manual"}),
         tbmfc::Label("Manual Gain"),
         tbmfc::Edit(P::IDC_MANUAL_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_MANUAL_GAIN_SPIN),
         tbmfc::EndGroupBox()}});

}  // namespace

// Each input of the template except the spins has an entry, so a new control needs one here as
// well as a line in DoDataExchange. EN_CHANGE also fires when code alters an edit's text, so
// loading the fields can call OnChange too.
BEGIN_MESSAGE_MAP(TbCVS3200Page, TbJAIPage)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_SHUTTER, OnChange)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_SENSITIVITY, OnChange)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_GAMMA, OnChange)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_WHITE_BALANCE, OnChange)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_GAIN_SETUP, OnChange)
  ON_CBN_SELCHANGE(TbCVS3200Page::IDC_BACKLIGHT, OnChange)
  ON_EN_CHANGE(TbCVS3200Page::IDC_IRIS, OnChange)
  ON_EN_CHANGE(TbCVS3200Page::IDC_LUMINANCE, OnChange)
  ON_EN_CHANGE(TbCVS3200Page::IDC_MANUAL_WB, OnChange)
  ON_EN_CHANGE(TbCVS3200Page::IDC_MANUAL_GAIN, OnChange)
  ON_BN_CLICKED(TbCVS3200Page::IDC_MIRROR, OnChange)
END_MESSAGE_MAP()

TbCVS3200Page::TbCVS3200Page(TbCameraInterface* aCamera) : TbJAIPage(IDD, aCamera) {}

TbCVS3200Page::~TbCVS3200Page() = default;

void TbCVS3200Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  // These three combo boxes are attached as controls because ApplyEnableRules reads their current
  // selection; the others are only exchanged by index.
  DDX_Control(aExchange, IDC_SHUTTER, mShutterCombo);
  DDX_Control(aExchange, IDC_WHITE_BALANCE, mWhiteBalanceCombo);
  DDX_Control(aExchange, IDC_GAIN_SETUP, mGainSetupCombo);
  DDX_Control(aExchange, IDC_IRIS_SPIN, mIrisSpin);
  DDX_Control(aExchange, IDC_LUMINANCE_SPIN, mLuminanceSpin);
  DDX_Control(aExchange, IDC_MANUAL_WB_SPIN, mManualWhiteBalanceSpin);
  DDX_Control(aExchange, IDC_MANUAL_GAIN_SPIN, mManualGainSpin);
  DDX_CBIndex(aExchange, IDC_SHUTTER, mShutter);
  DDX_CBIndex(aExchange, IDC_SENSITIVITY, mSensitivity);
  DDX_CBIndex(aExchange, IDC_GAMMA, mGamma);
  DDX_CBIndex(aExchange, IDC_WHITE_BALANCE, mWhiteBalance);
  DDX_CBIndex(aExchange, IDC_BACKLIGHT, mBacklight);
  DDX_CBIndex(aExchange, IDC_GAIN_SETUP, mGainControl);
  DDX_Check(aExchange, IDC_MIRROR, mMirror);
  DDX_Text(aExchange, IDC_IRIS, mIris);
  // Refuses a value above the limit when saving, and must stay right behind the transfer of the
  // same field so that the focus returns to it.
  DDV_MinMaxULong(aExchange, mIris, 0, TbJAICVS3200::MAX_LEVEL);
  DDX_Text(aExchange, IDC_LUMINANCE, mLuminance);
  DDV_MinMaxULong(aExchange, mLuminance, 0, MAX_LUMINANCE);
  DDX_Text(aExchange, IDC_MANUAL_WB, mManualWhiteBalance);
  DDV_MinMaxULong(aExchange, mManualWhiteBalance, 0, TbJAICVS3200::MAX_LEVEL);
  DDX_Text(aExchange, IDC_MANUAL_GAIN, mManualGain);
  DDV_MinMaxULong(aExchange, mManualGain, 0, MAX_MANUAL_GAIN);
}

// Repeats the bounds of the validation, so stepping with a spin cannot reach a number that saving
// would refuse.
void TbCVS3200Page::InitControls() {
  mIrisSpin.SetRange32(0, TbJAICVS3200::MAX_LEVEL);
  mLuminanceSpin.SetRange32(0, MAX_LUMINANCE);
  mManualWhiteBalanceSpin.SetRange32(0, TbJAICVS3200::MAX_LEVEL);
  mManualGainSpin.SetRange32(0, MAX_MANUAL_GAIN);
}

// Works from the live selections, so a field opens or closes before the page is saved. It changes
// only the enabled state: the number in a disabled field stays and is still exchanged and
// validated.
void TbCVS3200Page::ApplyEnableRules() {
  const int lShutter = mShutterCombo.GetCurSel();
  Enable(IDC_MANUAL_WB, mWhiteBalanceCombo.GetCurSel() == TbJAICVS3200::WB_MANUAL);
  Enable(IDC_MANUAL_GAIN, mGainSetupCombo.GetCurSel() == TbJAICVS3200::AGC_MANUAL);
  // Field integration only counts while no electronic shutter runs.
  Enable(IDC_SENSITIVITY, lShutter == TbJAICVS3200::SHUTTER_SPEED_IRIS || lShutter == TbJAICVS3200::SHUTTER_SPEED_OFF);
}

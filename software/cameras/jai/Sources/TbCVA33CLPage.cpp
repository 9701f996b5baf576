/*
 * Builds the settings page of a camera with shutter, trigger, gain and black level fields.
 * DoDataExchange carries values both ways between controls and members and checks their ranges,
 * taken from the camera's limits except for the auto trigger. InitControls gives the spins the
 * same ranges and needs the controls attached by the exchange first. ApplyEnableRules and
 * RefreshLabels work from what the controls show now, since the members may lag until the next
 * exchange. Calibration goes straight to the camera.
 */
#include "TbCVA33CLPage.h"

#include <cstdio>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbJAICVA33CL.h"
#include "TbResultCodes.h"

namespace {

using P = TbCVA33CLPage;

// Registered as the module loads, under the ID the constructor passes on. The exchange stores the
// index of a combo box string, so the order of the strings matters: trigger mode 3 is the auto
// trigger.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Jai CV A33CL",
        CSize(312, 205),
        {tbmfc::GroupBox("Shutter Mode"),
         tbmfc::RadioButton(P::IDC_SHUTTER_NORMAL, "Normal", true),
         tbmfc::RadioButton(P::IDC_SHUTTER_PROGRAMMABLE, "Programmable Exposure"),
         tbmfc::Label("Exposure (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_EXPOSURE_SPIN),
         tbmfc::Label("", P::IDC_EXPOSURE_LINES),
         tbmfc::Label("1H = 16.8\xC2\xB5s"),
         tbmfc::Label("Shutter Speed"),
         tbmfc::ComboBox(P::IDC_SHUTTER_SPEED, {"OFF", "1 / 250", "1 / 500", "1 / 1000", "1 / 2000", "1 / 5000",
                                                "1 / 10000", "1 / 20000"}),
         tbmfc::GroupBox("Trigger"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_TRIGGER_MODE, {"Normal (Free Running)", "ExSync, Edge Pre-select",
                                               "ExSync, Pulse Width", "ExSync, Auto Trigger"}),
         tbmfc::Label("Polarity"),
         tbmfc::ComboBox(P::IDC_POLARITY, {"Active Low", "Active High"}),
         tbmfc::Label("Input"),
         tbmfc::ComboBox(P::IDC_INPUT, {"Camera Link CC1", "Hirose 12 pin"}),
         tbmfc::Label("Auto Trigger"),
         tbmfc::Edit(P::IDC_AUTO_TRIGGER, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_AUTO_TRIGGER_SPIN),
         tbmfc::GroupBox("Miscellaneous"),
         tbmfc::Label("Gain"),
         tbmfc::Edit(P::IDC_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_GAIN_SPIN),
         tbmfc::Label("Black Level"),
         tbmfc::Edit(P::IDC_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_LEVEL_SPIN),
         tbmfc::PushButton(P::IDC_CALIBRATE, "Calibrate sensor"),
         tbmfc::EndGroupBox()}});

// Page constants rather than camera limits; the exchange and the spin must agree, so both read
// these.
constexpr ULONG AUTO_TRIGGER_MIN = 3;
constexpr ULONG AUTO_TRIGGER_MAX = 493;

}  // namespace

// Each value control leads to OnChange, and a message without an entry here goes on to the map of
// TbJAIPage.
BEGIN_MESSAGE_MAP(TbCVA33CLPage, TbJAIPage)
  ON_EN_CHANGE(TbCVA33CLPage::IDC_BLACK_LEVEL, OnChange)
  ON_EN_CHANGE(TbCVA33CLPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbCVA33CLPage::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbCVA33CLPage::IDC_AUTO_TRIGGER, OnChange)
  ON_CBN_SELCHANGE(TbCVA33CLPage::IDC_SHUTTER_SPEED, OnChange)
  ON_CBN_SELCHANGE(TbCVA33CLPage::IDC_TRIGGER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCVA33CLPage::IDC_POLARITY, OnChange)
  ON_CBN_SELCHANGE(TbCVA33CLPage::IDC_INPUT, OnChange)
  ON_BN_CLICKED(TbCVA33CLPage::IDC_SHUTTER_NORMAL, OnChange)
  ON_BN_CLICKED(TbCVA33CLPage::IDC_SHUTTER_PROGRAMMABLE, OnChange)
  ON_BN_CLICKED(TbCVA33CLPage::IDC_CALIBRATE, OnCalibrate)
END_MESSAGE_MAP()

TbCVA33CLPage::TbCVA33CLPage(TbCameraInterface* aCamera) : TbJAIPage(IDD, aCamera) {}

TbCVA33CLPage::~TbCVA33CLPage() = default;

void TbCVA33CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  DDX_Control(aExchange, IDC_EXPOSURE, mExposureEdit);
  DDX_Control(aExchange, IDC_AUTO_TRIGGER, mAutoTriggerEdit);
  DDX_Control(aExchange, IDC_SHUTTER_SPEED, mShutterSpeedCombo);
  DDX_Control(aExchange, IDC_TRIGGER_MODE, mTriggerModeCombo);
  DDX_Control(aExchange, IDC_EXPOSURE_SPIN, mExposureSpin);
  DDX_Control(aExchange, IDC_AUTO_TRIGGER_SPIN, mAutoTriggerSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Control(aExchange, IDC_BLACK_LEVEL_SPIN, mBlackLevelSpin);
  // The index in the radio group: 0 for Normal, 1 for Programmable Exposure.
  DDX_Radio(aExchange, IDC_SHUTTER_NORMAL, mShutterMode);
  DDX_CBIndex(aExchange, IDC_SHUTTER_SPEED, mShutterSpeed);
  DDX_CBIndex(aExchange, IDC_TRIGGER_MODE, mTriggerMode);
  DDX_CBIndex(aExchange, IDC_POLARITY, mPolarity);
  DDX_CBIndex(aExchange, IDC_INPUT, mInput);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  // Follows the DDX_Text of the same edit, as MFC requires: a failed check points at the edit last
  // exchanged. It also ends the exchange, so on a save the fields further down keep their old
  // values.
  DDV_MinMaxULong(aExchange, mExposure, lLimits.mMinExposureTime, lLimits.mMaxExposureTime);
  DDX_Text(aExchange, IDC_AUTO_TRIGGER, mAutoTrigger);
  DDV_MinMaxULong(aExchange, mAutoTrigger, AUTO_TRIGGER_MIN, AUTO_TRIGGER_MAX);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxLong(aExchange, mGain, lLimits.mMinGain, lLimits.mMaxGain);
  DDX_Text(aExchange, IDC_BLACK_LEVEL, mBlackLevel);
  DDV_MinMaxULong(aExchange, mBlackLevel, lLimits.mMinBlackLevel, lLimits.mMaxBlackLevel);
}

void TbCVA33CLPage::InitControls() {
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  mExposureSpin.SetRange32(static_cast<int>(lLimits.mMinExposureTime), static_cast<int>(lLimits.mMaxExposureTime));
  mAutoTriggerSpin.SetRange32(AUTO_TRIGGER_MIN, AUTO_TRIGGER_MAX);
  mGainSpin.SetRange32(lLimits.mMinGain, lLimits.mMaxGain);
  mBlackLevelSpin.SetRange32(lLimits.mMinBlackLevel, lLimits.mMaxBlackLevel);
}

void TbCVA33CLPage::ApplyEnableRules() {
  const bool lNormal = IsDlgButtonChecked(IDC_SHUTTER_NORMAL) == 1;
  const int lMode = mTriggerModeCombo.GetCurSel();
  mShutterSpeedCombo.EnableWindow(lNormal ? TRUE : FALSE);
  // The exposure applies in free running and edge pre-select only. With Programmable Exposure and
  // pulse width, mode 2, both this edit and the auto trigger are off; with no selection GetCurSel
  // gives -1 and the result is the same.
  mExposureEdit.EnableWindow(!lNormal && (lMode == 0 || lMode == 1) ? TRUE : FALSE);
  mAutoTriggerEdit.EnableWindow(lMode == 3 ? TRUE : FALSE);
}

// Turns the exposure into line periods, rounded down: 1000 µs gives 10000 / 168, shown as 59H. The
// product is formed in 64 bits, since ten times a large 32-bit exposure would overflow.
void TbCVA33CLPage::RefreshLabels() {
  BOOL lTranslated = FALSE;
  // An empty or unreadable edit yields 0, and the label then shows 0H.
  const UINT lExposure = GetDlgItemInt(IDC_EXPOSURE, &lTranslated, FALSE);
  char lText[32];
  // One line is 16.8 µs: whole lines in tenths of a microsecond.
  std::snprintf(lText, sizeof lText, "%uH", static_cast<unsigned>(ULONGLONG{lExposure} * 10 / 168));
  SetDlgItemText(IDC_EXPOSURE_LINES, lText);
}

void TbCVA33CLPage::OnCalibrate() {
  // A camera of another class makes the cast null and the button does nothing.
  if (auto* lCamera = dynamic_cast<TbJAICVA33CL*>(mCamera)) lCamera->CalibrateSensor();
}

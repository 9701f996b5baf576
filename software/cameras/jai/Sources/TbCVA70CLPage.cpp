/*
 * Builds the settings page of a camera whose shutter, trigger and gain modes decide which other
 * fields can be edited. DoDataExchange attaches the controls, then copies values in either
 * direction and checks the numeric ones. InitControls gives the spins the same ranges and so
 * relies on that attachment. ApplyEnableRules reads the current selections from the controls, so
 * it can follow a choice before the members have taken it over.
 */
#include "TbCVA70CLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbJAICVA70CL.h"

namespace {

using P = TbCVA70CLPage;

// The ranges of exposure, gain and black level are fixed here, not asked from the camera's limits,
// and serve both the exchange and the spins, so a change here moves both together.
constexpr ULONG EXPOSURE_MIN = 3;
constexpr ULONG EXPOSURE_MAX = 16700;
constexpr LONG GAIN_MIN = -50;
constexpr LONG GAIN_MAX = 150;
constexpr ULONG BLACK_LEVEL_MAX = 255;

// The combo boxes are exchanged by index, so inserting or reordering a string changes the meaning
// of the stored values and of the comparisons in ApplyEnableRules. The manual gain edit has no
// ES_NUMBER because its range starts at -50 and that style would refuse the minus sign.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Jai CV-A10CL",
        CSize(312, 241),
        {tbmfc::GroupBox("Shutter Mode"),
         tbmfc::RadioButton(P::IDC_SHUTTER_NORMAL, "Normal", true),
         tbmfc::RadioButton(P::IDC_SHUTTER_PROGRAMMABLE, "Programmable Exposure"),
         tbmfc::RadioButton(P::IDC_SHUTTER_AUTO, "Auto (uses AGC reference setting)"),
         tbmfc::Label("Shutter Speed"),
         tbmfc::ComboBox(P::IDC_SHUTTER_SPEED,
                         {"OFF", "1 / 100", "1 / 120", "1 / 250", "1 / 500", "1 / 1000", "1 / 2000", "1 / 4000",
                          "1 / 8000", "1 / 15000", "1 / 25000", "1 / 75000", "1 / 100000", "1 / 150000",
                          "1 / 300000"}),
         tbmfc::Label("Exposure (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_EXPOSURE_SPIN),
         tbmfc::GroupBox("Trigger"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_TRIGGER_MODE, {"Normal (Free Running)", "ExSync, Programmable",
                                               "ExSync, Level-Controlled", "ExSync, Sensor Gate",
                                               "Free Running, Restart-Continuous"}),
         tbmfc::CheckBox(P::IDC_SMEARLESS, "Smearless"),
         tbmfc::Label("Polarity"),
         tbmfc::ComboBox(P::IDC_POLARITY, {"Active Low", "Active High"}),
         tbmfc::Label("Input"),
         tbmfc::ComboBox(P::IDC_INPUT, {"Camera Link CC1", "Hirose 12 pin"}),
         tbmfc::GroupBox("Miscellaneous"),
         tbmfc::Label("Scan Mode"),
         tbmfc::ComboBox(P::IDC_SCAN_MODE, {"Full Frame", "1/2 Partial", "1/4 Partial", "1/8 Partial"}),
         tbmfc::Label("Gamma"),
         tbmfc::ComboBox(P::IDC_GAMMA, {"OFF (1)", "ON (0.45)"}),
         tbmfc::Label("Gain Mode"),
         tbmfc::ComboBox(P::IDC_GAIN_MODE, {"Manual", "AGC"}),
         tbmfc::Label("Manual Gain"),
         tbmfc::Edit(P::IDC_GAIN, ES_AUTOHSCROLL),
         tbmfc::Spin(P::IDC_GAIN_SPIN),
         tbmfc::Label("AGC Reference"),
         tbmfc::Edit(P::IDC_AGC_REFERENCE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_AGC_REFERENCE_SPIN),
         tbmfc::Label("Black Level"),
         tbmfc::Edit(P::IDC_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_LEVEL_SPIN),
         tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbCVA70CLPage, TbJAIPage)
  ON_EN_CHANGE(TbCVA70CLPage::IDC_BLACK_LEVEL, OnChange)
  ON_EN_CHANGE(TbCVA70CLPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbCVA70CLPage::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbCVA70CLPage::IDC_AGC_REFERENCE, OnChange)
  ON_BN_CLICKED(TbCVA70CLPage::IDC_SHUTTER_NORMAL, OnChange)
  ON_BN_CLICKED(TbCVA70CLPage::IDC_SHUTTER_PROGRAMMABLE, OnChange)
  ON_BN_CLICKED(TbCVA70CLPage::IDC_SHUTTER_AUTO, OnChange)
  ON_BN_CLICKED(TbCVA70CLPage::IDC_SMEARLESS, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_SHUTTER_SPEED, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_INPUT, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_TRIGGER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_POLARITY, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_GAMMA, OnChange)
  ON_CBN_SELCHANGE(TbCVA70CLPage::IDC_GAIN_MODE, OnChange)
END_MESSAGE_MAP()

TbCVA70CLPage::TbCVA70CLPage(TbCameraInterface* aCamera) : TbJAIPage(IDD, aCamera) {}

TbCVA70CLPage::~TbCVA70CLPage() = default;

void TbCVA70CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_TRIGGER_MODE, mTriggerModeCombo);
  DDX_Control(aExchange, IDC_GAIN_MODE, mGainModeCombo);
  DDX_Control(aExchange, IDC_EXPOSURE_SPIN, mExposureSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Control(aExchange, IDC_BLACK_LEVEL_SPIN, mBlackLevelSpin);
  DDX_Control(aExchange, IDC_AGC_REFERENCE_SPIN, mAGCReferenceSpin);
  // Names the first button of the group; mShutterMode then counts 0 Normal, 1 Programmable
  // Exposure, 2 Auto.
  DDX_Radio(aExchange, IDC_SHUTTER_NORMAL, mShutterMode);
  DDX_CBIndex(aExchange, IDC_SHUTTER_SPEED, mShutterSpeed);
  DDX_Check(aExchange, IDC_SMEARLESS, mSmearless);
  DDX_CBIndex(aExchange, IDC_TRIGGER_MODE, mTriggerMode);
  DDX_CBIndex(aExchange, IDC_POLARITY, mPolarity);
  DDX_CBIndex(aExchange, IDC_INPUT, mInput);
  DDX_CBIndex(aExchange, IDC_SCAN_MODE, mScanMode);
  DDX_CBIndex(aExchange, IDC_GAMMA, mGamma);
  DDX_CBIndex(aExchange, IDC_GAIN_MODE, mGainMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  // On a save, a value out of range, such as 2 or 16701, stops the exchange here and leaves the
  // later fields unsaved.
  DDV_MinMaxULong(aExchange, mExposure, EXPOSURE_MIN, EXPOSURE_MAX);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxLong(aExchange, mGain, GAIN_MIN, GAIN_MAX);
  DDX_Text(aExchange, IDC_BLACK_LEVEL, mBlackLevel);
  DDV_MinMaxULong(aExchange, mBlackLevel, 0, BLACK_LEVEL_MAX);
  DDX_Text(aExchange, IDC_AGC_REFERENCE, mAGCReference);
  // The AGC reference takes its bounds from the camera class, unlike the constants above.
  DDV_MinMaxULong(aExchange, mAGCReference, TbJAICVA70CL::AGC_REFERENCE_MIN, TbJAICVA70CL::AGC_REFERENCE_MAX);
}

void TbCVA70CLPage::InitControls() {
  mExposureSpin.SetRange32(EXPOSURE_MIN, EXPOSURE_MAX);
  mGainSpin.SetRange32(GAIN_MIN, GAIN_MAX);
  mBlackLevelSpin.SetRange32(0, BLACK_LEVEL_MAX);
  mAGCReferenceSpin.SetRange32(TbJAICVA70CL::AGC_REFERENCE_MIN, TbJAICVA70CL::AGC_REFERENCE_MAX);
}

void TbCVA70CLPage::ApplyEnableRules() {
  const int lTrigger = mTriggerModeCombo.GetCurSel();
  // The combo index is compared with the camera's own constants, so the order Manual, AGC has to
  // match them.
  const bool lAGC = mGainModeCombo.GetCurSel() == TbJAICVA70CL::GAIN_AGC;
  // Of the listed modes only index 0 turns this off; the other free running mode, index 4, leaves
  // it on.
  Enable(IDC_SMEARLESS, lTrigger != 0);
  Enable(IDC_SHUTTER_SPEED, IsDlgButtonChecked(IDC_SHUTTER_NORMAL) == 1);
  // Level-controlled triggering, index 2, rules out the programmed exposure: Programmable Exposure
  // with index 1 enables the edit, with index 2 it does not.
  Enable(IDC_EXPOSURE, IsDlgButtonChecked(IDC_SHUTTER_PROGRAMMABLE) == 1 && lTrigger != 2);
  Enable(IDC_GAIN, mGainModeCombo.GetCurSel() == TbJAICVA70CL::GAIN_MANUAL);
  // The auto shutter uses the AGC reference too, so with manual gain and auto shutter both the
  // gain and the reference can be edited.
  Enable(IDC_AGC_REFERENCE, lAGC || IsDlgButtonChecked(IDC_SHUTTER_AUTO) == 1);
}

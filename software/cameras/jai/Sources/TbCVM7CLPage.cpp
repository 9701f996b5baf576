/*
 * Builds a camera's settings page from a dialog template registered during static initialisation,
 * a message map that sends control changes to OnChange, and an exchange between controls and
 * members. Combo boxes are exchanged by list position, so the order of the template's strings
 * gives the stored numbers their meaning. One set of limits feeds both the validation in
 * DoDataExchange and the spin ranges in InitControls. InitControls and ApplyEnableRules work
 * through control members that DoDataExchange attaches, so a data exchange must have run before
 * either of them.
 */
#include "TbCVM7CLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbJAICVM7CL.h"

namespace {

using P = TbCVM7CLPage;

// Both bounds are inclusive and in microseconds, the unit on the exposure label. The validation
// and the spin share them, so a changed limit reaches both.
constexpr ULONG EXPOSURE_MIN = 94;
constexpr ULONG EXPOSURE_MAX = 41464;
constexpr ULONG GAIN_MAX = 510;
constexpr ULONG BLACK_LEVEL_MAX = 255;

// The signal-output list follows the setting's values: 0 sync, 1 EEN, 2 off.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Jai CV-M4/M7+CL",
        CSize(312, 241),
        {tbmfc::GroupBox("Shutter Mode"),
         tbmfc::RadioButton(P::IDC_SHUTTER_NORMAL, "Normal", true),
         tbmfc::RadioButton(P::IDC_SHUTTER_PROGRAMMABLE, "Programmable Exposure"),
         tbmfc::Label("Shutter Speed"),
         tbmfc::ComboBox(P::IDC_SHUTTER_SPEED, {"OFF", "1 / 50", "1 / 100", "1 / 200", "1 / 400", "1 / 800",
                                                "1 / 1500", "1 / 3000", "1 / 5500", "1 / 10000"}),
         tbmfc::Label("Exposure (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_EXPOSURE_SPIN),
         tbmfc::CheckBox(P::IDC_MULTIPLE_SHUTTER, "Multiple Shutter"),
         tbmfc::GroupBox("Trigger"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_TRIGGER_MODE, {"Normal (Free Running)", "ExSync, Programmable",
                                               "ExSync, Level-Controlled", "ExSync, Frame Delay Readout"}),
         tbmfc::CheckBox(P::IDC_SMEARLESS, "Smearless"),
         tbmfc::Label("Polarity"),
         tbmfc::ComboBox(P::IDC_POLARITY, {"Active Low", "Active High"}),
         tbmfc::Label("Input"),
         tbmfc::ComboBox(P::IDC_INPUT, {"Hirose 12 pin", "Camera Link CC1"}),
         tbmfc::GroupBox("Miscellaneous"),
         tbmfc::Label("Scan Mode"),
         tbmfc::ComboBox(P::IDC_SCAN_MODE, {"Full Frame", "1/2 Partial", "1/4 Partial", "1/8 Partial"}),
         tbmfc::Label("Manual Gain"),
         tbmfc::Edit(P::IDC_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_GAIN_SPIN),
         tbmfc::CheckBox(P::IDC_EXTERNAL_GAIN, "Rear Potentiometer Gain"),
         tbmfc::Label("Black Level"),
         tbmfc::Edit(P::IDC_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_LEVEL_SPIN),
         tbmfc::Label("Sync/EEN"),
         tbmfc::ComboBox(P::IDC_SIGNAL_OUTPUT, {"Sync", "EEN", "Off"}),
         tbmfc::Label("FEN, LEN, EEN Polarity"),
         tbmfc::ComboBox(P::IDC_EEN_POLARITY, {"Active Low", "Active High"}),
         tbmfc::EndGroupBox()}});

}  // namespace

// The scan mode does not mark the page modified.
BEGIN_MESSAGE_MAP(TbCVM7CLPage, TbJAIPage)
  ON_BN_CLICKED(TbCVM7CLPage::IDC_SHUTTER_NORMAL, OnChange)
  ON_BN_CLICKED(TbCVM7CLPage::IDC_SHUTTER_PROGRAMMABLE, OnChange)
  ON_BN_CLICKED(TbCVM7CLPage::IDC_MULTIPLE_SHUTTER, OnChange)
  ON_BN_CLICKED(TbCVM7CLPage::IDC_SMEARLESS, OnChange)
  ON_BN_CLICKED(TbCVM7CLPage::IDC_EXTERNAL_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_SHUTTER_SPEED, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_TRIGGER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_POLARITY, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_INPUT, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_SIGNAL_OUTPUT, OnChange)
  ON_CBN_SELCHANGE(TbCVM7CLPage::IDC_EEN_POLARITY, OnChange)
  ON_EN_CHANGE(TbCVM7CLPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbCVM7CLPage::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbCVM7CLPage::IDC_BLACK_LEVEL, OnChange)
END_MESSAGE_MAP()

TbCVM7CLPage::TbCVM7CLPage(TbCameraInterface* aCamera) : TbJAIPage(IDD, aCamera) {}

TbCVM7CLPage::~TbCVM7CLPage() = default;

// Runs in both directions: it fills the controls from the members, or the members from the
// controls when the page is saved. The DDX_Control lines come first because they bind the combo
// and spin objects that the other methods use.
void TbCVM7CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_TRIGGER_MODE, mTriggerModeCombo);
  DDX_Control(aExchange, IDC_EXPOSURE_SPIN, mExposureSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Control(aExchange, IDC_BLACK_LEVEL_SPIN, mBlackLevelSpin);
  // Takes the first button of the radio group: 0 is the normal shutter, 1 the programmable
  // exposure. The two buttons must stay adjacent in the template for this numbering to hold.
  DDX_Radio(aExchange, IDC_SHUTTER_NORMAL, mShutterMode);
  DDX_CBIndex(aExchange, IDC_SHUTTER_SPEED, mShutterSpeed);
  DDX_Check(aExchange, IDC_MULTIPLE_SHUTTER, mMultipleShutter);
  DDX_Check(aExchange, IDC_SMEARLESS, mSmearless);
  // The same combo box is bound twice, as a control for ApplyEnableRules to read live and as an
  // index for the stored setting.
  DDX_CBIndex(aExchange, IDC_TRIGGER_MODE, mTriggerMode);
  DDX_CBIndex(aExchange, IDC_POLARITY, mPolarity);
  DDX_CBIndex(aExchange, IDC_INPUT, mInput);
  DDX_CBIndex(aExchange, IDC_SCAN_MODE, mScanMode);
  DDX_Check(aExchange, IDC_EXTERNAL_GAIN, mExternalGain);
  DDX_CBIndex(aExchange, IDC_SIGNAL_OUTPUT, mSignalOutput);
  DDX_CBIndex(aExchange, IDC_EEN_POLARITY, mEENPolarity);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  // A range check has to follow the transfer of its own field directly, as a failure puts the
  // focus back on the field exchanged last. It also ends the exchange, so later fields keep their
  // old member values. Disabled fields are checked too.
  DDV_MinMaxULong(aExchange, mExposure, EXPOSURE_MIN, EXPOSURE_MAX);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxULong(aExchange, mGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_BLACK_LEVEL, mBlackLevel);
  DDV_MinMaxULong(aExchange, mBlackLevel, 0, BLACK_LEVEL_MAX);
}

// The spins reach exactly what the validation accepts.
void TbCVM7CLPage::InitControls() {
  // The 32-bit range call is needed here: 41464 lies above 32767, the most that the 16-bit
  // SetRange can take.
  mExposureSpin.SetRange32(EXPOSURE_MIN, EXPOSURE_MAX);
  mGainSpin.SetRange32(0, GAIN_MAX);
  mBlackLevelSpin.SetRange32(0, BLACK_LEVEL_MAX);
}

// Reads the controls themselves and not the members, so the rules follow a choice that has not
// been saved yet.
void TbCVM7CLPage::ApplyEnableRules() {
  const int lTrigger = mTriggerModeCombo.GetCurSel();
  // Position 3 is the frame delay readout entry of the trigger list; inserting an entry before it
  // would shift this rule.
  Enable(IDC_MULTIPLE_SHUTTER, lTrigger == 3);
  Enable(IDC_SMEARLESS, lTrigger != 0);
  Enable(IDC_SHUTTER_SPEED, IsDlgButtonChecked(IDC_SHUTTER_NORMAL) == 1);
  // Needs both conditions: with the programmable shutter chosen, trigger position 1 leaves the
  // exposure editable, while position 2, the level-controlled entry, disables it.
  Enable(IDC_EXPOSURE, IsDlgButtonChecked(IDC_SHUTTER_PROGRAMMABLE) == 1 && lTrigger != 2);
}

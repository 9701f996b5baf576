/*
 * Builds the settings page of a camera with shutter, trigger, partial scan, level and knee fields.
 * Five burst times share one edit: mBurst holds the values and mBurstIndex the one on show, and
 * DoDataExchange, ShowBurstTime and the two burst handlers work through that index, which must
 * stay within 0 to 4. A typed burst time is stored as it changes, while the other values wait for
 * an exchange. InitControls needs the spins attached by the exchange, and ApplyEnableRules reads
 * the controls themselves.
 */
#include "TbCVM2Page.h"

#include <cstdio>
#include <cstdlib>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbJAICVM2.h"

namespace {

using P = TbCVM2Page;

// The numeric edits with a spin: the edit, its spin and the range of both.
struct Ranged {
  int mEdit;
  int mSpin;
  int mMinimum;
  int mMaximum;
};
// The row number is also the index in mSpins, so a new row needs another element there. The same
// limits stand as literals in the range checks of DoDataExchange and have to be changed with
// these.
constexpr Ranged RANGED[] = {{P::IDC_GAIN_MASTER, P::IDC_GAIN_MASTER_SPIN, 0, 4095},
                             {P::IDC_GAIN_FINE, P::IDC_GAIN_FINE_SPIN, -2048, 2047},
                             {P::IDC_BLACK_MASTER, P::IDC_BLACK_MASTER_SPIN, 0, 1023},
                             {P::IDC_BLACK_FINE, P::IDC_BLACK_FINE_SPIN, -512, 511},
                             {P::IDC_KNEE_LEVEL, P::IDC_KNEE_LEVEL_SPIN, 0, 1023},
                             {P::IDC_KNEE_FINE, P::IDC_KNEE_FINE_SPIN, -512, 511}};

// The fine gain, fine black level and fine knee edits carry no ES_NUMBER, since their ranges go
// below 0 and need a minus sign; the burst time has none because it takes a decimal point. The
// order of the strings in a combo box gives the stored index.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Jai CV-M2",
        CSize(380, 260),
        {tbmfc::GroupBox("Shutter"),
         tbmfc::RadioButton(P::IDC_SHUTTER_NORMAL, "Normal", true),
         tbmfc::RadioButton(P::IDC_SHUTTER_PROGRAMMABLE, "Programmable Exposure"),
         tbmfc::Label("Shutter Speed"),
         tbmfc::ComboBox(P::IDC_SHUTTER_SPEED, {"OFF", "1 / 60", "1 / 120", "1 / 250", "1 / 500", "1 / 1000",
                                                "1 / 2000", "1 / 4000", "1 / 8000", "1 / 14000"}),
         tbmfc::Label("Exposure (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE),
         tbmfc::ComboBox(P::IDC_BURST, {"EPS Burst shutter 1", "EPS Burst shutter 2", "EPS Burst shutter 3",
                                        "EPS Burst shutter 4", "EPS Burst shutter 5"}),
         tbmfc::Edit(P::IDC_BURST_TIME),
         tbmfc::GroupBox("Trigger"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_TRIGGER_MODE,
                         {"Free Running, Normal", "ExSync, Edge pre-select", "Free Running, Restart continuous",
                          "ExSync, Pulse Width", "ExSync, Burst EPS (Edge Pre-select)",
                          "ExSync, PIV (Particle Image Velocimetry)"}),
         tbmfc::CheckBox(P::IDC_SENSOR_GATE, "Sensor Gate Control"),
         tbmfc::Label("Polarity"),
         tbmfc::ComboBox(P::IDC_POLARITY, {"Active Low", "Active High"}),
         tbmfc::CheckBox(P::IDC_LVAL_SYNC_ACCUM, "LVAL Sync. accum"),
         tbmfc::Label("Input"),
         tbmfc::ComboBox(P::IDC_INPUT, {"Camera Link CC1", "12 pin Hirose"}),
         tbmfc::GroupBox("Scan"),
         tbmfc::Label("Scan Mode"),
         tbmfc::ComboBox(P::IDC_SCAN_MODE, {"Full Frame", "1/2 Partial", "1/4 Partial", "1/8 Partial",
                                            "Programmable Partial Scan"}),
         tbmfc::Label("Partial Scan Start"),
         tbmfc::Edit(P::IDC_PARTIAL_START, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Label("Scan Height"),
         tbmfc::Edit(P::IDC_PARTIAL_HEIGHT, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::CheckBox(P::IDC_AUTO_DUAL_ADJUST, "Auto Dual Adjust"),
         tbmfc::GroupBox("Levels and Knee"),
         tbmfc::Label("Gamma"),
         tbmfc::ComboBox(P::IDC_GAMMA, {"OFF (1)", "ON (0.45)"}),
         tbmfc::CheckBox(P::IDC_EXTERNAL_GAIN, "Rear Potentiometer Gain"),
         tbmfc::Label("Gain Level Master"),
         tbmfc::Edit(P::IDC_GAIN_MASTER, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_GAIN_MASTER_SPIN),
         tbmfc::Label("Gain Level R fine"),
         tbmfc::Edit(P::IDC_GAIN_FINE),
         tbmfc::Spin(P::IDC_GAIN_FINE_SPIN),
         tbmfc::Label("Black Level Master"),
         tbmfc::Edit(P::IDC_BLACK_MASTER, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_MASTER_SPIN),
         tbmfc::Label("Black Level Fine"),
         tbmfc::Edit(P::IDC_BLACK_FINE),
         tbmfc::Spin(P::IDC_BLACK_FINE_SPIN),
         tbmfc::CheckBox(P::IDC_KNEE_SELECT, "Knee Select"),
         tbmfc::Label("Knee Level"),
         tbmfc::Edit(P::IDC_KNEE_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_KNEE_LEVEL_SPIN),
         tbmfc::Label("Knee Level Fine"),
         tbmfc::Edit(P::IDC_KNEE_FINE),
         tbmfc::Spin(P::IDC_KNEE_FINE_SPIN),
         tbmfc::EndGroupBox()}});

}  // namespace

// The burst choice and the burst time have handlers of their own because choosing a burst swaps
// the contents of the edit; the other entries go to OnChange.
BEGIN_MESSAGE_MAP(TbCVM2Page, TbJAIPage)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_BURST, OnBurstChosen)
  ON_EN_CHANGE(TbCVM2Page::IDC_BURST_TIME, OnBurstTimeChanged)
  ON_BN_CLICKED(TbCVM2Page::IDC_SHUTTER_NORMAL, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_SHUTTER_PROGRAMMABLE, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_SENSOR_GATE, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_LVAL_SYNC_ACCUM, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_AUTO_DUAL_ADJUST, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_EXTERNAL_GAIN, OnChange)
  ON_BN_CLICKED(TbCVM2Page::IDC_KNEE_SELECT, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_SHUTTER_SPEED, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_TRIGGER_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_POLARITY, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_INPUT, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_SCAN_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCVM2Page::IDC_GAMMA, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_PARTIAL_START, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_PARTIAL_HEIGHT, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_GAIN_MASTER, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_GAIN_FINE, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_BLACK_MASTER, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_BLACK_FINE, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_KNEE_LEVEL, OnChange)
  ON_EN_CHANGE(TbCVM2Page::IDC_KNEE_FINE, OnChange)
END_MESSAGE_MAP()

TbCVM2Page::TbCVM2Page(TbCameraInterface* aCamera) : TbJAIPage(IDD, aCamera) {}

TbCVM2Page::~TbCVM2Page() = default;

void TbCVM2Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SCAN_MODE, mScanModeCombo);
  DDX_Control(aExchange, IDC_BURST, mBurstCombo);
  for (size_t lAt = 0; lAt < std::size(RANGED); ++lAt) DDX_Control(aExchange, RANGED[lAt].mSpin, mSpins[lAt]);
  DDX_Radio(aExchange, IDC_SHUTTER_NORMAL, mShutterMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  DDX_CBIndex(aExchange, IDC_SHUTTER_SPEED, mShutterSpeed);
  // The index has to be exchanged before the burst time: on saving, the edit belongs to the burst
  // now selected in the combo box.
  DDX_CBIndex(aExchange, IDC_BURST, mBurstIndex);
  // An empty selection gives -1, which would address mBurst outside its bounds; it falls back to
  // the first burst.
  if (mBurstIndex < 0 || mBurstIndex > 4) mBurstIndex = 0;
  // Only the burst on show passes through here; the other four keep what OnBurstTimeChanged
  // stored.
  DDX_Text(aExchange, IDC_BURST_TIME, mBurst[mBurstIndex]);
  DDX_CBIndex(aExchange, IDC_TRIGGER_MODE, mTriggerMode);
  DDX_Check(aExchange, IDC_SENSOR_GATE, mSensorGate);
  DDX_CBIndex(aExchange, IDC_POLARITY, mPolarity);
  DDX_Check(aExchange, IDC_LVAL_SYNC_ACCUM, mLVALSyncAccum);
  DDX_CBIndex(aExchange, IDC_INPUT, mInput);
  DDX_CBIndex(aExchange, IDC_SCAN_MODE, mScanMode);
  DDX_Check(aExchange, IDC_AUTO_DUAL_ADJUST, mAutoDualAdjust);
  DDX_Text(aExchange, IDC_PARTIAL_START, mPartialScanStart);
  DDV_MinMaxULong(aExchange, mPartialScanStart, 1, 1151);
  DDX_Text(aExchange, IDC_PARTIAL_HEIGHT, mPartialScanHeight);
  DDV_MinMaxULong(aExchange, mPartialScanHeight, 50, 1200);
  DDX_CBIndex(aExchange, IDC_GAMMA, mGamma);
  DDX_Check(aExchange, IDC_EXTERNAL_GAIN, mExternalGain);
  DDX_Text(aExchange, IDC_GAIN_MASTER, mGainMaster);
  DDV_MinMaxULong(aExchange, mGainMaster, 0, 4095);
  DDX_Text(aExchange, IDC_GAIN_FINE, mGainFine);
  DDV_MinMaxLong(aExchange, mGainFine, -2048, 2047);
  DDX_Text(aExchange, IDC_BLACK_MASTER, mBlackMaster);
  DDV_MinMaxULong(aExchange, mBlackMaster, 0, 1023);
  DDX_Text(aExchange, IDC_BLACK_FINE, mBlackFine);
  DDV_MinMaxLong(aExchange, mBlackFine, -512, 511);
  DDX_Check(aExchange, IDC_KNEE_SELECT, mKneeSelect);
  DDX_Text(aExchange, IDC_KNEE_LEVEL, mKneeLevel);
  DDV_MinMaxULong(aExchange, mKneeLevel, 0, 1023);
  DDX_Text(aExchange, IDC_KNEE_FINE, mKneeFine);
  DDV_MinMaxLong(aExchange, mKneeFine, -512, 511);
}

void TbCVM2Page::InitControls() {
  for (size_t lAt = 0; lAt < std::size(RANGED); ++lAt) mSpins[lAt].SetRange32(RANGED[lAt].mMinimum, RANGED[lAt].mMaximum);
  // Puts the time in two-decimal form in place of the text the exchange wrote.
  ShowBurstTime();
}

void TbCVM2Page::ApplyEnableRules() {
  const bool lKnee = IsDlgButtonChecked(IDC_KNEE_SELECT) == 1;
  // Both partial scan fields count only for the programmable mode; the full frame and the fixed
  // 1/2, 1/4 and 1/8 modes leave them disabled.
  const bool lPartial = mScanModeCombo.GetCurSel() == TbJAICVM2::SCAN_MODE_PROG_PARTIAL_SCAN;
  Enable(IDC_KNEE_LEVEL, lKnee);
  Enable(IDC_KNEE_FINE, lKnee);
  Enable(IDC_PARTIAL_START, lPartial);
  Enable(IDC_PARTIAL_HEIGHT, lPartial);
}

void TbCVM2Page::ShowBurstTime() {
  char lText[32];
  // A time of 12.5 appears as 12.50. The edit holds the rounded text, while mBurst keeps its value
  // until the edit is read back.
  std::snprintf(lText, sizeof lText, "%.2f", mBurst[mBurstIndex]);
  SetDlgItemText(IDC_BURST_TIME, lText);
}

void TbCVM2Page::OnBurstChosen() {
  // Changes reported while the page is still being set up are not the user's choice.
  if (!IsInitialized()) return;
  const int lIndex = mBurstCombo.GetCurSel();
  // With nothing selected GetCurSel gives -1; the current burst then stays.
  if (lIndex < 0 || lIndex > 4) return;
  // Set before ShowBurstTime, which reads mBurst at this index. Writing the edit can also raise
  // EN_CHANGE, and OnBurstTimeChanged then stores the text under the new burst, not the old one.
  mBurstIndex = lIndex;
  ShowBurstTime();
}

// Only the burst time is taken from its edit: the other fields are validated on OK.
void TbCVM2Page::OnBurstTimeChanged() {
  // Without this guard the first filling of the edit could be taken for user input and mark the
  // page modified.
  if (!IsInitialized()) return;
  CString lText;
  GetDlgItemText(IDC_BURST_TIME, lText);
  char* lEnd = nullptr;
  const double lValue = std::strtod(lText.Str().c_str(), &lEnd);
  // The whole text has to be a number. An empty edit or a lone minus sign converts nothing, and
  // 12x stops at the x; in these cases the last good value stays in mBurst while the user is
  // typing.
  if (lEnd == lText.Str().c_str() || *lEnd != '\0') return;
  // Stored at each change, so a valid time is kept when another burst is chosen.
  mBurst[mBurstIndex] = lValue;
  SetModified(TRUE);
}

/*
 * Collects the TMC-6700CL's settings without sending them: edits only mark the page as modified,
 * and the camera class fills the fields before the page is shown and reads them back in its
 * OnApply. DoDataExchange moves the fields to and from the controls and checks their ranges, while
 * ApplyEnableRules greys out fields that the present choices make irrelevant. The color matrix and
 * the shutter presets are edited in modal dialogs that work on copies and write back on OK.
 * mInitialized keeps notifications during set-up from marking the page as modified.
 */
#include "TbTMC6700CLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbColorMatrix.h"
#include "TbPresetDialog.h"

namespace {

using P = TbTMC6700CLPage;

// Leaves out ES_NUMBER because that style refuses a minus sign, and several of these fields go
// down to -128. Other unwanted text is caught by the data exchange.
TbControlTemplate Number(int aId) { return tbmfc::Edit(aId, ES_AUTOHSCROLL); }

// The edge mode index is passed on unchanged as the camera's edge mode, so the order of those
// strings matters. The shutter mode index is translated by the camera class when the page is
// filled and applied.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Pulnix TMC-6700CL",
        CSize(320, 240),
        {tbmfc::GroupBox("Shutter"),
         tbmfc::Label("Mode"),
         tbmfc::ComboBox(P::IDC_MODE, {"Free Run Programmable", "Ex Sync, Programmable", "Ex Sync, Level-Controled"}),
         tbmfc::Label("Dial"),
         Number(P::IDC_DIAL),
         tbmfc::Spin(P::IDC_DIAL_SPIN),
         tbmfc::CheckBox(P::IDC_DIRECT_SHUTTER, "Direct Shutter Mode"),
         tbmfc::PushButton(P::IDC_PRESETS, "Shutter Dial Presets..."),
         tbmfc::GroupBox("Image Enhancement"),
         tbmfc::Label("Edge Enhancement"),
         tbmfc::ComboBox(P::IDC_EDGE_MODE, {"Off", "Horizontal", "Vertical", "Horizontal &Vertical"}),
         tbmfc::Label("Edge Enh. Level"),
         Number(P::IDC_EDGE_LEVEL),
         tbmfc::Spin(P::IDC_EDGE_LEVEL_SPIN),
         tbmfc::CheckBox(P::IDC_GAMMA, "Gamma Correction"),
         tbmfc::PushButton(P::IDC_COLOR_MATRIX, "Color Matrix..."),
         tbmfc::GroupBox("White Balance"),
         tbmfc::CheckBox(P::IDC_EXTERNAL_WB, "Use External White Balance"),
         tbmfc::Label("Red"),
         Number(P::IDC_WB_RED),
         tbmfc::Spin(P::IDC_WB_RED_SPIN),
         tbmfc::Label("Blue"),
         Number(P::IDC_WB_BLUE),
         tbmfc::Spin(P::IDC_WB_BLUE_SPIN),
         tbmfc::GroupBox("DSP"),
         tbmfc::Label("Gain"),
         Number(P::IDC_DSP_GAIN),
         tbmfc::Spin(P::IDC_DSP_GAIN_SPIN),
         tbmfc::Label("Red Offset"),
         Number(P::IDC_RED_OFFSET),
         tbmfc::Spin(P::IDC_RED_OFFSET_SPIN),
         tbmfc::Label("Green Offset"),
         Number(P::IDC_GREEN_OFFSET),
         tbmfc::Spin(P::IDC_GREEN_OFFSET_SPIN),
         tbmfc::Label("Blue Offset"),
         Number(P::IDC_BLUE_OFFSET),
         tbmfc::Spin(P::IDC_BLUE_OFFSET_SPIN),
         tbmfc::GroupBox("Miscellaneous"),
         tbmfc::Label("VCA Gain"),
         Number(P::IDC_VCA_GAIN),
         tbmfc::Spin(P::IDC_VCA_GAIN_SPIN),
         tbmfc::Label("ADC Offset"),
         Number(P::IDC_ADC_OFFSET),
         tbmfc::Spin(P::IDC_ADC_OFFSET_SPIN),
         tbmfc::Label("ADC Ref. Top"),
         Number(P::IDC_ADC_TOP),
         tbmfc::Spin(P::IDC_ADC_TOP_SPIN),
         tbmfc::Label("RAM Bank"),
         Number(P::IDC_RAM_BANK),
         tbmfc::Spin(P::IDC_RAM_BANK_SPIN),
         tbmfc::EndGroupBox()}});

// The VCA gain and the ADC offset are unsigned register bytes.
constexpr int BYTE_MAX = 255;
// White balance, DSP gain and the three color offsets take the range of a signed byte.
constexpr int SIGNED_MIN = -128;
constexpr int SIGNED_MAX = 127;

}  // namespace

// Controls handled by OnRuleChange refresh the enabled state as well as marking the page; the
// others just mark it. Gamma takes the first route too, though ApplyEnableRules does not look at
// it, so the effect is the same as OnChange.
BEGIN_MESSAGE_MAP(TbTMC6700CLPage, TbPulnixPage)
  ON_BN_CLICKED(TbTMC6700CLPage::IDC_EXTERNAL_WB, OnRuleChange)
  ON_CBN_SELCHANGE(TbTMC6700CLPage::IDC_EDGE_MODE, OnRuleChange)
  ON_BN_CLICKED(TbTMC6700CLPage::IDC_DIRECT_SHUTTER, OnRuleChange)
  ON_BN_CLICKED(TbTMC6700CLPage::IDC_GAMMA, OnRuleChange)
  ON_CBN_SELCHANGE(TbTMC6700CLPage::IDC_MODE, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_DIAL, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_EDGE_LEVEL, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_WB_RED, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_WB_BLUE, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_VCA_GAIN, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_ADC_OFFSET, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_DSP_GAIN, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_RED_OFFSET, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_GREEN_OFFSET, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_BLUE_OFFSET, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_ADC_TOP, OnChange)
  ON_EN_CHANGE(TbTMC6700CLPage::IDC_RAM_BANK, OnChange)
  ON_BN_CLICKED(TbTMC6700CLPage::IDC_COLOR_MATRIX, OnColorMatrix)
  ON_BN_CLICKED(TbTMC6700CLPage::IDC_PRESETS, OnPresets)
END_MESSAGE_MAP()

TbTMC6700CLPage::TbTMC6700CLPage(TbCameraInterface* aCamera) : TbPulnixPage(IDD, aCamera) {}

TbTMC6700CLPage::~TbTMC6700CLPage() = default;

// Attaches the control objects before exchanging values, since OnInitDialog and ApplyEnableRules
// work on those objects. Disabled fields are still exchanged and checked, so a greyed-out value is
// kept and must also lie within its range.
void TbTMC6700CLPage::DoDataExchange(CDataExchange* aExchange) {
  TbPulnixPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_DIRECT_SHUTTER, mDirectShutterCheck);
  DDX_Control(aExchange, IDC_EXTERNAL_WB, mExternalWhiteBalanceCheck);
  DDX_Control(aExchange, IDC_MODE, mModeCombo);
  DDX_Control(aExchange, IDC_EDGE_MODE, mEdgeModeCombo);
  DDX_Control(aExchange, IDC_DIAL, mDialEdit);
  DDX_Control(aExchange, IDC_EDGE_LEVEL, mEdgeLevelEdit);
  DDX_Control(aExchange, IDC_WB_RED, mWhiteBalanceRedEdit);
  DDX_Control(aExchange, IDC_WB_BLUE, mWhiteBalanceBlueEdit);
  DDX_Control(aExchange, IDC_DIAL_SPIN, mDialSpin);
  DDX_Control(aExchange, IDC_EDGE_LEVEL_SPIN, mEdgeLevelSpin);
  DDX_Control(aExchange, IDC_WB_RED_SPIN, mWhiteBalanceRedSpin);
  DDX_Control(aExchange, IDC_WB_BLUE_SPIN, mWhiteBalanceBlueSpin);
  DDX_Control(aExchange, IDC_DSP_GAIN_SPIN, mDSPGainSpin);
  DDX_Control(aExchange, IDC_RED_OFFSET_SPIN, mRedOffsetSpin);
  DDX_Control(aExchange, IDC_GREEN_OFFSET_SPIN, mGreenOffsetSpin);
  DDX_Control(aExchange, IDC_BLUE_OFFSET_SPIN, mBlueOffsetSpin);
  DDX_Control(aExchange, IDC_VCA_GAIN_SPIN, mVCAGainSpin);
  DDX_Control(aExchange, IDC_ADC_OFFSET_SPIN, mADCOffsetSpin);
  DDX_Control(aExchange, IDC_ADC_TOP_SPIN, mADCTopSpin);
  DDX_Control(aExchange, IDC_RAM_BANK_SPIN, mRAMBankSpin);
  DDX_CBIndex(aExchange, IDC_MODE, mModeIndex);
  DDX_Text(aExchange, IDC_DIAL, mDial);
  DDV_MinMaxInt(aExchange, mDial, 0, 9);
  DDX_Check(aExchange, IDC_DIRECT_SHUTTER, mDirectShutter);
  DDX_CBIndex(aExchange, IDC_EDGE_MODE, mEdgeMode);
  DDX_Text(aExchange, IDC_EDGE_LEVEL, mEdgeLevel);
  DDV_MinMaxInt(aExchange, mEdgeLevel, 0, 3);
  DDX_Check(aExchange, IDC_GAMMA, mGamma);
  DDX_Check(aExchange, IDC_EXTERNAL_WB, mExternalWhiteBalance);
  // Keeps each control's field and limits on one row, so a new number field needs one more row
  // here and a matching spin range in OnInitDialog.
  const struct {
    int mId;
    int* mValue;
    int mMinimum;
    int mMaximum;
  } lNumbers[] = {{IDC_WB_RED, &mWhiteBalanceRed, SIGNED_MIN, SIGNED_MAX},
                  {IDC_WB_BLUE, &mWhiteBalanceBlue, SIGNED_MIN, SIGNED_MAX},
                  {IDC_DSP_GAIN, &mDSPGain, SIGNED_MIN, SIGNED_MAX},
                  {IDC_RED_OFFSET, &mRedOffset, SIGNED_MIN, SIGNED_MAX},
                  {IDC_GREEN_OFFSET, &mGreenOffset, SIGNED_MIN, SIGNED_MAX},
                  {IDC_BLUE_OFFSET, &mBlueOffset, SIGNED_MIN, SIGNED_MAX},
                  {IDC_VCA_GAIN, &mVCAGain, 0, BYTE_MAX},
                  {IDC_ADC_OFFSET, &mADCOffset, 0, BYTE_MAX},
                  {IDC_ADC_TOP, &mADCReferenceTop, 0, BYTE_MAX},
                  {IDC_RAM_BANK, &mRAMBank, 1, 4}};
  // The check follows its own exchange at once, so a refused value puts the focus on the right
  // control. A RAM bank of 5, for example, fails against the limits 1 and 4.
  for (const auto& lNumber : lNumbers) {
    DDX_Text(aExchange, lNumber.mId, *lNumber.mValue);
    DDV_MinMaxInt(aExchange, *lNumber.mValue, lNumber.mMinimum, lNumber.mMaximum);
  }
}

// The base call has to come first: it attaches the controls and shows the fields' values, and
// ApplyEnableRules then reads the check boxes and the edge mode from the controls.
BOOL TbTMC6700CLPage::OnInitDialog() {
  TbPulnixPage::OnInitDialog();
  ApplyEnableRules();
  // The spin ranges repeat the limits in DoDataExchange; they bound the arrows, while typed values
  // are caught by the exchange.
  mRAMBankSpin.SetRange32(1, 4);
  mADCTopSpin.SetRange32(0, BYTE_MAX);
  mADCOffsetSpin.SetRange32(0, BYTE_MAX);
  mVCAGainSpin.SetRange32(0, BYTE_MAX);
  for (CSpinButtonCtrl* lSpin : {&mWhiteBalanceRedSpin, &mWhiteBalanceBlueSpin, &mDSPGainSpin, &mRedOffsetSpin,
                                 &mGreenOffsetSpin, &mBlueOffsetSpin}) {
    lSpin->SetRange32(SIGNED_MIN, SIGNED_MAX);
  }
  mEdgeLevelSpin.SetRange32(0, 3);
  mDialSpin.SetRange32(0, 9);
  // Set after everything that can raise change notifications, so a freshly opened page does not
  // count as modified.
  mInitialized = true;
  return TRUE;
}

// Asks the controls themselves rather than the page's fields, because the fields are not updated
// until the next data exchange and would still hold the state from before the click.
void TbTMC6700CLPage::ApplyEnableRules() {
  const BOOL lWhiteBalance = mExternalWhiteBalanceCheck.GetCheck() == 1 ? TRUE : FALSE;
  mWhiteBalanceRedEdit.EnableWindow(lWhiteBalance);
  mWhiteBalanceRedSpin.EnableWindow(lWhiteBalance);
  mWhiteBalanceBlueEdit.EnableWindow(lWhiteBalance);
  mWhiteBalanceBlueSpin.EnableWindow(lWhiteBalance);
  // Index 0 is "Off", where a level has no use; the other choices enable it.
  const BOOL lEdgeLevel = mEdgeModeCombo.GetCurSel() != 0 ? TRUE : FALSE;
  mEdgeLevelEdit.EnableWindow(lEdgeLevel);
  mEdgeLevelSpin.EnableWindow(lEdgeLevel);
  // Works the opposite way to the white-balance rule: checking direct shutter mode disables the
  // dial.
  const BOOL lDial = mDirectShutterCheck.GetCheck() == 1 ? FALSE : TRUE;
  mDialEdit.EnableWindow(lDial);
  mDialSpin.EnableWindow(lDial);
}

// SetModified(TRUE) is what enables the sheet's Apply button.
void TbTMC6700CLPage::Modified() {
  if (mInitialized) SetModified(TRUE);
}

// The white-balance box, the edge mode and the two shutter boxes change what is enabled.
void TbTMC6700CLPage::OnRuleChange() {
  ApplyEnableRules();
  Modified();
}
// No data exchange happens here, so a half-typed number such as a lone minus sign raises no
// message while the user is still typing.
void TbTMC6700CLPage::OnChange() { Modified(); }

// The dialogs' templates are the plug-in's: its module is current while they are made.
void TbTMC6700CLPage::OnColorMatrix() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbColorMatrix lDialog(this);
  // Lays the dialog's named coefficients out row by row to match mColorMatrix, so index 1 is mRG
  // and index 5 is mGB. Both copy loops use this one table, which keeps the order the same going
  // in and coming out.
  float* const lCoefficients[9] = {&lDialog.mRR, &lDialog.mRG, &lDialog.mRB, &lDialog.mGR, &lDialog.mGG,
                                   &lDialog.mGB, &lDialog.mBR, &lDialog.mBG, &lDialog.mBB};
  for (int lAt = 0; lAt < 9; ++lAt) *lCoefficients[lAt] = mColorMatrix[lAt];
  // Leaving the dialog other than by OK keeps mColorMatrix as it was and does not mark the page.
  if (lDialog.DoModal() != IDOK) return;
  for (int lAt = 0; lAt < 9; ++lAt) mColorMatrix[lAt] = *lCoefficients[lAt];
  SetModified(TRUE);
}

// Gathers nine manual presets, eight async presets and the two direct shutter values into the
// dialog's single mValues array, and spreads them out again on OK. The positions come from
// TbPresetDialog, so both halves of this method must use the same helpers and constants.
void TbTMC6700CLPage::OnPresets() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbPresetDialog lDialog(this);
  // The dialog's helpers take preset numbers from 1 while the page's arrays start at 0, so preset
  // 9 is mManualPresets[8].
  for (int lPreset = 1; lPreset <= 9; ++lPreset) {
    lDialog.mValues[TbPresetDialog::ManualPresetAt(lPreset)] = mManualPresets[lPreset - 1];
  }
  lDialog.mValues[TbPresetDialog::MANUAL_DIRECT_AT] = mManualDirectShutter;
  for (int lPreset = 1; lPreset <= 8; ++lPreset) {
    lDialog.mValues[TbPresetDialog::AsyncPresetAt(lPreset)] = mAsyncPresets[lPreset - 1];
  }
  lDialog.mValues[TbPresetDialog::ASYNC_DIRECT_AT] = mAsyncDirectShutter;
  // Nothing has been written to the page's fields yet, so cancelling needs no undo.
  if (lDialog.DoModal() != IDOK) return;
  for (int lPreset = 1; lPreset <= 9; ++lPreset) {
    mManualPresets[lPreset - 1] = static_cast<USHORT>(lDialog.mValues[TbPresetDialog::ManualPresetAt(lPreset)]);
  }
  mManualDirectShutter = static_cast<USHORT>(lDialog.mValues[TbPresetDialog::MANUAL_DIRECT_AT]);
  for (int lPreset = 1; lPreset <= 8; ++lPreset) {
    mAsyncPresets[lPreset - 1] = static_cast<USHORT>(lDialog.mValues[TbPresetDialog::AsyncPresetAt(lPreset)]);
  }
  mAsyncDirectShutter = static_cast<USHORT>(lDialog.mValues[TbPresetDialog::ASYNC_DIRECT_AT]);
  // The new values stay in the page until OnApply passes them to the camera's setters.
  SetModified(TRUE);
}

/*
 * Shows and edits the settings of the 1000m, 2000m and 1600m on one MFC property page whose dialog
 * templates are built in code. Static objects register one template per model, and the constructor
 * selects one through the id in the model. Page members carry the settings: DoDataExchange moves
 * them between members and controls, and OnOK validates them, passes the page to the camera's
 * OnApply and then shows the values left in the members. Changes in the controls mark the page as
 * modified and update which fields are enabled, but not before OnInitDialog has finished.
 */
#include "TbAdimecMPage.h"

#include <vector>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbAdimecMCamera.h"
#include "TbResultCodes.h"

namespace {

using P = TbAdimecMPage;

// Equals the upper frame rate that LimitsOf sets for the 1000m and 2000m; change the two together,
// or the page accepts rates beyond the camera's limit.
constexpr double MAX_PAGE_FRAME_RATE = 100000.0;

// Builds the layout of the 1000m and 2000m and, for aDefectPixels, derives the 1600m's from it.
// The order of the combo box strings is part of the data exchange, since the page stores the
// selected index: mode index 1 becomes synchronization mode 2 in OnApply, and polarity index 1
// becomes true.
TbDialogTemplate PageTemplate(UINT aId, const char* aCaption, bool aDefectPixels) {
  TbDialogTemplate lTemplate{
      aId,
      aCaption,
      CSize(312, 300),
      {tbmfc::GroupBox("Synchronization"),
       tbmfc::Label("Mode"),
       tbmfc::ComboBox(P::IDC_MODE, {"Free Running, Programmable", "External Sync, Level-Controlled"}),
       tbmfc::Label("Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::CheckBox(P::IDC_AUTOMATIC_MAXIMUM, "Automatic Maximum"),
       tbmfc::Label("Frame Rate"),
       tbmfc::Edit(P::IDC_FRAME_RATE),
       tbmfc::Label("CC1 Polarity"),
       tbmfc::ComboBox(P::IDC_CC1_POLARITY,
                       {"Start of integration on falling edge", "Start of integration on rising edge"}),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Image Generation"),
       tbmfc::Label("Test Pattern"),
       tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"No test image", "Test Pattern"}),
       tbmfc::CheckBox(P::IDC_MIRROR_IMAGE, "Mirror Image"),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Gains"),
       tbmfc::Label("Analog Gain"),
       tbmfc::Edit(P::IDC_ANALOG_GAIN),
       tbmfc::Spin(P::IDC_ANALOG_GAIN_SPIN),
       tbmfc::Label("Digital Gain"),
       tbmfc::ComboBox(P::IDC_DIGITAL_GAIN, {"1x", "2x", "4x", "8x"}),
       tbmfc::Label("Left Black Level"),
       tbmfc::Edit(P::IDC_LEFT_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Spin(P::IDC_LEFT_BLACK_LEVEL_SPIN),
       tbmfc::Label("Right Black Level"),
       tbmfc::Edit(P::IDC_RIGHT_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Spin(P::IDC_RIGHT_BLACK_LEVEL_SPIN),
       tbmfc::EndGroupBox()}};
  if (!aDefectPixels) return lTemplate;
  // The 1600m: the defect pixel correction beside the mirror image, no automatic maximum.
  std::vector<TbControlTemplate> lControls;
  for (const TbControlTemplate& lControl : lTemplate.mControls) {
    // With this control absent, code that binds or reads it has to test mDefectPixels first, as
    // DoDataExchange and ApplyEnableRules do.
    if (lControl.mId == P::IDC_AUTOMATIC_MAXIMUM) continue;
    // No continue here: the new check box goes in first, and the mirror image box itself is added
    // at the end of the loop body.
    if (lControl.mId == P::IDC_MIRROR_IMAGE) {
      lControls.push_back(tbmfc::CheckBox(P::IDC_DEFECT_PIXEL_CORRECTION, "Defect Pixel Correction"));
    }
    // Its analog gain takes digits only; a negative gain is reached with the spin button.
    if (lControl.mId == P::IDC_ANALOG_GAIN) {
      // Takes the place of the copied edit field; the continue keeps a second control with the
      // same id out of the template.
      lControls.push_back(tbmfc::Edit(P::IDC_ANALOG_GAIN, ES_AUTOHSCROLL | ES_NUMBER));
      continue;
    }
    lControls.push_back(lControl);
  }
  lTemplate.mControls = lControls;
  return lTemplate;
}

// These objects register the templates while the module loads, before a page can be constructed
// with their ids. Each model needs an id of its own: 108, 109 and 107.
const TbResourceRegistration s1000mTemplate(AfxGetStaticModuleState(),
                                            PageTemplate(TbAdimec1000m::sModel.mPageTemplate, "Adimec 1000m", false));
const TbResourceRegistration s2000mTemplate(AfxGetStaticModuleState(),
                                            PageTemplate(TbAdimec2000m::sModel.mPageTemplate, "Adimec 2000m", false));
const TbResourceRegistration s1600mTemplate(AfxGetStaticModuleState(),
                                            PageTemplate(TbAdimecMPage::sModel1600m.mPageTemplate, "Adimec 1600m",
                                                         true));

}  // namespace

// Defined below the registration that reads its mPageTemplate, so it has to be
// constant-initialised, or the template would be registered under id 0.
const TbAdimecMModel TbAdimecMPage::sModel1600m{"TbAdimec1600m", "adimec_1600m", 20, 10, 1636, 1200, 35, 80025,
                                                35, 80025, 12.5, 1600, false, 2, 107, 80025, 35, true};

// One map serves all three models. The automatic maximum and the defect pixel entries never meet
// on one page; an entry whose control is absent simply gets no message.
BEGIN_MESSAGE_MAP(TbAdimecMPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbAdimecMPage::IDC_MODE, OnChange)
  ON_CBN_SELCHANGE(TbAdimecMPage::IDC_CC1_POLARITY, OnChange)
  ON_CBN_SELCHANGE(TbAdimecMPage::IDC_TEST_PATTERN, OnChange)
  ON_CBN_SELCHANGE(TbAdimecMPage::IDC_DIGITAL_GAIN, OnChange)
  ON_EN_CHANGE(TbAdimecMPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbAdimecMPage::IDC_FRAME_RATE, OnChange)
  ON_EN_CHANGE(TbAdimecMPage::IDC_ANALOG_GAIN, OnChange)
  ON_EN_CHANGE(TbAdimecMPage::IDC_LEFT_BLACK_LEVEL, OnChange)
  ON_EN_CHANGE(TbAdimecMPage::IDC_RIGHT_BLACK_LEVEL, OnChange)
  ON_BN_CLICKED(TbAdimecMPage::IDC_AUTOMATIC_MAXIMUM, OnChange)
  ON_BN_CLICKED(TbAdimecMPage::IDC_MIRROR_IMAGE, OnChange)
  ON_BN_CLICKED(TbAdimecMPage::IDC_DEFECT_PIXEL_CORRECTION, OnChange)
END_MESSAGE_MAP()

TbAdimecMPage::TbAdimecMPage(TbCameraInterface* aCamera, const TbAdimecMModel& aModel)
    : CPropertyPage(aModel.mPageTemplate), mCamera(aCamera), mModel(aModel) {}

TbAdimecMPage::~TbAdimecMPage() = default;

// Runs in both directions: UpdateData(FALSE) fills the controls from the members, UpdateData(TRUE)
// reads them back. Each DDV check must directly follow the DDX call of its own field, because MFC
// returns the focus to the control exchanged last when a check fails.
void TbAdimecMPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_MODE, mModeCombo);
  DDX_Control(aExchange, IDC_CC1_POLARITY, mCC1PolarityCombo);
  DDX_Control(aExchange, IDC_DIGITAL_GAIN, mDigitalGainCombo);
  DDX_Control(aExchange, IDC_EXPOSURE, mExposureEdit);
  DDX_Control(aExchange, IDC_FRAME_RATE, mFrameRateEdit);
  DDX_Control(aExchange, IDC_ANALOG_GAIN_SPIN, mAnalogGainSpin);
  DDX_Control(aExchange, IDC_LEFT_BLACK_LEVEL_SPIN, mLeftBlackLevelSpin);
  DDX_Control(aExchange, IDC_RIGHT_BLACK_LEVEL_SPIN, mRightBlackLevelSpin);
  // Binding a control that the template does not contain fails in MFC, hence the test for the
  // 1600m.
  if (!mModel.mDefectPixels) DDX_Control(aExchange, IDC_AUTOMATIC_MAXIMUM, mAutomaticMaximumCheck);
  DDX_CBIndex(aExchange, IDC_MODE, mSynchronizationMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  // The page works in microseconds. The range is the same for both tap modes of a model, so the
  // 2000m's 10 to 80000 spans the wider of them.
  DDV_MinMaxULong(aExchange, mExposureTime, mModel.mPageMinExposure, mModel.mPageMaxExposure);
  if (mModel.mDefectPixels) {
    DDX_Check(aExchange, IDC_DEFECT_PIXEL_CORRECTION, mDefectPixelCorrection);
  } else {
    DDX_Check(aExchange, IDC_AUTOMATIC_MAXIMUM, mAutomaticMaximum);
  }
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  DDV_MinMaxDouble(aExchange, mFrameRate, mModel.mMinFrameRate, MAX_PAGE_FRAME_RATE);
  // The index is -1 while nothing is selected. ApplyShared skips a negative test pattern or
  // digital gain for that reason.
  DDX_CBIndex(aExchange, IDC_CC1_POLARITY, mCC1Polarity);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_Check(aExchange, IDC_MIRROR_IMAGE, mMirrorImage);
  DDX_Text(aExchange, IDC_ANALOG_GAIN, mAnalogGain);
  // The same constants as in GainRefusal, so a value that passes here is not refused by SetGain.
  DDV_MinMaxShort(aExchange, mAnalogGain, TbAdimecMCamera::sMinAnalogGain, TbAdimecMCamera::sMaxAnalogGain);
  DDX_CBIndex(aExchange, IDC_DIGITAL_GAIN, mDigitalGain);
  DDX_Text(aExchange, IDC_LEFT_BLACK_LEVEL, mLeftBlackLevel);
  DDV_MinMaxULong(aExchange, mLeftBlackLevel, TbAdimecMCamera::sMinBlackLevel, TbAdimecMCamera::sMaxBlackLevel);
  DDX_Text(aExchange, IDC_RIGHT_BLACK_LEVEL, mRightBlackLevel);
  DDV_MinMaxULong(aExchange, mRightBlackLevel, TbAdimecMCamera::sMinBlackLevel, TbAdimecMCamera::sMaxBlackLevel);
}

// The base class call comes first because it runs the data exchange that attaches the control
// members; the spin ranges and enable rules below need them attached.
BOOL TbAdimecMPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The analog gain is open for editing in two-tap mode only, since SendGains does not send it
  // otherwise.
  if (CWnd* lAnalogGain = GetDlgItem(IDC_ANALOG_GAIN)) lAnalogGain->EnableWindow(mAnalogGainEnabled ? TRUE : FALSE);
  mAnalogGainSpin.SetRange32(TbAdimecMCamera::sMinAnalogGain, TbAdimecMCamera::sMaxAnalogGain);
  mLeftBlackLevelSpin.SetRange32(TbAdimecMCamera::sMinBlackLevel, TbAdimecMCamera::sMaxBlackLevel);
  mRightBlackLevelSpin.SetRange32(TbAdimecMCamera::sMinBlackLevel, TbAdimecMCamera::sMaxBlackLevel);
  ApplyEnableRules();
  // Set last: filling the edit fields already raises change messages, and OnChange would otherwise
  // mark an untouched page as modified or use controls not yet attached.
  mInitialized = true;
  return TRUE;
}

// Reads the controls and not the members, which still hold the old values until the next
// UpdateData(TRUE). Free running opens frame rate and exposure, external sync opens the polarity.
void TbAdimecMPage::ApplyEnableRules() {
  const bool lFreeRunning = mModeCombo.GetCurSel() == 0;
  // The order of the operands matters: on the 1600m the check box is not attached, and the first
  // test keeps GetCheck from being called on it.
  const bool lAutomatic = !mModel.mDefectPixels && mAutomaticMaximumCheck.GetCheck() == 1;
  mExposureEdit.EnableWindow(lFreeRunning && !lAutomatic ? TRUE : FALSE);
  mFrameRateEdit.EnableWindow(lFreeRunning ? TRUE : FALSE);
  mCC1PolarityCombo.EnableWindow(lFreeRunning ? FALSE : TRUE);
}

void TbAdimecMPage::OnChange() {
  if (!mInitialized) return;
  SetModified(TRUE);
  ApplyEnableRules();
}

// Each early return leaves mApplied false, which OnApply then hands to the sheet. That covers a
// field refused by its DDV check and an error from the camera.
void TbAdimecMPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  // The exposure and frame rate that the camera reports.
  UpdateData(FALSE);
  mApplied = true;
  CPropertyPage::OnOK();
}

// The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
BOOL TbAdimecMPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

/*
 * Builds the property page for the Volmo QZ52 and moves its values between the controls, the
 * page's members and the camera. The camera fills the members before the page is shown, and
 * DoDataExchange then copies them to the controls. Edits and list choices just mark the page as
 * modified until OnOK validates them and hands the page to the camera's OnApply. The two
 * calibration boxes act on the camera at once, and ApplyEnableRules afterwards brings the boxes
 * and edits into line with the calibration flags.
 */
#include "TbVolmoQZ52Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCalibrationDialog.h"
#include "TbResultCodes.h"
#include "TbVolmoQZ52.h"

namespace {

using P = TbVolmoQZ52Page;

// The order of the combo box strings is part of the contract, because the selected index is what
// the camera receives. Control mode indices 0 to 4 match the switch in TbVolmoQZ52::OnApply. In
// the video mode index, 1 and 2 are the left and right test patterns and 4 and 8 the left and
// right flips, so 9 = 8 + 1 is right flipped with a left pattern. Inserting or sorting entries
// would change what is sent.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Volmo QZ52",
        CSize(312, 188),
        {tbmfc::GroupBox("Exposure Settings"),
         tbmfc::Label("Control Mode"),
         tbmfc::ComboBox(P::IDC_CONTROL_MODE,
                         {"Free-run, Programmable", "Free-run, Maximum Exposure Time", "External Sync, Programmable",
                          "External Sync, Level Controlled", "External Sync, Maximum Exposure Time"}),
         tbmfc::Label("Exposure Time (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE_TIME),
         tbmfc::Label("Frame Rate"),
         tbmfc::Edit(P::IDC_FRAME_RATE),
         tbmfc::GroupBox("Output Settings"),
         tbmfc::Label("Video Mode"),
         tbmfc::ComboBox(P::IDC_VIDEO_MODE,
                         {"Normal operating mode", "Test pattern Left side", "Test pattern Right side",
                          "Test pattern Both sides", "Flip image Left side",
                          "Flip image Left side Test pattern Left side", "Flip image Left side Test pattern Right side",
                          "Flip image Left side Test pattern Both sides", "Flip image Right side",
                          "Flip image Right side Test pattern Left side",
                          "Flip image Right side Test pattern Right side",
                          "Flip image Right side Test pattern Both sides", "Flip image Both sides",
                          "Flip image Both sides Test pattern Left side",
                          "Flip image Both sides Test pattern Right side",
                          "Flip image Both sides Test pattern Both sides"}),
         tbmfc::GroupBox("Gain && Offset Settings"),
         tbmfc::Label("Left"),
         tbmfc::Label("Right"),
         tbmfc::Label("Gain"),
         tbmfc::Edit(P::IDC_LEFT_GAIN),
         tbmfc::Edit(P::IDC_RIGHT_GAIN),
         tbmfc::CheckBox(P::IDC_GAIN_CALIBRATION, "Automatic Calibration"),
         tbmfc::Label("Offset"),
         tbmfc::Edit(P::IDC_LEFT_OFFSET, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_RIGHT_OFFSET, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::CheckBox(P::IDC_OFFSET_CALIBRATION, "Automatic Calibration"),
         tbmfc::EndGroupBox()}});

}  // namespace

// The check boxes have their own handlers because they start or stop a calibration at once, while
// the other controls wait for Apply.
BEGIN_MESSAGE_MAP(TbVolmoQZ52Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbVolmoQZ52Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoQZ52Page::IDC_VIDEO_MODE, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_EXPOSURE_TIME, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_FRAME_RATE, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_LEFT_GAIN, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_RIGHT_GAIN, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_LEFT_OFFSET, OnChange)
  ON_EN_CHANGE(TbVolmoQZ52Page::IDC_RIGHT_OFFSET, OnChange)
  ON_BN_CLICKED(TbVolmoQZ52Page::IDC_GAIN_CALIBRATION, OnGainCalibration)
  ON_BN_CLICKED(TbVolmoQZ52Page::IDC_OFFSET_CALIBRATION, OnOffsetCalibration)
END_MESSAGE_MAP()

TbVolmoQZ52Page::TbVolmoQZ52Page(TbVolmoQZ52* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoQZ52Page::~TbVolmoQZ52Page() = default;

// Runs in both directions: UpdateData(FALSE) fills the controls and UpdateData(TRUE) reads and
// checks them. A failed conversion or range check leaves by exception, so members further down
// keep their old values.
void TbVolmoQZ52Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_RIGHT_OFFSET, mRightOffsetEdit);
  DDX_Control(aExchange, IDC_LEFT_OFFSET, mLeftOffsetEdit);
  DDX_Control(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibrationBox);
  DDX_Control(aExchange, IDC_GAIN_CALIBRATION, mGainCalibrationBox);
  DDX_Control(aExchange, IDC_RIGHT_GAIN, mRightGainEdit);
  DDX_Control(aExchange, IDC_LEFT_GAIN, mLeftGainEdit);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  // A DDV call has to follow the DDX call of its own control, since MFC puts the focus back on the
  // control last exchanged when the check fails.
  DDV_MinMaxInt(aExchange, mFrameRate, 1, 30);
  DDX_Text(aExchange, IDC_LEFT_OFFSET, mLeftOffset);
  DDV_MinMaxInt(aExchange, mLeftOffset, 0, 1023);
  DDX_Text(aExchange, IDC_RIGHT_OFFSET, mRightOffset);
  DDV_MinMaxInt(aExchange, mRightOffset, 0, 1023);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
  DDX_Text(aExchange, IDC_LEFT_GAIN, mLeftGain);
  DDV_MinMaxDouble(aExchange, mLeftGain, -10.0, 10.0);
  DDX_Text(aExchange, IDC_RIGHT_GAIN, mRightGain);
  DDV_MinMaxDouble(aExchange, mRightGain, -10.0, 10.0);
  DDX_Check(aExchange, IDC_GAIN_CALIBRATION, mGainCalibration);
  DDX_Check(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibration);
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  // The exposure time is in microseconds, so the accepted range is 0.5 ms to 1 s.
  DDV_MinMaxDouble(aExchange, mExposureTime, 500.0, 1000000.0);
}

// The locals start with the present gains and are copied back just on success, so a failed query
// leaves the page's values as they were.
void TbVolmoQZ52Page::ReadGains() {
  double lLeft = mLeftGain;
  double lRight = mRightGain;
  if (mCamera->GetCameraGains(lLeft, lRight) == TB_RESULT_OK) {
    mLeftGain = lLeft;
    mRightGain = lRight;
  }
}

// Works like ReadGains, with a detour through USHORT because the camera call takes that type while
// the page holds wider values. The 0 to 1023 range of the edits fits it.
void TbVolmoQZ52Page::ReadOffsets() {
  USHORT lLeft = static_cast<USHORT>(mLeftOffset);
  USHORT lRight = static_cast<USHORT>(mRightOffset);
  if (mCamera->GetCameraOffsets(lLeft, lRight) == TB_RESULT_OK) {
    mLeftOffset = lLeft;
    mRightOffset = lRight;
  }
}

BOOL TbVolmoQZ52Page::OnInitDialog() {
  // With calibration on, the camera chooses these values, so they are fetched anew. This has to
  // come before the base call, which copies the members into the controls.
  if (mGainCalibration) ReadGains();
  if (mOffsetCalibration) ReadOffsets();
  CPropertyPage::OnInitDialog();
  // Needs the control members to be attached to their windows, which the exchange inside the base
  // OnInitDialog has done.
  ApplyEnableRules();
  mInitialized = true;
  return TRUE;
}

// A value under automatic calibration can't be typed in, so its two edits are greyed. The boxes
// are set from the flags and not the other way round, which clears a tick whose calibration did
// not succeed.
void TbVolmoQZ52Page::ApplyEnableRules() {
  mLeftGainEdit.EnableWindow(mGainCalibration ? FALSE : TRUE);
  mRightGainEdit.EnableWindow(mGainCalibration ? FALSE : TRUE);
  mGainCalibrationBox.SetCheck(mGainCalibration ? 1 : 0);
  mLeftOffsetEdit.EnableWindow(mOffsetCalibration ? FALSE : TRUE);
  mRightOffsetEdit.EnableWindow(mOffsetCalibration ? FALSE : TRUE);
  mOffsetCalibrationBox.SetCheck(mOffsetCalibration ? 1 : 0);
}

// Notifications that arrive before OnInitDialog has finished do not enable the Apply button.
void TbVolmoQZ52Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbVolmoQZ52Page::OnGainCalibration() {
  // Cleared first, so that a calibration that does not succeed ends in the same state as switching
  // it off.
  mGainCalibration = FALSE;
  if (mGainCalibrationBox.GetCheck() == 1) {
    if (RunCalibration(*this, *mCamera, true)) {
      mGainCalibration = TRUE;
      ReadGains();
      // ReadGains changes just the members; this shows the calibrated gains in the edits.
      UpdateData(FALSE);
    }
  } else {
    mCamera->SetAutomaticGainCalibration(false, 0, 0, 0);
  }
  ApplyEnableRules();
}

// The offset twin of OnGainCalibration; the false passed to RunCalibration selects offsets instead
// of gains.
void TbVolmoQZ52Page::OnOffsetCalibration() {
  mOffsetCalibration = FALSE;
  if (mOffsetCalibrationBox.GetCheck() == 1) {
    if (RunCalibration(*this, *mCamera, false)) {
      mOffsetCalibration = TRUE;
      ReadOffsets();
      UpdateData(FALSE);
    }
  } else {
    mCamera->SetAutomaticOffsetCalibration(false, 0, 0, 0);
  }
  ApplyEnableRules();
}

void TbVolmoQZ52Page::OnOK() {
  // OnOK returns nothing, so this flag carries the outcome to OnApply. It stays false when
  // validation or the camera's OnApply fails.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbVolmoQZ52Page::OnApply() {
  OnOK();
  // FALSE tells the property sheet that the changes were not accepted, which keeps it open.
  return mApplied ? TRUE : FALSE;
}

/*
 * Lets the user edit the automatic exposure settings in a dialog whose template is registered when
 * the program's static objects are built. DoDataExchange moves values between the members and the
 * controls and checks the numbers against fixed bounds or the camera limits given to the
 * constructor. The checkbox decides which of the other controls can be used, both at opening and
 * at each click. The dialog itself sends nothing to the camera; its results stay in the members.
 */
#include "TbExposureControlDialog.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using D = TbExposureControlDialog;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// The combo boxes are exchanged by index, so the order of their entries defines the stored values:
// here RGB is 0 and CIR is 1. Reordering a list changes what the members mean.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{D::IDD,
                     "Exposure Control",
                     CSize(186, 148),
                     {tbmfc::CheckBox(D::IDC_AUTO_EXPOSURE, "Automatic Exposure"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(D::IDC_CONTROL_MODE, {"Gain", "Integration"}),
                      tbmfc::Label("Sensor Exposure"),
                      tbmfc::ComboBox(D::IDC_SENSOR_EXPOSURE, {"Independant", "Slaved"}),
                      tbmfc::Label("Camera Type"),
                      tbmfc::ComboBox(D::IDC_CAMERA_TYPE, {"RGB", "CIR"}),
                      tbmfc::Label("Intensity Range"),
                      tbmfc::Edit(D::IDC_LOWER, NUMBER),
                      tbmfc::Spin(D::IDC_LOWER_SPIN),
                      tbmfc::Edit(D::IDC_UPPER, NUMBER),
                      tbmfc::Spin(D::IDC_UPPER_SPIN),
                      tbmfc::Label("Max Integration (\xC2\xB5s)"),
                      tbmfc::Edit(D::IDC_MAX_INTEGRATION, NUMBER),
                      tbmfc::Spin(D::IDC_MAX_INTEGRATION_SPIN),
                      tbmfc::Label("Max Gain"),
                      tbmfc::Edit(D::IDC_MAX_GAIN, NUMBER),
                      tbmfc::Spin(D::IDC_MAX_GAIN_SPIN),
                      tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbExposureControlDialog, CDialog)
  ON_BN_CLICKED(TbExposureControlDialog::IDC_AUTO_EXPOSURE, OnAutoExposure)
END_MESSAGE_MAP()

TbExposureControlDialog::TbExposureControlDialog(const TbCameraLimits& aLimits, CWnd* aParent)
    : CDialog(IDD, aParent), mLimits(aLimits) {}

TbExposureControlDialog::~TbExposureControlDialog() = default;

// Runs in both directions: members to controls at opening, controls to members on OK. Each range
// check directly follows the transfer of its own field, because a failed check returns the user to
// the field exchanged last. The checks also apply while automatic exposure is off and the fields
// are disabled.
void TbExposureControlDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_LOWER_SPIN, mLowerSpin);
  DDX_Control(aExchange, IDC_UPPER_SPIN, mUpperSpin);
  DDX_Control(aExchange, IDC_MAX_INTEGRATION_SPIN, mMaxIntegrationSpin);
  DDX_Control(aExchange, IDC_MAX_GAIN_SPIN, mMaxGainSpin);
  DDX_Check(aExchange, IDC_AUTO_EXPOSURE, mEnabled);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_CBIndex(aExchange, IDC_SENSOR_EXPOSURE, mSensorExposure);
  DDX_CBIndex(aExchange, IDC_CAMERA_TYPE, mCameraType);
  DDX_Text(aExchange, IDC_LOWER, mLower);
  DDV_MinMaxInt(aExchange, mLower, 0, 255);
  DDX_Text(aExchange, IDC_UPPER, mUpper);
  DDV_MinMaxInt(aExchange, mUpper, 0, 255);
  DDX_Text(aExchange, IDC_MAX_INTEGRATION, mMaxIntegration);
  DDV_MinMaxULong(aExchange, mMaxIntegration, mLimits.mMinExposureTime, mLimits.mMaxExposureTime);
  DDX_Text(aExchange, IDC_MAX_GAIN, mMaxGain);
  DDV_MinMaxULong(aExchange, mMaxGain, static_cast<ULONG>(mLimits.mMinGain), static_cast<ULONG>(mLimits.mMaxGain));
}

// The control mode is not in this list, so the checkbox leaves it as it is.
void TbExposureControlDialog::EnableControls(bool aOn) {
  for (int lId : {IDC_SENSOR_EXPOSURE, IDC_CAMERA_TYPE, IDC_LOWER, IDC_UPPER, IDC_MAX_INTEGRATION, IDC_MAX_GAIN}) {
    if (CWnd* lControl = GetDlgItem(lId)) lControl->EnableWindow(aOn ? TRUE : FALSE);
  }
}

BOOL TbExposureControlDialog::OnInitDialog() {
  // Must come first: its data exchange attaches the spin members to their windows, which the
  // SetRange32 calls below need.
  CDialog::OnInitDialog();
  EnableControls(mEnabled != 0);
  mLowerSpin.SetRange32(0, 255);
  mUpperSpin.SetRange32(0, 255);
  mMaxIntegrationSpin.SetRange32(static_cast<int>(mLimits.mMinExposureTime), static_cast<int>(mLimits.mMaxExposureTime));
  mMaxGainSpin.SetRange32(mLimits.mMinGain, mLimits.mMaxGain);
  return TRUE;
}

// Reads the button itself, since a click does not update mEnabled; that waits for the next data
// exchange.
void TbExposureControlDialog::OnAutoExposure() { EnableControls(IsDlgButtonChecked(IDC_AUTO_EXPOSURE) == 1); }

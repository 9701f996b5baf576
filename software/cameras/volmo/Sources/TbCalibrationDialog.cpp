/*
 * Asks for a calibration value and a timeout, then runs an automatic gain or offset calibration on
 * a camera. RunCalibration takes the allowed range from the camera's pixel type and stores it in
 * the dialog before DoModal, because both the spin ranges and the validation read it. The camera
 * is touched only after OK, and a failure is shown in a message box.
 */
#include "TbCalibrationDialog.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "MfcUi.h"
#include "MfcWindow.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "TbVolmoCamera.h"

namespace {

using D = TbCalibrationDialog;

std::vector<TbControlTemplate> Controls() {
  return {tbmfc::Label("Calibration Value"),
          tbmfc::Edit(D::IDC_VALUE, ES_AUTOHSCROLL | ES_NUMBER),
          tbmfc::Spin(D::IDC_VALUE_SPIN),
          tbmfc::Label("Timeout (ms)"),
          tbmfc::Edit(D::IDC_TIMEOUT, ES_AUTOHSCROLL | ES_NUMBER),
          tbmfc::Spin(D::IDC_TIMEOUT_SPIN),
          tbmfc::DefPushButton(IDOK, "OK"),
          tbmfc::PushButton(IDCANCEL, "Cancel")};
}

// Registers the template when the module's static objects are built, before any dialog can ask for
// it by IDD.
const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{D::IDD, "Automatic Calibration Settings", CSize(144, 63),
                                                        Controls()});

}  // namespace

TbCalibrationDialog::TbCalibrationDialog(CWnd* aParent) : CDialog(IDD, aParent) {}

TbCalibrationDialog::~TbCalibrationDialog() = default;

// Runs in both directions, filling the controls and reading them back. Each DDV call directly
// follows the DDX of its own field, since MFC puts the focus on the control exchanged last when a
// check fails.
void TbCalibrationDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_VALUE_SPIN, mValueSpin);
  DDX_Control(aExchange, IDC_TIMEOUT_SPIN, mTimeoutSpin);
  DDX_Text(aExchange, IDC_TIMEOUT, mTimeout);
  DDV_MinMaxUInt(aExchange, mTimeout, TIMEOUT_MIN, TIMEOUT_MAX);
  DDX_Text(aExchange, IDC_VALUE, mCalibrationValue);
  DDV_MinMaxUInt(aExchange, mCalibrationValue, mMinimumValue, mMaximumValue);
}

// The value opens at the bottom of its range, whatever the caller left in it.
BOOL TbCalibrationDialog::OnInitDialog() {
  // Must come before the base call, which copies the members into the controls.
  mCalibrationValue = mMinimumValue;
  CDialog::OnInitDialog();
  // The spins are attached by DDX_Control during the base call, so their ranges can be set only
  // afterwards.
  mTimeoutSpin.SetRange32(static_cast<int>(TIMEOUT_MIN), static_cast<int>(TIMEOUT_MAX));
  mValueSpin.SetRange32(static_cast<int>(mMinimumValue), static_cast<int>(mMaximumValue));
  return TRUE;
}

// Returns true only when the calibration succeeded. Cancel and failure both give false, but the
// user has already seen the reason for a failure.
bool RunCalibration(CWnd& aParent, TbVolmoCamera& aCamera, bool aGain) {
  constexpr USHORT ALL_TAPS = 0;
  // The dialog's template is this plug-in's resource.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbCalibrationDialog lDialog(&aParent);
  LONGLONG lPixelType = 0;
  aCamera.GetPixelType(lPixelType);
  USHORT lMinimum = 0;
  USHORT lMaximum = 0;
  TbVolmoCamera::CalibrationRange(lPixelType, aGain, lMinimum, lMaximum);
  lDialog.mMinimumValue = lMinimum;
  lDialog.mMaximumValue = lMaximum;
  if (lDialog.DoModal() != IDOK) return false;
  // Loses nothing, because validation keeps the value at or below a maximum that came from a
  // USHORT.
  const USHORT lValue = static_cast<USHORT>(lDialog.mCalibrationValue);
  const ULONG lResult = aGain ? aCamera.SetAutomaticGainCalibration(true, ALL_TAPS, lValue, lDialog.mTimeout)
                              : aCamera.SetAutomaticOffsetCalibration(true, ALL_TAPS, lValue, lDialog.mTimeout);
  if (lResult == TB_RESULT_OK) return true;
  TbErrorInfo lInfo;
  aCamera.GetErrorInfo(&lInfo);
  const std::string lText = "Could not perform calibration because " + std::string(lInfo.mMessage);
  aParent.MessageBox(lText.c_str(), "Error", MB_OK | MB_ICONERROR);
  return false;
}

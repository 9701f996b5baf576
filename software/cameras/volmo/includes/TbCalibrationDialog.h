// The automatic-calibration dialog (119, "Automatic Calibration Settings") the Volmo pages show
// before a calibration: the target value, within the range the caller sets, and the time-out
// in milliseconds (1 to 120000).
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"

class TbVolmoCamera;

class TbCalibrationDialog : public CDialog {
 public:
  enum { IDD = 119 };
  enum : int { IDC_VALUE = 1046, IDC_TIMEOUT = 1047, IDC_VALUE_SPIN = 1048, IDC_TIMEOUT_SPIN = 1049 };
  static constexpr UINT TIMEOUT_MIN = 1;
  static constexpr UINT TIMEOUT_MAX = 120000;

  explicit TbCalibrationDialog(CWnd* aParent = nullptr);
  ~TbCalibrationDialog() override;

  // The target value; it opens at mMinimumValue.
  UINT mCalibrationValue = 0;
  UINT mTimeout = 30000;
  UINT mMinimumValue = 0;
  UINT mMaximumValue = 0;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;

 private:
  CSpinButtonCtrl mValueSpin;
  CSpinButtonCtrl mTimeoutSpin;
};

// What a page's calibration box does when ticked: shows the dialog with the gain or offset
// range of the camera's pixel type and, on OK, runs the calibration of every tap. True when
// the camera reported it done; a failure is shown as "Could not perform calibration because "
// and the camera's error text, in a message box of aParent.
bool RunCalibration(CWnd& aParent, TbVolmoCamera& aCamera, bool aGain);

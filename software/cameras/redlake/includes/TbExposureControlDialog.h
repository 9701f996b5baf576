// The MS4100's automatic exposure (dialog 104): on or off, gain- or integration-controlled,
// sensors independent or slaved, the camera type, the intensity range and the limits the
// exposure may use. Off, everything but the control mode is disabled.
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"
#include "TbCameraLimits.h"
#include "Win32Types.h"

class TbExposureControlDialog : public CDialog {
 public:
  enum { IDD = 104 };
  enum : int {
    IDC_AUTO_EXPOSURE = 1039,
    IDC_CONTROL_MODE = 1040,
    IDC_SENSOR_EXPOSURE = 1041,
    IDC_LOWER = 1042,
    IDC_UPPER = 1043,
    IDC_LOWER_SPIN = 1045,
    IDC_UPPER_SPIN = 1046,
    IDC_MAX_GAIN = 1048,
    IDC_MAX_GAIN_SPIN = 1049,
    IDC_MAX_INTEGRATION = 1050,
    IDC_MAX_INTEGRATION_SPIN = 1051,
    IDC_CAMERA_TYPE = 1055,
  };

  TbExposureControlDialog(const TbCameraLimits& aLimits, CWnd* aParent);
  ~TbExposureControlDialog() override;

  int mEnabled = 0;
  int mControlMode = -1;
  int mSensorExposure = -1;
  int mCameraType = -1;
  int mLower = 0;
  int mUpper = 0;
  ULONG mMaxIntegration = 0;
  ULONG mMaxGain = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnAutoExposure();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableControls(bool aOn);

  TbCameraLimits mLimits;
  CSpinButtonCtrl mLowerSpin;
  CSpinButtonCtrl mUpperSpin;
  CSpinButtonCtrl mMaxIntegrationSpin;
  CSpinButtonCtrl mMaxGainSpin;
};

// The CV-S3200's property page (dialog 102, "Jai CV-S3200/3300"): exposure (shutter,
// sensitivity, iris, luminance), image (gamma, white balance, backlight, mirror) and the gain
// control. Each list's index is the setting's value.
#pragma once

#include "TbJAIPage.h"

class TbCVS3200Page : public TbJAIPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_SHUTTER = 1020,
    IDC_SENSITIVITY = 1021,
    IDC_GAMMA = 1022,
    IDC_WHITE_BALANCE = 1023,
    IDC_GAIN_SETUP = 1024,
    IDC_BACKLIGHT = 1025,
    IDC_IRIS = 1036,
    IDC_LUMINANCE = 1037,
    IDC_IRIS_SPIN = 1038,
    IDC_LUMINANCE_SPIN = 1039,
    IDC_MANUAL_WB = 1040,
    IDC_MIRROR = 1041,
    IDC_MANUAL_WB_SPIN = 1042,
    IDC_MANUAL_GAIN = 1043,
    IDC_MANUAL_GAIN_SPIN = 1044,
  };

  explicit TbCVS3200Page(TbCameraInterface* aCamera);
  ~TbCVS3200Page() override;

  int mShutter = 0;
  int mSensitivity = 0;
  ULONG mIris = 0;
  ULONG mLuminance = 0;
  int mGamma = 0;
  int mWhiteBalance = 0;
  ULONG mManualWhiteBalance = 0;
  int mBacklight = 0;
  int mMirror = 0;
  int mGainControl = 0;
  ULONG mManualGain = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox mShutterCombo;
  CComboBox mWhiteBalanceCombo;
  CComboBox mGainSetupCombo;
  CSpinButtonCtrl mIrisSpin;
  CSpinButtonCtrl mLuminanceSpin;
  CSpinButtonCtrl mManualWhiteBalanceSpin;
  CSpinButtonCtrl mManualGainSpin;
};

// The CV-A33CL's property page (dialog 109, "Jai CV A33CL"): shutter mode and exposure, shutter
// speed, trigger mode, polarity, input and auto trigger value, gain and black level, and the
// sensor calibration. The camera fills the value members before the page opens and reads them
// back in OnApply.
#pragma once

#include "TbJAIPage.h"

class TbCVA33CLPage : public TbJAIPage {
 public:
  enum { IDD = 109 };
  enum : int {
    IDC_SHUTTER_NORMAL = 1015,
    IDC_SHUTTER_PROGRAMMABLE = 1016,
    IDC_EXPOSURE = 1018,
    IDC_EXPOSURE_SPIN = 1019,
    IDC_SHUTTER_SPEED = 1020,
    IDC_TRIGGER_MODE = 1022,
    IDC_POLARITY = 1023,
    IDC_INPUT = 1024,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_BLACK_LEVEL = 1029,
    IDC_BLACK_LEVEL_SPIN = 1030,
    IDC_AUTO_TRIGGER = 1031,
    IDC_AUTO_TRIGGER_SPIN = 1032,
    IDC_CALIBRATE = 1042,
    IDC_EXPOSURE_LINES = 1043,
  };

  explicit TbCVA33CLPage(TbCameraInterface* aCamera);
  ~TbCVA33CLPage() override;

  // The values shown.
  int mShutterMode = 0;
  ULONG mExposure = 0;
  int mShutterSpeed = 0;
  int mTriggerMode = 0;
  int mPolarity = 0;
  int mInput = 1;
  ULONG mAutoTrigger = 0;
  LONG mGain = 0;
  ULONG mBlackLevel = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  // The exposure edit's line count.
  void RefreshLabels() override;
  void OnCalibrate();
  DECLARE_MESSAGE_MAP()

 private:
  CEdit mExposureEdit;
  CEdit mAutoTriggerEdit;
  CComboBox mShutterSpeedCombo;
  CComboBox mTriggerModeCombo;
  CSpinButtonCtrl mExposureSpin;
  CSpinButtonCtrl mAutoTriggerSpin;
  CSpinButtonCtrl mGainSpin;
  CSpinButtonCtrl mBlackLevelSpin;
};

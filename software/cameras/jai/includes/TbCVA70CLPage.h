// The CV-A10CL/CV-A70CL's property page (dialog 110): shutter mode, speed and exposure,
// smearless mode and the trigger, scan mode, gamma, the gain mode with manual gain or AGC
// reference, and the black level.
#pragma once

#include "TbJAIPage.h"

class TbCVA70CLPage : public TbJAIPage {
 public:
  enum { IDD = 110 };
  enum : int {
    IDC_SHUTTER_NORMAL = 1015,
    IDC_SHUTTER_PROGRAMMABLE = 1016,
    IDC_EXPOSURE = 1018,
    IDC_EXPOSURE_SPIN = 1019,
    IDC_SHUTTER_SPEED = 1020,
    IDC_TRIGGER_MODE = 1022,
    IDC_POLARITY = 1023,
    IDC_INPUT = 1024,
    IDC_SMEARLESS = 1025,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_BLACK_LEVEL = 1029,
    IDC_BLACK_LEVEL_SPIN = 1030,
    IDC_SCAN_MODE = 1032,
    IDC_GAMMA = 1036,
    IDC_SHUTTER_AUTO = 1044,
    IDC_GAIN_MODE = 1051,
    IDC_AGC_REFERENCE = 1052,
    IDC_AGC_REFERENCE_SPIN = 1053,
  };

  explicit TbCVA70CLPage(TbCameraInterface* aCamera);
  ~TbCVA70CLPage() override;

  int mShutterMode = 0;
  int mShutterSpeed = 0;
  ULONG mExposure = 0;
  int mSmearless = 0;
  int mTriggerMode = 0;
  int mPolarity = 0;
  int mInput = 1;
  int mScanMode = 0;
  int mGamma = 0;
  int mGainMode = 0;
  LONG mGain = 0;
  ULONG mBlackLevel = 0;
  ULONG mAGCReference = 380;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox mTriggerModeCombo;
  CComboBox mGainModeCombo;
  CSpinButtonCtrl mExposureSpin;
  CSpinButtonCtrl mGainSpin;
  CSpinButtonCtrl mBlackLevelSpin;
  CSpinButtonCtrl mAGCReferenceSpin;
};

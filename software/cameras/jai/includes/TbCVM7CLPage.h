// The CV-M4+CL/CV-M7+CL's property page (dialog 107, "Jai CV-M4/M7+CL"): shutter mode, speed,
// exposure and multiple shutter, smearless mode and the trigger, scan mode, manual gain and
// the rear potentiometer, black level, the signal output and the polarity of the outputs.
#pragma once

#include "TbJAIPage.h"

class TbCVM7CLPage : public TbJAIPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SHUTTER_NORMAL = 1015,
    IDC_SHUTTER_PROGRAMMABLE = 1016,
    IDC_EXPOSURE = 1018,
    IDC_EXPOSURE_SPIN = 1019,
    IDC_SHUTTER_SPEED = 1020,
    IDC_MULTIPLE_SHUTTER = 1021,
    IDC_TRIGGER_MODE = 1022,
    IDC_POLARITY = 1023,
    IDC_INPUT = 1024,
    IDC_SMEARLESS = 1025,
    IDC_EXTERNAL_GAIN = 1026,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_BLACK_LEVEL = 1029,
    IDC_BLACK_LEVEL_SPIN = 1030,
    IDC_SIGNAL_OUTPUT = 1031,
    IDC_SCAN_MODE = 1032,
    IDC_EEN_POLARITY = 1033,
  };

  explicit TbCVM7CLPage(TbCameraInterface* aCamera);
  ~TbCVM7CLPage() override;

  int mShutterMode = 0;
  ULONG mExposure = 0;
  int mShutterSpeed = 0;
  int mMultipleShutter = 0;
  int mSmearless = 0;
  int mTriggerMode = 0;
  int mPolarity = 0;
  int mInput = 0;
  int mScanMode = 0;
  ULONG mGain = 0;
  int mExternalGain = 0;
  ULONG mBlackLevel = 0;
  int mSignalOutput = 0;
  int mEENPolarity = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox mTriggerModeCombo;
  CSpinButtonCtrl mExposureSpin;
  CSpinButtonCtrl mGainSpin;
  CSpinButtonCtrl mBlackLevelSpin;
};

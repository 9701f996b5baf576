// The CV-M2's property page (dialog 108, "Jai CV-M2"): shutter mode, speed and exposure, the
// five EPS burst shutter times (one edit for the time chosen in a list), the trigger, sensor
// gate, LVAL-synchronous accumulation, scan format and partial scan, gamma, the four levels,
// knee and the rear potentiometer gain. Times are shown in µs.
#pragma once

#include "TbJAIPage.h"

class TbCVM2Page : public TbJAIPage {
 public:
  enum { IDD = 108 };
  enum : int {
    IDC_SHUTTER_NORMAL = 1015,
    IDC_SHUTTER_PROGRAMMABLE = 1016,
    IDC_EXPOSURE = 1018,
    IDC_SHUTTER_SPEED = 1020,
    IDC_TRIGGER_MODE = 1022,
    IDC_POLARITY = 1023,
    IDC_INPUT = 1024,
    IDC_BURST_TIME = 1025,
    IDC_EXTERNAL_GAIN = 1026,
    IDC_GAIN_MASTER = 1027,
    IDC_GAIN_MASTER_SPIN = 1028,
    IDC_BLACK_MASTER = 1029,
    IDC_BLACK_MASTER_SPIN = 1030,
    IDC_BLACK_FINE = 1031,
    IDC_SCAN_MODE = 1032,
    IDC_BLACK_FINE_SPIN = 1033,
    IDC_GAIN_FINE = 1034,
    IDC_GAIN_FINE_SPIN = 1035,
    IDC_GAMMA = 1036,
    IDC_KNEE_SELECT = 1037,
    IDC_KNEE_LEVEL = 1038,
    IDC_KNEE_LEVEL_SPIN = 1039,
    IDC_KNEE_FINE = 1040,
    IDC_KNEE_FINE_SPIN = 1041,
    IDC_SENSOR_GATE = 1042,
    IDC_BURST = 1043,
    IDC_AUTO_DUAL_ADJUST = 1044,
    IDC_LVAL_SYNC_ACCUM = 1045,
    IDC_PARTIAL_START = 1046,
    IDC_PARTIAL_HEIGHT = 1047,
  };

  explicit TbCVM2Page(TbCameraInterface* aCamera);
  ~TbCVM2Page() override;

  int mShutterMode = 0;
  double mExposure = 0;
  int mShutterSpeed = 0;
  int mBurstIndex = 0;
  double mBurst[5] = {};
  int mTriggerMode = 0;
  int mSensorGate = 0;
  int mPolarity = 0;
  int mLVALSyncAccum = 0;
  int mInput = 0;
  int mScanMode = 0;
  int mAutoDualAdjust = 0;
  ULONG mPartialScanStart = 1;
  ULONG mPartialScanHeight = 50;
  int mGamma = 0;
  int mExternalGain = 0;
  ULONG mGainMaster = 0;
  LONG mGainFine = 0;
  ULONG mBlackMaster = 0;
  LONG mBlackFine = 0;
  int mKneeSelect = 0;
  ULONG mKneeLevel = 0;
  LONG mKneeFine = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  void OnBurstChosen();
  void OnBurstTimeChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowBurstTime();

  CComboBox mScanModeCombo;
  CComboBox mBurstCombo;
  CSpinButtonCtrl mSpins[6];
};

// The TM-4000 family's property page (dialog 120, titled with the model's name): shutter mode
// and values, scan mode, test pattern, the gains and offsets of channels A and B, the look-up
// table with its knees, and two automatic functions that the camera takes at once. The camera
// fills the value members before the page opens and reads them back in OnApply.
#pragma once

#include <string>

#include "MfcControls.h"
#include "TbPulnixPage.h"
#include "Win32Types.h"

class TbPulnixTM4000;

class TbPulnixTM4000Page : public TbPulnixPage {
 public:
  enum { IDD = 120 };
  enum : int {
    IDC_SCAN_MODE = 1032,
    IDC_LUT_MODE = 1033,
    IDC_SHUTTER_MODE = 1035,
    IDC_DIRECT_SHUTTER_MODE = 1036,
    IDC_DIRECT_SHUTTER = 1039,
    IDC_DIRECT_SHUTTER_SPIN = 1040,
    IDC_GAIN_A = 1041,
    IDC_GAIN_A_SPIN = 1042,
    IDC_GAIN_B = 1043,
    IDC_GAIN_B_SPIN = 1044,
    IDC_OFFSET_A = 1045,
    IDC_OFFSET_A_SPIN = 1046,
    IDC_OFFSET_B = 1047,
    IDC_OFFSET_B_SPIN = 1048,
    IDC_MANUAL_SHUTTER = 1060,
    IDC_MANUAL_SHUTTER_SPIN = 1061,
    IDC_NEGATIVE_LUT = 1065,
    IDC_KNEE_X1 = 1066,
    IDC_KNEE_Y1 = 1067,
    IDC_KNEE_X2 = 1068,
    IDC_KNEE_Y2 = 1069,
    IDC_AUTO_GAIN_BALANCE = 1071,
    IDC_AUTO_CALIBRATION = 1072,
    IDC_TEST_PATTERN = 1073,
  };

  explicit TbPulnixTM4000Page(TbPulnixTM4000* aCamera);
  ~TbPulnixTM4000Page() override;

  // The page's title on the sheet's tab: the model's name.
  void SetTitle(const std::string& aTitle);

  bool mSingleTap = false;
  int mShutterMode = 0;  // 0 free run, 1 ex sync programmable, 2 ex sync level-controlled
  int mDirectShutterMode = 0;
  int mManualShutter = 0;
  int mDirectShutter = 0;
  int mScanMode = 0;
  int mTestPattern = 0;
  int mGainA = 0;
  int mOffsetA = 0;
  int mGainB = 0;
  int mOffsetB = 0;
  int mAutoGainBalance = 0;
  int mAutoCalibration = 0;
  int mLUTMode = 0;
  int mNegativeLUT = 0;
  int mKneeX1 = 0;
  int mKneeY1 = 0;
  int mKneeX2 = 0;
  int mKneeY2 = 0;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnAutoGainBalance();
  void OnAutoCalibration();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyEnableRules();

  TbPulnixTM4000* mCamera;
  std::string mTitle;
  bool mInitialized = false;
  CComboBox mShutterModeCombo;
  CComboBox mLUTModeCombo;
  CButton mDirectShutterCheck;
  CButton mAutoGainBalanceCheck;
  CButton mAutoCalibrationCheck;
  CEdit mManualShutterEdit;
  CEdit mDirectShutterEdit;
  CEdit mGainBEdit;
  CEdit mOffsetBEdit;
  CEdit mKneeEdits[4];
  CSpinButtonCtrl mManualShutterSpin;
  CSpinButtonCtrl mDirectShutterSpin;
  CSpinButtonCtrl mGainASpin;
  CSpinButtonCtrl mGainBSpin;
  CSpinButtonCtrl mOffsetASpin;
  CSpinButtonCtrl mOffsetBSpin;
};

// The TMC-6700CL and TMC-1000-CL property page (dialog 102, "Pulnix TMC-6700CL"): shutter,
// image enhancement, white balance, DSP gain and colour offsets, and the analogue front end
// with the RAM bank. The colour matrix and the shutter presets are edited in their own dialogs
// (TbColorMatrix.h, TbPresetDialog.h); the page holds their values until OK.
#pragma once

#include "MfcControls.h"
#include "TbPulnixPage.h"
#include "Win32Types.h"

class TbTMC6700CLPage : public TbPulnixPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_MODE = 1035,
    IDC_DIRECT_SHUTTER = 1036,
    IDC_DIAL = 1037,
    IDC_DIAL_SPIN = 1038,
    IDC_PRESETS = 1039,
    IDC_GAMMA = 1040,
    IDC_EDGE_MODE = 1041,
    IDC_EDGE_LEVEL = 1042,
    IDC_EDGE_LEVEL_SPIN = 1043,
    IDC_COLOR_MATRIX = 1044,
    IDC_EXTERNAL_WB = 1045,
    IDC_WB_RED = 1047,
    IDC_WB_BLUE = 1048,
    IDC_VCA_GAIN = 1049,
    IDC_ADC_OFFSET = 1050,
    IDC_WB_RED_SPIN = 1051,
    IDC_WB_BLUE_SPIN = 1052,
    IDC_DSP_GAIN = 1053,
    IDC_DSP_GAIN_SPIN = 1054,
    IDC_RED_OFFSET = 1055,
    IDC_RED_OFFSET_SPIN = 1056,
    IDC_GREEN_OFFSET = 1057,
    IDC_GREEN_OFFSET_SPIN = 1058,
    IDC_BLUE_OFFSET = 1059,
    IDC_BLUE_OFFSET_SPIN = 1060,
    IDC_VCA_GAIN_SPIN = 1061,
    IDC_ADC_OFFSET_SPIN = 1062,
    IDC_ADC_TOP = 1063,
    IDC_ADC_TOP_SPIN = 1064,
    IDC_RAM_BANK = 1065,
    IDC_RAM_BANK_SPIN = 1066,
  };

  explicit TbTMC6700CLPage(TbCameraInterface* aCamera);
  ~TbTMC6700CLPage() override;

  int mModeIndex = 0;  // 0 free run, 1 ex sync programmable, 2 ex sync level-controlled
  int mDial = 0;
  int mDirectShutter = 0;
  int mEdgeMode = 0;
  int mEdgeLevel = 0;
  int mGamma = 0;
  int mExternalWhiteBalance = 0;
  int mWhiteBalanceRed = 0;
  int mWhiteBalanceBlue = 0;
  int mDSPGain = 0;
  int mRedOffset = 0;
  int mGreenOffset = 0;
  int mBlueOffset = 0;
  int mVCAGain = 0;
  int mADCOffset = 0;
  int mADCReferenceTop = 0;
  int mRAMBank = 0;
  float mColorMatrix[9] = {};
  USHORT mManualDirectShutter = 0;
  USHORT mManualPresets[9] = {};  // presets 1 to 9
  USHORT mAsyncDirectShutter = 0;
  USHORT mAsyncPresets[8] = {};  // presets 1 to 8

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnRuleChange();
  void OnChange();
  void OnColorMatrix();
  void OnPresets();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyEnableRules();
  void Modified();

  bool mInitialized = false;
  CButton mDirectShutterCheck;
  CButton mExternalWhiteBalanceCheck;
  CComboBox mModeCombo;
  CComboBox mEdgeModeCombo;
  CEdit mDialEdit;
  CEdit mEdgeLevelEdit;
  CEdit mWhiteBalanceRedEdit;
  CEdit mWhiteBalanceBlueEdit;
  CSpinButtonCtrl mDialSpin;
  CSpinButtonCtrl mEdgeLevelSpin;
  CSpinButtonCtrl mWhiteBalanceRedSpin;
  CSpinButtonCtrl mWhiteBalanceBlueSpin;
  CSpinButtonCtrl mDSPGainSpin;
  CSpinButtonCtrl mRedOffsetSpin;
  CSpinButtonCtrl mGreenOffsetSpin;
  CSpinButtonCtrl mBlueOffsetSpin;
  CSpinButtonCtrl mVCAGainSpin;
  CSpinButtonCtrl mADCOffsetSpin;
  CSpinButtonCtrl mADCTopSpin;
  CSpinButtonCtrl mRAMBankSpin;
};

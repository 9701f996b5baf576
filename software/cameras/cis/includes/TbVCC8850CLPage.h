// The VCC8850CL's page (dialog 107): synchronisation mode and trigger polarity, the gain mode
// with the manual, red and blue gains, the manual shutter, the white-balance and
// electronic-shutter modes. A list's index is the camera's mode (the synchronisation list
// excepted: 0 free running, 1 external sync); the five numbers must lie in 0 .. 255.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbVCC8850CL;

class TbVCC8850CLPage : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SYNC_MODE = 1003,
    IDC_MANUAL_GAIN = 1005,
    IDC_INPUT_TRIGGER_MODE = 1007,
    IDC_R_GAIN = 1008,
    IDC_B_GAIN = 1009,
    IDC_MANUAL_SHUTTER_HIGH = 1010,
    IDC_MANUAL_SHUTTER_LOW = 1011,
    IDC_WHITE_BALANCE_MODE = 1012,
    IDC_E_SHUTTER_MODE = 1013,
    IDC_GAIN_MODE = 1014,
  };

  explicit TbVCC8850CLPage(TbVCC8850CL* aCamera);
  ~TbVCC8850CLPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  int mSyncModeIndex = -1;
  int mEShutterModeIndex = -1;
  int mManualGain = 0;
  int mRGain = 0;
  int mManualShutterHigh = 0;
  int mManualShutterLow = 0;
  int mInputTriggerModeIndex = -1;
  int mWhiteBalanceModeIndex = -1;
  int mGainModeIndex = -1;
  int mBGain = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbVCC8850CL* mCamera;
  CComboBox mSyncModeCombo;
  bool mInitialized = false;
  bool mApplied = false;
};

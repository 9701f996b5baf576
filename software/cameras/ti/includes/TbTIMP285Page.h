// The TI-MC285SPD's page (dialog 107): the synchronisation mode, the gain, the shutter
// selection and speed, averaging, binning and fan control. A list's index is the camera's
// value (the synchronisation list: 0 free running, 1 external sync); the gain lies in 0 .. 255
// as the camera's, the shutter speed in 0 .. 127.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbTIMP285;

class TbTIMP285Page : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SYNC_MODE = 1003,
    IDC_SHUTTER_SPEED = 1004,
    IDC_GAIN = 1005,
    IDC_BINNING = 1006,
    IDC_AVERAGING = 1007,
    IDC_FAN_CONTROL = 1008,
    IDC_SHUTTER_SELECTION = 1009,
  };

  explicit TbTIMP285Page(TbTIMP285* aCamera);
  ~TbTIMP285Page() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  int mSyncModeIndex = -1;
  int mGainValue = 0;
  int mShutterSpeedValue = 0;
  int mShutterSelectionIndex = -1;
  int mAveragingIndex = -1;
  int mBinningIndex = -1;
  int mFanControlIndex = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbTIMP285* mCamera;
  CComboBox mSyncModeCombo;
  bool mInitialized = false;
  bool mApplied = false;
};

// The FC1320CL's page (dialog 107): the synchronisation mode, the shutter (long-time mode,
// double frame read, direct shutter, position), the exposure time, gain and offset (0 .. 255),
// and a button that opens the shutter switch values dialog. It only holds copies: the camera
// fills it and takes the values back when the page is applied.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbTakenakaFC1320Page : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SYNC_MODE = 1003,
    IDC_EXPOSURE = 1004,
    IDC_GAIN = 1005,
    IDC_GAIN_SPIN = 1006,
    IDC_OFFSET = 1007,
    IDC_OFFSET_SPIN = 1008,
    IDC_LONG_TIME_SHUTTER = 1009,
    IDC_DOUBLE_FRAME_READ = 1010,
    IDC_SHUTTER = 1012,
    IDC_DIRECT_SHUTTER = 1013,
    IDC_SWITCH_VALUES = 1015,
  };
  // The list entry of external sync, level-controlled.
  static constexpr int LEVEL_CONTROLLED = 2;
  static constexpr UINT GAIN_MAX = 255;
  static constexpr UINT OFFSET_MAX = 255;

  explicit TbTakenakaFC1320Page(TbCameraInterface* aCamera);
  ~TbTakenakaFC1320Page() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  int mDirectShutter = 0;
  int mDoubleFrameRead = 0;
  UINT mExposure = 0;
  UINT mGain = 0;
  UINT mOffset = 0;
  int mShutter = -1;
  int mSyncMode = -1;
  int mLongTimeShutter = 0;
  // Ten high-speed values, then ten long-time values.
  UINT mShutterSwitchValues[20] = {};

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnSwitchValues();
  DECLARE_MESSAGE_MAP()

 private:
  void Enable();

  TbCameraInterface* mCamera;
  CButton mSwitchValuesButton;
  CComboBox mSyncModeList;
  CComboBox mShutterList;
  CSpinButtonCtrl mOffsetSpin;
  CSpinButtonCtrl mGainSpin;
  CEdit mExposureEdit;
  CButton mDirectShutterBox;
  bool mInitialized = false;
  bool mApplied = false;
};

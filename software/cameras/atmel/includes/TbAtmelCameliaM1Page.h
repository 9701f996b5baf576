// The page of the Camelia M1 (dialog 103): control mode, exposure and the three colour
// exposures, shutter mode and delay, test pattern, three-shot colour mode, anti-blooming, gain
// and offset. The exposure edits are off under level-controlled sync; the colour ones also
// need a colour camera in colour mode; the delay needs the active shutter.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbAtmelCameliaM1Page : public CPropertyPage {
 public:
  enum { IDD = 103 };
  enum : int {
    IDC_EXPOSURE = 1018,
    IDC_GAIN = 1027,
    IDC_OFFSET = 1029,
    IDC_SHUTTER_MODE = 1035,
    IDC_SHUTTER_DELAY = 1036,
    IDC_CONTROL_MODE = 1060,
    IDC_COLOR_MODE = 1072,
    IDC_RED_EXPOSURE = 1074,
    IDC_GREEN_EXPOSURE = 1075,
    IDC_BLUE_EXPOSURE = 1076,
    IDC_ANTI_BLOOMING = 1077,
    IDC_TEST_PATTERN = 1204,
  };

  explicit TbAtmelCameliaM1Page(TbCameraInterface* aCamera);
  ~TbAtmelCameliaM1Page() override;

  // The control-mode entry of a synchronisation mode (0, 3, 2) and back.
  static int ControlModeOf(ULONG aSynchronizationMode);
  static ULONG SynchronizationModeOf(int aControlMode);

  int mControlMode = 0;
  ULONG mExposureTime = 1000;
  ULONG mRedExposureTime = 1000;
  ULONG mGreenExposureTime = 1000;
  ULONG mBlueExposureTime = 1000;
  int mShutterMode = 0;
  int mShutterDelay = 0;
  int mTestPattern = 0;
  int mColorMode = 0;
  int mAntiBlooming = 0;
  ULONG mGain = 0;
  ULONG mOffset = 0;
  bool mMonochrome = true;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void EnableControls();
  DECLARE_MESSAGE_MAP()

 private:
  TbCameraInterface* mCamera;
  CEdit mExposureEdit;
  CEdit mRedEdit;
  CEdit mGreenEdit;
  CEdit mBlueEdit;
  CComboBox mShutterModeCombo;
  CComboBox mShutterDelayCombo;
  CComboBox mControlModeCombo;
  CButton mColorModeCheck;
  bool mInitialized = false;
  bool mApplied = false;
};

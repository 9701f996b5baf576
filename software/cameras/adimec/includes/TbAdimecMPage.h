// The property page of the 1000m (dialog 108, "Adimec 1000m") and 2000m (dialog 109, "Adimec
// 2000m"): mode, exposure with "Automatic Maximum", frame rate, CC1 polarity, test pattern,
// mirror image, analog gain (Dual only), digital gain and the two black levels. After a
// successful apply the page shows the exposure and frame rate that the camera reports.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;
struct TbAdimecMModel;

class TbAdimecMPage : public CPropertyPage {
 public:
  enum : int {
    IDC_MODE = 1003,
    IDC_EXPOSURE = 1004,
    IDC_FRAME_RATE = 1005,
    IDC_TEST_PATTERN = 1006,
    IDC_MIRROR_IMAGE = 1008,
    IDC_CC1_POLARITY = 1009,
    IDC_ANALOG_GAIN = 1010,
    IDC_ANALOG_GAIN_SPIN = 1011,
    IDC_LEFT_BLACK_LEVEL = 1012,
    IDC_LEFT_BLACK_LEVEL_SPIN = 1013,
    IDC_RIGHT_BLACK_LEVEL = 1014,
    IDC_RIGHT_BLACK_LEVEL_SPIN = 1015,
    IDC_DIGITAL_GAIN = 1016,
    IDC_AUTOMATIC_MAXIMUM = 1017,
  };

  TbAdimecMPage(TbCameraInterface* aCamera, const TbAdimecMModel& aModel);
  ~TbAdimecMPage() override;

  // The values shown.
  int mSynchronizationMode = -1;
  ULONG mExposureTime = 0;  // µs
  int mAutomaticMaximum = 0;
  double mFrameRate = 0.0;
  int mCC1Polarity = -1;
  int mTestPattern = -1;
  int mMirrorImage = 0;
  short mAnalogGain = 0;
  int mDigitalGain = -1;
  ULONG mLeftBlackLevel = 0;
  ULONG mRightBlackLevel = 0;
  bool mAnalogGainEnabled = false;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyEnableRules();

  TbCameraInterface* mCamera;
  const TbAdimecMModel& mModel;
  bool mInitialized = false;
  bool mApplied = false;
  CComboBox mModeCombo;
  CComboBox mCC1PolarityCombo;
  CComboBox mDigitalGainCombo;
  CEdit mExposureEdit;
  CEdit mFrameRateEdit;
  CSpinButtonCtrl mAnalogGainSpin;
  CSpinButtonCtrl mLeftBlackLevelSpin;
  CSpinButtonCtrl mRightBlackLevelSpin;
  CButton mAutomaticMaximumCheck;
};

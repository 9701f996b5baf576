// The SI1280's property page (dialog 107, "Silicon Imaging SI-1280"): pixel clock, control
// mode, exposure and frame rate, dual slope with its knee point, the triggered time base, gain
// and the two black levels. The camera fills the value members before the page opens and
// reads them back in OnApply.
#pragma once

#include "TbSIPage.h"

class TbSI1280Page : public TbSIPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_EXPOSURE = 1015,
    IDC_FRAME_RATE = 1020,
    IDC_CLOCK_RATE = 1021,
    IDC_CONTROL_MODE = 1022,
    IDC_GAIN = 1023,
    IDC_BLACK_LEVEL = 1024,
    IDC_BLACK_LEVEL_SPIN = 1025,
    IDC_DUAL_SLOPE = 1026,
    IDC_KNEE_POINT = 1027,
    IDC_TIME_BASE = 1028,
    IDC_BLACK_LEVEL_FINE = 1029,
    IDC_BLACK_LEVEL_FINE_SPIN = 1030,
  };

  explicit TbSI1280Page(TbCameraInterface* aCamera);
  ~TbSI1280Page() override;

  UINT mBlackLevel = 0;
  int mClockRateIndex = 0;
  int mControlMode = 0;
  int mDualSlope = 0;
  int mKneePointIndex = 0;
  int mGainIndex = 0;
  UINT mExposureTime = 0;
  int mTimeBaseIndex = 0;
  double mFrameRate = 0.0;
  UINT mBlackLevelFine = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void ApplyEnableRules() override;
  DECLARE_MESSAGE_MAP()

 private:
  CSpinButtonCtrl mBlackLevelFineSpin;
  CEdit mFrameRateEdit;
  CComboBox mTimeBaseCombo;
  CComboBox mKneePointCombo;
  CButton mDualSlopeCheck;
  CComboBox mControlModeCombo;
  CSpinButtonCtrl mBlackLevelSpin;
};

// The SI-1300's and SI-3300's property page (dialog 108, "Silicon Imaging SI-1300"; the
// SI-3300's tab reads "Silicon Imaging SI-3300"): pixel clock, control mode, integration time,
// the computed frame rate, and the four colour gain codes with the gain factor each gives.
#pragma once

#include "TbSIPage.h"

class TbSI1300Page : public TbSIPage {
 public:
  enum { IDD = 108 };
  enum : int {
    IDC_EXPOSURE = 1015,
    IDC_RED_GAIN = 1017,
    IDC_BLUE_GAIN = 1019,
    IDC_FRAME_RATE = 1020,
    IDC_CLOCK_RATE = 1021,
    IDC_CONTROL_MODE = 1022,
    IDC_GREEN1_GAIN = 1032,
    IDC_RED_SPIN = 1034,
    IDC_GREEN2_GAIN = 1035,
    IDC_RED_LABEL = 1036,
    IDC_GREEN1_LABEL = 1037,
    IDC_GREEN2_LABEL = 1038,
    IDC_BLUE_LABEL = 1039,
    IDC_GREEN1_SPIN = 1043,
    IDC_GREEN2_SPIN = 1044,
    IDC_BLUE_SPIN = 1045,
  };

  explicit TbSI1300Page(TbCameraInterface* aCamera);
  ~TbSI1300Page() override;

  // The gain factor of a gain code.
  static float GainFactorOf(long aCode);

  int mClockRateIndex = 0;
  int mControlMode = -1;
  double mFrameRate = 0.0;
  double mExposure = 0.0;
  int mGreen1Gain = 0;
  int mGreen2Gain = 0;
  int mRedGain = 0;
  int mBlueGain = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void RefreshLabels() override;
  DECLARE_MESSAGE_MAP()

 private:
  CSpinButtonCtrl mRedSpin;
  CSpinButtonCtrl mGreen1Spin;
  CSpinButtonCtrl mGreen2Spin;
  CSpinButtonCtrl mBlueSpin;
  CComboBox mControlModeCombo;
};

// The SI3170's property page (dialog 106, "Silicon Imaging SI-3170"): pixel clock, control
// mode, integration time and frame rate, and the four gains (1x to 8x).
#pragma once

#include "TbSIPage.h"

class TbSI3170Page : public TbSIPage {
 public:
  enum { IDD = 106 };
  enum : int {
    IDC_CLOCK_RATE = 1014,
    IDC_EXPOSURE = 1015,
    IDC_GLOBAL_GAIN = 1016,
    IDC_RED_GAIN = 1017,
    IDC_GREEN_GAIN = 1018,
    IDC_BLUE_GAIN = 1019,
    IDC_FRAME_RATE = 1020,
    IDC_CONTROL_MODE = 1102,
  };

  explicit TbSI3170Page(TbCameraInterface* aCamera);
  ~TbSI3170Page() override;

  int mClockRateIndex = 0;
  int mControlMode = -1;
  int mGlobalGain = -1;
  int mRedGain = -1;
  int mGreenGain = -1;
  int mBlueGain = -1;
  double mFrameRate = 0.0;
  double mExposureTime = 0.0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void ApplyEnableRules() override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox mControlModeCombo;
  CEdit mFrameRateEdit;
};

// The CS 6910CL's page (dialog 103): control mode, exposure and frame rate, automatic exposure,
// white balance with its manual gains, gain, aperture and gamma. It only holds copies: the
// camera fills it and takes the values back when the page is applied.
#pragma once

#include "MfcControls.h"
#include "TbTeliPage.h"

class TbTeli6910CLPage : public TbTeliPage {
 public:
  enum { IDD = 103 };
  enum : int {
    IDC_EXPOSURE = 1018,
    IDC_FRAME_RATE = 1019,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_CONTROL_MODE = 1060,
    IDC_AE_AREA = 1061,
    IDC_WB_MODE = 1062,
    IDC_APERTURE = 1063,
    IDC_GAMMA = 1064,
    IDC_WB_TEMPERATURE = 1065,
    IDC_AE_ENABLED = 1070,
    IDC_AE_LOCK = 1071,
    IDC_ONE_PUSH = 1072,
    IDC_RED_GAIN = 1073,
    IDC_RED_GAIN_SPIN = 1074,
    IDC_BLUE_GAIN = 1075,
    IDC_BLUE_GAIN_SPIN = 1076,
  };
  static constexpr UINT EXPOSURE_MIN = 67;
  static constexpr UINT EXPOSURE_MAX = 4000000;
  static constexpr UINT GAIN_MAX = 65535;
  static constexpr UINT COLOUR_GAIN_MAX = 1023;

  explicit TbTeli6910CLPage(TbCameraInterface* aCamera);

  BOOL OnInitDialog() override;

  int mAutomaticExposure = 0;
  int mControlMode = -1;
  UINT mExposure = 0;
  double mFrameRate = 0;
  int mAutomaticExposureArea = -1;
  int mAutomaticExposureLock = 0;
  int mAperture = -1;
  UINT mGain = 0;
  int mGamma = -1;
  UINT mBlueGain = 0;
  int mWBMode = -1;
  UINT mRedGain = 0;
  int mWBTemperature = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnOnePush();
  DECLARE_MESSAGE_MAP()

 private:
  void Enable();

  CComboBox mControlModeList;
  CComboBox mWBModeList;
  CComboBox mTemperatureList;
  CButton mAutomaticBox;
  CSpinButtonCtrl mGainSpin;
  CSpinButtonCtrl mRedGainSpin;
  CSpinButtonCtrl mBlueGainSpin;
};

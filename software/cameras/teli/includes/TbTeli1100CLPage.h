// The CSB cameras' page (dialog 102), titled with the model's name: control mode, exposure,
// gain, rolling shutter, defective pixel correction, trigger polarity and gamma. The gain runs
// to the model's own top (15 on the CSB 1100CL). It only holds copies: the camera fills it and
// takes the values back when the page is applied.
#pragma once

#include <string>

#include "MfcControls.h"
#include "TbTeliPage.h"

class TbTeli1100CLPage : public TbTeliPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_EXPOSURE = 1018,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_CONTROL_MODE = 1060,
    IDC_GAMMA = 1064,
    IDC_ROLLING_SHUTTER = 1066,
    IDC_PIXEL_CORRECTION = 1069,
    IDC_TRIGGER_POSITIVE = 1081,
  };
  static constexpr UINT EXPOSURE_MIN = 60;
  static constexpr UINT EXPOSURE_MAX = 1006646;
  // The CSB 1100CL's gain steps; a model with a wider gain takes its limits' top.
  static constexpr UINT GAIN_MAX_1100CL = 15;

  TbTeli1100CLPage(TbCameraInterface* aCamera, const std::string& aTitle, UINT aLimitsGainMax);

  BOOL OnInitDialog() override;
  UINT GainMax() const { return mGainMax; }

  int mControlMode = -1;
  UINT mExposure = 0;
  UINT mGain = 0;
  int mRollingShutter = 0;
  int mPixelCorrection = 0;
  int mTriggerPositive = 0;
  int mGamma = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void Enable();

  std::string mTitle;
  UINT mGainMax;
  CComboBox mControlModeList;
  CSpinButtonCtrl mGainSpin;
};

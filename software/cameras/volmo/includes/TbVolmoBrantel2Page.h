// The Brantel 2's property page (dialog 122): control mode, exposure time and line rate, video
// mode, analog and digital gain, offset, and the two automatic calibrations, each asking its
// target and time-out (TbCalibrationDialog) when switched on.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoBrantel2;

class TbVolmoBrantel2Page : public CPropertyPage {
 public:
  enum { IDD = 122 };
  enum : int {
    IDC_CONTROL_MODE = 1015,
    IDC_EXPOSURE_TIME = 1016,
    IDC_LINE_RATE = 1017,
    IDC_VIDEO_MODE = 1018,
    IDC_ANALOG_GAIN = 1019,
    IDC_OFFSET = 1021,
    IDC_GAIN_CALIBRATION = 1042,
    IDC_OFFSET_CALIBRATION = 1043,
    IDC_DIGITAL_GAIN = 1211,
  };
  static constexpr int LINE_RATE_MIN = 306;
  static constexpr int LINE_RATE_MAX = 65000;
  // The analog gain the page takes, in dB: the camera object's limits end at -1.0 below, the
  // camera at 10.0 above.
  static constexpr double ANALOG_GAIN_MIN = -1.0;
  static constexpr double ANALOG_GAIN_MAX = 10.0;

  explicit TbVolmoBrantel2Page(TbVolmoBrantel2* aCamera);
  ~TbVolmoBrantel2Page() override;

  int mControlMode = -1;
  float mExposureTime = 0.0f;
  int mLineRate = 0;
  LONG mDigitalGain = 0;
  LONG mOffset = 0;
  int mVideoMode = -1;
  double mAnalogGain = 0.0;
  int mGainCalibration = 0;
  int mOffsetCalibration = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnGainCalibration();
  void OnOffsetCalibration();
  DECLARE_MESSAGE_MAP()

 private:
  void ReadGain();
  void ReadOffset();
  void ApplyEnableRules();

  TbVolmoBrantel2* mCamera;
  CEdit mOffsetEdit;
  CButton mGainCalibrationBox;
  CButton mOffsetCalibrationBox;
  CEdit mAnalogGainEdit;
  bool mInitialized = false;
  bool mApplied = false;
};

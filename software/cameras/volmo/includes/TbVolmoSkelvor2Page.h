// The Skelvor 2's property page (dialog 108): control mode, exposure time and line rate, video
// mode, the analog and digital gains and offsets of both taps, and the two automatic
// calibrations, each asking its target and time-out (TbCalibrationDialog) when switched on.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoSkelvor2;

class TbVolmoSkelvor2Page : public CPropertyPage {
 public:
  enum { IDD = 108 };
  enum : int {
    IDC_CONTROL_MODE = 1015,
    IDC_EXPOSURE_TIME = 1016,
    IDC_LINE_RATE = 1017,
    IDC_VIDEO_MODE = 1018,
    IDC_ANALOG_GAIN_1 = 1019,
    IDC_ANALOG_GAIN_2 = 1020,
    IDC_OFFSET_1 = 1021,
    IDC_OFFSET_2 = 1022,
    IDC_GAIN_CALIBRATION = 1042,
    IDC_OFFSET_CALIBRATION = 1043,
    IDC_DIGITAL_GAIN_1 = 1211,
    IDC_DIGITAL_GAIN_2 = 1212,
  };
  static constexpr ULONG LINE_RATE_MIN = 306;
  static constexpr ULONG LINE_RATE_MAX = 12461;

  explicit TbVolmoSkelvor2Page(TbVolmoSkelvor2* aCamera);
  ~TbVolmoSkelvor2Page() override;

  int mControlMode = -1;
  ULONG mLineRate = 0;
  int mDigitalGain1 = 0;
  int mDigitalGain2 = 0;
  int mOffset1 = 0;
  int mOffset2 = 0;
  int mVideoMode = -1;
  double mAnalogGain1 = 0.0;
  double mAnalogGain2 = 0.0;
  int mGainCalibration = 0;
  int mOffsetCalibration = 0;
  float mExposureTime = 0.0f;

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
  void ReadGains();
  void ReadOffsets();
  void ApplyEnableRules();

  TbVolmoSkelvor2* mCamera;
  CEdit mOffset2Edit;
  CEdit mAnalogGain2Edit;
  CEdit mOffset1Edit;
  CButton mOffsetCalibrationBox;
  CButton mGainCalibrationBox;
  CEdit mAnalogGain1Edit;
  bool mInitialized = false;
  bool mApplied = false;
};

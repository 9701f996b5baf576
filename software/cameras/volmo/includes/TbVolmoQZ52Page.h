// The QZ52's property page (dialog 102): control mode, exposure time and frame rate, video
// mode, the left and right gains and offsets, and the two automatic calibrations, each asking
// its target and time-out (TbCalibrationDialog) when switched on.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoQZ52;

class TbVolmoQZ52Page : public CPropertyPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_GAIN_CALIBRATION = 1042,
    IDC_OFFSET_CALIBRATION = 1043,
    IDC_CONTROL_MODE = 1102,
    IDC_EXPOSURE_TIME = 1200,
    IDC_FRAME_RATE = 1201,
    IDC_VIDEO_MODE = 1204,
    IDC_LEFT_GAIN = 1207,
    IDC_RIGHT_GAIN = 1208,
    IDC_LEFT_OFFSET = 1209,
    IDC_RIGHT_OFFSET = 1210,
  };

  explicit TbVolmoQZ52Page(TbVolmoQZ52* aCamera);
  ~TbVolmoQZ52Page() override;

  int mControlMode = -1;
  int mFrameRate = 0;
  int mLeftOffset = 0;
  int mRightOffset = 0;
  int mVideoMode = -1;
  double mLeftGain = 0.0;
  double mRightGain = 0.0;
  BOOL mGainCalibration = FALSE;
  BOOL mOffsetCalibration = FALSE;
  double mExposureTime = 0.0;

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

  TbVolmoQZ52* mCamera;
  CEdit mRightOffsetEdit;
  CEdit mLeftOffsetEdit;
  CButton mOffsetCalibrationBox;
  CButton mGainCalibrationBox;
  CEdit mRightGainEdit;
  CEdit mLeftGainEdit;
  bool mInitialized = false;
  bool mApplied = false;
};

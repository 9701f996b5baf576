// The SVS Vistek 4020's page (dialog 103): the control mode, the exposure time in µs within the
// camera's limits, the gain (0 .. 511) and the offset (0 .. 1023). It only holds values: the
// camera fills it and takes them back when the page is applied.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbSVSVistek4020Page : public CPropertyPage {
 public:
  enum { IDD = 103 };
  enum : int {
    IDC_EXPOSURE_TIME = 1018,
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_OFFSET = 1029,
    IDC_OFFSET_SPIN = 1030,
    IDC_CONTROL_MODE = 1060,
  };
  static constexpr int GAIN_MAX = 511;
  static constexpr int OFFSET_MAX = 1023;

  explicit TbSVSVistek4020Page(TbCameraInterface* aCamera);
  ~TbSVSVistek4020Page() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  int mControlMode = 0;
  LONG mExposureTime = 0;
  LONG mGain = 0;
  LONG mOffset = 0;
  // The exposure range, from the camera's limits.
  LONG mExposureMin = 61;
  LONG mExposureMax = 127634;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbCameraInterface* mCamera;
  CSpinButtonCtrl mGainSpin;
  CSpinButtonCtrl mOffsetSpin;
  bool mInitialized = false;
  bool mApplied = false;
};

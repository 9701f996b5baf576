// The MV10's page (dialog 107): control mode and trigger switches, shutter and light with
// their times, the gain slider and the image generator's pattern. The gain goes to the camera
// object as soon as the slider is released; the rest when the sheet applies the page.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbDevaelMV10;

class TbDevaelPage : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_CONTROL_MODE = 1013,
    IDC_SHUTTER_ON = 1014,
    IDC_SHUTTER_TIME = 1015,
    IDC_LIGHT_ON = 1016,
    IDC_LIGHT_TIME = 1017,
    IDC_GAIN = 1018,
    IDC_GAIN_TEXT = 1019,
    IDC_TRIGGER_TIME = 1020,
    IDC_TRIGGER_EDGE = 1021,
    IDC_TRIGGER_INPUT = 1022,
    IDC_FAST_TRIGGER = 1023,
    IDC_DOUBLE_SHUTTER = 1024,
    IDC_LONG_TERM = 1025,
    IDC_PATTERN = 1026,
  };
  static constexpr int GAIN_MAX = 1023;
  // The shutter and light times are 16-bit camera registers.
  static constexpr UINT TIME_MAX = 65535;

  explicit TbDevaelPage(TbDevaelMV10* aCamera);
  ~TbDevaelPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  BOOL mLightOn = FALSE;
  UINT mLightTime = 0;
  int mGain = 0;
  BOOL mShutterOn = FALSE;
  UINT mShutterTime = 0;
  int mTriggerInput = -1;
  UINT mTriggerTime = 0;
  int mTriggerEdge = -1;
  BOOL mDoubleShutter = FALSE;
  BOOL mFastTrigger = FALSE;
  int mControlMode = -1;
  BOOL mLongTerm = FALSE;
  int mPattern = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnGainReleased(NMHDR* aHeader, LRESULT* aResult);
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbDevaelMV10* mCamera;
  CSliderCtrl mGainSlider;
  CEdit mGainText;
  bool mApplied = false;
};

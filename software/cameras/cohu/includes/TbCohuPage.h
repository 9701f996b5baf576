// The Cohu cameras' pages: TbCohu7700Page (dialog 108) and TbCohu7800Page (dialog 107), the
// control mode, the exposure time from the series' list, gain and offset within the series'
// limits. They only hold copies: the camera fills a page and takes its values back on OK.
#pragma once

#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbCohuPage : public CPropertyPage {
 public:
  enum : int { IDC_CONTROL_MODE = 1102, IDC_EXPOSURE = 1103, IDC_GAIN = 1207, IDC_OFFSET = 1209 };

  // The page of the 7700 series (a7700) or of the 7800 series.
  static TbCohuPage* Make(TbCameraInterface* aCamera, bool a7700);

  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  UINT mGain = 0;
  UINT mOffset = 0;
  int mExposure = -1;
  int mControlMode = -1;

 protected:
  TbCohuPage(UINT aTemplate, TbCameraInterface* aCamera, UINT aGainMax, UINT aOffsetMax);
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbCameraInterface* mCamera;
  UINT mGainMax;
  UINT mOffsetMax;
  bool mApplied = false;
};

class TbCohu7700Page : public TbCohuPage {
 public:
  enum { IDD = 108 };
  static constexpr UINT GAIN_MAX = 320;
  static constexpr UINT OFFSET_MAX = 1023;
  explicit TbCohu7700Page(TbCameraInterface* aCamera) : TbCohuPage(IDD, aCamera, GAIN_MAX, OFFSET_MAX) {}
};

class TbCohu7800Page : public TbCohuPage {
 public:
  enum { IDD = 107 };
  static constexpr UINT GAIN_MAX = 8;
  static constexpr UINT OFFSET_MAX = 46;
  explicit TbCohu7800Page(TbCameraInterface* aCamera) : TbCohuPage(IDD, aCamera, GAIN_MAX, OFFSET_MAX) {}
};

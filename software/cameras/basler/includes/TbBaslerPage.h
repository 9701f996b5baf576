// The property pages of the A202K (dialog 106) and A102K (dialog 107): control mode, exposure,
// frame rate, digital shift, test pattern, gains and offsets per tap, and on the A202K the
// mirror image. The camera fills the value members before the page opens and reads them back
// in OnApply; the A102K page has one tap's gain and offset and no mirror image.
#pragma once

#include "TbBaslerSettingsPage.h"
#include "Win32Types.h"

class TbBaslerPage : public TbBaslerSettingsPage {
 public:
  enum : int {
    IDC_CONTROL_MODE = 1102,
    IDC_EXPOSURE = 1200,
    IDC_FRAME_RATE = 1201,
    IDC_DIGITAL_SHIFT = 1203,
    IDC_TEST_PATTERN = 1204,
    IDC_MIRROR_IMAGE = 1205,
    IDC_GAIN_LEFT = 1207,
    IDC_GAIN_RIGHT = 1208,
    IDC_OFFSET_LEFT = 1209,
    IDC_OFFSET_RIGHT = 1210,
  };

  ~TbBaslerPage() override;

  // The values shown.
  int mControlMode = 0;  // 0, 1, 2 for synchronisation modes 0, 2, 3
  ULONG mExposureTime = 0;
  double mFrameRate = 0.0;
  int mDigitalShift = 0;
  int mTestPattern = 0;
  int mMirrorImage = 0;
  LONG mGain1 = 0;
  LONG mGain2 = 0;
  LONG mOffset1 = 0;
  LONG mOffset2 = 0;

  bool HasTwoTaps() const { return mTwoTaps; }
  // The control mode item of a synchronisation mode and back.
  static int ControlModeOf(ULONG aSynchronizationMode);
  static ULONG SynchronizationModeOf(int aControlMode);

 protected:
  TbBaslerPage(UINT aTemplate, TbCameraInterface* aCamera, bool aTwoTaps);
  void DoDataExchange(CDataExchange* aExchange) override;
  DECLARE_MESSAGE_MAP()

 private:
  bool mTwoTaps;
};

class TbBaslerA202KPage : public TbBaslerPage {
 public:
  enum { IDD = 106 };
  explicit TbBaslerA202KPage(TbCameraInterface* aCamera) : TbBaslerPage(IDD, aCamera, true) {}
};

class TbBaslerA102KPage : public TbBaslerPage {
 public:
  enum { IDD = 107 };
  explicit TbBaslerA102KPage(TbCameraInterface* aCamera) : TbBaslerPage(IDD, aCamera, false) {}
};

// The page of the L301KC (dialog 109): control mode, exposure, line rate, digital shift, test
// pattern, the spatial correction's start line and delay (a spin button, 0 .. 16), and the red,
// green and blue gains and offsets. The camera fills the values before the page opens and reads
// them back in OnApply.
#pragma once

#include "TbBaslerSettingsPage.h"
#include "Win32Types.h"

class TbBaslerL301KCPage : public TbBaslerSettingsPage {
 public:
  enum { IDD = 109 };
  enum : int {
    IDC_CONTROL_MODE = 1023,
    IDC_EXPOSURE = 1024,
    IDC_LINE_RATE = 1025,
    IDC_DIGITAL_SHIFT = 1026,
    IDC_TEST_PATTERN = 1027,
    IDC_GAIN_RED = 1029,
    IDC_GAIN_GREEN = 1030,
    IDC_OFFSET_RED = 1031,
    IDC_OFFSET_GREEN = 1032,
    IDC_GAIN_BLUE = 1033,
    IDC_OFFSET_BLUE = 1034,
    IDC_DELAY = 1035,
    IDC_DELAY_SPIN = 1036,
    IDC_START_LINE = 1037,
  };

  explicit TbBaslerL301KCPage(TbCameraInterface* aCamera);
  ~TbBaslerL301KCPage() override;

  int mControlMode = 0;  // the synchronisation mode
  ULONG mExposureTime = 0;
  float mLineRate = 0.0f;
  int mDigitalShift = 0;
  int mTestPattern = 0;
  int mStartLine = 0;
  int mDelay = 0;
  LONG mGain[3] = {};
  LONG mOffset[3] = {};

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  void AfterApply() override;
  DECLARE_MESSAGE_MAP()

 private:
  CSpinButtonCtrl mDelaySpin;
};

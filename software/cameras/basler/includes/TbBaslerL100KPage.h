// The page of the L100K cameras (dialog 108), its tab titled with the camera's model name:
// control mode (all five), exposure, line rate, digital shift, test pattern, and the gains and
// offsets of the even and odd pixels. The camera fills the values before the page opens and
// reads them back in OnApply.
#pragma once

#include <string>

#include "TbBaslerSettingsPage.h"
#include "Win32Types.h"

class TbBaslerL100KPage : public TbBaslerSettingsPage {
 public:
  enum { IDD = 108 };
  enum : int {
    IDC_GAIN_EVEN = 1014,
    IDC_GAIN_ODD = 1015,
    IDC_OFFSET_EVEN = 1016,
    IDC_OFFSET_ODD = 1017,
    IDC_CONTROL_MODE = 1018,
    IDC_EXPOSURE = 1019,
    IDC_FRAME_RATE = 1020,
    IDC_DIGITAL_SHIFT = 1021,
    IDC_TEST_PATTERN = 1022,
  };

  TbBaslerL100KPage(TbCameraInterface* aCamera, const char* aTitle);
  ~TbBaslerL100KPage() override;

  int mControlMode = 0;  // the synchronisation mode
  ULONG mExposureTime = 0;
  double mFrameRate = 0.0;
  int mDigitalShift = 0;
  int mTestPattern = 0;
  LONG mGain1 = 0;
  LONG mGain2 = 0;
  LONG mOffset1 = 0;
  LONG mOffset2 = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  DECLARE_MESSAGE_MAP()

 private:
  std::string mTitle;
};

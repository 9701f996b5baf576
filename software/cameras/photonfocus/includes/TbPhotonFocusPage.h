// The Photonfocus camera's page (dialog 107, titled with the camera's model name): timing,
// output, LinLog and miscellaneous settings, and the look-up tables, each edited in the
// "Look-Up Table" dialog. The camera fills the members before the page opens and reads them
// back in its OnApply.
#pragma once

#include <array>

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "TbLUTText.h"
#include "Win32Types.h"

class TbPhotonFocusCamera;

class TbPhotonFocusPage : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_GLOBAL_OFFSET = 1014,
    IDC_ACTIVE_LUT = 1024,
    IDC_ACTIVE_LUT_SPIN = 1025,
    IDC_EDIT_LUT = 1026,
    IDC_NON_VOLATILE_LUT = 1041,
    IDC_EXPOSURE = 1111,
    IDC_FRAME_TIME = 1114,
    IDC_EXTERNAL_SYNC = 1117,
    IDC_IMAGE_FLIP = 1118,
    IDC_HIGH_GAIN = 1119,
    IDC_LINE_PAUSE = 1122,
    IDC_CLOCK_SOURCE = 1128,
    IDC_LINLOG = 1131,
    IDC_LINLOG2L = 1133,
    IDC_LINLOG2H = 1135,
    IDC_LINLOG2F = 1137,
    IDC_CONSTANT_FRAME_RATE = 1139,
    IDC_SKIM = 1140,
    IDC_CLOCK_INVERT = 1141,
    IDC_LUT_ENABLED = 1153,
  };

  explicit TbPhotonFocusPage(TbPhotonFocusCamera* aCamera);
  ~TbPhotonFocusPage() override;

  BOOL mClockSource = FALSE;
  BOOL mConstantFrameRate = FALSE;
  UINT mExposureTime = 0;
  BOOL mExternalSync = FALSE;
  BOOL mImageFlip = FALSE;
  double mFrameTime = 0.0;
  BOOL mHighGainActive = FALSE;
  UINT mLinePause = 0;
  BOOL mLUTEnabled = FALSE;
  BOOL mClockInvert = FALSE;
  BOOL mSkim = FALSE;
  float mLinLog2F = 0.0f;
  UINT mLinLog = 0;
  UINT mLinLog2H = 0;
  UINT mLinLog2L = 0;
  UINT mGlobalOffset = 0;
  UINT mActiveLUT = 0;
  BOOL mNonVolatileLUT = FALSE;
  UINT mExposureMin = 0;
  UINT mExposureMax = 0;
  double mFrameTimeMin = 0.0;
  double mFrameTimeMax = 0.0;
  UINT mGlobalOffsetMin = 0;
  UINT mGlobalOffsetMax = 0;
  int mLUTCount = 0;
  std::array<tbphotonfocus::TbLUTTable, 4> mLUTs{};

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnEditLUT();
  DECLARE_MESSAGE_MAP()

 private:
  TbPhotonFocusCamera* mCamera;
  CSpinButtonCtrl mLUTSpin;
  bool mApplied = false;
};

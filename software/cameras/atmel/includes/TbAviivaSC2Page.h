// The page of the Aviiva SC2 (dialog 104): control mode, exposure, test pattern and clock, the
// six gains, the even and odd offsets, the digital gain and offset, the colour-space switch and
// the 3 x 3 colour matrix (each coefficient -512 .. 511). The camera fills the values before the
// page opens and reads them back in OnApply.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbAviivaSC2Page : public CPropertyPage {
 public:
  enum { IDD = 104 };
  enum : int {
    IDC_EXPOSURE = 1018,
    IDC_CONTROL_MODE = 1060,
    IDC_CLOCK_MODE = 1071,
    IDC_COLOUR_SPACE = 1078,
    IDC_TEST_PATTERN = 1204,
    IDC_GAIN_EVEN = 1207,
    IDC_GAIN_ODD = 1208,
    IDC_OFFSET_EVEN = 1209,
    IDC_OFFSET_ODD = 1210,
    IDC_GAIN_MAIN = 1211,
    IDC_GAIN_RED = 1212,
    IDC_GAIN_GREEN = 1213,
    IDC_GAIN_BLUE = 1214,
    IDC_MATRIX_RED = 1215,    // 1215 .. 1217
    IDC_MATRIX_BLUE = 1218,   // 1218 .. 1220
    IDC_MATRIX_GREEN = 1221,  // 1221 .. 1223
    IDC_DIGITAL_OFFSET = 1224,
    IDC_DIGITAL_GAIN = 1225,
  };

  explicit TbAviivaSC2Page(TbCameraInterface* aCamera);
  ~TbAviivaSC2Page() override;

  // The control-mode entry of a synchronisation mode (0, 3, 2, 5) and back.
  static int ControlModeOf(ULONG aSynchronizationMode);
  static ULONG SynchronizationModeOf(int aControlMode);

  int mControlMode = 0;
  ULONG mExposureTime = 1;
  int mTestPattern = 0;
  int mClockMode = 0;
  LONG mGain[6] = {};     // main, even, odd, red, green, blue
  LONG mOffset[2] = {};   // even, odd
  LONG mDigitalGain = 0;
  LONG mDigitalOffset = 0;
  int mColourSpace = 0;
  LONG mMatrix[9] = {};   // red row, green row, blue row

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnChangeOf(UINT aControl);
  DECLARE_MESSAGE_MAP()

 private:
  TbCameraInterface* mCamera;
  bool mInitialized = false;
  bool mApplied = false;
};

// The NFC2KD's page (dialog 102): the control mode (free run or external sync,
// level-controlled), the gain (0 .. 407) and the offset (0 .. 15).
#pragma once

#include "TbNedPage.h"

class TbNEDNFC2KDPage : public TbNedPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_GAIN = 1027,
    IDC_GAIN_SPIN = 1028,
    IDC_OFFSET = 1029,
    IDC_OFFSET_SPIN = 1030,
    IDC_CONTROL_MODE = 1060,
  };
  static constexpr int GAIN_MAX = 407;
  static constexpr int OFFSET_MAX = 15;

  explicit TbNEDNFC2KDPage(TbCameraInterface* aCamera);
  ~TbNEDNFC2KDPage() override;

  int mControlMode = -1;
  int mGain = 0;
  int mOffset = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  DECLARE_MESSAGE_MAP()

 private:
  CSpinButtonCtrl mOffsetSpin;
  CSpinButtonCtrl mGainSpin;
};

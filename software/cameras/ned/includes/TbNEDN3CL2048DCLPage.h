// The N3CL2048DCL's page (dialog 107): a gain (0 .. 1023) and an offset (0 .. 15) per colour.
#pragma once

#include "TbNedPage.h"

class TbNEDN3CL2048DCLPage : public TbNedPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_RED_GAIN = 1071,
    IDC_RED_GAIN_SPIN = 1072,
    IDC_GREEN_GAIN = 1073,
    IDC_GREEN_GAIN_SPIN = 1074,
    IDC_BLUE_GAIN = 1075,
    IDC_BLUE_GAIN_SPIN = 1076,
    IDC_RED_OFFSET = 1077,
    IDC_RED_OFFSET_SPIN = 1078,
    IDC_GREEN_OFFSET = 1079,
    IDC_GREEN_OFFSET_SPIN = 1080,
    IDC_BLUE_OFFSET = 1081,
    IDC_BLUE_OFFSET_SPIN = 1082,
  };
  // Each limit serves both the spin range and the range check, so a change here moves both.
  static constexpr int GAIN_MAX = 1023;
  static constexpr int OFFSET_MAX = 15;

  explicit TbNEDN3CL2048DCLPage(TbCameraInterface* aCamera);
  ~TbNEDN3CL2048DCLPage() override;

  // DoDataExchange copies these to the fields when the dialog opens, so they must be set before
  // then; UpdateData(TRUE) writes the edits back.
  int mRedGain = 0;
  int mGreenGain = 0;
  int mBlueGain = 0;
  int mRedOffset = 0;
  int mGreenOffset = 0;
  int mBlueOffset = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void InitControls() override;
  DECLARE_MESSAGE_MAP()

 private:
  // No window is attached until the first DoDataExchange, so the spins cannot be used before the
  // dialog is created.
  CSpinButtonCtrl mRedOffsetSpin;
  CSpinButtonCtrl mRedGainSpin;
  CSpinButtonCtrl mGreenOffsetSpin;
  CSpinButtonCtrl mGreenGainSpin;
  CSpinButtonCtrl mBlueOffsetSpin;
  CSpinButtonCtrl mBlueGainSpin;
};

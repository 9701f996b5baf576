// The Kelvane's property page (dialog 124): the FVAL and LVAL triggers with their spins, the
// sync and pixel-reset edges, video and smear mode, the processor configuration, and the
// analog gains and offsets of the taps (taps 3 and 4 shown, never edited).
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoKelvane;

class TbVolmoKelvanePage : public CPropertyPage {
 public:
  enum { IDD = 124 };
  enum : int {
    IDC_VIDEO_MODE = 1018,
    IDC_SMEAR_MODE = 1019,
    IDC_SYNC_EDGE = 1020,
    IDC_PIXEL_RESET_EDGE = 1021,
    IDC_PROCESSOR = 1022,
    IDC_FVAL_PRE = 1067,
    IDC_LVAL_PRE = 1068,
    IDC_FVAL_PRE_SPIN = 1069,
    IDC_LVAL_PRE_SPIN = 1070,
    IDC_FVAL_POST = 1071,
    IDC_LVAL_POST = 1072,
    IDC_FVAL_POST_SPIN = 1073,
    IDC_LVAL_POST_SPIN = 1074,
  };
  static const int sAnalogGainIds[4];
  static const int sAnalogOffsetIds[4];

  explicit TbVolmoKelvanePage(TbVolmoKelvane* aCamera);
  ~TbVolmoKelvanePage() override;

  ULONG mAnalogOffset[4] = {};
  ULONG mFVALPostTrigger = 0;
  ULONG mFVALPreTrigger = 0;
  ULONG mLVALPostTrigger = 0;
  ULONG mLVALPreTrigger = 0;
  int mPixelResetEdge = -1;
  int mSmearMode = -1;
  int mSyncEdge = -1;
  int mVideoMode = -1;
  int mProcessorConfiguration = -1;
  float mAnalogGain[4] = {};

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbVolmoKelvane* mCamera;
  CSpinButtonCtrl mLVALPreSpin;
  CSpinButtonCtrl mLVALPostSpin;
  CSpinButtonCtrl mFVALPostSpin;
  CSpinButtonCtrl mFVALPreSpin;
  bool mApplied = false;
};

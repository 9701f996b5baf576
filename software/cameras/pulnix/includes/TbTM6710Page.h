// The TM-6710CL's property page (dialog 121): every change of a control goes to the camera at
// once through its setter. The page is filled from the camera's getters when it is made.
#pragma once

#include "MfcControls.h"
#include "TbPulnixPage.h"
#include "Win32Types.h"

class TbPulnixTM6710;

class TbTM6710Page : public TbPulnixPage {
 public:
  enum { IDD = 121 };
  enum : int {
    IDC_SCAN_MODE = 1032,
    IDC_SYNC_OUT = 1033,
    IDC_SHUTTER_MODE = 1035,
    IDC_DIAL = 1037,
    IDC_DIAL_SPIN = 1038,
    IDC_HALF_CLOCK = 1074,
    IDC_MAIN_GAIN = 1076,
    IDC_GAIN_A = 1077,
    IDC_GAIN_B = 1078,
    IDC_MAIN_GAIN_SPIN = 1079,
    IDC_OFFSET_A = 1080,
    IDC_OFFSET_B = 1081,
    IDC_VTOP = 1082,
    IDC_GAIN_A_SPIN = 1083,
    IDC_GAIN_B_SPIN = 1084,
    IDC_OFFSET_A_SPIN = 1085,
    IDC_OFFSET_B_SPIN = 1086,
    IDC_VTOP_SPIN = 1087,
  };

  explicit TbTM6710Page(TbPulnixTM6710* aCamera);
  ~TbTM6710Page() override;

  int mShutterMode = 0;  // 1: external sync (asynchronous shutter)
  int mDial = 0;
  int mScanMode = 0;
  int mSyncOut = 0;  // 1: one shot
  int mHalfClock = 0;
  int mMainGain = 0;
  int mGainA = 0;
  int mGainB = 0;
  int mOffsetA = 0;
  int mOffsetB = 0;
  int mVTop = 0;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnShutterMode();
  void OnDial();
  void OnScanMode();
  void OnSyncOut();
  void OnHalfClock();
  void OnMainGain();
  void OnGainA();
  void OnGainB();
  void OnOffsetA();
  void OnOffsetB();
  void OnVTop();
  DECLARE_MESSAGE_MAP()

 private:
  // The page's values from its controls; false (nothing to send) before OnInitDialog or when a
  // value is refused.
  bool Take();

  TbPulnixTM6710* mCamera;
  bool mInitialized = false;
  CSpinButtonCtrl mSpins[7];
};

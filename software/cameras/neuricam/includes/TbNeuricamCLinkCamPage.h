// The CLinkCam's page (dialog 102): the synchronisation mode (0 free running, 1 external
// sync), single-shot acquisition with its trigger button, the four gains (0 .. 255) and the
// camera's FPGA identifier. The mode list is enabled only without single shot, the trigger
// only with it.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbNeuricamCLinkCam;

class TbNeuricamCLinkCamPage : public CPropertyPage {
 public:
  enum { IDD = 102 };
  enum : int {
    IDC_VBG = 1005,
    IDC_VBG_SPIN = 1006,
    IDC_VREF = 1007,
    IDC_VREF_SPIN = 1008,
    IDC_VPREC = 1009,
    IDC_VPREC_SPIN = 1010,
    IDC_VCM = 1011,
    IDC_VCM_SPIN = 1012,
    IDC_SINGLE_SHOT = 1018,
    IDC_SYNC_MODE = 1019,
    IDC_TRIGGER = 1022,
    IDC_FPGA_ID = 1024,
  };

  explicit TbNeuricamCLinkCamPage(TbNeuricamCLinkCam* aCamera);
  ~TbNeuricamCLinkCamPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  UINT mVREF = 0;
  UINT mVPREC = 0;
  UINT mVCM = 0;
  UINT mVBG = 0;
  int mSingleShot = 0;
  int mSyncModeIndex = -1;
  CString mFpgaId;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnTrigger();
  DECLARE_MESSAGE_MAP()

 private:
  void Enable();

  TbNeuricamCLinkCam* mCamera;
  CSpinButtonCtrl mSpins[4];
  CComboBox mSyncModeCombo;
  CButton mSingleShotCheck;
  CButton mTriggerButton;
  bool mInitialized = false;
  bool mApplied = false;
};

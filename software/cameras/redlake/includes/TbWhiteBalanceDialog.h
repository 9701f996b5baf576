// The MS4100's semi-automatic white balance (dialog 106): on or off, gain- or
// integration-controlled, and the camera type; the lists follow the check box.
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"
#include "Win32Types.h"

class TbWhiteBalanceDialog : public CDialog {
 public:
  enum { IDD = 106 };
  enum : int {
    IDC_CONTROL_MODE = 1040,
    IDC_ENABLED = 1054,
    IDC_CAMERA_TYPE = 1055,
  };

  explicit TbWhiteBalanceDialog(CWnd* aParent);
  ~TbWhiteBalanceDialog() override;

  int mEnabled = 0;
  int mControlMode = -1;
  int mCameraType = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnEnabled();
  DECLARE_MESSAGE_MAP()
};

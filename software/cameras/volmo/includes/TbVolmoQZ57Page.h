// The QZ57's property page (dialog 121): control mode, exposure time, frame rate, gain and the
// serial trigger button.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoQZ57;

class TbVolmoQZ57Page : public CPropertyPage {
 public:
  // The number has to match the dialog template in the resources, since the property page is
  // created from that template.
  enum { IDD = 121 };
  enum : int {
    // Data exchange and the message map find the page's controls by these numbers, so a change
    // here needs the same change in the dialog template.
    IDC_CONTROL_MODE = 1015,
    IDC_EXPOSURE_TIME = 1016,
    IDC_FRAME_RATE = 1017,
    IDC_GAIN = 1051,
    IDC_SERIAL_TRIGGER = 1054,
  };

  explicit TbVolmoQZ57Page(TbVolmoQZ57* aCamera);
  ~TbVolmoQZ57Page() override;

  int mControlMode = 0;
  ULONG mExposureTime = 0;
  double mFrameRate = 0.0;
  int mGain = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  // MFC runs this one routine in both directions, from members to controls and back, so the public
  // values and the edits agree only after an exchange.
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnSerialTrigger();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableEdits();

  TbVolmoQZ57* mCamera;
  CEdit mExposureEdit;
  CEdit mFrameRateEdit;
  CComboBox mControlModeCombo;
  bool mInitialized = false;
  bool mApplied = false;
};

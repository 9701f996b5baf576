// The LD3500's page (dialog 107): the synchronisation mode (0 free running, 1 external sync),
// the gain as the list position (steps of 3.5 dB), and the offset read from the camera, shown
// in a list the user cannot change.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbPerkinElmerLD3500;

class TbPerkinElmerLD3500Page : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SYNC_MODE = 1003,
    IDC_GAIN = 1004,
    IDC_OFFSET = 1005,
  };

  explicit TbPerkinElmerLD3500Page(TbPerkinElmerLD3500* aCamera);
  ~TbPerkinElmerLD3500Page() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

  int mSyncModeIndex = -1;
  int mGainIndex = -1;
  int mOffsetIndex = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbPerkinElmerLD3500* mCamera;
  CComboBox mSyncModeCombo;
  CComboBox mGainCombo;
  CComboBox mOffsetCombo;
  bool mInitialized = false;
  bool mApplied = false;
};

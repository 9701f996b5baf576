// The Brantel's property page (dialog 120): the gain 0 to 3 with its spin, and where the user
// routes the camera's signals in the GPIO look-up table.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoBrantel;

class TbVolmoBrantelPage : public CPropertyPage {
 public:
  enum { IDD = 120 };
  enum : int { IDC_GAIN = 1049, IDC_GAIN_SPIN = 1050 };

  explicit TbVolmoBrantelPage(TbVolmoBrantel* aCamera);
  ~TbVolmoBrantelPage() override;

  int mGain = 0;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  TbVolmoBrantel* mCamera;
  CSpinButtonCtrl mGainSpin;
  bool mApplied = false;
};

// What the Silicon Imaging property pages share: the camera they show, one change handler that
// re-applies the page's enable rules and marks it modified once it is initialised, and OK that
// validates, hands the page to the camera and, when the camera took it, shows the values the
// camera keeps (a frame rate or exposure it computed). The sheet stays open when either fails.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbSIPage : public CPropertyPage {
 public:
  TbSIPage(UINT aTemplate, TbCameraInterface* aCamera);
  ~TbSIPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

  // The clock list's 21 entries, 10 to 110 MHz in steps of 5: the index of a rate, and back.
  static int ClockIndexOf(float aRate);
  static float ClockRateOf(int aIndex);

 protected:
  virtual void InitControls() {}
  virtual void ApplyEnableRules() {}
  virtual void RefreshLabels() {}
  void OnChange();
  void Enable(int aId, bool aEnabled);

  TbCameraInterface* mCamera;

 private:
  bool mInitialized = false;
  bool mApplied = false;
};

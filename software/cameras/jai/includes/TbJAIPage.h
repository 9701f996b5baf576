// What the JAI models' property pages share: the camera they show, the change handler that
// re-applies the page's enable rules and marks it modified once it is initialised, and OK
// that validates, hands the page to the camera and keeps the sheet open when either fails.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbJAIPage : public CPropertyPage {
 public:
  TbJAIPage(UINT aTemplate, TbCameraInterface* aCamera);
  ~TbJAIPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

 protected:
  // Spin ranges and the like, once the controls exist.
  virtual void InitControls() {}
  virtual void ApplyEnableRules() {}
  virtual void RefreshLabels() {}
  void OnChange();
  void Enable(int aId, bool aEnabled);
  bool IsInitialized() const { return mInitialized; }

  TbCameraInterface* mCamera;

 private:
  bool mInitialized = false;
  bool mApplied = false;
};

// What the Teli pages share: the camera they belong to, the flag that keeps change handlers
// quiet until the dialog is set up, and OK: the page's values are taken from the dialog, the
// camera applies them, and the page closes only when that succeeded.
#pragma once

#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbTeliPage : public CPropertyPage {
 public:
  TbTeliPage(UINT aTemplate, TbCameraInterface* aCamera) : CPropertyPage(aTemplate), mCamera(aCamera) {}

  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

 protected:
  // Runs after the dialog's values were taken and before the camera applies them.
  virtual void BeforeApply() {}
  void EnableControl(int aId, bool aEnabled);

  TbCameraInterface* mCamera;
  bool mInitialized = false;

 private:
  bool mApplied = false;
};

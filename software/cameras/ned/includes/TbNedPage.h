// What the NED pages share: the camera they show, the change handler that marks the page
// modified once it is initialised, and OK that validates the fields, hands the page to the
// camera and keeps the sheet open when either fails.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbNedPage : public CPropertyPage {
 public:
  TbNedPage(UINT aTemplate, TbCameraInterface* aCamera);
  ~TbNedPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

 protected:
  // Spin ranges, once the controls exist.
  virtual void InitControls() {}
  void OnChange();

 private:
  TbCameraInterface* mCamera;
  bool mInitialized = false;
  bool mApplied = false;
};

// What the Basler cameras' property pages share: the camera they show, marking the page
// modified on a change once it is initialised, and OK that validates, hands the page to the
// camera and keeps the sheet open when either fails; and the controls of their timing and
// image groups.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "Win32Types.h"

class TbCameraInterface;

namespace tbbasler {

// The control mode box with all five synchronisation modes.
TbControlTemplate ControlModeBox(int aId);
// The digital shift box: none, by one, two or three.
TbControlTemplate DigitalShiftBox(int aId);

}  // namespace tbbasler

class TbBaslerSettingsPage : public CPropertyPage {
 public:
  TbBaslerSettingsPage(UINT aTemplate, TbCameraInterface* aCamera);
  ~TbBaslerSettingsPage() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
  BOOL OnApply() override;

 protected:
  // Spin ranges and the like, once the controls exist.
  virtual void InitControls() {}
  // After the camera took the page.
  virtual void AfterApply() {}
  void OnChange();
  // The control mode item, the exposure within the camera's limits and the frame or line rate
  // within the whole numbers of its limits.
  void ExchangeTiming(CDataExchange* aExchange, int aModeId, int aExposureId, int aRateId, int& aMode,
                      ULONG& aExposure, double& aRate);

  TbCameraInterface* mCamera;

 private:
  bool mInitialized = false;
  bool mApplied = false;
};

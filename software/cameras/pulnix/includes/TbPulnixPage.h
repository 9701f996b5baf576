// What the Pulnix property pages share: OK validates the page, hands it to the camera's
// OnApply and closes only when that succeeded; the sheet's Apply takes the same way. And the
// information page (dialog 107) that the TM-4000 and TMC-6700CL sheets add after their own.
#pragma once

#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbCameraInterface;

class TbPulnixPage : public CPropertyPage {
 public:
  TbPulnixPage(UINT aTemplateId, TbCameraInterface* aCamera);
  ~TbPulnixPage() override;

  void OnOK() override;
  BOOL OnApply() override;

 protected:
  TbCameraInterface* mCameraInterface;

 private:
  bool mApplied = false;
};

// The plain page of dialog 107, "Pulnix Information".
inline constexpr UINT PULNIX_INFORMATION_PAGE = 107;

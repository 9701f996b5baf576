/*
 * Gives the Pulnix property pages a common way to apply their settings, and registers the template
 * of an information page. Applying first moves the controls into the page's members, then lets the
 * camera take them over; mApplied carries the outcome from OnOK, which returns nothing, to
 * OnApply.
 */
#include "TbPulnixPage.h"

#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace {

const TbResourceRegistration sInformation(
    AfxGetStaticModuleState(),
    TbDialogTemplate{PULNIX_INFORMATION_PAGE,
                     "Pulnix Information",
                     CSize(250, 90),
                     {tbmfc::GroupBox("GPIO"),
                      tbmfc::Label("If you have grabbing issues, try adding the following line in the GPIO Look-Up "
                                   "Table program:\n\tQ5=1\n\nThis forces the CC2 control of the camera to a high "
                                   "level."),
                      tbmfc::EndGroupBox()}});

}  // namespace

TbPulnixPage::TbPulnixPage(UINT aTemplateId, TbCameraInterface* aCamera)
    : CPropertyPage(aTemplateId), mCameraInterface(aCamera) {}

TbPulnixPage::~TbPulnixPage() = default;

void TbPulnixPage::OnOK() {
  // Cleared first, so that an early return is not mistaken for the success of an earlier apply.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  // The camera is handed the page itself, so the page's members must be up to date by now.
  if (mCameraInterface->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
BOOL TbPulnixPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

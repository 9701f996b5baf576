/*
 * Validates a page's fields before the camera applies them, with mApplied carrying the outcome
 * from OnOK, which returns nothing, to OnApply.
 */
#include "TbNedPage.h"

#include "TbCameraInterface.h"
#include "TbResultCodes.h"

TbNedPage::TbNedPage(UINT aTemplate, TbCameraInterface* aCamera) : CPropertyPage(aTemplate), mCamera(aCamera) {}

TbNedPage::~TbNedPage() = default;

BOOL TbNedPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  InitControls();
  // Set last, because filling the fields above raises change notifications that must not mark the
  // page modified.
  mInitialized = true;
  return TRUE;
}

void TbNedPage::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbNedPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbNedPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

/*
 * Carries a page's values from the dialog to its camera; OnOK returns nothing, so its outcome
 * reaches OnApply through a flag cleared at each attempt.
 */
#include "TbTeliPage.h"

#include "TbCameraInterface.h"
#include "TbResultCodes.h"

void TbTeliPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  BeforeApply();
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbTeliPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

void TbTeliPage::EnableControl(int aId, bool aEnabled) {
  if (CWnd* lControl = GetDlgItem(aId)) lControl->EnableWindow(aEnabled ? TRUE : FALSE);
}

/*
 * Gives the camera property pages their common course: set-up, a refresh after each change, and an
 * apply that the camera must accept.
 */
#include "TbJAIPage.h"

#include "TbCameraInterface.h"
#include "TbResultCodes.h"

TbJAIPage::TbJAIPage(UINT aTemplate, TbCameraInterface* aCamera) : CPropertyPage(aTemplate), mCamera(aCamera) {}

TbJAIPage::~TbJAIPage() = default;

BOOL TbJAIPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  InitControls();
  ApplyEnableRules();
  RefreshLabels();
  mInitialized = true;
  return TRUE;
}

// Changes raised while OnInitDialog is still filling the controls are ignored, or they would mark
// an untouched page as modified.
void TbJAIPage::OnChange() {
  if (!mInitialized) return;
  ApplyEnableRules();
  RefreshLabels();
  SetModified(TRUE);
}

void TbJAIPage::Enable(int aId, bool aEnabled) {
  if (CWnd* lControl = GetDlgItem(aId)) lControl->EnableWindow(aEnabled ? TRUE : FALSE);
}

// OnOK returns nothing, so mApplied carries its outcome to OnApply; it stays false if validation
// or the camera refuses.
void TbJAIPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbJAIPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

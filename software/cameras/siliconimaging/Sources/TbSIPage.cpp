/*
 * Common behaviour of the camera property pages: it decides when a page's controls, enable rules
 * and labels are set up and refreshed. Changes are ignored until OnInitDialog has finished.
 * Applying moves the controls' data into the members, lets the camera take it and shows the result
 * again, with mApplied carrying the outcome from OnOK to OnApply.
 */
#include "TbSIPage.h"

#include "TbCameraInterface.h"
#include "TbResultCodes.h"

TbSIPage::TbSIPage(UINT aTemplate, TbCameraInterface* aCamera) : CPropertyPage(aTemplate), mCamera(aCamera) {}

TbSIPage::~TbSIPage() = default;

// Index 0 stands for 10 MHz and each step for 5 more; fractions drop, so 42.5 gives 42 / 5 - 2 =
// 6, which ClockRateOf turns into 40.
int TbSIPage::ClockIndexOf(float aRate) { return static_cast<int>(static_cast<unsigned>(aRate) / 5u) - 2; }

float TbSIPage::ClockRateOf(int aIndex) { return static_cast<float>((aIndex + 2) * 5.0); }

BOOL TbSIPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  InitControls();
  ApplyEnableRules();
  RefreshLabels();
  mInitialized = true;
  return TRUE;
}

void TbSIPage::OnChange() {
  if (!mInitialized) return;
  ApplyEnableRules();
  RefreshLabels();
  SetModified(TRUE);
}

void TbSIPage::Enable(int aId, bool aEnabled) {
  if (CWnd* lControl = GetDlgItem(aId)) lControl->EnableWindow(aEnabled ? TRUE : FALSE);
}

void TbSIPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  // Leaving early keeps mApplied false, so OnApply returns FALSE.
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  UpdateData(FALSE);
  RefreshLabels();
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbSIPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

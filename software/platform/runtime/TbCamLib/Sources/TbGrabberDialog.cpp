// The grabber's property sheet: one page over the grabber's parameters and its extensions.
#include <vector>

#include "MfcPropertySheet.h"
#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbParameterRepositoryPage.h"
#include "TbResultCodes.h"
#include "TbSheetPages.h"

ULONG TbGrabber::AddPropertyPage(void* aSheet) {
  if (aSheet == nullptr) return SetErrorInfo("Invalid property sheet", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  // The sheet stores only the pointer and does not delete the page; ShowDialog takes its pages
  // back through TakeSheetPages.
  auto* lPage = new TbParameterRepositoryPage("Grabber");
  lPage->AddParameterRepository(this);
  for (ULONG lIndex = 0; lIndex < GetExtensionCount(); ++lIndex) {
    lPage->AddParameterRepository(GetExtensionByIndex(lIndex));
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  return TB_RESULT_OK;
}

// The page has written the grabber's values; the extensions go to the device.
ULONG TbGrabber::OnApply(void* aPage) {
  if (aPage == nullptr) return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  // Without a connection the edited extension values stay in memory and the call still succeeds.
  if (!IsConnected()) return TB_RESULT_OK;
  for (ULONG lIndex = 0; lIndex < GetExtensionCount(); ++lIndex) {
    const ULONG lResult = SetExtension(*GetExtensionByIndex(lIndex));
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

ULONG TbGrabber::ShowDialog(void* aParentWindow) {
  CPropertySheet lSheet("Grabber Configuration", CWnd::FromHandle(static_cast<HWND>(aParentWindow)));
  // Removes the Apply button, so values reach the device only after OK, in the loop below.
  lSheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  const ULONG lResult = AddPropertyPage(&lSheet);
  INT_PTR lAnswer = IDCANCEL;
  if (lResult == TB_RESULT_OK) lAnswer = lSheet.DoModal();
  // Taken back before any result is checked, so the pages are released on every way out, including
  // cancel and a failed AddPropertyPage.
  const auto lPages = TakeSheetPages(lSheet);
  ULONG lApplied = TB_RESULT_OK;
  if (lResult == TB_RESULT_OK && lAnswer == IDOK) {
    for (const auto& lPage : lPages) {
      if (lApplied == TB_RESULT_OK) lApplied = OnApply(lPage.get());
    }
  }
  if (lResult != TB_RESULT_OK) return lResult;
  // Covers cancel as well as a dialog that could not be shown, since DoModal then returns
  // something other than IDOK.
  if (lAnswer != IDOK) return TB_RESULT_ABORTED;
  return lApplied;
}

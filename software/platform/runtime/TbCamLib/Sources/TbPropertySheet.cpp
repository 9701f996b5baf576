/*
 * A property sheet that moves the pages marked as advanced behind the others just before it is
 * shown.
 */
#include "TbPropertySheet.h"

#include <algorithm>

namespace tbcamlib {

TbPropertySheet::TbPropertySheet(LPCTSTR aCaption, CWnd* aParent, UINT aSelectPage)
    : CPropertySheet(aCaption, aParent, aSelectPage) {}

TbPropertySheet::~TbPropertySheet() = default;

void TbPropertySheet::SetAdvancedPage(CPropertyPage* aPage, bool aAdvanced) {
  if (aPage == nullptr) return;
  // Erasing first prevents duplicates, and marking a page again moves it to the end.
  std::erase(mAdvanced, aPage);
  if (aAdvanced) mAdvanced.push_back(aPage);
}

bool TbPropertySheet::IsAdvancedPage(const CPropertyPage* aPage) const {
  return std::find(mAdvanced.begin(), mAdvanced.end(), aPage) != mAdvanced.end();
}

void TbPropertySheet::OrderPages() {
  // Pages A, B, C, D with C, then B marked become A, D, C, B; running it again gives the same
  // order.
  for (CPropertyPage* lPage : mAdvanced) {
    if (GetPageIndex(lPage) < 0) continue;  // not (or no longer) a page of this sheet
    RemovePage(lPage);
    AddPage(lPage);
  }
}

INT_PTR TbPropertySheet::DoModal() {
  OrderPages();
  return CPropertySheet::DoModal();
}

}  // namespace tbcamlib

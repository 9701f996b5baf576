// The property sheet of the camera and grabber library: the sheet a camera's ShowDialog hands
// to AddPropertyPage. A plug-in may make one of its pages the sheet's advanced page: advanced
// pages are shown after every other page, in the order they were made advanced, however the
// pages were added.
//
// The class lives in a namespace of its own so that a program's own class of the same name
// (the main program has one) never shares a symbol with it; plug-ins name it TbPropertySheet.
#pragma once

#include <vector>

#include "MfcPropertySheet.h"

namespace tbcamlib {

class TbPropertySheet : public CPropertySheet {
 public:
  explicit TbPropertySheet(LPCTSTR aCaption, CWnd* aParent = nullptr, UINT aSelectPage = 0);
  ~TbPropertySheet() override;

  // aAdvanced true makes aPage (a page of this sheet, or one added later) an advanced page,
  // false makes it an ordinary page again.
  void SetAdvancedPage(CPropertyPage* aPage, bool aAdvanced);
  bool IsAdvancedPage(const CPropertyPage* aPage) const;

  // Puts the advanced pages last, then shows the sheet.
  INT_PTR DoModal() override;

 private:
  void OrderPages();

  std::vector<CPropertyPage*> mAdvanced;
};

}  // namespace tbcamlib

using tbcamlib::TbPropertySheet;

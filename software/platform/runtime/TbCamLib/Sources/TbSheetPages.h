// The pages a configuration dialog's sheet was given, taken off the sheet once it has ended:
// they were created for this one dialog and end with the caller's list.
#pragma once

#include <memory>
#include <vector>

#include "MfcPropertySheet.h"

inline std::vector<std::unique_ptr<CPropertyPage>> TakeSheetPages(CPropertySheet& aSheet) {
  std::vector<std::unique_ptr<CPropertyPage>> lPages;
  for (int lIndex = 0; lIndex < aSheet.GetPageCount(); ++lIndex) lPages.emplace_back(aSheet.GetPage(lIndex));
  while (aSheet.GetPageCount() > 0) aSheet.RemovePage(0);
  return lPages;
}

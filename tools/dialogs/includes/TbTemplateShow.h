// Every dialog template registered in the tree, and a way to show one as a user meets it: a
// dialog on its own, a property page in a property sheet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Mfc.h"
#include "TbBuildPath.h"

struct TbTemplateRef {
  AFX_MODULE_STATE* mModule = nullptr;
  UINT mId = 0;
  std::string mName;  // "module.id.caption", usable as a file name
  bool mPage = false;  // no OK or Cancel of its own: a property page
};

// Loads every library listed in aListFile (one path a line; default: the tree's, as the build
// wrote them). Returns what failed to load.
std::vector<std::string> TbLoadTreeLibraries(const std::string& aListFile = TB_LIBRARY_LIST);
// The dialog templates of every module, ordered by module name and identifier.
std::vector<TbTemplateRef> TbRegisteredTemplates();

// A template shown modeless until destroyed: the dialog, or the sheet holding the page.
class TbShownTemplate {
 public:
  explicit TbShownTemplate(const TbTemplateRef& aTemplate);
  ~TbShownTemplate();
  TbShownTemplate(const TbShownTemplate&) = delete;
  TbShownTemplate& operator=(const TbShownTemplate&) = delete;
  // The top-level window (null when it could not be made).
  HWND Window() const;

 private:
  std::unique_ptr<CDialog> mDialog;
  std::unique_ptr<CPropertyPage> mPage;
  std::unique_ptr<CPropertySheet> mSheet;
};

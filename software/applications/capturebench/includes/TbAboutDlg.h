// "About Trabon": product, version and maker, and the version of every program and library in
// the installation's Binaries folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Mfc.h"

class TbAboutDlg : public CDialog {
 public:
  TbAboutDlg();

  // The rows of the list for aFolder: programs first, then libraries, each in the order the
  // file system gives them; files without an English (United States) file version are left out.
  static std::vector<std::pair<std::string, std::string>> ListVersions(const std::string& aFolder);

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;

 private:
  CStatic mVersion;
  CStatic mCompany;
  CStatic mRoot;
  CListCtrl mList;
};

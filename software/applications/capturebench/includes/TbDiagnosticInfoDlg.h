// "Info": a table of texts. The caller fills mColumns, then runs the dialog modally.
#pragma once

#include <string>
#include <vector>

#include "Mfc.h"

class TbDiagnosticInfoDlg : public CDialog {
 public:
  struct Column {
    std::string mHeader;
    int mWidth = 0;  // pixels
    std::vector<std::string> mRows;
  };

  explicit TbDiagnosticInfoDlg(CWnd* aParent = nullptr);

  std::vector<Column> mColumns;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;

 private:
  CListCtrl mList;
};

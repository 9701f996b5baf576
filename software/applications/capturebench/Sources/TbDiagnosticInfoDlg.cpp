/*
 * Shows text columns in a modal dialog that holds a list and an OK button. The caller fills
 * mColumns before DoModal, because OnInitDialog builds the list once from what it finds there. The
 * template is registered during static initialisation, so IDD_DIAGNOSTIC_INFO is known by the time
 * the constructor names it.
 */
#include "TbDiagnosticInfoDlg.h"

#include "TrabonDiagnosticResources.h"

namespace {

using namespace tbmfc;

// Report view; the column headers do not sort.
constexpr DWORD kListStyle = LVS_REPORT | LVS_NOSORTHEADER;

const TbResourceRegistration sTemplate(AfxGetAppModuleState(),
                                       TbDialogTemplate{IDD_DIAGNOSTIC_INFO,
                                                        "Info",
                                                        CSize(264, 190),
                                                        {[] {
                                                           TbControlTemplate lList = ListView(IDC_DIAG_INFO_LIST, kListStyle);
                                                           lList.mRect = CRect(7, 7, 257, 164);
                                                           return lList;
                                                         }(),
                                                         [] {
                                                           TbControlTemplate lOk = DefPushButton(IDOK, "OK");
                                                           lOk.mRect = CRect(207, 169, 257, 183);
                                                           return lOk;
                                                         }()}});

}  // namespace

TbDiagnosticInfoDlg::TbDiagnosticInfoDlg(CWnd* aParent) : CDialog(IDD_DIAGNOSTIC_INFO, aParent) {}

void TbDiagnosticInfoDlg::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_DIAG_INFO_LIST, mList);
}

BOOL TbDiagnosticInfoDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches mList to its control; the list cannot be
  // used before that.
  CDialog::OnInitDialog();
  mList.SetExtendedStyle(mList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  for (std::size_t i = 0; i < mColumns.size(); ++i) {
    const Column& lColumn = mColumns[i];
    const int lColumnIndex = static_cast<int>(i);
    mList.InsertColumn(lColumnIndex, lColumn.mHeader.c_str(), LVCFMT_LEFT, lColumn.mWidth);
    for (std::size_t j = 0; j < lColumn.mRows.size(); ++j) {
      const int lRow = static_cast<int>(j);
      // The first column creates the items and later columns only fill cells of existing items, so
      // the columns must go in ascending order. With 3 rows in the first column and 2 in the
      // second, the third item's second cell stays blank.
      if (i == 0) {
        mList.InsertItem(lRow, lColumn.mRows[j].c_str());
      } else {
        // Rows beyond those of the first column have no item to go into.
        mList.SetItemText(lRow, lColumnIndex, lColumn.mRows[j].c_str());
      }
    }
  }
  return TRUE;
}

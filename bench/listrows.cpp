// Rows added one by one to a report list that the Qt backend shows (offscreen unless told
// otherwise), as a page's list of missed images grows; and the same headless. Prints the time
// for 1000 and 4000 rows and per row.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>

#include "Mfc.h"
#include "TbQtBackend.h"

namespace {

enum : int { IDD_ROWS = 9001, IDC_ROWS = 1000 };

const TbResourceRegistration sRows(AfxGetAppModuleState(),
                                   TbDialogTemplate{IDD_ROWS, "Missed IDs", CSize(0, 0),
                                                    {tbmfc::ListView(IDC_ROWS), tbmfc::PushButton(IDCANCEL, "Close")}});

double AddRows(int aCount) {
  CDialog lDialog(IDD_ROWS);
  lDialog.Create(IDD_ROWS);
  lDialog.ShowWindow(SW_SHOW);
  auto* lList = static_cast<CListCtrl*>(lDialog.GetDlgItem(IDC_ROWS));
  lList->InsertColumn(0, "Image ID", LVCFMT_LEFT, 90);
  lList->InsertColumn(1, "Packets", LVCFMT_LEFT, 90);
  lList->InsertColumn(2, "State", LVCFMT_LEFT, 90);
  const auto lStart = std::chrono::steady_clock::now();
  for (int lRow = 0; lRow < aCount; ++lRow) {
    const int lAt = lList->InsertItem(lList->GetItemCount(), std::to_string(100000 + lRow).c_str());
    lList->SetItemText(lAt, 1, std::to_string(lRow % 97).c_str());
    lList->SetItemText(lAt, 2, "missed");
  }
  QApplication::processEvents();
  const double lSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
  lDialog.DestroyWindow();
  return lSeconds;
}

void Print(const char* aWhere, int aCount, double aSeconds) {
  std::printf("%-9s %5d rows: %8.1f ms, %6.2f us per row\n", aWhere, aCount, aSeconds * 1e3, aSeconds * 1e6 / aCount);
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int lCount : {1000, 4000}) Print("headless", lCount, AddRows(lCount));
  auto lBackend = std::make_unique<TbQtBackend>();
  for (int lCount : {1000, 4000}) Print("Qt", lCount, AddRows(lCount));
  lBackend.reset();
  return 0;
}

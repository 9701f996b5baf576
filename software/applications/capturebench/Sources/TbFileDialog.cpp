/*
 * Adds a row of check boxes under the file type row of the common file dialog, the second box only
 * when saving. The caller sets the two flags before the dialog opens and reads them after it
 * closes; OnInitDialog puts them into the boxes and OnDestroy takes them back.
 */
#include "TbFileDialog.h"

#include <string>

#include "TrabonResources.h"

namespace {

constexpr const char* kIgnoreConnectivity = "Ignore connectivity information";
constexpr const char* kSaveAdapterAsIndex = "Save adapter as index";

// A check box as wide as its box and its text in the dialog font's average character width.
int CheckWidth(const char* aText) {
  const int lCharacters = static_cast<int>(std::char_traits<char>::length(aText));
  // An average character is 4 horizontal dialog units wide. The 31 characters of the first text
  // give 4 * 31 + 14 = 138 units, which are then converted to pixels.
  return TbDialogUnitsToPixels(CRect(0, 0, 4 * lCharacters + 14, 0)).Width();
}

}  // namespace

BEGIN_MESSAGE_MAP(TbFileDialog, CFileDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// The full-size open-file record of later Windows versions.
TbFileDialog::TbFileDialog(BOOL aOpen, LPCTSTR aDefaultExtension, LPCTSTR aFileName, DWORD aFlags, LPCTSTR aFilter,
                           CWnd* aParent)
    : CFileDialog(aOpen, aDefaultExtension, aFileName, aFlags, aFilter, aParent, 88) {}

BOOL TbFileDialog::OnInitDialog() {
  CFileDialog::OnInitDialog();
  CRect lWindow;
  GetWindowRect(&lWindow);
  // The window must grow first, or the new row would have no room below the existing controls.
  SetWindowPos(nullptr, 0, 0, lWindow.Width(), lWindow.Height() + kExtraHeight, SWP_NOMOVE | SWP_NOZORDER);
  CRect lRow;
  GetDlgItem(kTypeLabel)->GetWindowRect(&lRow);
  ScreenToClient(&lRow);
  // The type label lends its left edge and height: one at 300 to 313 puts the new row at 323 to
  // 336.
  lRow.OffsetRect(0, lRow.Height() + 10);
  CRect lIgnore(lRow.left, lRow.top, lRow.left + CheckWidth(kIgnoreConnectivity), lRow.bottom);
  mIgnoreConnectivityCheck.Create("BUTTON", kIgnoreConnectivity, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                  lIgnore, this, IDC_FILE_IGNORE_CONNECTIVITY);
  // A control made with Create starts with the system font, unlike those from the template.
  mIgnoreConnectivityCheck.SetFont(GetFont());
  mIgnoreConnectivityCheck.SetCheck(mIgnoreConnectivity ? 1 : 0);
  if (!IsOpenDialog()) {
    CRect lSave(lIgnore.right, lRow.top, lIgnore.right + CheckWidth(kSaveAdapterAsIndex), lRow.bottom);
    mSaveAdapterAsIndexCheck.Create("BUTTON", kSaveAdapterAsIndex,
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, lSave, this,
                                    IDC_FILE_SAVE_ADAPTER_AS_INDEX);
    mSaveAdapterAsIndexCheck.SetFont(GetFont());
    mSaveAdapterAsIndexCheck.SetCheck(mSaveAdapterAsIndex ? 1 : 0);
  }
  return TRUE;
}

// This runs after Cancel as well as after OK, so callers go by DoModal's result before using the
// flags. The boxes are read here because their windows still exist.
void TbFileDialog::OnDestroy() {
  if (!IsOpenDialog()) mSaveAdapterAsIndex = mSaveAdapterAsIndexCheck.GetCheck() == 1;
  mIgnoreConnectivity = mIgnoreConnectivityCheck.GetCheck() == 1;
  CFileDialog::OnDestroy();
}

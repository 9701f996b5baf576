/*
 * Operates a dialog or property sheet from code the way a user would, and reads back what its
 * controls hold. Queries find a control by id through Item and copy from its window state, giving
 * an empty, zero or -1 value when the control is missing. Actions hand the control to a tbuser
 * function and then pump messages, so their effects have been processed before the caller looks
 * again. The driver keeps just a window handle, and checks it with IsWindow before reading the
 * window's state.
 */
#include "MfcDriver.h"

#include "MfcPropertySheet.h"
#include "MfcUserAction.h"
#include "Win32Keyboard.h"

TbDialogDriver::TbDialogDriver(HWND aWindow) : mWindow(aWindow) {}

// The active page is the sheet's visible child of kind Dialog; a plain dialog has none and gives
// null.
HWND TbDialogDriver::ActivePageWindow() const {
  if (!IsSheet()) return nullptr;
  for (auto& lChild : mWindow->mChildren) {
    if (lChild->mKind == TbWindowKind::Dialog && lChild->IsVisible()) return lChild.get();
  }
  return nullptr;
}

HWND TbDialogDriver::Item(int aId) const {
  if (!IsWindow(mWindow)) return nullptr;
  // The active page is searched before the sheet, so an id used in both places means the page's
  // control. Controls on hidden pages are not found.
  if (HWND lPage = ActivePageWindow()) {
    if (HWND lItem = GetDlgItem(lPage, aId)) return lItem;
  }
  return GetDlgItem(mWindow, aId);
}

bool TbDialogDriver::IsOpen() const { return IsWindow(mWindow) && !mWindow->mModalEnded; }
// True only between the end of the modal run and the destruction of the window. After that IsOpen
// and HasEnded are both false and Result gives 0.
bool TbDialogDriver::HasEnded() const { return IsWindow(mWindow) && mWindow->mModalEnded; }
int TbDialogDriver::Result() const { return IsWindow(mWindow) ? mWindow->mModalResult : 0; }
std::string TbDialogDriver::Caption() const { return IsWindow(mWindow) ? mWindow->mText : std::string(); }

std::string TbDialogDriver::Text(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr ? lItem->mText : std::string();
}

int TbDialogDriver::Check(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr ? lItem->mCheck : 0;
}

bool TbDialogDriver::IsEnabled(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr && lItem->IsEnabled();
}

bool TbDialogDriver::IsVisible(int aId) const { return IsWindowVisible(Item(aId)) != FALSE; }

int TbDialogDriver::Selection(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr ? lItem->mSelection : -1;
}

std::string TbDialogDriver::SelectedText(int aId) const {
  HWND lItem = Item(aId);
  // A selection of -1, or one past the end of the list, gives an empty string.
  if (lItem == nullptr || lItem->mSelection < 0 || static_cast<size_t>(lItem->mSelection) >= lItem->mItems.size()) return {};
  return lItem->mItems[static_cast<size_t>(lItem->mSelection)].mText;
}

std::vector<std::string> TbDialogDriver::Items(int aId) const {
  std::vector<std::string> lTexts;
  if (HWND lItem = Item(aId)) {
    for (const TbListEntry& lEntry : lItem->mItems) lTexts.push_back(lEntry.mText);
  }
  return lTexts;
}

DWORD_PTR TbDialogDriver::ItemData(int aId, int aIndex) const {
  HWND lItem = Item(aId);
  // A bad index gives 0, which looks the same as an entry whose data is 0.
  if (lItem == nullptr || aIndex < 0 || static_cast<size_t>(aIndex) >= lItem->mItems.size()) return 0;
  return lItem->mItems[static_cast<size_t>(aIndex)].mData;
}

int TbDialogDriver::Position(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr ? lItem->mPosition : 0;
}

std::pair<int, int> TbDialogDriver::Range(int aId) const {
  HWND lItem = Item(aId);
  return lItem != nullptr ? std::make_pair(lItem->mRangeMin, lItem->mRangeMax) : std::make_pair(0, 0);
}

std::vector<std::vector<std::string>> TbDialogDriver::Rows(int aId) const {
  std::vector<std::vector<std::string>> lRows;
  if (HWND lItem = Item(aId)) {
    for (const TbListRow& lRow : lItem->mRows) lRows.push_back(lRow.mTexts);
  }
  return lRows;
}

std::vector<std::string> TbDialogDriver::Columns(int aId) const {
  std::vector<std::string> lColumns;
  if (HWND lItem = Item(aId)) {
    for (const TbListColumn& lColumn : lItem->mColumns) lColumns.push_back(lColumn.mText);
  }
  return lColumns;
}

int TbDialogDriver::FocusId() const {
  HWND lFocus = GetFocus();
  // Walks up from the focused window to check that it lies inside this dialog, but returns the id
  // of the focused window itself. Focus elsewhere gives 0.
  for (HWND lWindow = lFocus; lWindow != nullptr; lWindow = lWindow->mParent) {
    if (lWindow == mWindow) return lFocus->mId;
  }
  return 0;
}

void TbDialogDriver::Pump() const { TbUi::PumpMessages(); }

// The action's result is saved before pumping, since the messages may close the window or change
// the control. The macro declares a variable and returns, so it has to be the last thing in its
// scope.
#define TB_DRIVE(aCall)   \
  bool lDone = (aCall);   \
  Pump();                 \
  return lDone

bool TbDialogDriver::Type(int aId, const std::string& aText) { TB_DRIVE(tbuser::Type(Item(aId), aText)); }
bool TbDialogDriver::Click(int aId) { TB_DRIVE(tbuser::Click(Item(aId))); }
bool TbDialogDriver::DoubleClick(int aId) { TB_DRIVE(tbuser::DoubleClick(Item(aId))); }
bool TbDialogDriver::Select(int aId, int aIndex) { TB_DRIVE(tbuser::Select(Item(aId), aIndex)); }

bool TbDialogDriver::Select(int aId, const std::string& aText) {
  std::vector<std::string> lItems = Items(aId);
  for (size_t lIndex = 0; lIndex < lItems.size(); ++lIndex) {
    // The first exact match wins: with the items A, B, B the text B selects index 1. Without a
    // match nothing is sent or pumped.
    if (lItems[lIndex] == aText) return Select(aId, static_cast<int>(lIndex));
  }
  return false;
}

bool TbDialogDriver::Spin(int aId, int aSteps) { TB_DRIVE(tbuser::Spin(Item(aId), aSteps)); }
bool TbDialogDriver::Slide(int aId, int aPosition) { TB_DRIVE(tbuser::Slide(Item(aId), aPosition)); }

bool TbDialogDriver::SetAddress(int aId, BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3) {
  TB_DRIVE(tbuser::SetAddress(Item(aId), aField0, aField1, aField2, aField3));
}

bool TbDialogDriver::SelectRow(int aId, int aRow) { TB_DRIVE(tbuser::SelectRow(Item(aId), aRow)); }
bool TbDialogDriver::SelectTreeItem(int aId, HTREEITEM aItem) { TB_DRIVE(tbuser::SelectTreeItem(Item(aId), aItem)); }
bool TbDialogDriver::ContextMenu(int aId, CPoint aClientPoint) { TB_DRIVE(tbuser::ContextMenu(Item(aId), aClientPoint)); }
bool TbDialogDriver::ContextMenuFromKeyboard(int aId) { TB_DRIVE(tbuser::ContextMenu(Item(aId), CPoint(), true)); }

bool TbDialogDriver::Key(int aId, int aVirtualKey, const std::vector<int>& aHeld) {
  // Id 0 means no particular control: the key goes to the active page, or to the window itself
  // when there is no page.
  HWND lTarget = aId == 0 ? (ActivePageWindow() != nullptr ? ActivePageWindow() : mWindow) : Item(aId);
  TB_DRIVE(tbuser::Key(lTarget, aVirtualKey, aHeld));
}

bool TbDialogDriver::Help(int aId) { TB_DRIVE(tbuser::Help(Item(aId))); }
bool TbDialogDriver::MenuCommand(UINT aCommand) { TB_DRIVE(tbuser::MenuCommand(mWindow, aCommand)); }
bool TbDialogDriver::Resize(int aWidth, int aHeight) { TB_DRIVE(tbuser::Resize(mWindow, aWidth, aHeight)); }
bool TbDialogDriver::Close() { TB_DRIVE(tbuser::Close(mWindow)); }

bool TbDialogDriver::Ok() {
  if (!IsOpen()) return false;
  // Looks in the window itself rather than through Item, so a page's control with the id IDOK is
  // never clicked in its place.
  HWND lButton = GetDlgItem(mWindow, IDOK);
  if (lButton != nullptr && lButton->IsVisible()) {
    // The braces around this macro keep its variable apart from the one in the Enter fallback
    // below.
    TB_DRIVE(tbuser::Click(lButton));
  }
  // No visible OK button: the Enter key.
  TB_DRIVE(tbuser::Key(ActivePageWindow() != nullptr ? ActivePageWindow() : mWindow, VK_RETURN));
}

bool TbDialogDriver::Cancel() {
  if (!IsOpen()) return false;
  HWND lButton = GetDlgItem(mWindow, IDCANCEL);
  if (lButton != nullptr && lButton->IsVisible()) {
    TB_DRIVE(tbuser::Click(lButton));
  }
  // Without a visible Cancel button, Escape does the job; on a sheet it is sent to the active page
  // first.
  TB_DRIVE(tbuser::Key(ActivePageWindow() != nullptr ? ActivePageWindow() : mWindow, VK_ESCAPE));
}

bool TbDialogDriver::IsSheet() const { return IsWindow(mWindow) && mWindow->mKind == TbWindowKind::PropertySheet; }

std::vector<std::string> TbDialogDriver::PageTitles() const {
  // Titles and the selected index are read from the sheet's tab control, not from the page
  // windows.
  HWND lTab = IsSheet() ? GetDlgItem(mWindow, AFX_IDC_TAB_CONTROL) : nullptr;
  return lTab != nullptr ? lTab->mTabs : std::vector<std::string>();
}

int TbDialogDriver::ActivePage() const {
  HWND lTab = IsSheet() ? GetDlgItem(mWindow, AFX_IDC_TAB_CONTROL) : nullptr;
  return lTab != nullptr ? lTab->mSelection : -1;
}

// The new driver is bound to the page active now and does not follow a later SelectPage. Without
// an active page it holds a null handle.
TbDialogDriver TbDialogDriver::Page() const { return TbDialogDriver(ActivePageWindow()); }
bool TbDialogDriver::SelectPage(int aIndex) { TB_DRIVE(tbuser::SelectTab(mWindow, aIndex)); }

bool TbDialogDriver::Apply() {
  HWND lButton = IsSheet() ? GetDlgItem(mWindow, ID_APPLY_NOW) : nullptr;
  TB_DRIVE(tbuser::Click(lButton));
}

bool TbDialogDriver::IsApplyEnabled() const {
  HWND lButton = IsSheet() ? GetDlgItem(mWindow, ID_APPLY_NOW) : nullptr;
  return lButton != nullptr && lButton->IsEnabled();
}

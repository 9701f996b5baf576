/*
 * Implements MFC-style control classes on top of an in-memory window record. The wrappers keep
 * almost no state themselves: they read and write the TbWindow behind m_hWnd, and a null handle
 * yields a neutral result such as 0, FALSE, CB_ERR or an empty string. Combo and list boxes share
 * the entry helpers at the top, and trees share the node walkers. Many setters finish with
 * tbmfcrt::Changed, while selecting a tree item also notifies the parent. The tbmfcrt functions at
 * the end choose kinds and wrappers, format and parse spin texts and collect radio groups.
 */
#include "MfcControls.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "MfcRuntime.h"

namespace {

// The sign is tested before the cast, because a negative index turned into size_t would become a
// huge number. With a count of 0 no index is in range.
bool InRange(int aIndex, size_t aCount) { return aIndex >= 0 && static_cast<size_t>(aIndex) < aCount; }

// Shared by combo and list boxes. A sorted insert ignores aIndex, a negative index appends, and an
// index equal to the count appends too, while a larger one fails with CB_ERR. A null text is
// stored as an empty one. Returns the position where the entry ended up.
int InsertEntry(HWND aWindow, int aIndex, LPCTSTR aText, bool aSorted) {
  if (aWindow == nullptr) return CB_ERR;
  std::string lText = aText != nullptr ? aText : "";
  auto& lItems = aWindow->mItems;
  size_t lAt = lItems.size();
  if (aSorted) {
    // Stops at the first entry that compares greater without regard to case, so equal texts keep
    // their order of insertion. Adding "bob" to "Anna", "Bob", "Carl" gives position 2. This
    // relies on the entries being in order already.
    lAt = static_cast<size_t>(std::find_if(lItems.begin(), lItems.end(),
                                           [&](const TbListEntry& aEntry) { return strcasecmp(aEntry.mText.c_str(), lText.c_str()) > 0; }) -
                              lItems.begin());
  } else if (aIndex >= 0) {
    if (static_cast<size_t>(aIndex) > lItems.size()) return CB_ERR;
    lAt = static_cast<size_t>(aIndex);
  }
  lItems.insert(lItems.begin() + static_cast<std::ptrdiff_t>(lAt), TbListEntry{lText, 0});
  // Keeps the same entry selected when one is inserted at or before it: with selection 2, an
  // insert at 1 makes it 3. No selection is -1, which is below every position and so stays -1.
  if (aWindow->mSelection >= static_cast<int>(lAt)) ++aWindow->mSelection;
  tbmfcrt::Changed(aWindow);
  return static_cast<int>(lAt);
}

// Returns the number of entries left, or CB_ERR for a bad index. A negative int passed by a caller
// arrives as a large UINT and is caught by the same comparison.
int DeleteEntry(HWND aWindow, UINT aIndex) {
  if (aWindow == nullptr || aIndex >= aWindow->mItems.size()) return CB_ERR;
  aWindow->mItems.erase(aWindow->mItems.begin() + aIndex);
  int lIndex = static_cast<int>(aIndex);
  // Removing the selected entry leaves nothing selected, and removing an earlier one moves the
  // selection down with its entry: selection 3 becomes 2 after entry 1 is deleted.
  if (aWindow->mSelection == lIndex) {
    aWindow->mSelection = -1;
  } else if (aWindow->mSelection > lIndex) {
    --aWindow->mSelection;
  }
  tbmfcrt::Changed(aWindow);
  return static_cast<int>(aWindow->mItems.size());
}

// Case-insensitive search that begins after aStart and wraps round, so the entry at aStart is
// looked at last. With four entries and aStart 2 the order is 3, 0, 1, 2, and aStart -1 begins at
// 0. Without aExact the text has only to match the beginning of an entry, so an empty text matches
// the first one looked at.
int FindEntry(HWND aWindow, int aStart, LPCTSTR aText, bool aExact) {
  if (aWindow == nullptr || aText == nullptr) return CB_ERR;
  size_t lCount = aWindow->mItems.size();
  size_t lLength = std::strlen(aText);
  size_t lFirst = aStart < 0 ? 0 : static_cast<size_t>(aStart) + 1;
  for (size_t lStep = 0; lStep < lCount; ++lStep) {
    // The loop body doesn't run for an empty list, so this never divides by zero.
    size_t lIndex = (lFirst + lStep) % lCount;
    const std::string& lItem = aWindow->mItems[lIndex].mText;
    bool lMatch = aExact ? strcasecmp(lItem.c_str(), aText) == 0 : strncasecmp(lItem.c_str(), aText, lLength) == 0;
    if (lMatch) return static_cast<int>(lIndex);
  }
  return CB_ERR;
}

// An index outside the list, usually -1, clears the selection and returns CB_ERR. That return
// value is therefore also the normal answer to a deliberate deselection.
int SetSelection(HWND aWindow, int aIndex) {
  if (aWindow == nullptr) return CB_ERR;
  bool lValid = InRange(aIndex, aWindow->mItems.size());
  aWindow->mSelection = lValid ? aIndex : -1;
  // A combo box shows the chosen entry as its window text, so the text follows the selection and
  // is emptied when the selection is cleared. A list box keeps its window text.
  if (aWindow->mKind == TbWindowKind::ComboBox) {
    aWindow->mText = lValid ? aWindow->mItems[static_cast<size_t>(aIndex)].mText : std::string();
  }
  tbmfcrt::Changed(aWindow);
  return lValid ? aIndex : CB_ERR;
}

std::string AddressText(const TbWindow* aWindow) {
  char lText[20];
  std::snprintf(lText, sizeof(lText), "%u.%u.%u.%u", aWindow->mAddress[0], aWindow->mAddress[1], aWindow->mAddress[2],
                aWindow->mAddress[3]);
  return lText;
}

// Visible items of a tree in display order, with their depth.
void VisibleNodes(const TbTreeNode& aNode, int aDepth, std::vector<std::pair<TbTreeNode*, int>>& aNodes) {
  // Depth-first, each parent before its children, and only expanded items are entered. An item's
  // position in aNodes is thus its row on screen, which GetItemRect and HitTest both rely on.
  // aNode itself is not added, which keeps the hidden root out of the list.
  for (const auto& lChild : aNode.mChildren) {
    aNodes.emplace_back(lChild.get(), aDepth);
    if ((lChild->mState & TVIS_EXPANDED) != 0) VisibleNodes(*lChild, aDepth + 1, aNodes);
  }
}

// Looks through all descendants, expanded or not, and compares addresses only, so aItem is never
// dereferenced. aNode itself doesn't count as contained, and a null aItem is not found.
bool ContainsNode(const TbTreeNode& aNode, const TbTreeNode* aItem) {
  for (const auto& lChild : aNode.mChildren) {
    if (lChild.get() == aItem || ContainsNode(*lChild, aItem)) return true;
  }
  return false;
}

// Counts all descendants but not aNode itself: a root with two items, one of which has three
// children, gives 5.
UINT CountNodes(const TbTreeNode& aNode) {
  UINT lCount = 0;
  for (const auto& lChild : aNode.mChildren) lCount += 1 + CountNodes(*lChild);
  return lCount;
}

}  // namespace

// ---- Buttons, statics and edits -------------------------------------------------------------

BOOL CStatic::Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("STATIC", aText, aStyle, aRect, aParent, aId);
}

BOOL CButton::Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("BUTTON", aText, aStyle, aRect, aParent, aId);
}

int CButton::GetCheck() const { return m_hWnd != nullptr ? m_hWnd->mCheck : 0; }

// The value is stored as given, without looking at the button type, and the other buttons of a
// radio group are left alone.
void CButton::SetCheck(int aCheck) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mCheck = aCheck;
  tbmfcrt::Changed(m_hWnd);
}

UINT CButton::GetButtonStyle() const { return m_hWnd != nullptr ? m_hWnd->ButtonType() : 0; }

void CButton::SetButtonStyle(UINT aStyle, BOOL) {
  if (m_hWnd == nullptr) return;
  // Only the type bits are exchanged. The other bits, such as WS_VISIBLE or WS_GROUP, survive, and
  // bits of aStyle outside the mask are dropped.
  m_hWnd->mStyle = (m_hWnd->mStyle & ~BS_TYPEMASK) | (aStyle & BS_TYPEMASK);
  tbmfcrt::Changed(m_hWnd);
}

BOOL CEdit::Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("EDIT", "", aStyle, aRect, aParent, aId);
}

void CEdit::SetLimitText(UINT aMax) {
  if (m_hWnd != nullptr) m_hWnd->mTextLimit = aMax;
}

UINT CEdit::GetLimitText() const { return m_hWnd != nullptr ? m_hWnd->mTextLimit : 0; }

void CEdit::SetSel(int, int, BOOL) {}

// No selection range is kept for an edit, so the text is added at the end of the existing one. It
// goes through SetWindowText instead of being written to mText directly.
void CEdit::ReplaceSel(LPCTSTR aText, BOOL) {
  if (m_hWnd == nullptr) return;
  std::string lText = m_hWnd->mText + (aText != nullptr ? aText : "");
  SetWindowText(lText.c_str());
}

// ModifyStyle takes the bits to remove first and the bits to add second, so exactly one of the two
// arguments carries ES_READONLY.
BOOL CEdit::SetReadOnly(BOOL aReadOnly) { return ModifyStyle(aReadOnly ? 0 : ES_READONLY, aReadOnly ? ES_READONLY : 0); }

int CEdit::GetLineCount() const {
  if (m_hWnd == nullptr) return 0;
  // Counts line breaks, not wrapped lines. An empty text is one line, and a text that ends in a
  // line break counts the empty line after it.
  return 1 + static_cast<int>(std::count(m_hWnd->mText.begin(), m_hWnd->mText.end(), '\n'));
}

// ---- Combo and list boxes --------------------------------------------------------------------

BOOL CComboBox::Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("COMBOBOX", "", aStyle, aRect, aParent, aId);
}

int CComboBox::AddString(LPCTSTR aText) {
  // The style is read before InsertEntry can check the handle, so the handle is tested here as
  // well. Position -1 means append when the box is not sorted.
  return InsertEntry(m_hWnd, -1, aText, m_hWnd != nullptr && (m_hWnd->mStyle & CBS_SORT) != 0);
}
// Inserts at the given place even when the box has CBS_SORT, as the Windows message does. After
// that the entries may be out of order for later sorted inserts.
int CComboBox::InsertString(int aIndex, LPCTSTR aText) { return InsertEntry(m_hWnd, aIndex, aText, false); }
int CComboBox::DeleteString(UINT aIndex) { return DeleteEntry(m_hWnd, aIndex); }

void CComboBox::ResetContent() {
  if (m_hWnd == nullptr) return;
  m_hWnd->mItems.clear();
  m_hWnd->mSelection = -1;
  // The window text mirrors the selected entry, so it goes together with the entries. The list box
  // version has no such text to clear.
  m_hWnd->mText.clear();
  tbmfcrt::Changed(m_hWnd);
}

int CComboBox::GetCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mItems.size()) : 0; }
int CComboBox::GetCurSel() const { return m_hWnd != nullptr ? m_hWnd->mSelection : CB_ERR; }
int CComboBox::SetCurSel(int aIndex) { return SetSelection(m_hWnd, aIndex); }

int CComboBox::GetLBText(int aIndex, CString& aText) const {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return CB_ERR;
  aText = m_hWnd->mItems[static_cast<size_t>(aIndex)].mText.c_str();
  return aText.GetLength();
}

// Copies the whole text and its terminator without knowing the size of aBuffer. The caller must
// provide at least GetLBTextLen(aIndex) + 1 characters. The returned length leaves out the
// terminator.
int CComboBox::GetLBText(int aIndex, LPTSTR aBuffer) const {
  if (m_hWnd == nullptr || aBuffer == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return CB_ERR;
  const std::string& lText = m_hWnd->mItems[static_cast<size_t>(aIndex)].mText;
  std::memcpy(aBuffer, lText.c_str(), lText.size() + 1);
  return static_cast<int>(lText.size());
}

int CComboBox::GetLBTextLen(int aIndex) const {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return CB_ERR;
  return static_cast<int>(m_hWnd->mItems[static_cast<size_t>(aIndex)].mText.size());
}

int CComboBox::SetItemData(int aIndex, DWORD_PTR aData) {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return CB_ERR;
  m_hWnd->mItems[static_cast<size_t>(aIndex)].mData = aData;
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int aIndex) const {
  // CB_ERR is widened to DWORD_PTR, so a stored value of -1 can't be told apart from a bad index.
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return static_cast<DWORD_PTR>(CB_ERR);
  return m_hWnd->mItems[static_cast<size_t>(aIndex)].mData;
}

int CComboBox::SetItemDataPtr(int aIndex, void* aData) { return SetItemData(aIndex, reinterpret_cast<DWORD_PTR>(aData)); }

// Checks the index itself instead of calling GetItemData, whose error value would turn into a
// non-null pointer here. Null means a bad index or a stored null. The control only stores the
// pointer, and the code here never frees it.
void* CComboBox::GetItemDataPtr(int aIndex) const {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return nullptr;
  return reinterpret_cast<void*>(m_hWnd->mItems[static_cast<size_t>(aIndex)].mData);
}

int CComboBox::FindString(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, false); }
int CComboBox::FindStringExact(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, true); }

// Matches by prefix, so "Ba" selects "Bar" if that comes first after aStart. When nothing matches,
// the present selection is left alone, unlike SetCurSel with a bad index, which clears it.
int CComboBox::SelectString(int aStart, LPCTSTR aText) {
  int lIndex = FindString(aStart, aText);
  if (lIndex == CB_ERR) return CB_ERR;
  return SetCurSel(lIndex);
}

BOOL CComboBox::LimitText(int aMax) {
  if (m_hWnd == nullptr) return FALSE;
  // Zero and negative limits are both stored as 0, which keeps a negative number from becoming a
  // huge unsigned limit.
  m_hWnd->mTextLimit = aMax > 0 ? static_cast<UINT>(aMax) : 0;
  return TRUE;
}

// Differs from the combo box only in the style bit that asks for sorting. CB_ERR and LB_ERR are
// both -1 in the Windows API, so the shared helpers can serve both classes.
int CListBox::AddString(LPCTSTR aText) {
  return InsertEntry(m_hWnd, -1, aText, m_hWnd != nullptr && (m_hWnd->mStyle & LBS_SORT) != 0);
}
int CListBox::InsertString(int aIndex, LPCTSTR aText) { return InsertEntry(m_hWnd, aIndex, aText, false); }
int CListBox::DeleteString(UINT aIndex) { return DeleteEntry(m_hWnd, aIndex); }

// Entries and selection have to be cleared together, or GetCurSel would report an index into an
// empty list.
void CListBox::ResetContent() {
  if (m_hWnd == nullptr) return;
  m_hWnd->mItems.clear();
  m_hWnd->mSelection = -1;
  tbmfcrt::Changed(m_hWnd);
}

int CListBox::GetCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mItems.size()) : 0; }
int CListBox::GetCurSel() const { return m_hWnd != nullptr ? m_hWnd->mSelection : LB_ERR; }
int CListBox::SetCurSel(int aIndex) { return SetSelection(m_hWnd, aIndex); }

int CListBox::GetText(int aIndex, CString& aText) const {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return LB_ERR;
  aText = m_hWnd->mItems[static_cast<size_t>(aIndex)].mText.c_str();
  return aText.GetLength();
}

int CListBox::GetTextLen(int aIndex) const {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return LB_ERR;
  return static_cast<int>(m_hWnd->mItems[static_cast<size_t>(aIndex)].mText.size());
}

int CListBox::SetItemData(int aIndex, DWORD_PTR aData) {
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return LB_ERR;
  m_hWnd->mItems[static_cast<size_t>(aIndex)].mData = aData;
  return 0;
}

DWORD_PTR CListBox::GetItemData(int aIndex) const {
  // As with combo boxes, an item whose data is -1 looks the same as a failed call.
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return static_cast<DWORD_PTR>(LB_ERR);
  return m_hWnd->mItems[static_cast<size_t>(aIndex)].mData;
}

int CListBox::FindString(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, false); }
int CListBox::FindStringExact(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, true); }

int CListBox::SelectString(int aStart, LPCTSTR aText) {
  int lIndex = FindString(aStart, aText);
  if (lIndex == LB_ERR) return LB_ERR;
  return SetCurSel(lIndex);
}

// ---- Report lists ------------------------------------------------------------------------------

BOOL CImageList::Create(int, int, UINT, int, int) { return TRUE; }
BOOL CImageList::Create(UINT, int, int, COLORREF) { return TRUE; }
// Only the number of icons is kept, not the icons themselves. The result is the index of the new
// image, counted from 0.
int CImageList::Add(HICON) { return mCount++; }
// Nothing has to be exchanged because no icon is stored, so only the index is checked.
int CImageList::Replace(int aIndex, HICON) { return aIndex >= 0 && aIndex < mCount ? aIndex : -1; }
BOOL CImageList::DeleteImageList() {
  mCount = 0;
  return TRUE;
}

// Returns the real position of the column, which is the current column count when aColumn lies
// beyond it, or -1 on failure.
int CListCtrl::InsertColumn(int aColumn, LPCTSTR aHeading, int aFormat, int aWidth, int) {
  if (m_hWnd == nullptr || aColumn < 0) return -1;
  auto& lColumns = m_hWnd->mColumns;
  size_t lAt = std::min(static_cast<size_t>(aColumn), lColumns.size());
  std::string lHeading = aHeading != nullptr ? aHeading : "";
  // A negative width asks for one derived from the heading: 6 pixels for each byte and 12 extra,
  // so "Name" gets 4 * 6 + 12 = 36.
  int lWidth = aWidth >= 0 ? aWidth : static_cast<int>(lHeading.size()) * 6 + 12;
  lColumns.insert(lColumns.begin() + static_cast<std::ptrdiff_t>(lAt), TbListColumn{lHeading, aFormat, lWidth});
  for (TbListRow& lRow : m_hWnd->mRows) {
    // Cell texts move along with their columns. A column inserted at 0 leaves the texts where they
    // are, so the item text of a row stays at index 0. Rows that have fewer texts than lAt are
    // skipped, and SetItemText lengthens them when needed.
    if (lAt > 0 && lAt <= lRow.mTexts.size()) lRow.mTexts.insert(lRow.mTexts.begin() + static_cast<std::ptrdiff_t>(lAt), std::string());
  }
  tbmfcrt::Changed(m_hWnd);
  return static_cast<int>(lAt);
}

BOOL CListCtrl::DeleteColumn(int aColumn) {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return FALSE;
  m_hWnd->mColumns.erase(m_hWnd->mColumns.begin() + aColumn);
  for (TbListRow& lRow : m_hWnd->mRows) {
    // Rows may hold fewer texts than there are columns, so each row is checked on its own before
    // its cell is removed.
    if (InRange(aColumn, lRow.mTexts.size())) lRow.mTexts.erase(lRow.mTexts.begin() + aColumn);
  }
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mColumns.size()) : 0; }

BOOL CListCtrl::SetColumnWidth(int aColumn, int aWidth) {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return FALSE;
  TbListColumn& lColumn = m_hWnd->mColumns[static_cast<size_t>(aColumn)];
  // Negative widths are the automatic modes. Both measure the longest cell text of the column, and
  // LVSCW_AUTOSIZE_USEHEADER starts from the heading as well. With a longest text of 10 bytes the
  // width becomes 10 * 6 + 12 = 72.
  if (aWidth < 0) {
    size_t lLongest = aWidth == LVSCW_AUTOSIZE_USEHEADER ? lColumn.mText.size() : 0;
    for (const TbListRow& lRow : m_hWnd->mRows) {
      if (InRange(aColumn, lRow.mTexts.size())) lLongest = std::max(lLongest, lRow.mTexts[static_cast<size_t>(aColumn)].size());
    }
    aWidth = static_cast<int>(lLongest) * 6 + 12;
  }
  lColumn.mWidth = aWidth;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int aColumn) const {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return 0;
  return m_hWnd->mColumns[static_cast<size_t>(aColumn)].mWidth;
}

// An aItem beyond the end appends, and the return value is the real row index. Callers that go on
// to fill subitems should use that value and not the one they passed.
int CListCtrl::InsertItem(int aItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || aItem < 0) return -1;
  auto& lRows = m_hWnd->mRows;
  size_t lAt = std::min(static_cast<size_t>(aItem), lRows.size());
  TbListRow lRow;
  // A row has at least one text even before any column exists, so the item text below always has a
  // place at index 0.
  lRow.mTexts.assign(std::max<size_t>(1, m_hWnd->mColumns.size()), std::string());
  lRow.mTexts[0] = aText != nullptr ? aText : "";
  lRows.insert(lRows.begin() + static_cast<std::ptrdiff_t>(lAt), std::move(lRow));
  tbmfcrt::Changed(m_hWnd);
  return static_cast<int>(lAt);
}

BOOL CListCtrl::SetItemText(int aItem, int aSubItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size()) || aSubItem < 0) return FALSE;
  auto& lTexts = m_hWnd->mRows[static_cast<size_t>(aItem)].mTexts;
  // A row can be shorter than the column list, for example when it was added before the columns.
  // It grows on demand, but only up to an existing column. Subitem 0 is exempt, because the item
  // text is allowed without columns.
  if (static_cast<size_t>(aSubItem) >= lTexts.size()) {
    if (aSubItem > 0 && static_cast<size_t>(aSubItem) >= m_hWnd->mColumns.size()) return FALSE;
    lTexts.resize(static_cast<size_t>(aSubItem) + 1);
  }
  lTexts[static_cast<size_t>(aSubItem)] = aText != nullptr ? aText : "";
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

// A bad row, a bad column and a cell that was never filled all give an empty string.
CString CListCtrl::GetItemText(int aItem, int aSubItem) const {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return CString();
  const auto& lTexts = m_hWnd->mRows[static_cast<size_t>(aItem)].mTexts;
  return InRange(aSubItem, lTexts.size()) ? CString(lTexts[static_cast<size_t>(aSubItem)].c_str()) : CString();
}

int CListCtrl::GetItemText(int aItem, int aSubItem, LPTSTR aBuffer, int aSize) const {
  if (aBuffer == nullptr || aSize <= 0) return 0;
  CString lText = GetItemText(aItem, aSubItem);
  // One character is kept back for the terminator, so a buffer of size 4 receives "abc" from
  // "abcdef" and the result is 3. A size of 1 gives an empty string.
  size_t lCount = std::min(static_cast<size_t>(lText.GetLength()), static_cast<size_t>(aSize - 1));
  std::memcpy(aBuffer, lText.GetString(), lCount);
  aBuffer[lCount] = '\0';
  return static_cast<int>(lCount);
}

BOOL CListCtrl::SetItemData(int aItem, DWORD_PTR aData) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return FALSE;
  m_hWnd->mRows[static_cast<size_t>(aItem)].mData = aData;
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int aItem) const {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return 0;
  return m_hWnd->mRows[static_cast<size_t>(aItem)].mData;
}

BOOL CListCtrl::DeleteItem(int aItem) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return FALSE;
  // Later rows move up by one, so a loop that deletes several rows by index should run from the
  // last to the first. State and item data are stored in the row and go with it.
  m_hWnd->mRows.erase(m_hWnd->mRows.begin() + aItem);
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (m_hWnd == nullptr) return FALSE;
  m_hWnd->mRows.clear();
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetItemCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mRows.size()) : 0; }

DWORD CListCtrl::SetExtendedStyle(DWORD aExStyle) {
  if (m_hWnd == nullptr) return 0;
  DWORD lPrevious = m_hWnd->mListExStyle;
  m_hWnd->mListExStyle = aExStyle;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

DWORD CListCtrl::GetExtendedStyle() const { return m_hWnd != nullptr ? m_hWnd->mListExStyle : 0; }

// Searches strictly after aStart, so -1 begins at row 0. Returns -1 when no later row matches.
int CListCtrl::GetNextItem(int aStart, UINT aFlags) const {
  if (m_hWnd == nullptr) return -1;
  for (size_t lIndex = static_cast<size_t>(aStart + 1); lIndex < m_hWnd->mRows.size(); ++lIndex) {
    UINT lState = m_hWnd->mRows[lIndex].mState;
    // The flags are compared directly with the row state, which works because the LVNI state flags
    // have the same values as the LVIS bits. A row must have all requested bits set.
    if (aFlags == LVNI_ALL || (lState & aFlags) == aFlags) return static_cast<int>(lIndex);
  }
  return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int lFirst = GetNextItem(-1, LVNI_SELECTED);
  // A position is the row index plus one, so that row 0 doesn't turn into a null pointer, which
  // marks the end. Row 0 is stored as 1 and row 4 as 5.
  return lFirst < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(lFirst) + 1);
}

// Returns the row that aPosition stands for and moves aPosition on to the next selected row, or to
// null after the last. Since the next row is looked up in advance, changing the selection or
// deleting rows inside such a loop affects what follows.
int CListCtrl::GetNextSelectedItem(POSITION& aPosition) const {
  int lItem = static_cast<int>(reinterpret_cast<std::intptr_t>(aPosition)) - 1;
  int lNext = GetNextItem(lItem, LVNI_SELECTED);
  aPosition = lNext < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(lNext) + 1);
  return lItem;
}

UINT CListCtrl::GetSelectedCount() const {
  if (m_hWnd == nullptr) return 0;
  return static_cast<UINT>(std::count_if(m_hWnd->mRows.begin(), m_hWnd->mRows.end(),
                                         [](const TbListRow& aRow) { return (aRow.mState & LVIS_SELECTED) != 0; }));
}

// No separate mark is stored: the first selected row stands in for it, or -1 when nothing is
// selected.
int CListCtrl::GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }

BOOL CListCtrl::SetItemState(int aItem, UINT aState, UINT aMask) {
  if (m_hWnd == nullptr) return FALSE;
  auto lApply = [&](size_t aIndex) {
    TbListRow& lRow = m_hWnd->mRows[aIndex];
    // Bits outside aMask keep their value, and inside it aState decides. With mask LVIS_SELECTED
    // and state 0 a row is deselected and its focus and check bits stay.
    lRow.mState = (lRow.mState & ~aMask) | (aState & aMask);
  };
  // Item -1 addresses all rows, as in the Windows API, and succeeds even for an empty list.
  if (aItem == -1) {
    for (size_t lIndex = 0; lIndex < m_hWnd->mRows.size(); ++lIndex) lApply(lIndex);
  } else {
    if (!InRange(aItem, m_hWnd->mRows.size())) return FALSE;
    // A single-selection list keeps one selected row.
    if ((aState & aMask & LVIS_SELECTED) != 0 && (m_hWnd->mStyle & LVS_SINGLESEL) != 0) {
      for (TbListRow& lRow : m_hWnd->mRows) lRow.mState &= ~LVIS_SELECTED;
    }
    lApply(static_cast<size_t>(aItem));
  }
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

UINT CListCtrl::GetItemState(int aItem, UINT aMask) const {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return 0;
  return m_hWnd->mRows[static_cast<size_t>(aItem)].mState & aMask;
}

BOOL CListCtrl::GetItemRect(int aItem, LPRECT aRect, UINT aCode) const {
  if (m_hWnd == nullptr || aRect == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return FALSE;
  // Rows are stacked below the header from row 0 without any scroll offset. HitTest uses the same
  // two heights, so a change to this layout has to be made in both.
  int lTop = kHeaderHeight + aItem * kRowHeight;
  int lWidth = 0;
  for (const TbListColumn& lColumn : m_hWnd->mColumns) lWidth += lColumn.mWidth;
  int lFirst = m_hWnd->mColumns.empty() ? lWidth : m_hWnd->mColumns[0].mWidth;
  if (aCode == LVIR_ICON) {
    *aRect = CRect(0, lTop, 0, lTop + kRowHeight);
  } else if (aCode == LVIR_LABEL) {
    *aRect = CRect(0, lTop, lFirst, lTop + kRowHeight);
  } else {
    *aRect = CRect(0, lTop, lWidth, lTop + kRowHeight);
  }
  return TRUE;
}

// Wraps the point in an LVHITTESTINFO and asks the overload below, so both report the same item
// and flags. aFlags may be null.
int CListCtrl::HitTest(CPoint aPoint, UINT* aFlags) const {
  LVHITTESTINFO lInfo{aPoint, 0, -1, 0};
  int lItem = HitTest(&lInfo);
  if (aFlags != nullptr) *aFlags = lInfo.flags;
  return lItem;
}

int CListCtrl::HitTest(LVHITTESTINFO* aInfo) const {
  if (m_hWnd == nullptr || aInfo == nullptr) return -1;
  CRect lClient(0, 0, m_hWnd->mRect.Width(), m_hWnd->mRect.Height());
  aInfo->iItem = -1;
  aInfo->iSubItem = 0;
  aInfo->flags = 0;
  POINT lPoint = aInfo->pt;
  // A point outside the client area can set two flags at once, for instance LVHT_ABOVE and
  // LVHT_TOLEFT at a corner. Right and bottom edges already count as outside.
  if (lPoint.x < 0) aInfo->flags |= LVHT_TOLEFT;
  if (lPoint.x >= lClient.right) aInfo->flags |= LVHT_TORIGHT;
  if (lPoint.y < 0) aInfo->flags |= LVHT_ABOVE;
  if (lPoint.y >= lClient.bottom) aInfo->flags |= LVHT_BELOW;
  if (aInfo->flags != 0) return -1;
  // The header test comes before the division because integer division rounds towards zero: a
  // point just above the first row would otherwise give row 0.
  int lRow = lPoint.y < kHeaderHeight ? -1 : (lPoint.y - kHeaderHeight) / kRowHeight;
  int lLeft = 0;
  int lColumn = -1;
  for (size_t lIndex = 0; lIndex < m_hWnd->mColumns.size(); ++lIndex) {
    int lRight = lLeft + m_hWnd->mColumns[lIndex].mWidth;
    // Each column covers its left edge but not its right one, so neighbours don't overlap and a
    // column of width 0 is never hit.
    if (lPoint.x >= lLeft && lPoint.x < lRight) lColumn = static_cast<int>(lIndex);
    lLeft = lRight;
  }
  bool lFullRow = (m_hWnd->mListExStyle & LVS_EX_FULLROWSELECT) != 0;
  // Without LVS_EX_FULLROWSELECT only the first column counts as the item. A click in column 2 of
  // an existing row is then LVHT_NOWHERE, and with the style it returns the row and subitem 2.
  if (lRow < 0 || lRow >= static_cast<int>(m_hWnd->mRows.size()) || lColumn < 0 || (lColumn > 0 && !lFullRow)) {
    aInfo->flags = LVHT_NOWHERE;
    return -1;
  }
  aInfo->flags = LVHT_ONITEMLABEL;
  aInfo->iItem = lRow;
  aInfo->iSubItem = lColumn;
  return lRow;
}

// Nothing scrolls here, so the result only says whether the row exists.
BOOL CListCtrl::EnsureVisible(int aItem, BOOL) { return m_hWnd != nullptr && InRange(aItem, m_hWnd->mRows.size()); }
CImageList* CListCtrl::SetImageList(CImageList*, int) { return nullptr; }

BOOL CListCtrl::SetCheck(int aItem, BOOL aCheck) {
  // The check mark is kept in bits 12 to 15 of the row state, where 2 means checked and 1
  // unchecked. The mask 0xF000 leaves selection and focus untouched. GetCheck shifts the same bits
  // down: 0x2000 >> 12 is 2.
  return SetItemState(aItem, aCheck ? 0x2000 : 0x1000, 0xF000);
}

BOOL CListCtrl::GetCheck(int aItem) const { return (GetItemState(aItem, 0xF000) >> 12) == 2; }

// ---- Trees ------------------------------------------------------------------------------------

bool CTreeCtrl::Contains(HTREEITEM aItem) const {
  // Guards nearly every tree method: aItem is looked up by address and not dereferenced until it
  // has been found. The search visits the whole tree in the worst case, so calls in long loops add
  // up. A true result also means that m_hWnd and the root are not null.
  return m_hWnd != nullptr && aItem != nullptr && m_hWnd->mTreeRoot && ContainsNode(*m_hWnd->mTreeRoot, aItem);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR aText, HTREEITEM aParent, HTREEITEM aAfter) {
  return InsertItem(aText, 0, 0, aParent, aAfter);
}

// Nodes are owned by their parent's child list, and an HTREEITEM is the plain address of a node.
// It stays valid when siblings come and go, until the item or one of its ancestors is deleted. An
// unknown parent gives null, while TVI_ROOT and null both mean the top level.
HTREEITEM CTreeCtrl::InsertItem(LPCTSTR aText, int aImage, int aSelectedImage, HTREEITEM aParent, HTREEITEM aAfter) {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot) return nullptr;
  TbTreeNode* lParent = aParent == TVI_ROOT || aParent == nullptr ? m_hWnd->mTreeRoot.get() : aParent;
  if (lParent != m_hWnd->mTreeRoot.get() && !Contains(lParent)) return nullptr;
  auto lNode = std::make_unique<TbTreeNode>();
  lNode->mText = aText != nullptr ? aText : "";
  lNode->mImage = aImage;
  lNode->mSelectedImage = aSelectedImage;
  lNode->mParent = lParent;
  auto& lChildren = lParent->mChildren;
  // The end is the default place. It serves TVI_LAST and also an aAfter that is not a child of
  // this parent.
  auto lAt = lChildren.end();
  if (aAfter == TVI_FIRST) {
    lAt = lChildren.begin();
  } else if (aAfter == TVI_SORT) {
    // Compares without regard to case and goes before the first greater sibling, so equal texts
    // stay in order of insertion. Only the new item is placed: siblings that are out of order are
    // not rearranged.
    lAt = std::find_if(lChildren.begin(), lChildren.end(),
                       [&](const auto& aChild) { return strcasecmp(aChild->mText.c_str(), lNode->mText.c_str()) > 0; });
  } else if (aAfter != TVI_LAST) {
    auto lAfter = std::find_if(lChildren.begin(), lChildren.end(), [&](const auto& aChild) { return aChild.get() == aAfter; });
    if (lAfter != lChildren.end()) lAt = lAfter + 1;
  }
  // The address has to be taken before the move, which leaves lNode empty.
  HTREEITEM lItem = lNode.get();
  lChildren.insert(lAt, std::move(lNode));
  tbmfcrt::Changed(m_hWnd);
  return lItem;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM aItem) {
  // TVI_ROOT is a marker and not a node, so it must be handled before Contains, which would not
  // find it.
  if (aItem == TVI_ROOT) return DeleteAllItems();
  if (!Contains(aItem)) return FALSE;
  // Erasing the node destroys its whole subtree, so the selection is dropped first when it is the
  // item itself or lies below it. Otherwise mTreeSelection would point to freed memory. No
  // TVN_SELCHANGED is sent for this.
  if (m_hWnd->mTreeSelection == aItem || ContainsNode(*aItem, m_hWnd->mTreeSelection)) m_hWnd->mTreeSelection = nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  lSiblings.erase(std::find_if(lSiblings.begin(), lSiblings.end(), [aItem](const auto& aChild) { return aChild.get() == aItem; }));
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot) return FALSE;
  // Clears the children but keeps the hidden root, which InsertItem needs in order to accept new
  // items.
  m_hWnd->mTreeRoot->mChildren.clear();
  m_hWnd->mTreeSelection = nullptr;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

UINT CTreeCtrl::GetCount() const { return m_hWnd != nullptr && m_hWnd->mTreeRoot ? CountNodes(*m_hWnd->mTreeRoot) : 0; }

// Returns the first top-level item. The hidden root that holds the top level is never handed out.
HTREEITEM CTreeCtrl::GetRootItem() const {
  if (m_hWnd == nullptr || !m_hWnd->mTreeRoot || m_hWnd->mTreeRoot->mChildren.empty()) return nullptr;
  return m_hWnd->mTreeRoot->mChildren.front().get();
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM aItem) const {
  // Here TVI_ROOT and null stand for the top level, so a walk over the whole tree can begin with
  // either.
  if (aItem == TVI_ROOT || aItem == nullptr) return GetRootItem();
  if (!Contains(aItem) || aItem->mChildren.empty()) return nullptr;
  return aItem->mChildren.front().get();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM aItem) const {
  if (!Contains(aItem)) return nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  // Ends one before the last sibling, since that one has no successor. Written as lIndex + 1 <
  // size so that the unsigned size is never reduced below zero.
  for (size_t lIndex = 0; lIndex + 1 < lSiblings.size(); ++lIndex) {
    if (lSiblings[lIndex].get() == aItem) return lSiblings[lIndex + 1].get();
  }
  return nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM aItem) const {
  if (!Contains(aItem)) return nullptr;
  auto& lSiblings = aItem->mParent->mChildren;
  for (size_t lIndex = 1; lIndex < lSiblings.size(); ++lIndex) {
    if (lSiblings[lIndex].get() == aItem) return lSiblings[lIndex - 1].get();
  }
  return nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM aItem) const {
  // The parent of a top-level item is the hidden root, which is reported as null so that callers
  // climbing the tree stop there.
  if (!Contains(aItem) || aItem->mParent == m_hWnd->mTreeRoot.get()) return nullptr;
  return aItem->mParent;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM aItem, UINT aCode) const {
  switch (aCode) {
    case TVGN_ROOT:
      return GetRootItem();
    case TVGN_NEXT:
      return GetNextSiblingItem(aItem);
    case TVGN_PREVIOUS:
      return GetPrevSiblingItem(aItem);
    case TVGN_PARENT:
      return GetParentItem(aItem);
    case TVGN_CHILD:
      return GetChildItem(aItem);
    case TVGN_CARET:
      return GetSelectedItem();
    default:
      return nullptr;
  }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM aItem) const { return Contains(aItem) && !aItem->mChildren.empty(); }

HTREEITEM CTreeCtrl::GetSelectedItem() const { return m_hWnd != nullptr ? m_hWnd->mTreeSelection : nullptr; }

// Null clears the selection. Selecting the item that is already selected succeeds without a
// notification, which also ends the recursion if a handler selects the same item again.
BOOL CTreeCtrl::SelectItem(HTREEITEM aItem) {
  if (m_hWnd == nullptr || (aItem != nullptr && !Contains(aItem))) return FALSE;
  HTREEITEM lOld = m_hWnd->mTreeSelection;
  if (lOld == aItem) return TRUE;
  // The TVIS_SELECTED bit and mTreeSelection describe the same fact and are changed together. The
  // old pointer can be used because DeleteItem and DeleteAllItems reset it before or along with
  // the nodes.
  if (lOld != nullptr) lOld->mState &= ~TVIS_SELECTED;
  m_hWnd->mTreeSelection = aItem;
  if (aItem != nullptr) aItem->mState |= TVIS_SELECTED;
  tbmfcrt::Changed(m_hWnd);
  // The parent is told after the state has been updated, so a handler that asks for the selected
  // item gets the new one. TVC_UNKNOWN says that the change came from neither mouse nor keyboard.
  NMTREEVIEW lNotify{};
  lNotify.hdr.code = TVN_SELCHANGED;
  lNotify.action = TVC_UNKNOWN;
  lNotify.itemOld.hItem = lOld;
  lNotify.itemNew.hItem = aItem;
  lNotify.itemNew.lParam = aItem != nullptr ? static_cast<LPARAM>(aItem->mData) : 0;
  tbmfcrt::NotifyParent(m_hWnd, lNotify.hdr);
  return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM aItem) const { return Contains(aItem) ? CString(aItem->mText.c_str()) : CString(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM aItem, LPCTSTR aText) {
  if (!Contains(aItem)) return FALSE;
  aItem->mText = aText != nullptr ? aText : "";
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM aItem) const { return Contains(aItem) ? aItem->mData : 0; }

BOOL CTreeCtrl::SetItemData(HTREEITEM aItem, DWORD_PTR aData) {
  if (!Contains(aItem)) return FALSE;
  aItem->mData = aData;
  return TRUE;
}

// Changes only the bits in aMask. Unlike SelectItem it doesn't touch mTreeSelection and sends no
// notification, so selection should go through SelectItem.
BOOL CTreeCtrl::SetItemState(HTREEITEM aItem, UINT aState, UINT aMask) {
  if (!Contains(aItem)) return FALSE;
  aItem->mState = (aItem->mState & ~aMask) | (aState & aMask);
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM aItem, UINT aMask) const { return Contains(aItem) ? aItem->mState & aMask : 0; }

BOOL CTreeCtrl::GetItemImage(HTREEITEM aItem, int& aImage, int& aSelectedImage) const {
  if (!Contains(aItem)) return FALSE;
  aImage = aItem->mImage;
  aSelectedImage = aItem->mSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM aItem, int aImage, int aSelectedImage) {
  if (!Contains(aItem)) return FALSE;
  aItem->mImage = aImage;
  aItem->mSelectedImage = aSelectedImage;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM aItem, UINT aCode) {
  if (!Contains(aItem)) return FALSE;
  // The codes are compared as whole values, and one that matches none of the three leaves the
  // state as it is. Expanding an item without children still sets the bit, which takes effect once
  // children are added.
  if (aCode == TVE_EXPAND) aItem->mState |= TVIS_EXPANDED;
  if (aCode == TVE_COLLAPSE) aItem->mState &= ~TVIS_EXPANDED;
  if (aCode == TVE_TOGGLE) aItem->mState ^= TVIS_EXPANDED;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM aItem) {
  if (!Contains(aItem)) return FALSE;
  // An item is visible only if all its ancestors are expanded, so the loop climbs until the hidden
  // root. The item's own expansion is not changed.
  for (TbTreeNode* lParent = aItem->mParent; lParent != nullptr && lParent != m_hWnd->mTreeRoot.get(); lParent = lParent->mParent) {
    lParent->mState |= TVIS_EXPANDED;
  }
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

// Fails for an item below a collapsed ancestor, because such an item has no row.
BOOL CTreeCtrl::GetItemRect(HTREEITEM aItem, LPRECT aRect, BOOL aTextOnly) const {
  if (!Contains(aItem) || aRect == nullptr) return FALSE;
  std::vector<std::pair<TbTreeNode*, int>> lNodes;
  VisibleNodes(*m_hWnd->mTreeRoot, 0, lNodes);
  int lAtRoot = (m_hWnd->mStyle & TVS_LINESATROOT) != 0 ? 1 : 0;
  for (size_t lRow = 0; lRow < lNodes.size(); ++lRow) {
    if (lNodes[lRow].first != aItem) continue;
    int lTop = static_cast<int>(lRow) * kRowHeight;
    // The label begins after one indent for each level and the picture, with one more indent if
    // lines are drawn at the root. Its width is 6 pixels for each byte plus 4, so "Root" is 28
    // wide. HitTest computes the same edges, and the two have to stay in step.
    int lLabel = (lNodes[lRow].second + lAtRoot) * kIndent + kPicture;
    if (aTextOnly) {
      *aRect = CRect(lLabel, lTop, lLabel + static_cast<int>(aItem->mText.size()) * 6 + 4, lTop + kRowHeight);
    } else {
      *aRect = CRect(0, lTop, m_hWnd->mRect.Width(), lTop + kRowHeight);
    }
    return TRUE;
  }
  return FALSE;
}

// Finds the row from the height alone and then sorts the horizontal position into indent, icon,
// label or the space to the right. An item is returned for all four zones, so callers that want
// only clicks on the label must check aFlags. Points below the last row give null and
// TVHT_NOWHERE.
HTREEITEM CTreeCtrl::HitTest(CPoint aPoint, UINT* aFlags) const {
  UINT lFlags = TVHT_NOWHERE;
  HTREEITEM lFound = nullptr;
  // Negative coordinates are excluded first, because a small negative y would divide to row 0 and
  // a larger one would become a huge size_t.
  if (m_hWnd != nullptr && m_hWnd->mTreeRoot && aPoint.x >= 0 && aPoint.y >= 0) {
    std::vector<std::pair<TbTreeNode*, int>> lNodes;
    VisibleNodes(*m_hWnd->mTreeRoot, 0, lNodes);
    size_t lRow = static_cast<size_t>(aPoint.y / kRowHeight);
    if (lRow < lNodes.size()) {
      lFound = lNodes[lRow].first;
      int lAtRoot = (m_hWnd->mStyle & TVS_LINESATROOT) != 0 ? 1 : 0;
      int lPicture = (lNodes[lRow].second + lAtRoot) * kIndent;
      int lLabel = lPicture + kPicture;
      int lEnd = lLabel + static_cast<int>(lFound->mText.size()) * 6 + 4;
      if (aPoint.x < lPicture) {
        lFlags = TVHT_ONITEMINDENT;
      } else if (aPoint.x < lLabel) {
        lFlags = TVHT_ONITEMICON;
      } else if (aPoint.x < lEnd) {
        lFlags = TVHT_ONITEMLABEL;
      } else {
        lFlags = TVHT_ONITEMRIGHT;
      }
    }
  }
  if (aFlags != nullptr) *aFlags = lFlags;
  return lFound;
}

CImageList* CTreeCtrl::SetImageList(CImageList*, int) { return nullptr; }

// ---- Spin buttons, sliders, progress bars -------------------------------------------------

void CSpinButtonCtrl::SetRange(short aLower, short aUpper) { SetRange32(aLower, aUpper); }

// The lower bound may be greater than the upper one, in which case the range runs backwards. The
// position is left as it is and is brought into range by the next SetPos32.
void CSpinButtonCtrl::SetRange32(int aLower, int aUpper) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mRangeMin = aLower;
  m_hWnd->mRangeMax = aUpper;
  tbmfcrt::Changed(m_hWnd);
}

void CSpinButtonCtrl::GetRange(int& aLower, int& aUpper) const { GetRange32(aLower, aUpper); }

void CSpinButtonCtrl::GetRange32(int& aLower, int& aUpper) const {
  aLower = m_hWnd != nullptr ? m_hWnd->mRangeMin : 0;
  aUpper = m_hWnd != nullptr ? m_hWnd->mRangeMax : 0;
}

DWORD CSpinButtonCtrl::GetRange() const {
  int lLower = 0;
  int lUpper = 0;
  GetRange32(lLower, lUpper);
  // Packs both bounds into one value, the upper in the low word and the lower in the high word.
  // Each is cut to 16 bits, so a range set with SetRange32 may need GetRange32 to be read in full.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(lUpper), static_cast<WORD>(lLower)));
}

int CSpinButtonCtrl::SetPos(int aPosition) { return SetPos32(aPosition); }

int CSpinButtonCtrl::SetPos32(int aPosition) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mPosition;
  // std::clamp needs its low bound first, so a reversed range is put in order. With a range from
  // 100 to 0, position 120 becomes 100.
  int lLow = std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
  int lHigh = std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
  m_hWnd->mPosition = std::clamp(aPosition, lLow, lHigh);
  // With UDS_SETBUDDYINT the buddy window shows the number, so its text is written from the
  // clamped position. Thousands separators are used unless UDS_NOTHOUSANDS is set.
  if ((m_hWnd->mStyle & UDS_SETBUDDYINT) != 0 && IsWindow(m_hWnd->mBuddy)) {
    ::SetWindowText(m_hWnd->mBuddy, tbmfcrt::SpinText(m_hWnd->mPosition, (m_hWnd->mStyle & UDS_NOTHOUSANDS) == 0).c_str());
  }
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

int CSpinButtonCtrl::GetPos() const {
  BOOL lError = FALSE;
  int lPosition = GetPos32(&lError);
  // An error is reported as 1 in the high word, next to the position in the low one. Without an
  // error only the low 16 bits are returned, so position -1 arrives as 65535. GetPos32 returns the
  // full signed value.
  return lError ? MAKELONG(static_cast<WORD>(lPosition), 1) : static_cast<int>(static_cast<WORD>(lPosition));
}

// The number in the buddy takes precedence, since the user may have typed there after the last
// SetPos32. If it parses and lies in the range it becomes the stored position, even though the
// method is const. Otherwise the last good position is returned and aError, if given, is set.
int CSpinButtonCtrl::GetPos32(BOOL* aError) const {
  if (aError != nullptr) *aError = FALSE;
  if (m_hWnd == nullptr) return 0;
  if ((m_hWnd->mStyle & UDS_SETBUDDYINT) != 0 && IsWindow(m_hWnd->mBuddy)) {
    int lValue = 0;
    if (tbmfcrt::ParseSpinText(m_hWnd->mBuddy->mText, lValue)) {
      int lLow = std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
      int lHigh = std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
      if (lValue >= lLow && lValue <= lHigh) {
        m_hWnd->mPosition = lValue;
      } else if (aError != nullptr) {
        *aError = TRUE;
      }
    } else if (aError != nullptr) {
      *aError = TRUE;
    }
  }
  return m_hWnd->mPosition;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* aBuddy) {
  if (m_hWnd == nullptr) return nullptr;
  // The wrapper of the old buddy is fetched before the handle is overwritten, as it is the return
  // value. A null aBuddy detaches the present one.
  CWnd* lPrevious = FromHandle(m_hWnd->mBuddy);
  m_hWnd->mBuddy = aBuddy != nullptr ? aBuddy->m_hWnd : nullptr;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return m_hWnd != nullptr ? FromHandle(m_hWnd->mBuddy) : nullptr; }
// Texts are written and parsed in decimal only, so the answer is always 10.
int CSpinButtonCtrl::SetBase(int) { return 10; }
BOOL CSpinButtonCtrl::SetAccel(int, UDACCEL*) { return TRUE; }

void CSliderCtrl::SetRange(int aMin, int aMax, BOOL) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mRangeMin = aMin;
  m_hWnd->mRangeMax = aMax;
  // A smaller range pulls the position inside at once: position 80 becomes 50 when the range
  // changes to 0 to 50. The bounds are ordered first because std::clamp requires it.
  m_hWnd->mPosition = std::clamp(m_hWnd->mPosition, std::min(aMin, aMax), std::max(aMin, aMax));
  tbmfcrt::Changed(m_hWnd);
}

// Changing one end goes through SetRange with the other end read back, so the position is clamped
// here too.
void CSliderCtrl::SetRangeMin(int aMin, BOOL aRedraw) { SetRange(aMin, GetRangeMax(), aRedraw); }
void CSliderCtrl::SetRangeMax(int aMax, BOOL aRedraw) { SetRange(GetRangeMin(), aMax, aRedraw); }

void CSliderCtrl::GetRange(int& aMin, int& aMax) const {
  aMin = GetRangeMin();
  aMax = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const { return m_hWnd != nullptr ? m_hWnd->mRangeMin : 0; }
int CSliderCtrl::GetRangeMax() const { return m_hWnd != nullptr ? m_hWnd->mRangeMax : 0; }

// Stores the nearest position inside the range, so GetPos afterwards may differ from aPosition.
void CSliderCtrl::SetPos(int aPosition) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mPosition = std::clamp(aPosition, std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax),
                                 std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax));
  tbmfcrt::Changed(m_hWnd);
}

int CSliderCtrl::GetPos() const { return m_hWnd != nullptr ? m_hWnd->mPosition : 0; }
void CSliderCtrl::SetTicFreq(int) {}
void CSliderCtrl::ClearTics(BOOL) {}

int CSliderCtrl::SetLineSize(int aSize) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mLineSize;
  m_hWnd->mLineSize = aSize;
  return lPrevious;
}

int CSliderCtrl::GetLineSize() const { return m_hWnd != nullptr ? m_hWnd->mLineSize : 0; }

int CSliderCtrl::SetPageSize(int aSize) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mPageSize;
  m_hWnd->mPageSize = aSize;
  return lPrevious;
}

int CSliderCtrl::GetPageSize() const { return m_hWnd != nullptr ? m_hWnd->mPageSize : 0; }

void CProgressCtrl::SetRange(short aLower, short aUpper) { SetRange32(aLower, aUpper); }

void CProgressCtrl::SetRange32(int aLower, int aUpper) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mRangeMin = aLower;
  m_hWnd->mRangeMax = aUpper;
  // Keeps the position inside the new range, as the slider does, so a later StepIt starts from a
  // valid position.
  m_hWnd->mPosition = std::clamp(m_hWnd->mPosition, std::min(aLower, aUpper), std::max(aLower, aUpper));
  tbmfcrt::Changed(m_hWnd);
}

void CProgressCtrl::GetRange(int& aLower, int& aUpper) const {
  aLower = m_hWnd != nullptr ? m_hWnd->mRangeMin : 0;
  aUpper = m_hWnd != nullptr ? m_hWnd->mRangeMax : 0;
}

// Returns the position before the call, not the clamped new one. OffsetPos hands this result on.
int CProgressCtrl::SetPos(int aPosition) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mPosition;
  m_hWnd->mPosition = std::clamp(aPosition, std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax),
                                 std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax));
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

int CProgressCtrl::GetPos() const { return m_hWnd != nullptr ? m_hWnd->mPosition : 0; }
int CProgressCtrl::OffsetPos(int aOffset) { return SetPos(GetPos() + aOffset); }

int CProgressCtrl::SetStep(int aStep) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mStep;
  m_hWnd->mStep = aStep;
  return lPrevious;
}

int CProgressCtrl::StepIt() {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mPosition;
  // Added in long long because position plus step can exceed the range of int.
  long long lNext = static_cast<long long>(lPrevious) + m_hWnd->mStep;
  // A step past the upper end wraps round and carries the excess over. In a range from 0 to 100,
  // position 95 with step 10 gives 105 and then 5. Reaching 100 exactly doesn't wrap.
  if (lNext > m_hWnd->mRangeMax) lNext = m_hWnd->mRangeMin + (lNext - m_hWnd->mRangeMax);
  // The value is brought back into int before the cast, and SetPos then limits it to the range,
  // which also stops a negative step at the lower end.
  SetPos(static_cast<int>(std::clamp<long long>(lNext, INT32_MIN, INT32_MAX)));
  return lPrevious;
}

// ---- IP addresses and tabs ---------------------------------------------------------------------

void CIPAddressCtrl::SetAddress(BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3) {
  if (m_hWnd == nullptr) return;
  BYTE lFields[4] = {aField0, aField1, aField2, aField3};
  std::memcpy(m_hWnd->mAddress, lFields, sizeof(lFields));
  m_hWnd->mAddressBlank = false;
  m_hWnd->mText = AddressText(m_hWnd);
  tbmfcrt::Changed(m_hWnd);
}

void CIPAddressCtrl::SetAddress(DWORD aAddress) {
  // The first field is the highest byte: 0xC0A80001 becomes 192.168.0.1. Each cast keeps only the
  // low 8 bits of the shifted value.
  SetAddress(static_cast<BYTE>(aAddress >> 24), static_cast<BYTE>(aAddress >> 16), static_cast<BYTE>(aAddress >> 8),
             static_cast<BYTE>(aAddress));
}

int CIPAddressCtrl::GetAddress(BYTE& aField0, BYTE& aField1, BYTE& aField2, BYTE& aField3) const {
  if (m_hWnd == nullptr) return 0;
  aField0 = m_hWnd->mAddress[0];
  aField1 = m_hWnd->mAddress[1];
  aField2 = m_hWnd->mAddress[2];
  aField3 = m_hWnd->mAddress[3];
  return m_hWnd->mAddressBlank ? 0 : 4;
}

int CIPAddressCtrl::GetAddress(DWORD& aAddress) const {
  // Starts at zero because the other overload leaves its arguments untouched when there is no
  // window, so aAddress is then 0.
  BYTE lFields[4] = {0, 0, 0, 0};
  int lCount = GetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
  // The fields are widened to DWORD before shifting, since a byte of 128 or more shifted by 24
  // would not fit a signed int.
  aAddress = (static_cast<DWORD>(lFields[0]) << 24) | (static_cast<DWORD>(lFields[1]) << 16) |
             (static_cast<DWORD>(lFields[2]) << 8) | lFields[3];
  return lCount;
}

BOOL CIPAddressCtrl::IsBlank() const { return m_hWnd == nullptr || m_hWnd->mAddressBlank; }

void CIPAddressCtrl::ClearAddress() {
  if (m_hWnd == nullptr) return;
  std::memset(m_hWnd->mAddress, 0, sizeof(m_hWnd->mAddress));
  m_hWnd->mAddressBlank = true;
  m_hWnd->mText = AddressText(m_hWnd);
  tbmfcrt::Changed(m_hWnd);
}

// Fields have no focus of their own, so the control as a whole receives it.
void CIPAddressCtrl::SetFieldFocus(WORD) { SetFocus(); }
void CIPAddressCtrl::SetFieldRange(int, BYTE, BYTE) {}

int CTabCtrl::GetItemCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mTabs.size()) : 0; }
int CTabCtrl::GetCurSel() const { return m_hWnd != nullptr ? m_hWnd->mSelection : -1; }

// Returns the tab that was selected before, or -1 if aItem doesn't exist. In that case the
// selection stays as it was, unlike in list and combo boxes. No notification goes to the parent.
int CTabCtrl::SetCurSel(int aItem) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return -1;
  int lPrevious = m_hWnd->mSelection;
  m_hWnd->mSelection = aItem;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

LONG CTabCtrl::InsertItem(int aItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || aItem < 0) return -1;
  // An index beyond the last tab appends, and the return value is the real position.
  size_t lAt = std::min(static_cast<size_t>(aItem), m_hWnd->mTabs.size());
  m_hWnd->mTabs.insert(m_hWnd->mTabs.begin() + static_cast<std::ptrdiff_t>(lAt), aText != nullptr ? aText : "");
  tbmfcrt::Changed(m_hWnd);
  return static_cast<LONG>(lAt);
}

BOOL CTabCtrl::DeleteItem(int aItem) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  m_hWnd->mTabs.erase(m_hWnd->mTabs.begin() + aItem);
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CTabCtrl::GetItem(int aItem, TCITEM* aItemInfo) const {
  if (m_hWnd == nullptr || aItemInfo == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  // Only the text is delivered, and only if the caller asks for it with TCIF_TEXT and supplies a
  // buffer with its size. The call still succeeds without it, as long as the tab exists.
  if ((aItemInfo->mask & TCIF_TEXT) != 0 && aItemInfo->pszText != nullptr && aItemInfo->cchTextMax > 0) {
    const std::string& lText = m_hWnd->mTabs[static_cast<size_t>(aItem)];
    // Leaves room for the terminator: with cchTextMax 5 the text "General" is returned as "Gene".
    size_t lCount = std::min(lText.size(), static_cast<size_t>(aItemInfo->cchTextMax - 1));
    std::memcpy(aItemInfo->pszText, lText.data(), lCount);
    aItemInfo->pszText[lCount] = '\0';
  }
  return TRUE;
}

BOOL CTabCtrl::SetItem(int aItem, TCITEM* aItemInfo) {
  if (m_hWnd == nullptr || aItemInfo == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  // Fields not named in the mask are left alone. With TCIF_TEXT set, a null pszText empties the
  // label.
  if ((aItemInfo->mask & TCIF_TEXT) != 0) {
    m_hWnd->mTabs[static_cast<size_t>(aItem)] = aItemInfo->pszText != nullptr ? aItemInfo->pszText : "";
    tbmfcrt::Changed(m_hWnd);
  }
  return TRUE;
}

BOOL CTabCtrl::GetItemRect(int aItem, LPRECT aRect) const {
  if (m_hWnd == nullptr || aRect == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  // Tabs lie side by side from x = 2, each 6 pixels for each byte plus 12 wide. With "One" and
  // "Two" the first covers 2 to 32 and the second 32 to 62.
  int lLeft = 2;
  for (int lIndex = 0; lIndex < aItem; ++lIndex) lLeft += static_cast<int>(m_hWnd->mTabs[static_cast<size_t>(lIndex)].size()) * 6 + 12;
  *aRect = CRect(lLeft, 2, lLeft + static_cast<int>(m_hWnd->mTabs[static_cast<size_t>(aItem)].size()) * 6 + 12, 22);
  return TRUE;
}

// ---- Size grip ---------------------------------------------------------------------------------

CResizableGrip::~CResizableGrip() = default;

// Creates the grip in the lower right corner of the window, once only: a second call fails while
// the grip exists. The window must exist before. A grip that is not wanted is created hidden, so
// that it can be shown later.
BOOL CResizableGrip::CreateSizeGrip(BOOL aVisible, BOOL, BOOL) {
  CWnd* lWindow = GetResizableWnd();
  if (lWindow == nullptr || !IsWindow(lWindow->m_hWnd) || mGrip.m_hWnd != nullptr) return FALSE;
  mWanted = aVisible != FALSE;
  CRect lClient;
  lWindow->GetClientRect(&lClient);
  CRect lRect(lClient.right - kSizeGripSize, lClient.bottom - kSizeGripSize, lClient.right, lClient.bottom);
  // The class name "SCROLLBAR" is what KindOfClass maps to the SizeGrip kind, so the two have to
  // agree.
  if (!mGrip.Create("SCROLLBAR", "", WS_CHILD | (mWanted ? WS_VISIBLE : 0), lRect, lWindow, 0xFFFF)) return FALSE;
  UpdateSizeGrip();
  return TRUE;
}

// Moves the grip back to the corner and decides whether it shows. It has to run after each change
// of the window's size, because the position is computed only here and at creation.
void CResizableGrip::UpdateSizeGrip() {
  CWnd* lWindow = GetResizableWnd();
  if (lWindow == nullptr || !IsWindow(mGrip.m_hWnd)) return;
  CRect lClient;
  lWindow->GetClientRect(&lClient);
  mGrip.MoveWindow(lClient.right - kSizeGripSize, lClient.bottom - kSizeGripSize, kSizeGripSize, kSizeGripSize);
  // A maximized window can't be resized by its corner, so the grip is hidden then. mWanted keeps
  // the wish, and the grip returns when the window is restored and this runs again.
  mGrip.ShowWindow(mWanted && !lWindow->IsZoomed() ? SW_SHOW : SW_HIDE);
}

void CResizableGrip::SetSizeGripVisibility(BOOL aVisible) {
  // Stored even when there is no grip yet, but CreateSizeGrip replaces it with its own argument.
  mWanted = aVisible != FALSE;
  UpdateSizeGrip();
}

BOOL CResizableGrip::IsSizeGripVisible() const { return IsWindow(mGrip.m_hWnd) && mGrip.IsWindowVisible(); }

// The handle is just the resource id in pointer form. No image is loaded, so it must not be
// dereferenced, and id 0 gives a null handle.
HICON AfxLoadIcon(UINT aId) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(aId)); }

// ---- Kinds and wrappers ------------------------------------------------------------------------

namespace tbmfcrt {

TbWindowKind KindOfClass(const std::string& aClassName, DWORD aStyle) {
  std::string lName = aClassName;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which bytes above 127 can be where char is signed.
  for (char& lCharacter : lName) lCharacter = static_cast<char>(std::toupper(static_cast<unsigned char>(lCharacter)));
  if (lName == "BUTTON") {
    // The type is one number within the masked bits, so it is compared as a whole. Testing single
    // bits would confuse types whose values overlap.
    switch (aStyle & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return TbWindowKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return TbWindowKind::RadioButton;
      case BS_GROUPBOX:
        return TbWindowKind::GroupBox;
      default:
        return TbWindowKind::PushButton;
    }
  }
  if (lName == "STATIC") return TbWindowKind::Static;
  if (lName == "EDIT") return TbWindowKind::Edit;
  if (lName == "COMBOBOX") return TbWindowKind::ComboBox;
  if (lName == "LISTBOX") return TbWindowKind::ListBox;
  if (lName == "SYSLISTVIEW32") return TbWindowKind::ListView;
  if (lName == "SYSTREEVIEW32") return TbWindowKind::TreeView;
  if (lName == "MSCTLS_UPDOWN32") return TbWindowKind::Spin;
  if (lName == "MSCTLS_TRACKBAR32") return TbWindowKind::Slider;
  if (lName == "MSCTLS_PROGRESS32") return TbWindowKind::Progress;
  if (lName == "SYSIPADDRESS32") return TbWindowKind::IPAddress;
  if (lName == "SYSTABCONTROL32") return TbWindowKind::Tab;
  if (lName == "SCROLLBAR") return TbWindowKind::SizeGrip;
  // An unknown class is judged by its style: a child window is a custom control and a window
  // without WS_CHILD is a frame.
  return (aStyle & WS_CHILD) != 0 ? TbWindowKind::Custom : TbWindowKind::Frame;
}

// All button kinds share CButton, since they differ only in style. Kinds without a class of their
// own get a plain CWnd. The caller receives ownership of the object.
CWnd* MakeWrapper(TbWindowKind aKind) {
  switch (aKind) {
    case TbWindowKind::Static:
      return new CStatic();
    case TbWindowKind::GroupBox:
    case TbWindowKind::PushButton:
    case TbWindowKind::CheckBox:
    case TbWindowKind::RadioButton:
      return new CButton();
    case TbWindowKind::Edit:
      return new CEdit();
    case TbWindowKind::ComboBox:
      return new CComboBox();
    case TbWindowKind::ListBox:
      return new CListBox();
    case TbWindowKind::ListView:
      return new CListCtrl();
    case TbWindowKind::TreeView:
      return new CTreeCtrl();
    case TbWindowKind::Spin:
      return new CSpinButtonCtrl();
    case TbWindowKind::Slider:
      return new CSliderCtrl();
    case TbWindowKind::Progress:
      return new CProgressCtrl();
    case TbWindowKind::IPAddress:
      return new CIPAddressCtrl();
    case TbWindowKind::Tab:
      return new CTabCtrl();
    default:
      return new CWnd();
  }
}

std::string SpinText(int aValue, bool aThousands) {
  // The sign is removed in long long, because the smallest int has no positive counterpart in int.
  const std::string lDigits = std::to_string(aValue < 0 ? -static_cast<long long>(aValue) : static_cast<long long>(aValue));
  std::string lText = aValue < 0 ? "-" : "";
  for (size_t i = 0; i < lDigits.size(); ++i) {
    // A comma goes before a digit when the number of digits left is a multiple of three: 1234567
    // becomes "1,234,567". The sign is kept out of lDigits, so -100 doesn't become "-,100".
    if (aThousands && i > 0 && (lDigits.size() - i) % 3 == 0) lText += ',';
    lText += lDigits[i];
  }
  return lText;
}

// Reads back what SpinText writes: "-1,200" gives -1200. Commas are dropped wherever they stand,
// so "1,2" is read as 12. Empty texts, a lone minus, spaces and other characters fail, and aValue
// is then left unchanged.
bool ParseSpinText(const std::string& aText, int& aValue) {
  std::string lDigits;
  for (char lCharacter : aText) {
    if (lCharacter != ',') lDigits += lCharacter;
  }
  size_t lAt = 0;
  bool lNegative = !lDigits.empty() && lDigits[0] == '-';
  if (lNegative) lAt = 1;
  if (lAt >= lDigits.size()) return false;
  long long lValue = 0;
  for (; lAt < lDigits.size(); ++lAt) {
    if (lDigits[lAt] < '0' || lDigits[lAt] > '9') return false;
    lValue = lValue * 10 + (lDigits[lAt] - '0');
    // Stops long inputs before lValue can overflow. The limit is one above the largest int, so
    // that the digits of -2147483648 get through. The check after the loop turns away the positive
    // 2147483648.
    if (lValue > 0x80000000LL) return false;
  }
  lValue = lNegative ? -lValue : lValue;
  if (lValue < INT32_MIN || lValue > INT32_MAX) return false;
  aValue = static_cast<int>(lValue);
  return true;
}

// A group runs from a control with WS_GROUP up to the next one that has it, in the order of the
// parent's children. With radio buttons A (WS_GROUP), B and C followed by a check box D
// (WS_GROUP), B gives A, B, C. Without any WS_GROUP before the button the group starts at the
// first child. The pointers are not owned by the caller.
std::vector<TbWindow*> RadioGroupOf(TbWindow* aButton) {
  std::vector<TbWindow*> lGroup;
  if (aButton == nullptr || aButton->mParent == nullptr) return lGroup;
  auto& lSiblings = aButton->mParent->mChildren;
  size_t lIndex = 0;
  while (lIndex < lSiblings.size() && lSiblings[lIndex].get() != aButton) ++lIndex;
  // Back to the control that starts the group, then forward to the next group.
  size_t lFirst = lIndex;
  while (lFirst > 0 && (lSiblings[lFirst]->mStyle & WS_GROUP) == 0) --lFirst;
  for (size_t lAt = lFirst; lAt < lSiblings.size(); ++lAt) {
    // The starting control carries WS_GROUP itself, so the test applies only to those after it.
    if (lAt > lFirst && (lSiblings[lAt]->mStyle & WS_GROUP) != 0) break;
    // Other controls between the radio buttons, such as labels, don't end the group and are just
    // left out.
    if (lSiblings[lAt]->mKind == TbWindowKind::RadioButton) lGroup.push_back(lSiblings[lAt].get());
  }
  return lGroup;
}

}  // namespace tbmfcrt

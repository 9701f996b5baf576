/*
 * Keeps the contents of combo boxes and list boxes in the window state itself: a vector of
 * entries, each with a text and a data value, plus one selection index where -1 means no
 * selection. Both control classes are thin layers over shared helpers that insert, delete, find
 * and select, so a change to a helper affects both. Edits update the entries and selection first
 * and then tell the runtime, through RowsChanged for a single row or Changed for anything wider. A
 * control without a window answers with an error value or a zero count.
 */
#include "MfcControls.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "MfcRuntime.h"

namespace {

using tbmfcrt::InRange;

// Returns the position where the entry landed. With aSorted set, aIndex is ignored; otherwise a
// negative aIndex appends.
int InsertEntry(HWND aWindow, int aIndex, LPCTSTR aText, bool aSorted) {
  if (aWindow == nullptr) return CB_ERR;
  std::string lText = aText != nullptr ? aText : "";
  auto& lItems = aWindow->mItems;
  size_t lAt = lItems.size();
  if (aSorted) {
    // Stops at the first entry that sorts strictly after the new text, so an equal text goes
    // behind its duplicates: adding "pear" to "apple", "Pear" gives position 2. The result is in
    // order only if the existing entries are, and InsertString can place entries out of order.
    lAt = static_cast<size_t>(std::find_if(lItems.begin(), lItems.end(),
                                           [&](const TbListEntry& aEntry) { return strcasecmp(aEntry.mText.c_str(), lText.c_str()) > 0; }) -
                              lItems.begin());
  } else if (aIndex >= 0) {
    // An index equal to the count is accepted and appends: with 3 entries, 3 works and 4 fails.
    if (static_cast<size_t>(aIndex) > lItems.size()) return CB_ERR;
    lAt = static_cast<size_t>(aIndex);
  }
  lItems.insert(lItems.begin() + static_cast<std::ptrdiff_t>(lAt), TbListEntry{lText, 0});
  // Keeps the selection on the same entry. With entry 2 selected, inserting at 1 or at 2 moves it
  // to 3, while inserting at 3 leaves it alone. A selection of -1 is below every position and
  // stays -1.
  if (aWindow->mSelection >= static_cast<int>(lAt)) ++aWindow->mSelection;
  tbmfcrt::RowsChanged(aWindow, TbRowChange::Inserted, static_cast<int>(lAt));
  return static_cast<int>(lAt);
}

// Returns the number of entries left, not the deleted position. The index is unsigned, so a
// negative value passed by a caller turns into a huge one and fails the range check.
int DeleteEntry(HWND aWindow, UINT aIndex) {
  if (aWindow == nullptr || aIndex >= aWindow->mItems.size()) return CB_ERR;
  aWindow->mItems.erase(aWindow->mItems.begin() + aIndex);
  int lIndex = static_cast<int>(aIndex);
  if (aWindow->mSelection == lIndex) {
    // Deleting the selected entry clears the selection instead of passing it to a neighbour.
    aWindow->mSelection = -1;
  } else if (aWindow->mSelection > lIndex) {
    --aWindow->mSelection;
  }
  tbmfcrt::RowsChanged(aWindow, TbRowChange::Removed, lIndex);
  return static_cast<int>(aWindow->mItems.size());
}

// Circular, case-insensitive search that begins after aStart and examines aStart itself last; -1
// begins at the top.
int FindEntry(HWND aWindow, int aStart, LPCTSTR aText, bool aExact) {
  if (aWindow == nullptr || aText == nullptr) return CB_ERR;
  size_t lCount = aWindow->mItems.size();
  size_t lLength = std::strlen(aText);
  size_t lFirst = aStart < 0 ? 0 : static_cast<size_t>(aStart) + 1;
  for (size_t lStep = 0; lStep < lCount; ++lStep) {
    // With 4 entries and aStart 2 the order is 3, 0, 1, 2. An empty list never enters the loop, so
    // the modulo cannot divide by zero.
    size_t lIndex = (lFirst + lStep) % lCount;
    const std::string& lItem = aWindow->mItems[lIndex].mText;
    // The inexact form compares only the first lLength characters, so an empty aText matches the
    // first entry visited.
    bool lMatch = aExact ? strcasecmp(lItem.c_str(), aText) == 0 : strncasecmp(lItem.c_str(), aText, lLength) == 0;
    if (lMatch) return static_cast<int>(lIndex);
  }
  return CB_ERR;
}

// An index outside the list, -1 included, clears the selection and returns CB_ERR, so a deliberate
// clear reports CB_ERR too. The runtime is notified in both cases.
int SetSelection(HWND aWindow, int aIndex) {
  if (aWindow == nullptr) return CB_ERR;
  bool lValid = InRange(aIndex, aWindow->mItems.size());
  aWindow->mSelection = lValid ? aIndex : -1;
  if (aWindow->mKind == TbWindowKind::ComboBox) {
    // A combo box mirrors the selected entry in its window text; clearing the selection empties
    // that text as well.
    aWindow->mText = lValid ? aWindow->mItems[static_cast<size_t>(aIndex)].mText : std::string();
  }
  tbmfcrt::Changed(aWindow);
  return lValid ? aIndex : CB_ERR;
}

}  // namespace

BOOL CComboBox::Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("COMBOBOX", "", aStyle, aRect, aParent, aId);
}

int CComboBox::AddString(LPCTSTR aText) {
  return InsertEntry(m_hWnd, -1, aText, m_hWnd != nullptr && (m_hWnd->mStyle & CBS_SORT) != 0);
}
// Ignores the sort style, so the entry goes exactly where the caller asks, or to the end for a
// negative index.
int CComboBox::InsertString(int aIndex, LPCTSTR aText) { return InsertEntry(m_hWnd, aIndex, aText, false); }
int CComboBox::DeleteString(UINT aIndex) { return DeleteEntry(m_hWnd, aIndex); }

void CComboBox::ResetContent() {
  if (m_hWnd == nullptr) return;
  m_hWnd->mItems.clear();
  m_hWnd->mSelection = -1;
  // The window text repeats the selected entry, so it has to go along with the entries.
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

int CComboBox::GetLBText(int aIndex, LPTSTR aBuffer) const {
  if (m_hWnd == nullptr || aBuffer == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return CB_ERR;
  const std::string& lText = m_hWnd->mItems[static_cast<size_t>(aIndex)].mText;
  // Copies the terminator as well, so the caller's buffer must hold at least GetLBTextLen + 1
  // characters.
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
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return static_cast<DWORD_PTR>(CB_ERR);
  return m_hWnd->mItems[static_cast<size_t>(aIndex)].mData;
}

// The pointer shares the data slot used by SetItemData, so setting one replaces the other.
// Deleting entries does not free what it points to; that stays with the caller.
int CComboBox::SetItemDataPtr(int aIndex, void* aData) { return SetItemData(aIndex, reinterpret_cast<DWORD_PTR>(aData)); }

void* CComboBox::GetItemDataPtr(int aIndex) const {
  // Checks the range itself instead of calling GetItemData, whose error value would come out as a
  // non-null pointer.
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return nullptr;
  return reinterpret_cast<void*>(m_hWnd->mItems[static_cast<size_t>(aIndex)].mData);
}

int CComboBox::FindString(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, false); }
int CComboBox::FindStringExact(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, true); }

// Selects by prefix. When nothing matches, the current selection stays as it was.
int CComboBox::SelectString(int aStart, LPCTSTR aText) {
  int lIndex = FindString(aStart, aText);
  if (lIndex == CB_ERR) return CB_ERR;
  return SetCurSel(lIndex);
}

BOOL CComboBox::LimitText(int aMax) {
  if (m_hWnd == nullptr) return FALSE;
  // Zero and negative limits are both stored as 0.
  m_hWnd->mTextLimit = aMax > 0 ? static_cast<UINT>(aMax) : 0;
  return TRUE;
}

int CListBox::AddString(LPCTSTR aText) {
  return InsertEntry(m_hWnd, -1, aText, m_hWnd != nullptr && (m_hWnd->mStyle & LBS_SORT) != 0);
}
int CListBox::InsertString(int aIndex, LPCTSTR aText) { return InsertEntry(m_hWnd, aIndex, aText, false); }
int CListBox::DeleteString(UINT aIndex) { return DeleteEntry(m_hWnd, aIndex); }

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
  if (m_hWnd == nullptr || !InRange(aIndex, m_hWnd->mItems.size())) return static_cast<DWORD_PTR>(LB_ERR);
  return m_hWnd->mItems[static_cast<size_t>(aIndex)].mData;
}

int CListBox::FindString(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, false); }
int CListBox::FindStringExact(int aStart, LPCTSTR aText) const { return FindEntry(m_hWnd, aStart, aText, true); }

int CListBox::SelectString(int aStart, LPCTSTR aText) {
  int lIndex = FindString(aStart, aText);
  // FindEntry reports failure as CB_ERR; this comparison works because CB_ERR and LB_ERR are both
  // -1.
  if (lIndex == LB_ERR) return LB_ERR;
  return SetCurSel(lIndex);
}

/*
 * Implements a report-style list control whose columns, rows and extended style live in the window
 * state, along with an image list that only counts its images. Each row carries its own cell
 * texts, data value and state bits, so selection and check marks travel with the row when others
 * are inserted or deleted. Edits confined to one row are reported through RowsChanged, wider ones
 * through Changed. Row rectangles and hit testing both derive from the header height, the row
 * height and the column widths, with no scroll offset, and must stay in step.
 */
#include "MfcControls.h"

#include <algorithm>
#include <cstring>

#include "MfcRuntime.h"

using tbmfcrt::InRange;

BOOL CImageList::Create(int, int, UINT, int, int) { return TRUE; }
BOOL CImageList::Create(UINT, int, int, COLORREF) { return TRUE; }
// No image is kept; the old count serves as the new index, so the first Add returns 0 and the next
// 1. Replace then accepts just the indexes handed out so far.
int CImageList::Add(HICON) { return mCount++; }
int CImageList::Replace(int aIndex, HICON) { return aIndex >= 0 && aIndex < mCount ? aIndex : -1; }
BOOL CImageList::DeleteImageList() {
  mCount = 0;
  return TRUE;
}

// A position past the last column is clamped to the end, and the actual position is returned.
int CListCtrl::InsertColumn(int aColumn, LPCTSTR aHeading, int aFormat, int aWidth, int) {
  if (m_hWnd == nullptr || aColumn < 0) return -1;
  auto& lColumns = m_hWnd->mColumns;
  size_t lAt = std::min(static_cast<size_t>(aColumn), lColumns.size());
  std::string lHeading = aHeading != nullptr ? aHeading : "";
  // A negative width asks for one derived from the heading: "Name" gives 4 * 6 + 12 = 36. The
  // column is then also marked as fitting its content.
  int lWidth = aWidth >= 0 ? aWidth : static_cast<int>(lHeading.size()) * 6 + 12;
  lColumns.insert(lColumns.begin() + static_cast<std::ptrdiff_t>(lAt), TbListColumn{lHeading, aFormat, lWidth, aWidth < 0});
  for (TbListRow& lRow : m_hWnd->mRows) {
    // Gives existing rows an empty cell so that later texts stay under their own columns. Position
    // 0 is left out because a row has a first cell even before there are columns, and that text
    // becomes the content of the first column added.
    if (lAt > 0 && lAt <= lRow.mTexts.size()) lRow.mTexts.insert(lRow.mTexts.begin() + static_cast<std::ptrdiff_t>(lAt), std::string());
  }
  tbmfcrt::Changed(m_hWnd);
  return static_cast<int>(lAt);
}

BOOL CListCtrl::DeleteColumn(int aColumn) {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return FALSE;
  m_hWnd->mColumns.erase(m_hWnd->mColumns.begin() + aColumn);
  for (TbListRow& lRow : m_hWnd->mRows) {
    // A row can hold fewer cells than there are columns, so the range is checked for each row.
    if (InRange(aColumn, lRow.mTexts.size())) lRow.mTexts.erase(lRow.mTexts.begin() + aColumn);
  }
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mColumns.size()) : 0; }

BOOL CListCtrl::SetColumnWidth(int aColumn, int aWidth) {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return FALSE;
  TbListColumn& lColumn = m_hWnd->mColumns[static_cast<size_t>(aColumn)];
  if (aWidth < 0) {
    // Measures text by character count. The heading counts only for LVSCW_AUTOSIZE_USEHEADER; a
    // longest text of 10 characters gives 72, and with nothing to measure the width is 12.
    size_t lLongest = aWidth == LVSCW_AUTOSIZE_USEHEADER ? lColumn.mText.size() : 0;
    for (const TbListRow& lRow : m_hWnd->mRows) {
      if (InRange(aColumn, lRow.mTexts.size())) lLongest = std::max(lLongest, lRow.mTexts[static_cast<size_t>(aColumn)].size());
    }
    aWidth = static_cast<int>(lLongest) * 6 + 12;
  }
  lColumn.mWidth = aWidth;
  // Setting a width ends the fits-content marking made at insertion, even when the width was
  // measured here.
  lColumn.mFitsContent = false;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int aColumn) const {
  if (m_hWnd == nullptr || !InRange(aColumn, m_hWnd->mColumns.size())) return 0;
  return m_hWnd->mColumns[static_cast<size_t>(aColumn)].mWidth;
}

int CListCtrl::InsertItem(int aItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || aItem < 0) return -1;
  auto& lRows = m_hWnd->mRows;
  size_t lAt = std::min(static_cast<size_t>(aItem), lRows.size());
  TbListRow lRow;
  // At least one cell is created, even with no columns, because the next line writes to cell 0
  // unconditionally.
  lRow.mTexts.assign(std::max<size_t>(1, m_hWnd->mColumns.size()), std::string());
  lRow.mTexts[0] = aText != nullptr ? aText : "";
  lRows.insert(lRows.begin() + static_cast<std::ptrdiff_t>(lAt), std::move(lRow));
  tbmfcrt::RowsChanged(m_hWnd, TbRowChange::Inserted, static_cast<int>(lAt));
  return static_cast<int>(lAt);
}

BOOL CListCtrl::SetItemText(int aItem, int aSubItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size()) || aSubItem < 0) return FALSE;
  auto& lTexts = m_hWnd->mRows[static_cast<size_t>(aItem)].mTexts;
  // Grows a short row on demand, but only up to an existing column. With 3 columns and a row of 1
  // cell, writing cell 2 resizes the row to 3 and leaves cell 1 empty, while writing cell 3 fails.
  if (static_cast<size_t>(aSubItem) >= lTexts.size()) {
    if (aSubItem > 0 && static_cast<size_t>(aSubItem) >= m_hWnd->mColumns.size()) return FALSE;
    lTexts.resize(static_cast<size_t>(aSubItem) + 1);
  }
  lTexts[static_cast<size_t>(aSubItem)] = aText != nullptr ? aText : "";
  tbmfcrt::RowsChanged(m_hWnd, TbRowChange::Changed, aItem);
  return TRUE;
}

// A bad row or column gives an empty string, which looks the same as an empty cell.
CString CListCtrl::GetItemText(int aItem, int aSubItem) const {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return CString();
  const auto& lTexts = m_hWnd->mRows[static_cast<size_t>(aItem)].mTexts;
  return InRange(aSubItem, lTexts.size()) ? CString(lTexts[static_cast<size_t>(aSubItem)].c_str()) : CString();
}

int CListCtrl::GetItemText(int aItem, int aSubItem, LPTSTR aBuffer, int aSize) const {
  if (aBuffer == nullptr || aSize <= 0) return 0;
  CString lText = GetItemText(aItem, aSubItem);
  // Leaves room for the terminator: "Settings" with aSize 5 is cut to "Sett" and returns 4. A bad
  // row still writes an empty string into the buffer.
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

// Returns 0 on failure, so a stored 0 cannot be told apart from a missing row.
DWORD_PTR CListCtrl::GetItemData(int aItem) const {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return 0;
  return m_hWnd->mRows[static_cast<size_t>(aItem)].mData;
}

BOOL CListCtrl::DeleteItem(int aItem) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mRows.size())) return FALSE;
  m_hWnd->mRows.erase(m_hWnd->mRows.begin() + aItem);
  tbmfcrt::RowsChanged(m_hWnd, TbRowChange::Removed, aItem);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (m_hWnd == nullptr) return FALSE;
  m_hWnd->mRows.clear();
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

int CListCtrl::GetItemCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mRows.size()) : 0; }

// Replaces the whole style value. To add one flag, combine it with GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD aExStyle) {
  if (m_hWnd == nullptr) return 0;
  DWORD lPrevious = m_hWnd->mListExStyle;
  m_hWnd->mListExStyle = aExStyle;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

DWORD CListCtrl::GetExtendedStyle() const { return m_hWnd != nullptr ? m_hWnd->mListExStyle : 0; }

// Looks strictly after aStart and does not wrap, so -1 begins at row 0. A row must have all the
// bits in aFlags to match; LVNI_ALL accepts any row.
int CListCtrl::GetNextItem(int aStart, UINT aFlags) const {
  if (m_hWnd == nullptr) return -1;
  for (size_t lIndex = static_cast<size_t>(aStart + 1); lIndex < m_hWnd->mRows.size(); ++lIndex) {
    UINT lState = m_hWnd->mRows[lIndex].mState;
    if (aFlags == LVNI_ALL || (lState & aFlags) == aFlags) return static_cast<int>(lIndex);
  }
  return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int lFirst = GetNextItem(-1, LVNI_SELECTED);
  // A POSITION holds the row index plus one, so that row 0 does not look like the null that ends
  // the walk.
  return lFirst < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(lFirst) + 1);
}

// Returns the row in aPosition and advances it. With rows 1 and 4 selected, the position starts as
// 2; the calls return 1 and set 5, then return 4 and set null. Stop at null, because passing it in
// starts the search over from row 0. Positions are plain indexes, so deleting rows during the walk
// shifts what they refer to.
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

// No separate mark is stored; the first selected row stands in for it.
int CListCtrl::GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }

// Changes only the bits in aMask, for one row or, with aItem -1, for all rows.
BOOL CListCtrl::SetItemState(int aItem, UINT aState, UINT aMask) {
  if (m_hWnd == nullptr) return FALSE;
  auto lApply = [&](size_t aIndex) {
    TbListRow& lRow = m_hWnd->mRows[aIndex];
    // A state of 0x1002 with aState 0x2000 and aMask 0xF000 becomes 0x2002: the masked bits are
    // replaced and the rest survive.
    lRow.mState = (lRow.mState & ~aMask) | (aState & aMask);
  };
  if (aItem == -1) {
    for (size_t lIndex = 0; lIndex < m_hWnd->mRows.size(); ++lIndex) lApply(lIndex);
  } else {
    if (!InRange(aItem, m_hWnd->mRows.size())) return FALSE;
    // A single-selection list keeps one selected row.
    if ((aState & aMask & LVIS_SELECTED) != 0 && (m_hWnd->mStyle & LVS_SINGLESEL) != 0) {
      for (TbListRow& lRow : m_hWnd->mRows) lRow.mState &= ~LVIS_SELECTED;
    }
    lApply(static_cast<size_t>(aItem));
    // If only this row can have changed, just this row is reported. Selecting in a
    // single-selection list may also have deselected another row, so that case goes on to the full
    // Changed below.
    if ((m_hWnd->mStyle & LVS_SINGLESEL) == 0 || (aState & aMask & LVIS_SELECTED) == 0) {
      tbmfcrt::RowsChanged(m_hWnd, TbRowChange::Changed, aItem);
      return TRUE;
    }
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
  int lTop = kHeaderHeight + aItem * kRowHeight;
  int lWidth = 0;
  for (const TbListColumn& lColumn : m_hWnd->mColumns) lWidth += lColumn.mWidth;
  // Without columns there is no first width to read, so the total, which is 0 then, is used.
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

int CListCtrl::HitTest(CPoint aPoint, UINT* aFlags) const {
  // Starts with item -1 and no flags, so the caller's flags become 0 when there is no window to
  // test.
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
  if (lPoint.x < 0) aInfo->flags |= LVHT_TOLEFT;
  if (lPoint.x >= lClient.right) aInfo->flags |= LVHT_TORIGHT;
  if (lPoint.y < 0) aInfo->flags |= LVHT_ABOVE;
  if (lPoint.y >= lClient.bottom) aInfo->flags |= LVHT_BELOW;
  // Outside the client area the direction flags can combine, for example left and above near a
  // corner, and no row is looked up.
  if (aInfo->flags != 0) return -1;
  // The header needs its own test because integer division rounds toward zero: a point just above
  // the first row would otherwise count as row 0.
  int lRow = lPoint.y < kHeaderHeight ? -1 : (lPoint.y - kHeaderHeight) / kRowHeight;
  int lLeft = 0;
  int lColumn = -1;
  for (size_t lIndex = 0; lIndex < m_hWnd->mColumns.size(); ++lIndex) {
    int lRight = lLeft + m_hWnd->mColumns[lIndex].mWidth;
    // The right edge is exclusive, so a border pixel belongs to the next column. With widths 50
    // and 30, x 49 is column 0, x 50 is column 1 and x 80 is none.
    if (lPoint.x >= lLeft && lPoint.x < lRight) lColumn = static_cast<int>(lIndex);
    lLeft = lRight;
  }
  bool lFullRow = (m_hWnd->mListExStyle & LVS_EX_FULLROWSELECT) != 0;
  // Columns after the first count as a hit only with full-row selection; blank space and the
  // header count as nowhere.
  if (lRow < 0 || lRow >= static_cast<int>(m_hWnd->mRows.size()) || lColumn < 0 || (lColumn > 0 && !lFullRow)) {
    aInfo->flags = LVHT_NOWHERE;
    return -1;
  }
  aInfo->flags = LVHT_ONITEMLABEL;
  aInfo->iItem = lRow;
  aInfo->iSubItem = lColumn;
  return lRow;
}

// Nothing scrolls; the result only tells whether the row exists.
BOOL CListCtrl::EnsureVisible(int aItem, BOOL) { return m_hWnd != nullptr && InRange(aItem, m_hWnd->mRows.size()); }
CImageList* CListCtrl::SetImageList(CImageList*, int) { return nullptr; }

BOOL CListCtrl::SetCheck(int aItem, BOOL aCheck) {
  // The check mark is a number in bits 12 to 15, where 1 is unchecked and 2 is checked. The mask
  // keeps the selection bits untouched.
  return SetItemState(aItem, aCheck ? 0x2000 : 0x1000, 0xF000);
}

// 0x2000 >> 12 is 2, so the row is checked. A row whose check bits were never set yields 0 and
// reads as unchecked.
BOOL CListCtrl::GetCheck(int aItem) const { return (GetItemState(aItem, 0xF000) >> 12) == 2; }

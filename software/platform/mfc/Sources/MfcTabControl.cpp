/*
 * Implements a tab control on the window record behind m_hWnd, where mTabs holds the captions in
 * display order and mSelection the current index. Methods first reject a null window and, except
 * on insertion, an index outside mTabs, then read or edit those two fields. Edits end with
 * tbmfcrt::Changed, and none of them notifies the parent window.
 */
#include "MfcControls.h"

#include <cstring>

#include "MfcRuntime.h"

using tbmfcrt::InRange;

int CTabCtrl::GetItemCount() const { return m_hWnd != nullptr ? static_cast<int>(m_hWnd->mTabs.size()) : 0; }
int CTabCtrl::GetCurSel() const { return m_hWnd != nullptr ? m_hWnd->mSelection : -1; }

int CTabCtrl::SetCurSel(int aItem) {
  if (m_hWnd == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return -1;
  int lPrevious = m_hWnd->mSelection;
  m_hWnd->mSelection = aItem;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

LONG CTabCtrl::InsertItem(int aItem, LPCTSTR aText) {
  if (m_hWnd == nullptr || aItem < 0) return -1;
  // An index past the end appends: with 3 tabs, 10 becomes 3, and 3 is what the caller gets back.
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
  if ((aItemInfo->mask & TCIF_TEXT) != 0 && aItemInfo->pszText != nullptr && aItemInfo->cchTextMax > 0) {
    const std::string& lText = m_hWnd->mTabs[static_cast<size_t>(aItem)];
    // One place is kept for the terminator: with cchTextMax 5, "General" is copied as "Gene" plus
    // the null.
    size_t lCount = std::min(lText.size(), static_cast<size_t>(aItemInfo->cchTextMax - 1));
    std::memcpy(aItemInfo->pszText, lText.data(), lCount);
    aItemInfo->pszText[lCount] = '\0';
  }
  return TRUE;
}

BOOL CTabCtrl::SetItem(int aItem, TCITEM* aItemInfo) {
  if (m_hWnd == nullptr || aItemInfo == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  if ((aItemInfo->mask & TCIF_TEXT) != 0) {
    m_hWnd->mTabs[static_cast<size_t>(aItem)] = aItemInfo->pszText != nullptr ? aItemInfo->pszText : "";
    tbmfcrt::Changed(m_hWnd);
  }
  return TRUE;
}

BOOL CTabCtrl::GetItemRect(int aItem, LPRECT aRect) const {
  if (m_hWnd == nullptr || aRect == nullptr || !InRange(aItem, m_hWnd->mTabs.size())) return FALSE;
  // Tabs lie side by side from x = 2, each 6 units per byte of caption plus 12 wide. With captions
  // "AB" and "C", tab 1 spans x 26 to 44.
  int lLeft = 2;
  for (int lIndex = 0; lIndex < aItem; ++lIndex) lLeft += static_cast<int>(m_hWnd->mTabs[static_cast<size_t>(lIndex)].size()) * 6 + 12;
  *aRect = CRect(lLeft, 2, lLeft + static_cast<int>(m_hWnd->mTabs[static_cast<size_t>(aItem)].size()) * 6 + 12, 22);
  return TRUE;
}

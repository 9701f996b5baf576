/*
 * Implements static and button controls as thin wrappers whose state lives in the window object
 * behind m_hWnd. Setters store the value and then report it through tbmfcrt::Changed; without a
 * window they do nothing, and getters return null or zero. The rest turns resource ids into icon
 * handles and finds the radio buttons that belong together.
 */
#include "MfcControls.h"

#include <cstdint>

#include "MfcRuntime.h"

BOOL CStatic::Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("STATIC", aText, aStyle, aRect, aParent, aId);
}

HICON CStatic::SetIcon(HICON aIcon) {
  if (m_hWnd == nullptr) return nullptr;
  HICON lPrevious = m_hWnd->mIcon;
  m_hWnd->mIcon = aIcon;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

HICON CStatic::GetIcon() const { return m_hWnd != nullptr ? m_hWnd->mIcon : nullptr; }

void CStatic::SetPicture(std::shared_ptr<const TbWindowImage> aPicture) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mImage = std::move(aPicture);
  tbmfcrt::Changed(m_hWnd);
}

BOOL CButton::Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("BUTTON", aText, aStyle, aRect, aParent, aId);
}

int CButton::GetCheck() const { return m_hWnd != nullptr ? m_hWnd->mCheck : 0; }

void CButton::SetCheck(int aCheck) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mCheck = aCheck;
  tbmfcrt::Changed(m_hWnd);
}

UINT CButton::GetButtonStyle() const { return m_hWnd != nullptr ? m_hWnd->ButtonType() : 0; }

// Replaces only the type bits and keeps the other style bits. The redraw flag is ignored, as the
// change is reported in any case.
void CButton::SetButtonStyle(UINT aStyle, BOOL) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mStyle = (m_hWnd->mStyle & ~BS_TYPEMASK) | (aStyle & BS_TYPEMASK);
  tbmfcrt::Changed(m_hWnd);
}

// Nothing is loaded: the handle is the id itself, so it must not be dereferenced, and id 0 gives a
// null handle.
HICON AfxLoadIcon(UINT aId) { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(aId)); }

namespace tbmfcrt {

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
    // The first control's own WS_GROUP opens the group, so only a later one ends it. For radios A
    // (group), B and C (group), asking from B gives A and B.
    if (lAt > lFirst && (lSiblings[lAt]->mStyle & WS_GROUP) != 0) break;
    if (lSiblings[lAt]->mKind == TbWindowKind::RadioButton) lGroup.push_back(lSiblings[lAt].get());
  }
  return lGroup;
}


}  // namespace tbmfcrt

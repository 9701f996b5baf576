/*
 * Implements the edit control on top of its window state, where the text and its limit are kept;
 * without a window, reading gives 0.
 */
#include "MfcControls.h"

#include "MfcRuntime.h"

BOOL CEdit::Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId) {
  return CWnd::Create("EDIT", "", aStyle, aRect, aParent, aId);
}

void CEdit::SetLimitText(UINT aMax) {
  if (m_hWnd != nullptr) m_hWnd->mTextLimit = aMax;
}

UINT CEdit::GetLimitText() const { return m_hWnd != nullptr ? m_hWnd->mTextLimit : 0; }

void CEdit::SetSel(int, int, BOOL) {}

void CEdit::ReplaceSel(LPCTSTR aText, BOOL) {
  if (m_hWnd == nullptr) return;
  std::string lText = m_hWnd->mText + (aText != nullptr ? aText : "");
  SetWindowText(lText.c_str());
}

BOOL CEdit::SetReadOnly(BOOL aReadOnly) { return ModifyStyle(aReadOnly ? 0 : ES_READONLY, aReadOnly ? ES_READONLY : 0); }

int CEdit::GetLineCount() const {
  if (m_hWnd == nullptr) return 0;
  // Counts line breaks, not wrapped lines: empty text is 1 line, and two breaks make 3.
  return 1 + static_cast<int>(std::count(m_hWnd->mText.begin(), m_hWnd->mText.end(), '\n'));
}

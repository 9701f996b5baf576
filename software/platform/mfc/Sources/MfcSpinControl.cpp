/*
 * Implements the spin button and its link to a buddy window, whose text can show the position.
 * With UDS_SETBUDDYINT, SetPos32 writes the position into the buddy, and GetPos32 reads it back,
 * so that a number typed there becomes the position. SpinText and ParseSpinText convert between
 * the two forms.
 */
#include "MfcControls.h"

#include "MfcRuntime.h"

void CSpinButtonCtrl::SetRange(short aLower, short aUpper) { SetRange32(aLower, aUpper); }

// The position isn't touched here; SetPos32 applies the limits when it is next set.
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
  // The upper limit goes into the low word and the lower into the high word: 1 to 10 gives
  // 0x0001000A.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(lUpper), static_cast<WORD>(lLower)));
}

int CSpinButtonCtrl::SetPos(int aPosition) { return SetPos32(aPosition); }

int CSpinButtonCtrl::SetPos32(int aPosition) {
  if (m_hWnd == nullptr) return 0;
  int lPrevious = m_hWnd->mPosition;
  int lLow = std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
  int lHigh = std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax);
  // The limits were sorted above because a spin button's range may run downwards, such as 100 to
  // 0.
  m_hWnd->mPosition = std::clamp(aPosition, lLow, lHigh);
  if ((m_hWnd->mStyle & UDS_SETBUDDYINT) != 0 && IsWindow(m_hWnd->mBuddy)) {
    ::SetWindowText(m_hWnd->mBuddy, tbmfcrt::SpinText(m_hWnd->mPosition, (m_hWnd->mStyle & UDS_NOTHOUSANDS) == 0).c_str());
  }
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

int CSpinButtonCtrl::GetPos() const {
  BOOL lError = FALSE;
  int lPosition = GetPos32(&lError);
  // Only the low 16 bits of the position fit. A high word of 1 reports that the buddy's text was
  // not a valid position.
  return lError ? MAKELONG(static_cast<WORD>(lPosition), 1) : static_cast<int>(static_cast<WORD>(lPosition));
}

// Although const, this stores a valid typed number in the window model. If the text isn't a number
// or is out of range, the last position is kept and returned, and aError, when given, becomes
// TRUE.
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
  CWnd* lPrevious = FromHandle(m_hWnd->mBuddy);
  m_hWnd->mBuddy = aBuddy != nullptr ? aBuddy->m_hWnd : nullptr;
  tbmfcrt::Changed(m_hWnd);
  return lPrevious;
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return m_hWnd != nullptr ? FromHandle(m_hWnd->mBuddy) : nullptr; }
int CSpinButtonCtrl::SetBase(int) { return 10; }
BOOL CSpinButtonCtrl::SetAccel(int, UDACCEL*) { return TRUE; }

namespace tbmfcrt {

std::string SpinText(int aValue, bool aThousands) {
  // Widened before negating, since the negative of INT32_MIN doesn't fit an int.
  const std::string lDigits = std::to_string(aValue < 0 ? -static_cast<long long>(aValue) : static_cast<long long>(aValue));
  std::string lText = aValue < 0 ? "-" : "";
  for (size_t i = 0; i < lDigits.size(); ++i) {
    // A comma goes before a digit when the digits left are a multiple of three: 1234567 becomes
    // "1,234,567".
    if (aThousands && i > 0 && (lDigits.size() - i) % 3 == 0) lText += ',';
    lText += lDigits[i];
  }
  return lText;
}

// Commas are skipped wherever they stand, so "1,234" gives 1234. An empty text, a lone minus or
// another character fails, and aValue then stays unchanged.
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
    // Stops before lValue can overflow. 2147483648 itself must pass, as with a minus it is
    // INT32_MIN; the check after the loop rejects it without one.
    if (lValue > 0x80000000LL) return false;
  }
  lValue = lNegative ? -lValue : lValue;
  if (lValue < INT32_MIN || lValue > INT32_MAX) return false;
  aValue = static_cast<int>(lValue);
  return true;
}

}  // namespace tbmfcrt

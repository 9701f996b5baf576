/*
 * Implements the slider and the progress bar on the window model that m_hWnd points to, which
 * holds range, position and step sizes. Setters that alter the look store the value and then call
 * Changed. Without a window, setters do nothing and getters return 0.
 */
#include "MfcControls.h"

#include <algorithm>
#include <cstring>

#include "MfcRuntime.h"

void CSliderCtrl::SetRange(int aMin, int aMax, BOOL) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mRangeMin = aMin;
  m_hWnd->mRangeMax = aMax;
  // The limits are sorted because std::clamp requires the lower one first, while a range may be
  // given reversed. After SetRange(100, 0) a position of 120 becomes 100.
  m_hWnd->mPosition = std::clamp(m_hWnd->mPosition, std::min(aMin, aMax), std::max(aMin, aMax));
  tbmfcrt::Changed(m_hWnd);
}

// Going through SetRange with the other limit unchanged also brings the position back into the new
// range.
void CSliderCtrl::SetRangeMin(int aMin, BOOL aRedraw) { SetRange(aMin, GetRangeMax(), aRedraw); }
void CSliderCtrl::SetRangeMax(int aMax, BOOL aRedraw) { SetRange(GetRangeMin(), aMax, aRedraw); }

void CSliderCtrl::GetRange(int& aMin, int& aMax) const {
  aMin = GetRangeMin();
  aMax = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const { return m_hWnd != nullptr ? m_hWnd->mRangeMin : 0; }
int CSliderCtrl::GetRangeMax() const { return m_hWnd != nullptr ? m_hWnd->mRangeMax : 0; }

void CSliderCtrl::SetPos(int aPosition) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mPosition = std::clamp(aPosition, std::min(m_hWnd->mRangeMin, m_hWnd->mRangeMax),
                                 std::max(m_hWnd->mRangeMin, m_hWnd->mRangeMax));
  tbmfcrt::Changed(m_hWnd);
}

int CSliderCtrl::GetPos() const { return m_hWnd != nullptr ? m_hWnd->mPosition : 0; }
void CSliderCtrl::SetTicFreq(int aFrequency) {
  if (m_hWnd == nullptr) return;
  // At least 1, since 0 is the value ClearTics stores.
  m_hWnd->mTickFrequency = std::max(aFrequency, 1);
  tbmfcrt::Changed(m_hWnd);
}

void CSliderCtrl::ClearTics(BOOL) {
  if (m_hWnd == nullptr) return;
  m_hWnd->mTickFrequency = 0;
  tbmfcrt::Changed(m_hWnd);
}

// Returns the previous size. No Changed call follows, unlike for range and position.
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
  // A position outside the new range moves to its nearest end.
  m_hWnd->mPosition = std::clamp(m_hWnd->mPosition, std::min(aLower, aUpper), std::max(aLower, aUpper));
  tbmfcrt::Changed(m_hWnd);
}

void CProgressCtrl::GetRange(int& aLower, int& aUpper) const {
  aLower = m_hWnd != nullptr ? m_hWnd->mRangeMin : 0;
  aUpper = m_hWnd != nullptr ? m_hWnd->mRangeMax : 0;
}

// Returns the position before the change, which OffsetPos passes on.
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
  // Added in 64 bits, so a large step can't overflow an int.
  long long lNext = static_cast<long long>(lPrevious) + m_hWnd->mStep;
  // Past the upper limit the bar starts again with the excess: with range 0 to 100, position 95
  // and step 10, 105 becomes 5. A negative step doesn't wrap; SetPos stops it at the lower limit.
  if (lNext > m_hWnd->mRangeMax) lNext = m_hWnd->mRangeMin + (lNext - m_hWnd->mRangeMax);
  SetPos(static_cast<int>(std::clamp<long long>(lNext, INT32_MIN, INT32_MAX)));
  return lPrevious;
}

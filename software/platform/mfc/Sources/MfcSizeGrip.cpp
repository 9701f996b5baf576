/*
 * Keeps a size grip in the bottom right corner of a resizable window: CreateSizeGrip makes it
 * once, and UpdateSizeGrip must run after each change of the window's size.
 */
#include "MfcControls.h"

#include "MfcRuntime.h"

CResizableGrip::~CResizableGrip() = default;

BOOL CResizableGrip::CreateSizeGrip(BOOL aVisible, BOOL, BOOL) {
  CWnd* lWindow = GetResizableWnd();
  // A second call fails while the grip exists.
  if (lWindow == nullptr || !IsWindow(lWindow->m_hWnd) || mGrip.m_hWnd != nullptr) return FALSE;
  mWanted = aVisible != FALSE;
  CRect lClient;
  lWindow->GetClientRect(&lClient);
  CRect lRect(lClient.right - kSizeGripSize, lClient.bottom - kSizeGripSize, lClient.right, lClient.bottom);
  if (!mGrip.Create("SCROLLBAR", "", WS_CHILD | (mWanted ? WS_VISIBLE : 0), lRect, lWindow, 0xFFFF)) return FALSE;
  UpdateSizeGrip();
  return TRUE;
}

void CResizableGrip::UpdateSizeGrip() {
  CWnd* lWindow = GetResizableWnd();
  if (lWindow == nullptr || !IsWindow(mGrip.m_hWnd)) return;
  CRect lClient;
  lWindow->GetClientRect(&lClient);
  mGrip.MoveWindow(lClient.right - kSizeGripSize, lClient.bottom - kSizeGripSize, kSizeGripSize, kSizeGripSize);
  // mWanted holds the caller's wish apart from what is shown, so a grip hidden while the window is
  // maximized returns at the first update after it is restored.
  mGrip.ShowWindow(mWanted && !lWindow->IsZoomed() ? SW_SHOW : SW_HIDE);
}

void CResizableGrip::SetSizeGripVisibility(BOOL aVisible) {
  mWanted = aVisible != FALSE;
  UpdateSizeGrip();
}

BOOL CResizableGrip::IsSizeGripVisible() const { return IsWindow(mGrip.m_hWnd) && mGrip.IsWindowVisible(); }

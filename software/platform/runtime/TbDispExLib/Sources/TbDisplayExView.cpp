// The display's window geometry and each sub-display's view (zoom, pan, centring), as a
// control hosting the display asks for them.
#include <algorithm>
#include <cstring>

#include "TbDisplayEx.h"
#include "TbDisplayState.h"
#include "TbResultCodes.h"

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.001;
constexpr double kZoomMax = 1000.0;

}  // namespace

// Returns from the calling method itself, so it fits only methods that return ULONG, and it must
// stand before the first use of mWindow, which may be null while closed. The cast lets const
// getters record an error too.
#define TB_NEED_OPEN()                                                                                         \
  if (!IsOpened()) return const_cast<TbDisplayEx*>(this)->SetErrorInfo("Display window is not open",          \
                                                                        TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0)
// Expands to several statements, so it cannot be the unbraced body of an if. The index is
// unsigned, so one comparison covers the whole range, and with no sub-displays every index is
// refused.
#define TB_NEED_SUB(aIndex)                                                                                    \
  TB_NEED_OPEN();                                                                                              \
  if ((aIndex) >= mState->mSubs.size())                                                                        \
  return const_cast<TbDisplayEx*>(this)->SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, \
                                                      __LINE__, 0)

// Without a parent the rectangle stays all zero and the last argument is false, so OpenWindow gets
// no size from here. With one, the window covers the parent's client area.
ULONG TbDisplayEx::Open(HWND aParent, ULONG aColumns, ULONG aRows, bool aFullScreen) {
  CRect lClient(0, 0, 0, 0);
  if (aParent != nullptr) ::GetClientRect(aParent, &lClient);
  return OpenWindow(aParent, lClient.left, lClient.top, lClient.Width(), lClient.Height(), aColumns, aRows,
                    aFullScreen, aParent != nullptr);
}

ULONG TbDisplayEx::GetWindowTitle(char* aBuffer, ULONG aSize) const {
  // The buffer is checked before the window, so a bad buffer is reported even while the display is
  // closed.
  if (aBuffer == nullptr || aSize == 0) {
    return const_cast<TbDisplayEx*>(this)->SetErrorInfo("No title buffer", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TB_NEED_OPEN();
  // A title longer than the buffer is cut to aSize - 1 characters plus the terminator, and the
  // call still returns TB_RESULT_OK.
  mState->mWindow->GetWindowText(aBuffer, static_cast<int>(aSize));
  return TB_RESULT_OK;
}

// A closed display answers false here and in IsMinimized, without recording an error.
bool TbDisplayEx::IsMaximized() const { return IsOpened() && mState->mWindow->IsZoomed(); }
bool TbDisplayEx::IsMinimized() const { return IsOpened() && mState->mWindow->IsIconic(); }

ULONG TbDisplayEx::MinimizeWindow() {
  TB_NEED_OPEN();
  mState->mWindow->ShowWindow(SW_MINIMIZE);
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::RestoreWindow() {
  TB_NEED_OPEN();
  mState->mWindow->ShowWindow(SW_RESTORE);
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::Move(LONG aX, LONG aY) {
  TB_NEED_OPEN();
  CRect lRect;
  mState->mWindow->GetWindowRect(&lRect);
  mState->mWindow->MoveWindow(aX, aY, lRect.Width(), lRect.Height());
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::Resize(LONG aWidth, LONG aHeight) {
  TB_NEED_OPEN();
  if (aWidth <= 0 || aHeight <= 0) {
    return SetErrorInfo("Invalid window size", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  CRect lRect;
  mState->mWindow->GetWindowRect(&lRect);
  mState->mWindow->MoveWindow(lRect.left, lRect.top, aWidth, aHeight);
  mState->Layout();
  return TB_RESULT_OK;
}

// Outer size, with borders and caption, the same measure that Resize passes to MoveWindow.
ULONG TbDisplayEx::GetSize(LONG& aWidth, LONG& aHeight) const {
  TB_NEED_OPEN();
  CRect lRect;
  mState->mWindow->GetWindowRect(&lRect);
  aWidth = lRect.Width();
  aHeight = lRect.Height();
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::GetPosition(LONG& aX, LONG& aY) const {
  TB_NEED_OPEN();
  CRect lRect;
  mState->mWindow->GetWindowRect(&lRect);
  aX = lRect.left;
  aY = lRect.top;
  return TB_RESULT_OK;
}

// Gives the cell relative to the outer top left corner of the display window, not its client area.
// Both rectangles are in screen coordinates: a cell at 420,330 in a window at 100,50 gives
// 320,280. The index is checked against mSubs but used on mCells, so the two vectors must keep
// matching entries.
ULONG TbDisplayEx::GetSubDisplay(ULONG aIndex, LONG& aX, LONG& aY, LONG& aWidth, LONG& aHeight) const {
  TB_NEED_SUB(aIndex);
  CRect lRect;
  ::GetWindowRect(mState->mCells[aIndex]->m_hWnd, &lRect);
  CRect lFrame;
  mState->mWindow->GetWindowRect(&lFrame);
  aX = lRect.left - lFrame.left;
  aY = lRect.top - lFrame.top;
  aWidth = lRect.Width();
  aHeight = lRect.Height();
  return TB_RESULT_OK;
}

// Takes a point in the coordinates that GetSubDisplay returns. aIndex is written only when a cell
// is found.
ULONG TbDisplayEx::GetSubDisplayIndex(LONG aX, LONG aY, ULONG& aIndex) const {
  TB_NEED_OPEN();
  for (ULONG lIndex = 0; lIndex < mState->mSubs.size(); ++lIndex) {
    LONG lX = 0, lY = 0, lWidth = 0, lHeight = 0;
    // While one sub-display has the focus, the others are passed over, so a point outside it finds
    // nothing.
    if (mState->mFocused >= 0 && static_cast<int>(lIndex) != mState->mFocused) continue;
    if (GetSubDisplay(lIndex, lX, lY, lWidth, lHeight) != TB_RESULT_OK) continue;
    // The right and bottom edges are exclusive, so touching cells never both claim a point: a cell
    // at 0 that is 320 wide takes 0 to 319, and 320 falls to its neighbour.
    if (aX >= lX && aX < lX + lWidth && aY >= lY && aY < lY + lHeight) {
      aIndex = lIndex;
      return TB_RESULT_OK;
    }
  }
  return const_cast<TbDisplayEx*>(this)->SetErrorInfo("No sub-display at that point", TB_RESULT_NOT_FOUND, __FILE__,
                                                      __LINE__, 0);
}

// Returns the flags themselves rather than a result code, so 0 means either no flags or no such
// sub-display.
ULONG TbDisplayEx::GetSubDisplayFlag(ULONG aIndex) const {
  if (aIndex >= mState->mSubs.size()) return 0;
  std::lock_guard<std::mutex> lHold(mState->mLock);
  return mState->mSubs[aIndex]->mFlags;
}

ULONG TbDisplayEx::ZoomFit(ULONG aIndex) {
  TB_NEED_SUB(aIndex);
  TbSubDisplay& lSub = *mState->mSubs[aIndex];
  // Zero is the mark for fitting. ZoomRatio refuses it, so fitting has to be asked for here.
  lSub.mZoom = 0.0;
  lSub.mPanX = lSub.mPanY = 0;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::ZoomFullRes(ULONG aIndex) { return ZoomRatio(aIndex, 1.0); }

ULONG TbDisplayEx::ZoomIn(ULONG aIndex) {
  double lRatio = 1.0;
  ULONG lResult = GetZoomRatio(aIndex, lRatio);
  // Clamped because ZoomRatio refuses a ratio above the limit: from 900 a step would give 1125,
  // and 1000 is set instead. A fitted view is reported as 1, so its first step in sets 1.25.
  return lResult != TB_RESULT_OK ? lResult : ZoomRatio(aIndex, std::min(kZoomMax, lRatio * kZoomStep));
}

ULONG TbDisplayEx::ZoomOut(ULONG aIndex) {
  double lRatio = 1.0;
  ULONG lResult = GetZoomRatio(aIndex, lRatio);
  // Clamped at the lower end likewise: 0.0012 / 1.25 is 0.00096, so 0.001 is set.
  return lResult != TB_RESULT_OK ? lResult : ZoomRatio(aIndex, std::max(kZoomMin, lRatio / kZoomStep));
}

ULONG TbDisplayEx::ZoomRatio(ULONG aIndex, double aRatio) {
  TB_NEED_SUB(aIndex);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well.
  if (!(aRatio >= kZoomMin && aRatio <= kZoomMax)) {
    return SetErrorInfo("Invalid zoom ratio", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mState->mSubs[aIndex]->mZoom = aRatio;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::GetZoomRatio(ULONG aIndex, double& aRatio) const {
  TB_NEED_SUB(aIndex);
  const TbSubDisplay& lSub = *mState->mSubs[aIndex];
  if (lSub.mZoom > 0.0) {
    aRatio = lSub.mZoom;
    return TB_RESULT_OK;
  }
  // Fitted: the ratio that the window gives the last image, 1 before any.
  aRatio = 1.0;
  return TB_RESULT_OK;
}

// Adds to the current pan instead of replacing it: moves of 10 and then -4 leave 6.
ULONG TbDisplayEx::Move(ULONG aIndex, LONG aTransX, LONG aTransY) {
  TB_NEED_SUB(aIndex);
  TbSubDisplay& lSub = *mState->mSubs[aIndex];
  // A locked view ignores the move but still reports success.
  if (lSub.mCenterLocked) return TB_RESULT_OK;
  lSub.mPanX += aTransX;
  lSub.mPanY += aTransY;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::Center(ULONG aIndex) {
  TB_NEED_SUB(aIndex);
  mState->mSubs[aIndex]->mPanX = mState->mSubs[aIndex]->mPanY = 0;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::CenterLock(ULONG aIndex, bool aLocked) {
  TB_NEED_SUB(aIndex);
  mState->mSubs[aIndex]->mCenterLocked = aLocked;
  // Locking recentres at once. Unlocking leaves the pan at zero, because Move changed nothing
  // while the lock was on.
  if (aLocked) mState->mSubs[aIndex]->mPanX = mState->mSubs[aIndex]->mPanY = 0;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::IsCenterLocked(ULONG aIndex, bool& aLocked) const {
  TB_NEED_SUB(aIndex);
  aLocked = mState->mSubs[aIndex]->mCenterLocked;
  return TB_RESULT_OK;
}

// The status is atomic, so it is read without the state's lock. An unknown index gives 0, not an
// error.
ULONG TbDisplayEx::GetLastImageStatus(ULONG aIndex) const {
  return aIndex < mState->mSubs.size() ? mState->mSubs[aIndex]->mLastStatus.load() : 0;
}

bool TbDisplayEx::HasRGBFilter(ULONG aIndex) const {
  if (aIndex >= mState->mSubs.size()) return false;
  // The filter pointer is shared with the display thread, so even a test for null takes the lock.
  std::lock_guard<std::mutex> lHold(mState->mLock);
  return mState->mSubs[aIndex]->mFilter != nullptr;
}

ULONG TbDisplayEx::RemoveRGBFilter(ULONG aIndex) { return SetRGBFilter(aIndex, nullptr); }

ULONG TbDisplayEx::Display(const void* aData, ULONG aByteSize, ULONG aSizeX, ULONG aSizeY, LONGLONG aPixelTypeID,
                           ULONG aIndex, ULONG aFlags) {
  (void)aFlags;
  TB_NEED_SUB(aIndex);
  if (aData == nullptr || aByteSize == 0 || aSizeX == 0 || aSizeY == 0 || aPixelTypeID == 0) {
    return SetErrorInfo("Invalid raw image", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  ++mState->mSubs[aIndex]->mDrawn;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::GetBackgroundColor(BYTE& aRed, BYTE& aGreen, BYTE& aBlue) const {
  aRed = mState->mBackground[0];
  aGreen = mState->mBackground[1];
  aBlue = mState->mBackground[2];
  return TB_RESULT_OK;
}

// Needs no open window: the colour is kept in the state and can be set beforehand.
ULONG TbDisplayEx::SetBackgroundColor(BYTE aRed, BYTE aGreen, BYTE aBlue) {
  mState->mBackground[0] = aRed;
  mState->mBackground[1] = aGreen;
  mState->mBackground[2] = aBlue;
  return TB_RESULT_OK;
}

// A positive size is applied as given. Otherwise, as with OnSize(0, 0), a child window takes its
// parent's client size. WS_CHILD is tested besides the parent because GetParent may return the
// owner of a popup window. The cells are laid out again in either case.
void TbDisplayEx::OnSize(int aWidth, int aHeight) {
  if (!IsOpened()) return;
  if (aWidth > 0 && aHeight > 0) {
    // Inside a parent the window fills its client area; on its own it keeps its place.
    CRect lRect;
    if ((mState->mWindow->GetStyle() & WS_CHILD) == 0) mState->mWindow->GetWindowRect(&lRect);
    mState->mWindow->MoveWindow(lRect.left, lRect.top, aWidth, aHeight);
  } else if (CWnd* lParent = mState->mWindow->GetParent(); lParent != nullptr && (mState->mWindow->GetStyle() & WS_CHILD) != 0) {
    CRect lClient;
    lParent->GetClientRect(&lClient);
    // A parent with an empty client area, such as a minimised one, leaves the window at its
    // present size.
    if (lClient.Width() > 0 && lClient.Height() > 0) mState->mWindow->MoveWindow(0, 0, lClient.Width(), lClient.Height());
  }
  mState->Layout();
}

void TbDisplayEx::OnPaint() {
  // The cells draw their own pictures; the frame only needs its layout to be current.
  if (IsOpened()) mState->Layout();
}

void TbDisplayEx::OnMinMaxInfo(LONG& aMinWidth, LONG& aMinHeight, LONG&, LONG&) {
  // Every cell keeps at least one pixel.
  const LONG lColumns = static_cast<LONG>(mState->mColumns);
  const LONG lRows = static_cast<LONG>(mState->mRows);
  if (!IsOpened() || lColumns == 0 || lRows == 0) return;
  // Only ever raises the caller's minimum: with 4 columns, 1 becomes 4 but 120 stays. The two
  // maximum arguments are left alone.
  aMinWidth = std::max(aMinWidth, lColumns);
  aMinHeight = std::max(aMinHeight, lRows);
}

// Refreshes the stored info on each call and returns a reference into the sub-display, valid only
// as long as that lives. An unknown index throws std::out_of_range, since no result code can be
// returned.
TbDisplayInfo& TbDisplayEx::GetSubDisplayInfo(ULONG aIndex) {
  TbSubDisplay& lSub = *mState->mSubs.at(aIndex);
  lSub.mInfo.mZoomMode = lSub.mZoom > 0.0 ? 1 : 0;
  double lRatio = 1.0;
  // The result can be ignored: if the display is closed, lRatio keeps its 1.0.
  GetZoomRatio(aIndex, lRatio);
  lSub.mInfo.mZoomRatio = lRatio;
  lSub.mInfo.mMonitor = &lSub.mMonitor;
  return lSub.mInfo;
}

/*
 * Shows images from image buffers in a window split into a grid of sub-displays. An image comes
 * from a single Display call or from the reader thread that StartDisplaying runs for a
 * sub-display; both convert it with TakeFrame and pass it to Deliver. Deliver keeps one pending
 * frame per sub-display under mLock and posts a message, and Draw, on the window's thread, hands
 * the picture to the cell. Layout records the cell sizes that TakeFrame fits pictures to. Readers
 * hold references into mSubs, so they must be stopped before a new window replaces its entries.
 */
#include "TbDisplayEx.h"

#include <algorithm>
#include <cmath>

#include "MfcUi.h"
#include "MfcWindow.h"
#include "TbDisplayFrame.h"
#include "Win32Keyboard.h"
#include "TbDisplayState.h"
#include "TbImageBuffer.h"
#include "TbPixelType.h"
#include "TbResultCodes.h"

// Values that survive a control's 16-bit cut of positions (signed) and sizes (unsigned).
const LONG TbDisplayEx::DEFAULT_POSITION = -32768;
const LONG TbDisplayEx::DEFAULT_SIZE = 0xFFFF;
// A bit apart from the converter's flags below; it is masked out before flags are stored or reach
// the converter.
const ULONG TbDisplayEx::FLAG_WAIT = 0x80000000u;
// The converter's flags, which sub-display flags are.
const ULONG TbDisplayEx::FLAG_INVERT_DEINTERLACING = 0x0001;
const ULONG TbDisplayEx::FLAG_BAYER_GRBG = 0x0010;
const ULONG TbDisplayEx::FLAG_BAYER_GBRG = 0x0020;
const ULONG TbDisplayEx::FLAG_BAYER_RGGB = 0x0040;
const ULONG TbDisplayEx::FLAG_BAYER_BGGR = 0x0080;
const ULONG TbDisplayEx::FLAG_BAYER_INTERPOLATE = 0x0100;

namespace {

constexpr LONG kDefaultWidth = 640;
constexpr LONG kDefaultHeight = 480;
constexpr int kSeparator = 1;  // pixels between the cells of the grid
// Shared by all displays of the process. A change affects the next window opened or maximized, not
// the place of one already open.
std::atomic<int> gCurrentDisplay{0};

CRect CurrentDisplayRect() { return TbUi::Backend().GetScreenRect(gCurrentDisplay.load()); }

// Reads the oldest queued image of aBuffer and makes its picture, and the picture made to fit
// aSub's window when the image is larger. A stream's frame is replaced within a frame period, so
// unless aKeepWhole it may be made at the fitted size alone, converting only the pixels shown; a
// frame shown on its own stays whole, for a window made larger later.
ULONG TakeFrame(TbImageBuffer& aBuffer, ULONG aReadFlags, const TbRGBFilter* aFilter, ULONG aFlags, ULONG aRGBMode,
                bool aKeepWhole, TbSubDisplay& aSub, TbPendingFrame& aFrame) {
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  // A failed lock returns without SignalReadEnd; after a successful one each path below calls it
  // exactly once. The image ID and timestamp are read while the lock is held.
  ULONG lResult = aBuffer.LockForRead(&lData, &lSize, aReadFlags);
  if (lResult != TB_RESULT_OK) return lResult;
  aFrame.mImageID = aBuffer.GetReadImageID();
  aFrame.mTimestamp = aBuffer.GetReadTimestamp();
  const LONGLONG lType = aBuffer.GetFormat().GetTypeID();
  const ULONG lFlags = aFlags & ~TbDisplayEx::FLAG_WAIT;
  const int lImageWidth = static_cast<int>(aBuffer.GetSizeX());
  const int lImageHeight = static_cast<int>(aBuffer.GetSizeY());
  if (!aKeepWhole && TbCanShrinkBeforeConverting(lType, aFilter, lFlags) && lImageWidth > 0 && lImageHeight > 0) {
    // Layout may change these sizes on the window's thread meanwhile. The picture then fits the
    // former size until the next frame.
    const CRect lFit = TbFitPicture(CSize(aSub.mWindowWidth.load(), aSub.mWindowHeight.load()), lImageWidth, lImageHeight);
    // The fit must be strictly narrower: 800 by 600 for a 1600 by 1200 image is taken, while 1600
    // by 1200 goes on to the full conversion. An empty fit does too.
    if (!lFit.IsRectEmpty() && lFit.Width() < lImageWidth && lFit.Height() <= lImageHeight) {
      std::shared_ptr<TbWindowImage> lFitted = aSub.mFittedPictures.Take(lFit.Width(), lFit.Height());
      lResult = TbMakeShrunkPicture(lData, lSize, aBuffer.GetSizeX(), aBuffer.GetSizeY(), lType, aRGBMode, lFit.Width(),
                                    lFit.Height(), *lFitted);
      // The read ends before the result is checked, so a failed conversion does not keep the
      // buffer locked.
      aBuffer.SignalReadEnd();
      if (lResult != TB_RESULT_OK) return lResult;
      // Both pointers share the one small picture; no whole picture exists for this frame.
      aFrame.mPicture = lFitted;
      aFrame.mFitted = std::move(lFitted);
      return TB_RESULT_OK;
    }
  }
  lResult = TbMakeDisplayPicture(lData, lSize, aBuffer.GetSizeX(), aBuffer.GetSizeY(), lType, aFilter, lFlags, aRGBMode,
                                 aFrame.mPicture, &aSub.mPictures);
  aBuffer.SignalReadEnd();
  if (lResult != TB_RESULT_OK) return lResult;
  const TbWindowImage& lPicture = *aFrame.mPicture;
  // From here the work needs just the converted picture, so the shrinking runs after the buffer
  // has been released.
  const CRect lFit = TbFitPicture(CSize(aSub.mWindowWidth.load(), aSub.mWindowHeight.load()), lPicture.mWidth, lPicture.mHeight);
  if (!lFit.IsRectEmpty() && lFit.Width() < lPicture.mWidth && lFit.Height() <= lPicture.mHeight) {
    std::shared_ptr<TbWindowImage> lFitted = aSub.mFittedPictures.Take(lFit.Width(), lFit.Height());
    TbShrinkPicture(lPicture, lFit.Width(), lFit.Height(), *lFitted);
    aFrame.mFitted = std::move(lFitted);
  }
  return TB_RESULT_OK;
}

}  // namespace

// ---- Windows ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(TbSubDisplayWnd, CWnd)
  ON_MESSAGE(TbDisplayState::WM_TB_FRAME, OnFrame)
  ON_MESSAGE(WM_LBUTTONDOWN, OnMouse<WM_LBUTTONDOWN>)
  ON_MESSAGE(WM_LBUTTONUP, OnMouse<WM_LBUTTONUP>)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnMouse<WM_LBUTTONDBLCLK>)
  ON_MESSAGE(WM_MOUSEMOVE, OnMouse<WM_MOUSEMOVE>)
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouse<WM_MOUSEWHEEL>)
END_MESSAGE_MAP()

LRESULT TbSubDisplayWnd::Forward(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  // Inside a control the mouse is the control's: it pans, zooms and opens its menu over the
  // sub-display under the pointer.
  CWnd* lFrame = GetParent();
  // The cell's parent is the frame window. If that is itself a child window, its parent is the
  // control that gets the mouse; a top-level frame leaves the message to the default handling.
  CWnd* lOwner = lFrame != nullptr && (lFrame->GetStyle() & WS_CHILD) != 0 ? lFrame->GetParent() : nullptr;
  if (lOwner == nullptr) return Default();
  const UINT lId = aMessage;
  if (lId == WM_MOUSEWHEEL) return lOwner->SendMessage(lId, aWParam, aLParam);  // screen coordinates
  // The casts to short keep the sign: during a drag to the left of the cell a low word of 0xFFF6
  // means -10, not 65526.
  CPoint lPoint(static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam)));
  ClientToScreen(&lPoint);
  lOwner->ScreenToClient(&lPoint);
  // The point has gone from the cell's coordinates over the screen's to the owner's, and is packed
  // into two 16-bit words again.
  return lOwner->SendMessage(lId, aWParam, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lPoint.x), static_cast<WORD>(lPoint.y))));
}

// Several messages may be queued for one pending frame. Draw takes the frame at the first and
// finds nothing at the rest.
LRESULT TbSubDisplayWnd::OnFrame(WPARAM, LPARAM) {
  mState.Draw(mIndex);
  return 0;
}

BEGIN_MESSAGE_MAP(TbDisplayFrameWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void TbDisplayFrameWnd::OnSize(UINT aType, int aWidth, int aHeight) {
  CWnd::OnSize(aType, aWidth, aHeight);
  mState.Layout();
}

// Escape closes a frame without a caption, as the full-screen and child styles are. FALSE lets the
// message take its normal way.
BOOL TbDisplayFrameWnd::PreTranslateMessage(MSG* aMessage) {
  if (aMessage == nullptr || aMessage->message != WM_KEYDOWN || aMessage->wParam != VK_ESCAPE) return FALSE;
  if ((GetStyle() & WS_CAPTION) != 0) return FALSE;
  SendMessage(WM_CLOSE, 0, 0);
  return TRUE;
}

void TbDisplayFrameWnd::OnDestroy() {
  CWnd::OnDestroy();
  // Whoever waits for a frame to be drawn stops waiting.
  std::lock_guard<std::mutex> lHold(mState.mLock);
  // Holding the lock keeps this signal from falling between a waiter's check of its condition and
  // its going to sleep.
  mState.mDrawnSignal.notify_all();
}

void TbDisplayState::Layout() {
  // Zero columns or rows would make the divisions below fail.
  if (!IsOpen() || mColumns == 0 || mRows == 0) return;
  CRect lClient;
  mWindow->GetClientRect(&lClient);
  for (size_t lIndex = 0; lIndex < mCells.size(); ++lIndex) {
    TbSubDisplayWnd& lCell = *mCells[lIndex];
    // OpenWindow fills mCells before it creates their windows, so a size message may arrive while
    // a cell has none.
    if (!IsWindow(lCell.m_hWnd)) continue;
    CRect lRect;
    // With a focus one cell fills the client area and the others are hidden. Hidden ones keep
    // their recorded size, and their readers go on.
    if (mFocused >= 0) {
      bool lShown = static_cast<int>(lIndex) == mFocused;
      lCell.ShowWindow(lShown ? SW_SHOW : SW_HIDE);
      if (!lShown) continue;
      lRect = CRect(0, 0, lClient.Width(), lClient.Height());
    } else {
      int lColumn = static_cast<int>(lIndex % mColumns);
      int lRow = static_cast<int>(lIndex / mColumns);
      // Each edge is computed from the full width, so the rounding leaves no gap at the end. For
      // 100 pixels and 3 columns the edges are 0, 33, 66 and 100; less the separators, the cells
      // are 32, 32 and 34 wide.
      int lLeft = lClient.Width() * lColumn / static_cast<int>(mColumns);
      int lRight = lClient.Width() * (lColumn + 1) / static_cast<int>(mColumns);
      int lTop = lClient.Height() * lRow / static_cast<int>(mRows);
      int lBottom = lClient.Height() * (lRow + 1) / static_cast<int>(mRows);
      // A thin separator to the right of and below every cell but the last ones.
      if (lColumn + 1 < static_cast<int>(mColumns)) lRight = std::max(lLeft + 1, lRight - kSeparator);
      // The lower limit keeps a cell at least one pixel high when the window is tiny.
      if (lRow + 1 < static_cast<int>(mRows)) lBottom = std::max(lTop + 1, lBottom - kSeparator);
      lRect = CRect(lLeft, lTop, lRight, lBottom);
      lCell.ShowWindow(SW_SHOW);
    }
    lCell.MoveWindow(lRect.left, lRect.top, lRect.Width(), lRect.Height());
    // Reader threads take these sizes in TakeFrame to decide how far to shrink the next picture.
    mSubs[lIndex]->mWindowWidth = lRect.Width();
    mSubs[lIndex]->mWindowHeight = lRect.Height();
  }
}

void TbDisplayState::Draw(ULONG aIndex) {
  TbPendingFrame lFrame;
  TbSubDisplay& lSub = *mSubs[aIndex];
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // Display on the window's thread draws directly after Deliver has posted its message, so that
    // message finds no frame here.
    if (!lSub.mHasPending) return;
    lFrame = std::move(lSub.mPending);
    lSub.mHasPending = false;
  }
  if (aIndex < mCells.size() && IsWindow(mCells[aIndex]->m_hWnd)) {
    HWND lCell = mCells[aIndex]->m_hWnd;
    lCell->mImage = lFrame.mPicture;
    lCell->mImageFitted = lFrame.mFitted;
    // The repaint is requested here, so mDrawn counts frames handed to the cell. A frame whose
    // cell window is gone is counted as well.
    mCells[aIndex]->Invalidate();
  }
  lSub.mLastImageID = lFrame.mImageID;
  lSub.mLastTimestamp = lFrame.mTimestamp;
  lSub.mMonitor.AddImage(true);
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // Raised under the lock that Display waits with, so a waiter cannot miss the change between
    // its check and its sleep.
    ++lSub.mDrawn;
  }
  mDrawnSignal.notify_all();
}

// Runs on the reader threads and on the callers of Display. Two frames delivered before a Draw
// raise mDrawn by one, since the first is replaced.
void TbDisplayState::Deliver(ULONG aIndex, TbPendingFrame aFrame) {
  HWND lCell = aIndex < mCells.size() ? mCells[aIndex]->m_hWnd : nullptr;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    // A frame not drawn yet gives way to the newer one.
    mSubs[aIndex]->mPending = std::move(aFrame);
    mSubs[aIndex]->mHasPending = true;
  }
  // The frame must be in place before the message goes out. Posting does not wait for the window's
  // thread, which may be in Stop joining this very reader; a sent message would leave each waiting
  // for the other.
  PostMessage(lCell, WM_TB_FRAME, aIndex, 0);
}

void TbDisplayState::Stop(ULONG aIndex) {
  TbSubDisplay& lSub = *mSubs[aIndex];
  // A reader that ended by itself is still joinable and is joined below; one not started or
  // already stopped has nothing to do.
  if (!lSub.mThread.joinable()) return;
  // Set before the wake-up, so that a reader whose wait is aborted sees it and leaves its loop.
  lSub.mStop = true;
  // The reader may be between two waits: wake it until it has left.
  while (lSub.mInside.load()) {
    lSub.mBuffer->AbortRead();
    std::this_thread::yield();
  }
  // Until this join the thread uses the caller's buffer, which therefore has to outlive the
  // display or a stop.
  lSub.mThread.join();
  lSub.mMonitor.StopContinuous();
  lSub.mBuffer = nullptr;
}

// ---- TbDisplayEx --------------------------------------------------------------------------

TbDisplayEx::TbDisplayEx() : mState(std::make_unique<TbDisplayState>()) {}

// Close joins the readers; destroying a std::thread that is still joinable would end the program.
TbDisplayEx::~TbDisplayEx() { Close(); }

ULONG TbDisplayEx::GetSystemDisplayCount() { return static_cast<ULONG>(TbUi::Backend().GetScreenCount()); }

ULONG TbDisplayEx::SetCurrentSystemDisplay(ULONG aIndex) {
  if (aIndex >= GetSystemDisplayCount()) return TB_RESULT_INVALID_ARGUMENT;
  gCurrentDisplay = static_cast<int>(aIndex);
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::GetCurrentSystemDisplay() { return static_cast<ULONG>(gCurrentDisplay.load()); }

ULONG TbDisplayEx::GetCurrentDisplayWidth() { return static_cast<ULONG>(CurrentDisplayRect().Width()); }
ULONG TbDisplayEx::GetCurrentDisplayHeight() { return static_cast<ULONG>(CurrentDisplayRect().Height()); }

ULONG TbDisplayEx::GetColumnCount(ULONG aCount) {
  if (aCount <= 1) return 1;
  // The result is the smallest number whose square holds aCount: 5 gives 3, as 2 * 2 is too few.
  // The loops after it correct a root that floating point rounded to the wrong side.
  ULONG lColumns = static_cast<ULONG>(std::ceil(std::sqrt(static_cast<double>(aCount))));
  while ((lColumns - 1) * (lColumns - 1) >= aCount) --lColumns;
  while (lColumns * lColumns < aCount) ++lColumns;
  return lColumns;
}

ULONG TbDisplayEx::GetRowCount(ULONG aCount) {
  ULONG lColumns = GetColumnCount(aCount);
  // Rounds up, so a part-filled last row counts: 5 cells in 3 columns give (5 + 2) / 3 = 2 rows
  // with one place left over.
  return aCount <= 1 ? 1 : (aCount + lColumns - 1) / lColumns;
}

ULONG TbDisplayEx::Open(HWND aParent, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns, ULONG aRows,
                        bool aFullScreen) {
  return OpenWindow(aParent, aX, aY, aWidth, aHeight, aColumns, aRows, aFullScreen, false);
}

// Does the opening for top-level, full-screen and child windows. Zero columns or rows count as
// one.
ULONG TbDisplayEx::OpenWindow(HWND aParent, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns,
                              ULONG aRows, bool aFullScreen, bool aChild) {
  TbDisplayState& lState = *mState;
  if (lState.IsOpen()) return SetErrorInfo("Display window is already open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if (aColumns == 0) aColumns = 1;
  if (aRows == 0) aRows = 1;
  // Multiplied in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and pass the check.
  if (static_cast<ULONGLONG>(aColumns) * aRows > 256) {
    return SetErrorInfo("Too many sub-displays", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // Readers may still run after the window was closed by the user, and they refer to the entries
  // cleared below.
  StopDisplaying();
  CRect lScreen = CurrentDisplayRect();
  LONG lWidth = aWidth == DEFAULT_SIZE || aWidth <= 0 ? kDefaultWidth : aWidth;
  LONG lHeight = aHeight == DEFAULT_SIZE || aHeight <= 0 ? kDefaultHeight : aHeight;
  // A default position centres the window on the current display: 640 pixels wide on a screen of
  // 1920 starts 640 from its left edge.
  LONG lX = aX == DEFAULT_POSITION ? lScreen.left + (lScreen.Width() - lWidth) / 2 : aX;
  LONG lY = aY == DEFAULT_POSITION ? lScreen.top + (lScreen.Height() - lHeight) / 2 : aY;
  DWORD lStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  CRect lRect(lX, lY, lX + lWidth, lY + lHeight);
  if (aFullScreen) {
    lRect = lScreen;
    lStyle = WS_POPUP | WS_VISIBLE | WS_MAXIMIZE;
  } else if (aChild) {
    // A child takes its position and size as passed, without the default values, and is at least
    // one pixel in each direction.
    lRect = CRect(aX, aY, aX + std::max<LONG>(aWidth, 1), aY + std::max<LONG>(aHeight, 1));
    lStyle = WS_CHILD | WS_VISIBLE;
  }
  lState.mColumns = aColumns;
  lState.mRows = aRows;
  lState.mFocused = -1;
  // Display takes the thread that opens the window for the one that draws.
  lState.mUiThread = std::this_thread::get_id();
  lState.mSubs.clear();
  lState.mCells.clear();
  // The cell objects must exist before the frame window, whose size messages reach Layout. Their
  // windows follow later, since they need the frame as parent.
  for (ULONG lIndex = 0; lIndex < aColumns * aRows; ++lIndex) {
    lState.mSubs.push_back(std::make_unique<TbSubDisplay>());
    lState.mCells.push_back(std::make_unique<TbSubDisplayWnd>(lState, lIndex));
  }
  lState.mWindow = std::make_unique<TbDisplayFrameWnd>(lState);
  if (!lState.mWindow->CreateEx(0, "TbDisplayEx", "", lStyle, lRect, CWnd::FromHandle(aParent), 0)) {
    lState.mWindow.reset();
    return SetErrorInfo("Could not create the display window", TB_RESULT_UNEXPECTED_ERROR, __FILE__, __LINE__, 0);
  }
  // In a grid, each cell names its channel (the sub-display's index) in its corner.
  for (ULONG lIndex = 0; lIndex < aColumns * aRows; ++lIndex) {
    const std::string lLabel = aColumns * aRows > 1 ? "Channel " + std::to_string(lIndex) : std::string();
    // The one-pixel size is a placeholder; the Layout call after the loop gives each cell its real
    // place.
    lState.mCells[lIndex]->Create("TbSubDisplay", lLabel.c_str(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), lState.mWindow.get(),
                                  1000 + lIndex);
  }
  lState.Layout();
  return TB_RESULT_OK;
}

// Readers stop before the window goes, since they post to its cells. The sub-displays stay until
// the next opening, so last image IDs and drawn counts can still be read. Closing a display that
// is not open succeeds.
ULONG TbDisplayEx::Close() {
  StopDisplaying();
  TbDisplayState& lState = *mState;
  if (lState.mWindow && IsWindow(lState.mWindow->m_hWnd)) lState.mWindow->DestroyWindow();
  lState.mFocused = -1;
  return TB_RESULT_OK;
}

bool TbDisplayEx::IsOpened() const { return mState->IsOpen(); }

ULONG TbDisplayEx::SetWindowTitle(const TbString& aTitle) {
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  mState->mWindow->SetWindowText(aTitle.c_str_ascii());
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::MaximizeWindow() {
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  CRect lScreen = CurrentDisplayRect();
  mState->mWindow->ShowWindow(SW_MAXIMIZE);
  // The frame is moved to the full area of the current display, which may be another one than it
  // was opened on.
  mState->mWindow->MoveWindow(lScreen.left, lScreen.top, lScreen.Width(), lScreen.Height());
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::FocusOnWindow() {
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  mState->mWindow->SetForegroundWindow();
  mState->mWindow->SetFocus();
  return TB_RESULT_OK;
}

// Shows one queued image without waiting for one to arrive, and keeps its picture whole. aFlags
// count for this image alone.
ULONG TbDisplayEx::Display(TbImageBuffer& aBuffer, ULONG aIndex, ULONG aFlags) {
  TbDisplayState& lState = *mState;
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if (aIndex >= lState.mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  TbSubDisplay& lSub = *lState.mSubs[aIndex];
  const TbRGBFilter* lFilter;
  ULONG lFlags;
  {
    // Filter and flags are copied under the lock, and the slow conversion runs without it so that
    // drawing is not held up.
    std::lock_guard<std::mutex> lHold(lState.mLock);
    lFilter = lSub.mFilter;
    lFlags = lSub.mFlags | aFlags;
  }
  TbPendingFrame lFrame;
  ULONG lResult = TakeFrame(aBuffer, TbImageBuffer::FLAG_NO_WAIT, lFilter, lFlags, lState.mRGBMode, true, lSub, lFrame);
  if (lResult != TB_RESULT_OK) return SetErrorInfo("Could not display the image", lResult, __FILE__, __LINE__, 0);
  // Read before the delivery, because the window's thread may draw at once: with 7 drawn so far
  // the wait is for 8.
  ULONG lTarget = lSub.mDrawn + 1;
  lState.Deliver(aIndex, std::move(lFrame));
  // The window's thread draws the frame itself; waiting here would block the thread that has to do
  // the drawing.
  if (std::this_thread::get_id() == lState.mUiThread) {
    lState.Draw(aIndex);
  } else if ((aFlags & FLAG_WAIT) != 0) {
    std::unique_lock<std::mutex> lHold(lState.mLock);
    // The second condition frees the caller when the window closes before the frame is drawn.
    lState.mDrawnSignal.wait(lHold, [&] { return lSub.mDrawn >= lTarget || !lState.IsOpen(); });
  }
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::StartDisplaying(TbImageBuffer& aBuffer, ULONG aIndex, ULONG aFlags) {
  TbDisplayState& lState = *mState;
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if (aIndex >= lState.mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  // A sub-display has one reader at most, so an earlier one is joined before its fields are set
  // anew.
  lState.Stop(aIndex);
  TbSubDisplay& lSub = *lState.mSubs[aIndex];
  {
    std::lock_guard<std::mutex> lHold(lState.mLock);
    // These flags are added to the stored ones and outlast this display; SetSubDisplayFlag
    // replaces them.
    lSub.mFlags |= aFlags & ~FLAG_WAIT;
  }
  lSub.mBuffer = &aBuffer;
  lSub.mStop = false;
  // Set before the thread starts. Were it left to the thread, Stop could find it false, skip the
  // wake-up and then join a reader that goes on to wait for an image.
  lSub.mInside = true;
  lSub.mMonitor.Reset();
  lSub.mMonitor.StartContinuous();
  TbDisplayState* lShared = &lState;
  lSub.mThread = std::thread([lShared, aIndex, &lSub, &aBuffer] {
    while (!lSub.mStop) {
      const TbRGBFilter* lFilter;
      ULONG lFlags;
      {
        // Read anew for each frame, so a changed filter or flag takes effect while the display
        // runs.
        std::lock_guard<std::mutex> lHold(lShared->mLock);
        lFilter = lSub.mFilter;
        lFlags = lSub.mFlags;
      }
      TbPendingFrame lFrame;
      ULONG lResult = TakeFrame(aBuffer, 0, lFilter, lFlags, lShared->mRGBMode, false, lSub, lFrame);
      // A frame taken while Stop was called is dropped here and not delivered.
      if (lSub.mStop) break;
      // An aborted read or an image that cannot be converted is passed over, and the loop tries
      // the next one.
      if (lResult == TB_RESULT_OK) {
        lShared->Deliver(aIndex, std::move(lFrame));
      } else if (lResult != TB_RESULT_ABORTED && lResult != TB_RESULT_UNSUPPORTED_CONVERSION) {
        break;  // a buffer that cannot be read (no size, no memory) ends the display
      }
    }
    // Releases the loop in Stop. The thread stays joinable until Stop joins it, even when it ended
    // on an error.
    lSub.mInside = false;
  });
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::StopDisplaying(ULONG aIndex) {
  if (aIndex >= mState->mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  mState->Stop(aIndex);
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::StopDisplaying() {
  for (ULONG lIndex = 0; lIndex < mState->mSubs.size(); ++lIndex) mState->Stop(lIndex);
  return TB_RESULT_OK;
}

// Both conditions are needed: a reader that ended on an error is still joinable but no longer
// inside.
bool TbDisplayEx::IsDisplaying(ULONG aIndex) const {
  return aIndex < mState->mSubs.size() && mState->mSubs[aIndex]->mThread.joinable() && mState->mSubs[aIndex]->mInside;
}

ULONG TbDisplayEx::SetRGBFilter(ULONG aIndex, const TbRGBFilter* aFilter) {
  if (aIndex >= mState->mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  std::lock_guard<std::mutex> lHold(mState->mLock);
  // Just the pointer is kept, so the filter must live as long as it is set. A frame in conversion
  // may still use the former one. Null removes the filter.
  mState->mSubs[aIndex]->mFilter = aFilter;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::SetSubDisplayFlag(ULONG aIndex, ULONG aFlags) {
  if (aIndex >= mState->mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  std::lock_guard<std::mutex> lHold(mState->mLock);
  mState->mSubs[aIndex]->mFlags = aFlags & ~FLAG_WAIT;
  return TB_RESULT_OK;
}

// The entries outlast a closed window, hence the check for an open one.
ULONG TbDisplayEx::GetSubDisplayCount() const { return IsOpened() ? static_cast<ULONG>(mState->mSubs.size()) : 0; }
bool TbDisplayEx::IsFocusedOnSubDisplay() const { return IsOpened() && mState->mFocused >= 0; }
// Gives 0 both for a focus on the first cell and for none; IsFocusedOnSubDisplay tells them apart.
ULONG TbDisplayEx::GetFocusedSubDisplay() const { return mState->mFocused >= 0 ? static_cast<ULONG>(mState->mFocused) : 0; }

ULONG TbDisplayEx::FocusOnSubDisplay(ULONG aIndex, bool aFocus) {
  if (!IsOpened()) return SetErrorInfo("Display window is not open", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  if (aIndex >= mState->mSubs.size()) return SetErrorInfo("No such sub-display", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  // Ending the focus brings back the whole grid whichever cell had it, but aIndex must be valid
  // even then.
  mState->mFocused = aFocus ? static_cast<int>(aIndex) : -1;
  mState->Layout();
  return TB_RESULT_OK;
}

// The pointer belongs to the sub-display and ends with it when a window is opened again.
TbPerfMonitor* TbDisplayEx::GetPerformanceMonitor(ULONG aIndex) {
  return aIndex < mState->mSubs.size() ? &mState->mSubs[aIndex]->mMonitor : nullptr;
}

// This is the image handed over by Draw, not the newest one read. An unknown index gives 0, as
// does the timestamp below.
ULONG TbDisplayEx::GetLastImageID(ULONG aIndex) const {
  return aIndex < mState->mSubs.size() ? mState->mSubs[aIndex]->mLastImageID.load() : 0;
}

ULONG TbDisplayEx::GetLastTimestamp(ULONG aIndex) const {
  return aIndex < mState->mSubs.size() ? mState->mSubs[aIndex]->mLastTimestamp.load() : 0;
}

ULONG TbDisplayEx::SetRGBMode(ULONG aMode) {
  // Any value but 0 becomes 1. Running readers pass the mode on with their next frame.
  mState->mRGBMode = aMode != 0 ? 1 : 0;
  return TB_RESULT_OK;
}

ULONG TbDisplayEx::GetRGBMode() const { return mState->mRGBMode; }

HWND TbDisplayEx::GetWindow() const { return IsOpened() ? mState->mWindow->m_hWnd : nullptr; }

HWND TbDisplayEx::GetSubDisplayWindow(ULONG aIndex) const {
  if (!IsOpened() || aIndex >= mState->mCells.size()) return nullptr;
  return mState->mCells[aIndex]->m_hWnd;
}

// Frames replaced by a newer one before Draw took them are not in this count.
ULONG TbDisplayEx::GetDrawnCount(ULONG aIndex) const {
  return aIndex < mState->mSubs.size() ? mState->mSubs[aIndex]->mDrawn.load() : 0;
}

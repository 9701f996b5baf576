// A display window with a grid of sub-displays, each showing the images of an image buffer.
//
// Choices of this implementation:
// - The window is a top-level window of the MFC stand-in with one custom child window per
//   sub-display; each frame is converted to 32-bit BGR (TbImgLib, through the sub-display's RGB
//   filter and with its sub-display flags as converter flags) and becomes the picture of the
//   sub-display's window, which the Qt backend draws; headless, the picture stays in the
//   window model for tests to read (GetSubDisplayWindow). RGB mode 1 swaps red and blue.
// - DEFAULT_POSITION for x or y centres the window on the current system display;
//   DEFAULT_SIZE for the width or height gives 640 x 480. Full screen covers the current system
//   display.
// - Display draws at once when called on the user-interface thread; from another thread the
//   frame goes to that thread, and FLAG_WAIT waits until it is drawn (or the window is gone).
//   It takes the oldest image queued in the buffer without waiting (20 when none).
// - StartDisplaying runs a thread per sub-display that waits for the buffer's images and hands
//   each to the user-interface thread; StopDisplaying wakes and ends it. The performance
//   monitor of a sub-display counts the images it showed.
// - Sub-display indexes run from 0 to columns x rows - 1; others give 18. Operations that need
//   the window give 28 while it is closed.
#pragma once

#include <memory>

#include "MfcTypes.h"
#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbImageBuffer;
class TbPerfMonitor;
class TbRGBFilter;
struct TbDisplayState;

// The record of one sub-display that its window reads and writes directly: how it is zoomed,
// the notes of a changed system and display mode, and its statistics.
struct TbDisplayInfo {
  ULONG mZoomMode = 0;  // 0: fitted to the window, 1: a ratio of its own
  BYTE mSettingsChanged = 0;
  BYTE mDisplayModeChanged = 0;
  double mZoomRatio = 1.0;
  TbPerfMonitor* mMonitor = nullptr;
};

class TbDisplayEx : public TbErrorInterface {
 public:
  static const LONG DEFAULT_POSITION;
  static const LONG DEFAULT_SIZE;
  static const ULONG FLAG_WAIT;
  static const ULONG FLAG_INVERT_DEINTERLACING;
  static const ULONG FLAG_BAYER_GRBG;
  static const ULONG FLAG_BAYER_GBRG;
  static const ULONG FLAG_BAYER_RGGB;
  static const ULONG FLAG_BAYER_BGGR;
  static const ULONG FLAG_BAYER_INTERPOLATE;

  TbDisplayEx();
  ~TbDisplayEx() override;
  TbDisplayEx(const TbDisplayEx&) = delete;
  TbDisplayEx& operator=(const TbDisplayEx&) = delete;

  static ULONG GetSystemDisplayCount();
  static ULONG SetCurrentSystemDisplay(ULONG aIndex);
  static ULONG GetCurrentSystemDisplay();
  static ULONG GetCurrentDisplayWidth();
  static ULONG GetCurrentDisplayHeight();
  // The grid for aCount images: as many columns as the square root rounded up.
  static ULONG GetColumnCount(ULONG aCount);
  static ULONG GetRowCount(ULONG aCount);

  virtual ULONG Open(HWND aParent, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns, ULONG aRows,
                     bool aFullScreen);
  // Stops every sub-display and closes the window.
  virtual ULONG Close();
  // False once the user closed the window too.
  virtual bool IsOpened() const;
  virtual ULONG SetWindowTitle(const TbString& aTitle);
  virtual ULONG MaximizeWindow();
  virtual ULONG FocusOnWindow();

  virtual ULONG Display(TbImageBuffer& aBuffer, ULONG aIndex, ULONG aFlags);
  virtual ULONG StartDisplaying(TbImageBuffer& aBuffer, ULONG aIndex, ULONG aFlags);
  virtual ULONG StopDisplaying(ULONG aIndex);
  virtual ULONG StopDisplaying();
  virtual bool IsDisplaying(ULONG aIndex) const;
  // The filter stays the caller's; null: none.
  virtual ULONG SetRGBFilter(ULONG aIndex, const TbRGBFilter* aFilter);
  virtual ULONG SetSubDisplayFlag(ULONG aIndex, ULONG aFlags);
  virtual ULONG GetSubDisplayCount() const;
  virtual bool IsFocusedOnSubDisplay() const;
  virtual ULONG GetFocusedSubDisplay() const;
  // With aFocus the window shows that sub-display alone, without it the grid again.
  virtual ULONG FocusOnSubDisplay(ULONG aIndex, bool aFocus);
  // Null for an index out of range.
  virtual TbPerfMonitor* GetPerformanceMonitor(ULONG aIndex);
  virtual ULONG GetLastImageID(ULONG aIndex) const;
  virtual ULONG GetLastTimestamp(ULONG aIndex) const;
  // 0 blue-green-red (the default), 1 red-green-blue.
  virtual ULONG SetRGBMode(ULONG aMode);
  virtual ULONG GetRGBMode() const;

  // The window of the display and of a sub-display (null when closed or out of range).
  // What a control hosting the display asks of it. Sub-displays keep a zoom ratio (1 = full
  // resolution, 0 = fit) and a pan offset; GetSubDisplayIndex leaves aIndex alone on failure.
  // Opens inside aParent's client area, following its size.
  virtual ULONG Open(HWND aParent, ULONG aColumns, ULONG aRows, bool aFullScreen);
  // The title into aBuffer of aSize characters, ended by a zero.
  virtual ULONG GetWindowTitle(char* aBuffer, ULONG aSize) const;
  virtual bool IsMaximized() const;
  virtual bool IsMinimized() const;
  virtual ULONG MinimizeWindow();
  virtual ULONG RestoreWindow();
  virtual ULONG Move(LONG aX, LONG aY);
  virtual ULONG Resize(LONG aWidth, LONG aHeight);
  virtual ULONG GetSize(LONG& aWidth, LONG& aHeight) const;
  virtual ULONG GetPosition(LONG& aX, LONG& aY) const;
  virtual ULONG GetSubDisplay(ULONG aIndex, LONG& aX, LONG& aY, LONG& aWidth, LONG& aHeight) const;
  virtual ULONG GetSubDisplayIndex(LONG aX, LONG aY, ULONG& aIndex) const;
  virtual ULONG GetSubDisplayFlag(ULONG aIndex) const;
  virtual ULONG ZoomFit(ULONG aIndex);
  virtual ULONG ZoomFullRes(ULONG aIndex);
  virtual ULONG ZoomIn(ULONG aIndex);
  virtual ULONG ZoomOut(ULONG aIndex);
  virtual ULONG ZoomRatio(ULONG aIndex, double aRatio);
  virtual ULONG GetZoomRatio(ULONG aIndex, double& aRatio) const;
  // Pans the image inside sub-display aIndex.
  virtual ULONG Move(ULONG aIndex, LONG aTransX, LONG aTransY);
  virtual ULONG Center(ULONG aIndex);
  virtual ULONG CenterLock(ULONG aIndex, bool aLocked);
  virtual ULONG IsCenterLocked(ULONG aIndex, bool& aLocked) const;
  virtual ULONG GetLastImageStatus(ULONG aIndex) const;
  virtual bool HasRGBFilter(ULONG aIndex) const;
  virtual ULONG RemoveRGBFilter(ULONG aIndex);
  // Raw pixels of aByteSize bytes, aSizeX x aSizeY of pixel type aPixelTypeID.
  virtual ULONG Display(const void* aData, ULONG aByteSize, ULONG aSizeX, ULONG aSizeY, LONGLONG aPixelTypeID,
                        ULONG aIndex, ULONG aFlags);
  virtual ULONG GetBackgroundColor(BYTE& aRed, BYTE& aGreen, BYTE& aBlue) const;
  virtual ULONG SetBackgroundColor(BYTE aRed, BYTE aGreen, BYTE aBlue);
  // The parent's size hook; (0, 0) lays out to the window as it is.
  virtual void OnSize(int aWidth, int aHeight);
  // The parent's paint hook while the display draws inside it.
  virtual void OnPaint();
  // The parent's size limits: the display may raise the minimum to what its grid needs.
  virtual void OnMinMaxInfo(LONG& aMinWidth, LONG& aMinHeight, LONG& aMaxWidth, LONG& aMaxHeight);
  // The record of sub-display aIndex, read afresh; aIndex must be below GetSubDisplayCount.
  virtual TbDisplayInfo& GetSubDisplayInfo(ULONG aIndex);

  HWND GetWindow() const;
  HWND GetSubDisplayWindow(ULONG aIndex) const;
  // Frames shown on a sub-display since the window opened.
  ULONG GetDrawnCount(ULONG aIndex) const;

 private:
  // aChild: the window is a child filling aParent's client area (a control draws it inside
  // itself); else a top-level window that aParent owns.
  ULONG OpenWindow(HWND aParent, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns, ULONG aRows,
                   bool aFullScreen, bool aChild);

  std::unique_ptr<TbDisplayState> mState;
};

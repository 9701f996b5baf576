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

class TbDisplayEx : public TbErrorInterface {
 public:
  static const LONG DEFAULT_POSITION;
  static const LONG DEFAULT_SIZE;
  static const ULONG FLAG_WAIT;

  TbDisplayEx();
  ~TbDisplayEx() override;
  TbDisplayEx(const TbDisplayEx&) = delete;
  TbDisplayEx& operator=(const TbDisplayEx&) = delete;

  static ULONG GetSystemDisplayCount();
  static ULONG SetCurrentSystemDisplay(ULONG aIndex);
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
  HWND GetWindow() const;
  HWND GetSubDisplayWindow(ULONG aIndex) const;
  // Frames shown on a sub-display since the window opened.
  ULONG GetDrawnCount(ULONG aIndex) const;

 private:
  std::unique_ptr<TbDisplayState> mState;
};

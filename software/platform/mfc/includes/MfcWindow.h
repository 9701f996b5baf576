// CWnd and the window functions of the user interface, over the window model
// (MfcWindowState.h).
//
// Messages sent to a window go to the CWnd that handles it (the object attached by Create,
// DoModal or DDX_Control; otherwise a wrapper of the control's class) and through its message
// map; what the map leaves goes to the default handling, which does what a control does:
// a context-menu request or help request of a child goes on to its parent.
//
// Windows that a control changes because of a user action (see MfcUserAction.h) notify the
// parent as Windows does: EN_CHANGE also when the program sets an edit's text, none when the
// program changes a selection, a check or a position.
#pragma once

#include <string>

#include "MfcMessageMap.h"
#include "MfcString.h"
#include "MfcTypes.h"
#include "MfcWindowState.h"

class CDataExchange;
class CMenu;

// Fonts: the dialog font, and the stock fonts a control may be given (GetStockObject); the
// fixed-pitch ones show the control in the platform's fixed-pitch font.
using HGDIOBJ = HANDLE;
using HFONT = HANDLE;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
// Null for a stock object that is no font.
HGDIOBJ GetStockObject(int aObject);
bool TbIsFixedPitchFont(HFONT aFont);

class CFont {
 public:
  HANDLE m_hObject = nullptr;
  BOOL CreateStockObject(int aObject) {
    m_hObject = GetStockObject(aObject);
    return m_hObject != nullptr;
  }
  operator HFONT() const { return m_hObject; }
};

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

using TIMERPROC = void (*)(HWND aWindow, UINT aMessage, UINT_PTR aId, DWORD aTime);

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd = nullptr;

  // The object handling aWindow; a wrapper of the control's class when none is attached.
  static CWnd* FromHandle(HWND aWindow);
  static CWnd* FromHandlePermanent(HWND aWindow);
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  BOOL Attach(HWND aWindow);
  HWND Detach();
  BOOL SubclassWindow(HWND aWindow);
  BOOL SubclassDlgItem(UINT aId, CWnd* aParent);

  // A child or top-level window made in code. aClassName chooses the kind: "BUTTON" (with
  // the BS_ type in aStyle), "STATIC", "EDIT", "COMBOBOX", "LISTBOX", "SysListView32",
  // "SysTreeView32", "msctls_updown32", "msctls_trackbar32", "msctls_progress32",
  // "SysIPAddress32", "SysTabControl32", "SCROLLBAR"; any other class is a custom window.
  virtual BOOL Create(LPCTSTR aClassName, LPCTSTR aWindowName, DWORD aStyle, const RECT& aRect,
                      CWnd* aParent, UINT aId);
  BOOL CreateEx(DWORD aExStyle, LPCTSTR aClassName, LPCTSTR aWindowName, DWORD aStyle,
                const RECT& aRect, CWnd* aParent, UINT aId);
  virtual BOOL DestroyWindow();

  LRESULT SendMessage(UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0);
  BOOL PostMessage(UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0);
  virtual BOOL PreTranslateMessage(MSG* aMessage);
  virtual LRESULT WindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
  virtual BOOL OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult);
  virtual LRESULT DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
  virtual BOOL OnCommand(WPARAM aWParam, LPARAM aLParam);
  virtual BOOL OnNotify(WPARAM aWParam, LPARAM aLParam, LRESULT* aResult);
  // Called after the window is gone; the object may delete itself here.
  virtual void PostNcDestroy();
  // The default handling of the message being handled.
  LRESULT Default();

  void SetWindowText(LPCTSTR aText);
  void GetWindowText(CString& aText) const;
  int GetWindowText(LPTSTR aBuffer, int aSize) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int aId, LPCTSTR aText);
  int GetDlgItemText(int aId, CString& aText) const;
  int GetDlgItemText(int aId, LPTSTR aBuffer, int aSize) const;
  UINT GetDlgItemInt(int aId, BOOL* aTranslated = nullptr, BOOL aSigned = TRUE) const;
  void SetDlgItemInt(int aId, UINT aValue, BOOL aSigned = TRUE);
  CWnd* GetDlgItem(int aId) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int aId);
  void CheckDlgButton(int aId, UINT aCheck);
  UINT IsDlgButtonChecked(int aId) const;
  void CheckRadioButton(int aFirst, int aLast, int aCheck);
  int GetCheckedRadioButton(int aFirst, int aLast);

  BOOL EnableWindow(BOOL aEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int aCommand);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  CWnd* GetParent() const;
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT aCommand) const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  static CWnd* GetDesktopWindow();
  BOOL SetForegroundWindow();
  void BringWindowToTop();

  LONG GetWindowLong(int aIndex) const;
  LONG SetWindowLong(int aIndex, LONG aValue);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD aRemove, DWORD aAdd, UINT aFlags = 0);
  BOOL ModifyStyleEx(DWORD aRemove, DWORD aAdd, UINT aFlags = 0);

  void GetWindowRect(LPRECT aRect) const;
  void GetClientRect(LPRECT aRect) const;
  void MoveWindow(int aX, int aY, int aWidth, int aHeight, BOOL aRepaint = TRUE);
  void MoveWindow(const RECT* aRect, BOOL aRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* aInsertAfter, int aX, int aY, int aWidth, int aHeight, UINT aFlags);
  void ScreenToClient(LPPOINT aPoint) const;
  void ScreenToClient(LPRECT aRect) const;
  void ClientToScreen(LPPOINT aPoint) const;
  void ClientToScreen(LPRECT aRect) const;
  void CenterWindow(CWnd* aAlternateOwner = nullptr);
  void Invalidate(BOOL aErase = TRUE);
  void UpdateWindow();
  void SetRedraw(BOOL aRedraw = TRUE);

  // Timers fire on the user-interface clock (MfcUi.h); a second SetTimer with the same
  // identifier restarts it.
  UINT_PTR SetTimer(UINT_PTR aId, UINT aElapse, TIMERPROC aProc = nullptr);
  BOOL KillTimer(UINT_PTR aId);

  int MessageBox(LPCTSTR aText, LPCTSTR aCaption = nullptr, UINT aType = 0);

  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* aMenu);
  CMenu* GetSystemMenu(BOOL aRevert) const;
  void DrawMenuBar();
  void SetFont(CFont* aFont, BOOL aRedraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON aIcon, BOOL aBigIcon);
  void DragAcceptFiles(BOOL aAccept = TRUE);

  BOOL UpdateData(BOOL aSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* aExchange);

  // The model of the window (null when there is no window).
  TbWindow* GetState() const { return m_hWnd; }

 protected:
  // Default handlers that derived classes name in their maps and call as the base version.
  int OnCreate(LPCREATESTRUCT aCreate);
  void OnDestroy();
  void OnClose();
  void OnTimer(UINT_PTR aId);
  void OnSize(UINT aType, int aWidth, int aHeight);
  void OnShowWindow(BOOL aShow, UINT aStatus);
  void OnContextMenu(CWnd* aWindow, CPoint aPoint);
  BOOL OnHelpInfo(HELPINFO* aInfo);
  void OnHScroll(UINT aCode, UINT aPosition, CScrollBar* aScrollBar);
  void OnVScroll(UINT aCode, UINT aPosition, CScrollBar* aScrollBar);
  void OnMouseMove(UINT aFlags, CPoint aPoint);
  void OnLButtonDown(UINT aFlags, CPoint aPoint);
  void OnLButtonUp(UINT aFlags, CPoint aPoint);
  void OnLButtonDblClk(UINT aFlags, CPoint aPoint);
  void OnRButtonDown(UINT aFlags, CPoint aPoint);
  void OnRButtonUp(UINT aFlags, CPoint aPoint);
  BOOL OnMouseWheel(UINT aFlags, short aDelta, CPoint aPoint);
  void OnKeyDown(UINT aChar, UINT aRepeat, UINT aFlags);
  void OnGetMinMaxInfo(MINMAXINFO* aInfo);
  void OnDropFiles(HDROP aDrop);
  void OnPaint();
  void OnSysCommand(UINT aId, LPARAM aLParam);

  DECLARE_MESSAGE_MAP()

 private:
  friend struct TbWindowFactory;
};

// Window functions on handles, as the Windows API offers them.
BOOL IsWindow(HWND aWindow);
LRESULT SendMessage(HWND aWindow, UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0);
// Safe from any thread; false when the window is gone.
BOOL PostMessage(HWND aWindow, UINT aMessage, WPARAM aWParam = 0, LPARAM aLParam = 0);
BOOL DestroyWindow(HWND aWindow);
HWND GetDlgItem(HWND aDialog, int aId);
int GetDlgCtrlID(HWND aWindow);
HWND GetParent(HWND aWindow);
HWND GetDesktopWindow();
HWND GetFocus();
HWND SetFocus(HWND aWindow);
BOOL SetForegroundWindow(HWND aWindow);
// The window last made foreground while it lives, else null. Safe from any thread.
HWND GetForegroundWindow();
BOOL EnableWindow(HWND aWindow, BOOL aEnable);
BOOL IsWindowEnabled(HWND aWindow);
BOOL ShowWindow(HWND aWindow, int aCommand);
BOOL IsWindowVisible(HWND aWindow);
BOOL SetWindowText(HWND aWindow, LPCTSTR aText);
int GetWindowText(HWND aWindow, LPTSTR aBuffer, int aSize);
LONG GetWindowLong(HWND aWindow, int aIndex);
LONG SetWindowLong(HWND aWindow, int aIndex, LONG aValue);
LONG_PTR GetWindowLongPtr(HWND aWindow, int aIndex);
LONG_PTR SetWindowLongPtr(HWND aWindow, int aIndex, LONG_PTR aValue);
BOOL GetWindowRect(HWND aWindow, LPRECT aRect);
BOOL GetClientRect(HWND aWindow, LPRECT aRect);
BOOL MoveWindow(HWND aWindow, int aX, int aY, int aWidth, int aHeight, BOOL aRepaint);
BOOL ScreenToClient(HWND aWindow, LPPOINT aPoint);
BOOL ClientToScreen(HWND aWindow, LPPOINT aPoint);
UINT_PTR SetTimer(HWND aWindow, UINT_PTR aId, UINT aElapse, TIMERPROC aProc);
BOOL KillTimer(HWND aWindow, UINT_PTR aId);
int MessageBox(HWND aOwner, LPCTSTR aText, LPCTSTR aCaption, UINT aType);
// The narrow-character name that adapters of other libraries call; safe from any thread (their
// error reporters run on worker threads too): one box at a time.
int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType);
BOOL TranslateAccelerator(HWND aWindow, HACCEL aTable, MSG* aMessage);
BOOL GetCursorPos(LPPOINT aPoint);
BOOL SetCursorPos(int aX, int aY);
UINT DragQueryFile(HDROP aDrop, UINT aIndex, LPTSTR aBuffer, UINT aSize);
void DragFinish(HDROP aDrop);

// The dropped files of a WM_DROPFILES message.
struct TbDropFiles {
  std::vector<std::string> mPaths;
};

/*
 * Implements CWnd and the Win32 window functions over TbWindow records, which hold text, style,
 * rectangle and children, while a TbUi backend does the display. SendMessage finds the CWnd for a
 * handle and calls WindowProc, which searches the message maps and falls back to DefWindowProc.
 * Code that alters a record reports it through tbmfcrt::Changed. A handler may destroy windows, so
 * a handle has to be tested with IsWindow again after a message was sent. Focus, foreground window
 * and cursor position are shared by the whole program.
 */
#include "MfcWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MfcDataExchange.h"
#include "MfcMenu.h"
#include "MfcRuntime.h"
#include "Win32Keyboard.h"

namespace {

// SetFocus changes this, and ForgetFocus clears it when it names the window passed in, so that it
// does not dangle.
TbWindow* gFocus = nullptr;
POINT gCursor = {0, 0};

// Each rectangle is relative to its parent, so the offsets add up: a child at (10, 20) in a window
// at (100, 50) starts at (110, 70). Null gives (0, 0).
CPoint ScreenOrigin(const TbWindow* aWindow) {
  CPoint lOrigin;
  for (const TbWindow* lWindow = aWindow; lWindow != nullptr; lWindow = lWindow->mParent) {
    lOrigin.Offset(lWindow->mRect.left, lWindow->mRect.top);
  }
  return lOrigin;
}

bool IsEdit(const TbWindow* aWindow) { return aWindow != nullptr && aWindow->mKind == TbWindowKind::Edit; }

}  // namespace

// ---- CCmdTarget -------------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // A null handler ends an entry table, and the null base pointer below ends the chain of maps;
  // FindMessageEntry relies on both.
  static const AFX_MSGMAP_ENTRY sEntries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP sMap = {nullptr, &sEntries[0]};
  return &sMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the map of the most derived class first and then its bases, so a derived handler hides
// an inherited one. Within a table the first match wins.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT aMessage, UINT aCode, UINT aId) const {
  bool lMatchesCode = aMessage == WM_COMMAND || aMessage == WM_NOTIFY;
  for (const AFX_MSGMAP* lMap = GetMessageMap(); lMap != nullptr; lMap = lMap->mBase != nullptr ? lMap->mBase() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* lEntry = lMap->mEntries; lEntry->mHandler != nullptr; ++lEntry) {
      if (lEntry->mMessage != aMessage) continue;
      // Both ends of the id range belong to it: an entry for 100 to 105 takes 105 but not 106.
      // Other messages are matched by number alone.
      if (lMatchesCode && (lEntry->mCode != aCode || aId < lEntry->mFirstId || aId > lEntry->mLastId)) continue;
      return lEntry;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT aId, int aCode, void*, void*) {
  const AFX_MSGMAP_ENTRY* lEntry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(aCode), aId);
  if (lEntry == nullptr) return FALSE;
  // Id and code are packed again because a map handler expects them in wParam, as in a real
  // WM_COMMAND.
  lEntry->mHandler(this, MAKEWPARAM(static_cast<WORD>(aId), static_cast<WORD>(aCode)), 0);
  return TRUE;
}

// ---- CWnd: objects and handles ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// A permanent object takes its window with it. A temporary wrapper is owned by the window's
// mTemporary, so it leaves the window alone when it is deleted. An object that is neither just
// drops its handle.
CWnd::~CWnd() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    TbWindow* lWindow = m_hWnd;
    if (lWindow->mPermanent == this) {
      // The object goes first: the window goes with it, without calling back into the object.
      lWindow->mPermanent = nullptr;
      // Cleared before the window goes, because the derived part of this object is already
      // destroyed and can no longer handle messages.
      m_hWnd = nullptr;
      ::DestroyWindow(lWindow);
    } else if (lWindow->mTemporary.get() != this) {
      m_hWnd = nullptr;
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND aWindow) {
  return IsWindow(aWindow) ? aWindow->mPermanent : nullptr;
}

// Prefers the permanent object; otherwise a wrapper suited to the window's kind is made once and
// kept in the window. Callers must not delete the result, nor keep it beyond the life of the
// window.
CWnd* CWnd::FromHandle(HWND aWindow) {
  if (!IsWindow(aWindow)) return nullptr;
  if (aWindow->mPermanent != nullptr) return aWindow->mPermanent;
  if (!aWindow->mTemporary) {
    aWindow->mTemporary.reset(tbmfcrt::MakeWrapper(aWindow->mKind));
    aWindow->mTemporary->m_hWnd = aWindow;
  }
  return aWindow->mTemporary.get();
}

// An object holds one window at a time, so it must be detached before it takes another. A
// permanent object the window already has would be replaced, which is why SubclassWindow checks
// for one first.
BOOL CWnd::Attach(HWND aWindow) {
  if (!IsWindow(aWindow) || m_hWnd != nullptr) return FALSE;
  m_hWnd = aWindow;
  aWindow->mPermanent = this;
  return TRUE;
}

// The window lives on without a permanent object, and the caller becomes responsible for the
// returned handle.
HWND CWnd::Detach() {
  HWND lWindow = m_hWnd;
  if (IsWindow(lWindow) && lWindow->mPermanent == this) lWindow->mPermanent = nullptr;
  m_hWnd = nullptr;
  return lWindow;
}

BOOL CWnd::SubclassWindow(HWND aWindow) {
  if (!IsWindow(aWindow) || aWindow->mPermanent != nullptr) return FALSE;
  return Attach(aWindow);
}

BOOL CWnd::SubclassDlgItem(UINT aId, CWnd* aParent) {
  if (aParent == nullptr) return FALSE;
  // An unknown id gives a null handle, which SubclassWindow turns into FALSE.
  return SubclassWindow(::GetDlgItem(aParent->m_hWnd, static_cast<int>(aId)));
}

BOOL CWnd::Create(LPCTSTR aClassName, LPCTSTR aWindowName, DWORD aStyle, const RECT& aRect, CWnd* aParent,
                  UINT aId) {
  return CreateEx(0, aClassName, aWindowName, aStyle, aRect, aParent, aId);
}

// Creates the window record, attaches this object, sends WM_CREATE and only then informs the
// backend. Attaching must come before the message, or a derived OnCreate would not be reached and
// could not add controls through m_hWnd.
BOOL CWnd::CreateEx(DWORD aExStyle, LPCTSTR aClassName, LPCTSTR aWindowName, DWORD aStyle, const RECT& aRect,
                    CWnd* aParent, UINT aId) {
  if (m_hWnd != nullptr) return FALSE;
  TbWindowKind lKind = tbmfcrt::KindOfClass(aClassName != nullptr ? aClassName : "", aStyle);
  bool lChild = (aStyle & WS_CHILD) != 0;
  TbWindow* lParent = aParent != nullptr ? aParent->m_hWnd : nullptr;
  if (lChild && !IsWindow(lParent)) return FALSE;
  // The same argument serves as parent for a WS_CHILD window and as owner for any other, so just
  // one of the two is passed.
  TbWindow* lWindow = tbmfcrt::CreateWindowState(lKind, lChild ? lParent : nullptr, lChild ? nullptr : lParent,
                                                 static_cast<int>(aId), aWindowName != nullptr ? aWindowName : "",
                                                 aStyle, aExStyle, CRect(aRect));
  Attach(lWindow);
  // Lives on the stack, so a handler may use the pointer only during WM_CREATE.
  CREATESTRUCT lCreate{lParent, aRect.right - aRect.left, aRect.bottom - aRect.top, aRect.left, aRect.top, aStyle,
                       aWindowName};
  // A handler refuses creation by returning -1; the window is then removed before the backend has
  // been told of its creation.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&lCreate)) == -1) {
    ::DestroyWindow(lWindow);
    return FALSE;
  }
  TbUi::Backend().WindowCreated(lWindow);
  if (lParent != nullptr) tbmfcrt::Changed(lParent);
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!IsWindow(m_hWnd)) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy() {}

// ---- CWnd: messages ----------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  return ::SendMessage(m_hWnd, aMessage, aWParam, aLParam);
}

BOOL CWnd::PostMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  return ::PostMessage(m_hWnd, aMessage, aWParam, aLParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// DefWindowProc runs only when no handler took the message; a handler that wants the default
// behaviour too calls Default.
LRESULT CWnd::WindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(aMessage, aWParam, aLParam, &lResult)) lResult = DefWindowProc(aMessage, aWParam, aLParam);
  return lResult;
}

BOOL CWnd::OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
  if (aMessage == WM_COMMAND) {
    // A command nobody handles returns FALSE here, so that it still reaches DefWindowProc.
    if (!OnCommand(aWParam, aLParam)) return FALSE;
    *aResult = 0;
    return TRUE;
  }
  if (aMessage == WM_NOTIFY) return OnNotify(aWParam, aLParam, aResult);
  // The zeros are placeholders, as code and id are compared for WM_COMMAND and WM_NOTIFY alone.
  const AFX_MSGMAP_ENTRY* lEntry = FindMessageEntry(aMessage, 0, 0);
  if (lEntry == nullptr) return FALSE;
  *aResult = lEntry->mHandler(this, aWParam, aLParam);
  return TRUE;
}

// For a control, lParam is set and the high word holds its notification: id 101 with EN_CHANGE
// looks for exactly that pair. TranslateAccelerator sends 1 in the high word with a zero lParam,
// which must still match a plain command entry.
BOOL CWnd::OnCommand(WPARAM aWParam, LPARAM aLParam) {
  // Menus and accelerators (no control) are plain commands, whatever the high word says.
  int lCode = aLParam == 0 ? static_cast<int>(CN_COMMAND) : HIWORD(aWParam);
  return OnCmdMsg(LOWORD(aWParam), lCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM aLParam, LRESULT* aResult) {
  const NMHDR* lHeader = reinterpret_cast<const NMHDR*>(aLParam);
  if (lHeader == nullptr) return FALSE;
  // Code and id come from the header, not from wParam, and the handler gets the header through
  // lParam.
  const AFX_MSGMAP_ENTRY* lEntry = FindMessageEntry(WM_NOTIFY, lHeader->code, static_cast<UINT>(lHeader->idFrom));
  if (lEntry == nullptr) return FALSE;
  *aResult = lEntry->mHandler(this, 0, aLParam);
  return TRUE;
}

// Supplies what happens when no handler answers. The window may be gone by the time a handler
// calls this through Default, hence the test.
LRESULT CWnd::DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  TbWindow* lWindow = m_hWnd;
  if (!IsWindow(lWindow)) return 0;
  switch (aMessage) {
    case WM_CONTEXTMENU:
    case WM_HELP:
      // A child that does not answer passes the request to its parent.
      if (lWindow->IsChild() && lWindow->mParent != nullptr) {
        return ::SendMessage(lWindow->mParent, aMessage, aWParam, aLParam);
      }
      return 0;
    case WM_SETTEXT:
      // The text is copied, so the sender's buffer need only last for the call; a null pointer
      // clears the text.
      lWindow->mText = aLParam != 0 ? reinterpret_cast<const char*>(aLParam) : "";
      tbmfcrt::Changed(lWindow);
      return TRUE;
    case WM_SETFONT:
      // Only whether the font is fixed pitch is remembered, not the font itself.
      lWindow->mFixedPitch = TbIsFixedPitchFont(reinterpret_cast<HFONT>(aWParam));
      if (aLParam != 0) tbmfcrt::Changed(lWindow);
      return 0;
    // Closing destroys by default, so a WM_CLOSE handler keeps the window open by not calling
    // Default.
    case WM_CLOSE:
      ::DestroyWindow(lWindow);
      return 0;
    case WM_GETMINMAXINFO:
    case WM_CREATE:
      return 0;
    default:
      return 0;
  }
}

// Repeats the message being handled with its original parameters, as recorded by SendMessage. A
// handler called directly, with no message of this window under way, gets 0.
LRESULT CWnd::Default() {
  const tbmfcrt::CurrentMessage* lMessage = tbmfcrt::GetCurrentMessage();
  if (lMessage == nullptr || lMessage->mWindow != m_hWnd) return 0;
  return DefWindowProc(lMessage->mMessage, lMessage->mWParam, lMessage->mLParam);
}

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE saves from controls into the object and FALSE fills the controls. A CUserException thrown
// during the exchange stops it and becomes FALSE; members transferred before that keep their new
// values.
BOOL CWnd::UpdateData(BOOL aSaveAndValidate) {
  if (!IsWindow(m_hWnd)) return FALSE;
  CDataExchange lExchange(this, aSaveAndValidate);
  try {
    DoDataExchange(&lExchange);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

// ---- CWnd: default handlers ---------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The arguments of these handlers are not passed on: Default takes the recorded message, so
// altering an argument before calling the base version has no effect.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

// ---- CWnd: texts and controls -------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR aText) { ::SetWindowText(m_hWnd, aText); }

void CWnd::GetWindowText(CString& aText) const {
  aText = IsWindow(m_hWnd) ? m_hWnd->mText.c_str() : "";
}

int CWnd::GetWindowText(LPTSTR aBuffer, int aSize) const { return ::GetWindowText(m_hWnd, aBuffer, aSize); }

int CWnd::GetWindowTextLength() const {
  return IsWindow(m_hWnd) ? static_cast<int>(m_hWnd->mText.size()) : 0;
}

void CWnd::SetDlgItemText(int aId, LPCTSTR aText) { ::SetWindowText(::GetDlgItem(m_hWnd, aId), aText); }

// A missing control gives an empty text and length 0, just as an empty control does.
int CWnd::GetDlgItemText(int aId, CString& aText) const {
  HWND lItem = ::GetDlgItem(m_hWnd, aId);
  aText = lItem != nullptr ? lItem->mText.c_str() : "";
  return aText.GetLength();
}

int CWnd::GetDlgItemText(int aId, LPTSTR aBuffer, int aSize) const {
  return ::GetWindowText(::GetDlgItem(m_hWnd, aId), aBuffer, aSize);
}

// Accepts one decimal number with blanks around it: " 42 " gives 42, while "42x" and an empty text
// fail. Failure also returns 0, so only aTranslated tells it from a real zero.
UINT CWnd::GetDlgItemInt(int aId, BOOL* aTranslated, BOOL aSigned) const {
  if (aTranslated != nullptr) *aTranslated = FALSE;
  HWND lItem = ::GetDlgItem(m_hWnd, aId);
  if (lItem == nullptr) return 0;
  const char* lText = lItem->mText.c_str();
  while (*lText == ' ' || *lText == '\t') ++lText;
  // Refuses a minus sign outright; otherwise "-0" would pass the range test below.
  if (!aSigned && *lText == '-') return 0;
  char* lEnd = nullptr;
  // strtoll reports overflow through errno and does not reset it on success, so an older error
  // would be mistaken for one.
  errno = 0;
  long long lValue = std::strtoll(lText, &lEnd, 10);
  if (lEnd == lText || errno != 0) return 0;
  while (*lEnd == ' ' || *lEnd == '\t') ++lEnd;
  if (*lEnd != '\0') return 0;
  // Signed values run from -2147483648 to 2147483647 and unsigned ones from 0 to 4294967295.
  if (aSigned ? (lValue < INT32_MIN || lValue > INT32_MAX) : (lValue < 0 || lValue > UINT32_MAX)) return 0;
  if (aTranslated != nullptr) *aTranslated = TRUE;
  // A negative result is returned as its bit pattern: -1 becomes 4294967295, and the caller casts
  // it back to int.
  return static_cast<UINT>(lValue);
}

void CWnd::SetDlgItemInt(int aId, UINT aValue, BOOL aSigned) {
  // The longest text, "-2147483648", needs 12 bytes with its terminator.
  char lText[16];
  if (aSigned) {
    std::snprintf(lText, sizeof(lText), "%d", static_cast<int>(aValue));
  } else {
    std::snprintf(lText, sizeof(lText), "%u", aValue);
  }
  SetDlgItemText(aId, lText);
}

// The result may be a temporary wrapper, unless an object was attached to the control.
CWnd* CWnd::GetDlgItem(int aId) const { return FromHandle(::GetDlgItem(m_hWnd, aId)); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

int CWnd::SetDlgCtrlID(int aId) {
  if (!IsWindow(m_hWnd)) return 0;
  int lPrevious = m_hWnd->mId;
  // Ids keep 16 bits because WM_COMMAND carries them in the low word of wParam: 65637 becomes 101.
  m_hWnd->mId = aId & 0xFFFF;
  return lPrevious;
}

// Sets the state in the record directly instead of sending the button a message.
void CWnd::CheckDlgButton(int aId, UINT aCheck) {
  HWND lButton = ::GetDlgItem(m_hWnd, aId);
  if (lButton == nullptr) return;
  lButton->mCheck = static_cast<int>(aCheck);
  tbmfcrt::Changed(lButton);
}

UINT CWnd::IsDlgButtonChecked(int aId) const {
  HWND lButton = ::GetDlgItem(m_hWnd, aId);
  return lButton != nullptr ? static_cast<UINT>(lButton->mCheck) : 0;
}

// Treats the ids from aFirst to aLast as one group, skipping ids without a control. If aCheck lies
// outside the range, the whole group ends up unchecked.
void CWnd::CheckRadioButton(int aFirst, int aLast, int aCheck) {
  for (int lId = aFirst; lId <= aLast; ++lId) CheckDlgButton(lId, lId == aCheck ? 1 : 0);
}

// The lowest checked id wins, and 0 means that none is checked.
int CWnd::GetCheckedRadioButton(int aFirst, int aLast) {
  for (int lId = aFirst; lId <= aLast; ++lId) {
    if (IsDlgButtonChecked(lId) != 0) return lId;
  }
  return 0;
}

// ---- CWnd: state and geometry -------------------------------------------------------------

BOOL CWnd::EnableWindow(BOOL aEnable) { return ::EnableWindow(m_hWnd, aEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int aCommand) { return ::ShowWindow(m_hWnd, aCommand); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return FALSE; }
BOOL CWnd::IsZoomed() const { return IsWindow(m_hWnd) && (m_hWnd->mStyle & WS_MAXIMIZE) != 0; }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

// Asks for the owner before the parent, the reverse of GetParent.
CWnd* CWnd::GetOwner() const {
  if (!IsWindow(m_hWnd)) return nullptr;
  return FromHandle(m_hWnd->mOwner != nullptr ? m_hWnd->mOwner : m_hWnd->mParent);
}

// Climbs only through child windows, so it stops at a dialog or popup and does not go on to its
// owner.
CWnd* CWnd::GetTopLevelParent() const {
  TbWindow* lWindow = m_hWnd;
  if (!IsWindow(lWindow)) return nullptr;
  while (lWindow->IsChild() && lWindow->mParent != nullptr) lWindow = lWindow->mParent;
  return FromHandle(lWindow);
}

CWnd* CWnd::GetWindow(UINT aCommand) const {
  TbWindow* lWindow = m_hWnd;
  if (!IsWindow(lWindow)) return nullptr;
  if (aCommand == GW_CHILD) {
    return lWindow->mChildren.empty() ? nullptr : FromHandle(lWindow->mChildren.front().get());
  }
  if (aCommand == GW_OWNER) return FromHandle(lWindow->mOwner);
  // A window without a parent has no list of siblings to search, so the remaining commands give
  // null.
  if (lWindow->mParent == nullptr) return nullptr;
  auto& lSiblings = lWindow->mParent->mChildren;
  auto lAt = std::find_if(lSiblings.begin(), lSiblings.end(), [lWindow](auto& aChild) { return aChild.get() == lWindow; });
  // The position in the parent's mChildren defines next and previous; both give null at the ends
  // of the list.
  size_t lIndex = static_cast<size_t>(lAt - lSiblings.begin());
  switch (aCommand) {
    case GW_HWNDFIRST:
      return FromHandle(lSiblings.front().get());
    case GW_HWNDLAST:
      return FromHandle(lSiblings.back().get());
    case GW_HWNDNEXT:
      return lIndex + 1 < lSiblings.size() ? FromHandle(lSiblings[lIndex + 1].get()) : nullptr;
    case GW_HWNDPREV:
      return lIndex > 0 ? FromHandle(lSiblings[lIndex - 1].get()) : nullptr;
    default:
      return nullptr;
  }
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() {}

LONG CWnd::GetWindowLong(int aIndex) const { return ::GetWindowLong(m_hWnd, aIndex); }
LONG CWnd::SetWindowLong(int aIndex, LONG aValue) { return ::SetWindowLong(m_hWnd, aIndex, aValue); }
DWORD CWnd::GetStyle() const { return IsWindow(m_hWnd) ? m_hWnd->mStyle : 0; }
DWORD CWnd::GetExStyle() const { return IsWindow(m_hWnd) ? m_hWnd->mExStyle : 0; }

// Removal comes before adding, so a bit named in both ends up set: style 5, removing 1 and adding
// 2, gives 6.
BOOL CWnd::ModifyStyle(DWORD aRemove, DWORD aAdd, UINT) {
  if (!IsWindow(m_hWnd)) return FALSE;
  m_hWnd->mStyle = (m_hWnd->mStyle & ~aRemove) | aAdd;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD aRemove, DWORD aAdd, UINT) {
  if (!IsWindow(m_hWnd)) return FALSE;
  m_hWnd->mExStyle = (m_hWnd->mExStyle & ~aRemove) | aAdd;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

void CWnd::GetWindowRect(LPRECT aRect) const { ::GetWindowRect(m_hWnd, aRect); }
void CWnd::GetClientRect(LPRECT aRect) const { ::GetClientRect(m_hWnd, aRect); }

void CWnd::MoveWindow(int aX, int aY, int aWidth, int aHeight, BOOL aRepaint) {
  ::MoveWindow(m_hWnd, aX, aY, aWidth, aHeight, aRepaint);
}

void CWnd::MoveWindow(const RECT* aRect, BOOL aRepaint) {
  if (aRect != nullptr) MoveWindow(aRect->left, aRect->top, aRect->right - aRect->left, aRect->bottom - aRect->top, aRepaint);
}

// The insert-after window is not used, so the stacking order stays as it is.
BOOL CWnd::SetWindowPos(const CWnd*, int aX, int aY, int aWidth, int aHeight, UINT aFlags) {
  if (!IsWindow(m_hWnd)) return FALSE;
  CRect lRect = m_hWnd->mRect;
  // Shifting moves all four edges, so the size survives SWP_NOSIZE: (10, 10, 110, 60) moved to
  // (30, 40) becomes (30, 40, 130, 90). The size step below starts from the moved corner, so it
  // has to come second.
  if ((aFlags & SWP_NOMOVE) == 0) lRect.OffsetRect(aX - lRect.left, aY - lRect.top);
  if ((aFlags & SWP_NOSIZE) == 0) {
    lRect.right = lRect.left + aWidth;
    lRect.bottom = lRect.top + aHeight;
  }
  ::MoveWindow(m_hWnd, lRect.left, lRect.top, lRect.Width(), lRect.Height(), TRUE);
  if ((aFlags & SWP_SHOWWINDOW) != 0) ShowWindow(SW_SHOW);
  return TRUE;
}

void CWnd::ScreenToClient(LPPOINT aPoint) const { ::ScreenToClient(m_hWnd, aPoint); }

// Both corners shift by the same origin, so the size stays: with the window at x 110, a left edge
// of 150 becomes 40.
void CWnd::ScreenToClient(LPRECT aRect) const {
  CPoint lOrigin = ScreenOrigin(m_hWnd);
  CRect* lRect = static_cast<CRect*>(aRect);
  lRect->OffsetRect(-lOrigin.x, -lOrigin.y);
}

void CWnd::ClientToScreen(LPPOINT aPoint) const { ::ClientToScreen(m_hWnd, aPoint); }

void CWnd::ClientToScreen(LPRECT aRect) const {
  CPoint lOrigin = ScreenOrigin(m_hWnd);
  CRect* lRect = static_cast<CRect*>(aRect);
  lRect->OffsetRect(lOrigin.x, lOrigin.y);
}

void CWnd::CenterWindow(CWnd* aAlternateOwner) {
  if (!IsWindow(m_hWnd)) return;
  // Over the owner when it is shown, else in the middle of the screen; always kept on the
  // screen it lands on, its caption first.
  TbWindow* lOwner = aAlternateOwner != nullptr ? aAlternateOwner->m_hWnd : m_hWnd->mOwner;
  while (IsWindow(lOwner) && lOwner->IsChild() && lOwner->mParent != nullptr) lOwner = lOwner->mParent;
  // Without an owner this is the work area of screen 0.
  CRect lWork = tbmfcrt::WorkAreaNear(lOwner);
  CRect lArea = lWork;
  if (IsWindow(lOwner) && lOwner->mKind != TbWindowKind::Desktop && lOwner->IsVisible()) ::GetWindowRect(lOwner, &lArea);
  const CRect lRect = m_hWnd->mRect;
  const CSize lFrame = tbmfcrt::FrameAllowance();
  // An owner at left 100 and 800 wide with a window 300 wide gives 100 + 250 = 350.
  LONG lLeft = lArea.left + (lArea.Width() - lRect.Width()) / 2;
  LONG lTop = lArea.top + (lArea.Height() - lRect.Height()) / 2;
  // The lower limit is applied last, so it wins for a window larger than the screen. With a work
  // area from 0 to 1000, a width of 1200 and a frame of 8, the inner limit is -208 and the result
  // 0, which keeps the left edge in view.
  lLeft = std::max<LONG>(lWork.left, std::min<LONG>(lLeft, lWork.right - lRect.Width() - lFrame.cx));
  lTop = std::max<LONG>(lWork.top, std::min<LONG>(lTop, lWork.bottom - lRect.Height() - lFrame.cy));
  MoveWindow(lLeft, lTop, lRect.Width(), lRect.Height());
}

// The screen is the one that contains the centre of the window, so a window lying across two
// screens belongs to the one under its middle. Screen 0 serves for null, the desktop, or a centre
// outside every screen.
CRect tbmfcrt::WorkAreaNear(HWND aWindow) {
  TbUiBackend& lBackend = TbUi::Backend();
  int lScreen = 0;
  if (IsWindow(aWindow) && aWindow->mKind != TbWindowKind::Desktop) {
    CRect lRect;
    ::GetWindowRect(aWindow, &lRect);
    const CPoint lCentre = lRect.CenterPoint();
    for (int lIndex = 0; lIndex < lBackend.GetScreenCount(); ++lIndex) {
      if (lBackend.GetScreenRect(lIndex).PtInRect(lCentre)) lScreen = lIndex;
    }
  }
  return lBackend.GetWorkArea(lScreen);
}

// Follows the font height, so a height of 16 gives 22.
int tbmfcrt::ScrollBarAllowance() { return TbUi::Backend().GetFontUnits().cy + 6; }

// Space added to a window's own size when it is kept on the screen: with a font height of 16 it is
// 8 wide and 44 high.
CSize tbmfcrt::FrameAllowance() {
  const CSize lUnits = TbUi::Backend().GetFontUnits();
  return CSize(8, 2 * lUnits.cy + 12);
}

void CWnd::Invalidate(BOOL) { tbmfcrt::Changed(m_hWnd); }
void CWnd::UpdateWindow() {}
// Switching redraw off does nothing here; switching it on reports a change, so that updates made
// meanwhile are shown.
void CWnd::SetRedraw(BOOL aRedraw) {
  if (aRedraw) tbmfcrt::Changed(m_hWnd);
}

UINT_PTR CWnd::SetTimer(UINT_PTR aId, UINT aElapse, TIMERPROC aProc) { return ::SetTimer(m_hWnd, aId, aElapse, aProc); }
BOOL CWnd::KillTimer(UINT_PTR aId) { return ::KillTimer(m_hWnd, aId); }

CMenu* CWnd::GetMenu() const { return IsWindow(m_hWnd) ? CMenu::FromHandle(m_hWnd->mMenu) : nullptr; }

BOOL CWnd::SetMenu(CMenu* aMenu) {
  if (!IsWindow(m_hWnd)) return FALSE;
  // The window holds the menu handle, not the CMenu object; null takes the menu away.
  m_hWnd->mMenu = aMenu != nullptr ? aMenu->m_hMenu : nullptr;
  tbmfcrt::Changed(m_hWnd);
  return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL aRevert) const {
  if (!IsWindow(m_hWnd) || (m_hWnd->mStyle & WS_SYSMENU) == 0) return nullptr;
  return TbSystemMenuOf(m_hWnd, aRevert != FALSE);
}

void CWnd::DrawMenuBar() { tbmfcrt::Changed(m_hWnd); }
// A null font is sent as a null handle, which counts as not fixed pitch.
void CWnd::SetFont(CFont* aFont, BOOL aRedraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(aFont != nullptr ? aFont->m_hObject : nullptr), aRedraw);
}

namespace {

struct StockFont {
  int mObject;
  bool mFixedPitch;
};
// The address of a row is the font handle: GetStockObject hands it out and TbIsFixedPitchFont
// recognises it. The table must therefore stay a single static array.
constexpr StockFont kStockFonts[] = {{OEM_FIXED_FONT, true},        {ANSI_FIXED_FONT, true}, {ANSI_VAR_FONT, false},
                                     {SYSTEM_FONT, false},          {DEVICE_DEFAULT_FONT, false},
                                     {SYSTEM_FIXED_FONT, true},     {DEFAULT_GUI_FONT, false}};

}  // namespace

// The cast only satisfies the handle type; the rows are constant and must not be written through
// it. An object that is not in the table gives null.
HGDIOBJ GetStockObject(int aObject) {
  for (const StockFont& lFont : kStockFonts) {
    if (lFont.mObject == aObject) return const_cast<StockFont*>(&lFont);
  }
  return nullptr;
}

// Compares addresses without reading through the handle, so null or a foreign handle is acceptable
// and gives false.
bool TbIsFixedPitchFont(HFONT aFont) {
  for (const StockFont& lFont : kStockFonts) {
    if (&lFont == aFont) return lFont.mFixedPitch;
  }
  return false;
}

// All windows share this one object, so it does not tell which font SetFont chose.
CFont* CWnd::GetFont() const {
  static CFont sDialogFont;
  return &sDialogFont;
}

HICON CWnd::SetIcon(HICON, BOOL) { return nullptr; }

void CWnd::DragAcceptFiles(BOOL aAccept) {
  if (aAccept) {
    ModifyStyleEx(0, WS_EX_ACCEPTFILES);
  } else {
    ModifyStyleEx(WS_EX_ACCEPTFILES, 0);
  }
}

// ---- Window functions on handles ---------------------------------------------------------

LRESULT SendMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  // Must come first: the message has to be handled by the window's own thread, and FromHandle
  // below could create a wrapper from this one.
  if (tbmfcrt::IsOtherThreadsWindow(aWindow)) return tbmfcrt::SendToOtherThread(aWindow, aMessage, aWParam, aLParam);
  CWnd* lTarget = CWnd::FromHandle(aWindow);
  if (lTarget == nullptr) return 0;
  // Records the message for the time of the call; without it Default would have nothing to repeat.
  tbmfcrt::CurrentMessageScope lScope(aWindow, aMessage, aWParam, aLParam);
  return lTarget->WindowProc(aMessage, aWParam, aLParam);
}

BOOL DestroyWindow(HWND aWindow) {
  if (!IsWindow(aWindow)) return FALSE;
  tbmfcrt::DestroyWindowTree(aWindow);
  return TRUE;
}

HWND GetDlgItem(HWND aDialog, int aId) {
  if (!IsWindow(aDialog)) return nullptr;
  return aDialog->FindDescendant(aId);
}

int GetDlgCtrlID(HWND aWindow) { return IsWindow(aWindow) ? aWindow->mId : 0; }

// Gives the owner of a window that has no parent, as Win32 does for popups.
HWND GetParent(HWND aWindow) {
  if (!IsWindow(aWindow)) return nullptr;
  return aWindow->mParent != nullptr ? aWindow->mParent : aWindow->mOwner;
}

HWND GetFocus() { return gFocus; }

// Moves the focus and tells the old window, the backend and the new window, in that order. Null
// takes the focus away, while a dead handle changes nothing.
HWND SetFocus(HWND aWindow) {
  HWND lPrevious = gFocus;
  if (aWindow != nullptr && !IsWindow(aWindow)) return lPrevious;
  // Returning early spares handlers a loss and gain of focus when nothing changes.
  if (lPrevious == aWindow) return lPrevious;
  // Stored before any message goes out, so a WM_KILLFOCUS handler that asks GetFocus already sees
  // the new window.
  gFocus = aWindow;
  if (IsWindow(lPrevious)) {
    SendMessage(lPrevious, WM_KILLFOCUS, reinterpret_cast<WPARAM>(aWindow), 0);
    if (IsEdit(lPrevious)) tbmfcrt::NotifyParent(lPrevious, EN_KILLFOCUS);
  }
  TbUi::Backend().FocusChanged(aWindow);
  // Tested again because a handler of the losing window may have destroyed this one.
  if (IsWindow(aWindow)) {
    SendMessage(aWindow, WM_SETFOCUS, reinterpret_cast<WPARAM>(lPrevious), 0);
    if (IsEdit(aWindow)) tbmfcrt::NotifyParent(aWindow, EN_SETFOCUS);
  }
  return lPrevious;
}

namespace {
// Read by other threads (an adapter's error box names its owner).
std::atomic<HWND> gForeground{nullptr};
}  // namespace

void tbmfcrt::ForgetFocus(TbWindow* aWindow) {
  if (gFocus == aWindow) gFocus = nullptr;
  // A failed exchange overwrites its first argument, so it works on a copy. The exchange clears
  // the foreground only if it still names this window and cannot wipe out one set by another
  // thread meanwhile.
  HWND lDestroyed = aWindow;
  gForeground.compare_exchange_strong(lDestroyed, nullptr);
}

BOOL SetForegroundWindow(HWND aWindow) {
  if (!IsWindow(aWindow)) return FALSE;
  gForeground = aWindow;
  return TRUE;
}

HWND GetForegroundWindow() {
  // Read once, so that the handle tested is also the handle returned even if another thread
  // changes it in between.
  HWND lWindow = gForeground;
  return IsWindow(lWindow) ? lWindow : nullptr;
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE goes
// out only on a real change and after the style is stored, so a handler reads the new state.
BOOL EnableWindow(HWND aWindow, BOOL aEnable) {
  if (!IsWindow(aWindow)) return FALSE;
  BOOL lWasDisabled = aWindow->IsEnabled() ? FALSE : TRUE;
  DWORD lStyle = aEnable ? aWindow->mStyle & ~WS_DISABLED : aWindow->mStyle | WS_DISABLED;
  if (lStyle != aWindow->mStyle) {
    aWindow->mStyle = lStyle;
    tbmfcrt::Changed(aWindow);
    SendMessage(aWindow, WM_ENABLE, aEnable ? TRUE : FALSE, 0);
  }
  return lWasDisabled;
}

BOOL IsWindowEnabled(HWND aWindow) { return IsWindow(aWindow) && aWindow->IsEnabled(); }

// Returns the earlier visibility. SW_SHOW keeps a maximized window maximized, while SW_RESTORE and
// SW_SHOWNORMAL clear that bit. A command that leaves the style unchanged sends no message.
BOOL ShowWindow(HWND aWindow, int aCommand) {
  if (!IsWindow(aWindow)) return FALSE;
  BOOL lWasVisible = aWindow->IsVisible() ? TRUE : FALSE;
  DWORD lStyle = aWindow->mStyle;
  if (aCommand == SW_HIDE) {
    lStyle &= ~WS_VISIBLE;
  } else {
    lStyle |= WS_VISIBLE;
    if (aCommand == SW_MAXIMIZE) lStyle |= WS_MAXIMIZE;
    if (aCommand == SW_RESTORE || aCommand == SW_SHOWNORMAL) lStyle &= ~WS_MAXIMIZE;
  }
  if (lStyle != aWindow->mStyle) {
    aWindow->mStyle = lStyle;
    tbmfcrt::Changed(aWindow);
    SendMessage(aWindow, WM_SHOWWINDOW, aCommand != SW_HIDE ? TRUE : FALSE, 0);
  }
  return lWasVisible;
}

// A window counts as visible only if its parents are visible too, so a shown control in a hidden
// dialog gives FALSE.
BOOL IsWindowVisible(HWND aWindow) {
  if (!IsWindow(aWindow)) return FALSE;
  for (const TbWindow* lWindow = aWindow; lWindow != nullptr; lWindow = lWindow->mParent) {
    if (!lWindow->IsVisible()) return FALSE;
  }
  return TRUE;
}

// Goes through WM_SETTEXT rather than writing the record, so that a class can react to the new
// text in its message map.
BOOL SetWindowText(HWND aWindow, LPCTSTR aText) {
  if (!IsWindow(aWindow)) return FALSE;
  SendMessage(aWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(aText != nullptr ? aText : ""));
  // An edit tells its parent about every change of its text, a multi-line edit only about
  // the user's.
  if (IsWindow(aWindow) && IsEdit(aWindow) && (aWindow->mStyle & ES_MULTILINE) == 0) {
    tbmfcrt::NotifyParent(aWindow, EN_UPDATE);
    tbmfcrt::NotifyParent(aWindow, EN_CHANGE);
  }
  return TRUE;
}

int GetWindowText(HWND aWindow, LPTSTR aBuffer, int aSize) {
  if (aBuffer == nullptr || aSize <= 0) return 0;
  aBuffer[0] = '\0';
  if (!IsWindow(aWindow)) return 0;
  // Leaves room for the terminator: "hello" into 4 bytes gives "hel" and returns 3.
  size_t lCount = std::min(aWindow->mText.size(), static_cast<size_t>(aSize - 1));
  std::memcpy(aBuffer, aWindow->mText.data(), lCount);
  aBuffer[lCount] = '\0';
  return static_cast<int>(lCount);
}

LONG_PTR GetWindowLongPtr(HWND aWindow, int aIndex) {
  if (!IsWindow(aWindow)) return 0;
  switch (aIndex) {
    case GWL_STYLE:
      return static_cast<LONG_PTR>(aWindow->mStyle);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(aWindow->mExStyle);
    case GWL_ID:
      return aWindow->mId;
    case GWL_USERDATA:
      return aWindow->mUserData;
    default:
      return 0;
  }
}

// Returns the previous value. As 0 also stands for a dead window or an unknown index, it does not
// prove failure.
LONG_PTR SetWindowLongPtr(HWND aWindow, int aIndex, LONG_PTR aValue) {
  if (!IsWindow(aWindow)) return 0;
  LONG_PTR lPrevious = GetWindowLongPtr(aWindow, aIndex);
  switch (aIndex) {
    case GWL_STYLE:
      aWindow->mStyle = static_cast<DWORD>(aValue);
      break;
    case GWL_EXSTYLE:
      aWindow->mExStyle = static_cast<DWORD>(aValue);
      break;
    case GWL_ID:
      // Cut to 16 bits for the same reason as in SetDlgCtrlID.
      aWindow->mId = static_cast<int>(aValue) & 0xFFFF;
      break;
    case GWL_USERDATA:
      aWindow->mUserData = aValue;
      break;
    default:
      return 0;
  }
  tbmfcrt::Changed(aWindow);
  return lPrevious;
}

LONG GetWindowLong(HWND aWindow, int aIndex) { return static_cast<LONG>(GetWindowLongPtr(aWindow, aIndex)); }

LONG SetWindowLong(HWND aWindow, int aIndex, LONG aValue) {
  // Styles pass through DWORD so that the top bit is not sign-extended where LONG_PTR has 64 bits:
  // WS_POPUP stays 0x80000000. Other values keep their sign, so a user value of -1 remains -1.
  LONG_PTR lValue = aIndex == GWL_STYLE || aIndex == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(aValue))
                                                                 : static_cast<LONG_PTR>(aValue);
  return static_cast<LONG>(SetWindowLongPtr(aWindow, aIndex, lValue));
}

// Gives screen coordinates, whereas mRect is relative to the parent.
BOOL GetWindowRect(HWND aWindow, LPRECT aRect) {
  if (!IsWindow(aWindow) || aRect == nullptr) return FALSE;
  CPoint lOrigin = ScreenOrigin(aWindow);
  *aRect = CRect(lOrigin, aWindow->mRect.Size());
  return TRUE;
}

// The client area has the full size of mRect, with no frame subtracted and its origin at (0, 0).
BOOL GetClientRect(HWND aWindow, LPRECT aRect) {
  if (!IsWindow(aWindow) || aRect == nullptr) return FALSE;
  *aRect = CRect(0, 0, aWindow->mRect.Width(), aWindow->mRect.Height());
  return TRUE;
}

BOOL MoveWindow(HWND aWindow, int aX, int aY, int aWidth, int aHeight, BOOL) {
  if (!IsWindow(aWindow)) return FALSE;
  CRect lRect(aX, aY, aX + aWidth, aY + aHeight);
  // Compared before the new rectangle is stored. A pure move sends no WM_SIZE, and a WM_SIZE
  // handler that lays out controls already reads the new size.
  bool lResized = lRect.Size() != aWindow->mRect.Size();
  aWindow->mRect = lRect;
  tbmfcrt::Changed(aWindow);
  if (lResized) {
    SendMessage(aWindow, WM_SIZE, SIZE_RESTORED,
                MAKELONG(static_cast<WORD>(aWidth), static_cast<WORD>(aHeight)));
  }
  return TRUE;
}

BOOL ScreenToClient(HWND aWindow, LPPOINT aPoint) {
  if (!IsWindow(aWindow) || aPoint == nullptr) return FALSE;
  CPoint lOrigin = ScreenOrigin(aWindow);
  aPoint->x -= lOrigin.x;
  aPoint->y -= lOrigin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND aWindow, LPPOINT aPoint) {
  if (!IsWindow(aWindow) || aPoint == nullptr) return FALSE;
  CPoint lOrigin = ScreenOrigin(aWindow);
  aPoint->x += lOrigin.x;
  aPoint->y += lOrigin.y;
  return TRUE;
}

BOOL TranslateAccelerator(HWND aWindow, HACCEL aTable, MSG* aMessage) {
  if (aTable == nullptr || aMessage == nullptr || !IsWindow(aWindow)) return FALSE;
  if (aMessage->message != WM_KEYDOWN && aMessage->message != WM_SYSKEYDOWN) return FALSE;
  // GetKeyState is negative while a key is down; the bits are collected in the form the table
  // entries use.
  BYTE lHeld = static_cast<BYTE>((GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) |
                                 (GetKeyState(VK_MENU) < 0 ? FALT : 0));
  for (const TbAccelerator& lEntry : aTable->mEntries) {
    if (lEntry.mKey != aMessage->wParam) continue;
    // The modifiers must match exactly, so Ctrl+Shift+S does not trigger an entry for Ctrl+S.
    if ((lEntry.mFlags & (FCONTROL | FSHIFT | FALT)) != lHeld) continue;
    // The command is sent at once, and TRUE means that the key was used up, whether or not a
    // handler took the command.
    SendMessage(aWindow, WM_COMMAND, MAKEWPARAM(lEntry.mCommand, 1), 0);
    return TRUE;
  }
  return FALSE;
}

BOOL GetCursorPos(LPPOINT aPoint) {
  if (aPoint == nullptr) return FALSE;
  *aPoint = gCursor;
  return TRUE;
}

BOOL SetCursorPos(int aX, int aY) {
  gCursor = POINT{aX, aY};
  return TRUE;
}

// Index 0xFFFFFFFF asks for the number of paths, and a null buffer for the length of one. That
// length excludes the terminator, so a caller allocates one byte more; a shorter buffer receives a
// cut but terminated path.
UINT DragQueryFile(HDROP aDrop, UINT aIndex, LPTSTR aBuffer, UINT aSize) {
  if (aDrop == nullptr) return 0;
  if (aIndex == 0xFFFFFFFFu) return static_cast<UINT>(aDrop->mPaths.size());
  if (aIndex >= aDrop->mPaths.size()) return 0;
  const std::string& lPath = aDrop->mPaths[aIndex];
  if (aBuffer == nullptr || aSize == 0) return static_cast<UINT>(lPath.size());
  size_t lCount = std::min(lPath.size(), static_cast<size_t>(aSize - 1));
  std::memcpy(aBuffer, lPath.data(), lCount);
  aBuffer[lCount] = '\0';
  return static_cast<UINT>(lCount);
}

void DragFinish(HDROP) {}

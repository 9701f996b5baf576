// Message maps: a class that handles messages declares DECLARE_MESSAGE_MAP() and lists its
// handlers between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP, as MFC code does. Each entry holds a
// captureless lambda that calls the handler on the class, so the handler's signature is checked
// by the compiler. Lookups walk the class's map, then its base's.
#pragma once

#include "MfcTypes.h"

class CCmdTarget;
// Incomplete here, which is enough for the alias below. The macros that call CWnd::FromHandle or
// build a CPoint are expanded in the file that writes the map, so that file must include the full
// window classes.
class CWnd;
using CScrollBar = CWnd;  // scroll notifications hand over the control that sent them

using TbMessageHandler = LRESULT (*)(CCmdTarget* aTarget, WPARAM aWParam, LPARAM aLParam);

// One row of a map. The macros below fill it by position, so the field order must stay as it is.
// Rows for plain window messages leave the code and both identifiers at 0.
struct AFX_MSGMAP_ENTRY {
  UINT mMessage;  // WM_COMMAND and WM_NOTIFY entries also match mCode and the identifier range
  UINT mCode;
  // First and last are both part of the range: an entry for a single identifier stores the same
  // value in both fields.
  UINT mFirstId;
  UINT mLastId;
  TbMessageHandler mHandler;
};

// One class's table and the link to its base's table, which together form the chain that a lookup
// follows.
struct AFX_MSGMAP {
  // A function instead of a pointer to the map, so a class's map can be built without its base's
  // map existing yet; the base's map is fetched only when this is called.
  const AFX_MSGMAP* (*mBase)();
  const AFX_MSGMAP_ENTRY* mEntries;  // ends with an entry whose handler is null
};

// Only WM_COMMAND codes 0 (menu, accelerator, button click) route on to the owners and the
// application.
inline constexpr UINT CN_COMMAND = 0;

// Root of the classes that have message maps. Handlers receive their object as a pointer to this
// type and cast it down statically, so a class with a map must not derive from it virtually.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Runs the handler of command aId with notification aCode; true when one ran.
  virtual BOOL OnCmdMsg(UINT aId, int aCode, void* aExtra, void* aHandlerInfo);
  // The entry of this object's maps for a message; null when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT aMessage, UINT aCode, UINT aId) const;

  // The static form names the map of one particular class and is what a derived map stores as its
  // base link. The virtual form returns the map of the object's actual class, where a lookup has
  // to start.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Leaves the access at protected, so members declared after it in the class are protected unless
// another access label follows.
#define DECLARE_MESSAGE_MAP()                  \
 protected:                                    \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens the body of GetThisMessageMap and leaves the entry array unfinished; the entries and
// END_MESSAGE_MAP must follow directly. Since the lambdas are written inside a member function,
// they may call the class's private and protected handlers. The two aliases serve TB_THIS and
// END_MESSAGE_MAP.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY sEntries[] = {
// Adds the row with a null handler that ends the table, which also keeps the array from being
// empty when a class lists no handlers, then closes the function opened by BEGIN_MESSAGE_MAP.
#define END_MESSAGE_MAP()                                                        \
  {0, 0, 0, 0, nullptr}};                                                        \
  static const AFX_MSGMAP sMap = {&TheBaseClass::GetThisMessageMap, &sEntries[0]}; \
  return &sMap;                                                                  \
  }

// The body may use aTarget, aW and aL. A comma in it must stand inside parentheses, or the
// preprocessor takes it as the start of a second argument. The lambda must stay captureless to
// convert to TbMessageHandler.
#define TB_HANDLER(aBody) \
  [](CCmdTarget* aTarget, [[maybe_unused]] WPARAM aW, [[maybe_unused]] LPARAM aL) -> LRESULT { aBody }
// Unchecked cast: it holds because an entry is reached through the maps of the target's own class
// or its bases.
#define TB_THIS static_cast<ThisClass*>(aTarget)

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, fn) \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), TB_HANDLER(TB_THIS->fn(); return 0;)},
// The handler is told which command ran, taken from the low word of aW: with a range of 100 to
// 109, command 103 calls fn(103).
#define ON_COMMAND_RANGE(first, last, fn)                                            \
  {WM_COMMAND, CN_COMMAND, static_cast<UINT>(first), static_cast<UINT>(last),        \
   TB_HANDLER(TB_THIS->fn(static_cast<UINT>(LOWORD(aW))); return 0;)},
// The handler gets neither the code nor the identifier; use ON_CONTROL_RANGE when one handler must
// tell several controls apart.
#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), TB_HANDLER(TB_THIS->fn(); return 0;)},
#define ON_CONTROL_RANGE(code, first, last, fn)                                       \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), \
   TB_HANDLER(TB_THIS->fn(static_cast<UINT>(LOWORD(aW))); return 0;)},
// BN_CLICKED is 0, the same as CN_COMMAND, so this makes the same entry as ON_COMMAND.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// Notifications of common controls (WM_NOTIFY); the handler sets *aResult.
#define ON_NOTIFY(code, id, fn)                                                          \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),     \
   TB_HANDLER(LRESULT lResult = 0; TB_THIS->fn(reinterpret_cast<NMHDR*>(aL), &lResult); return lResult;)},
// The identifier passed on comes from the notification header, not from aW. lResult starts at 0,
// so a handler that does not set it answers 0.
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                 \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),       \
   TB_HANDLER(LRESULT lResult = 0; NMHDR* lHeader = reinterpret_cast<NMHDR*>(aL);               \
              TB_THIS->fn(static_cast<UINT>(lHeader->idFrom), lHeader, &lResult); return lResult;)},

// Any message, user messages included: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) \
  {static_cast<UINT>(message), 0, 0, 0, TB_HANDLER(return TB_THIS->fn(aW, aL);)},

// Window messages with their usual handlers.
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, TB_HANDLER(return TB_THIS->OnCreate(reinterpret_cast<LPCREATESTRUCT>(aL));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, TB_HANDLER(TB_THIS->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, TB_HANDLER(TB_THIS->OnClose(); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, TB_HANDLER(TB_THIS->OnTimer(static_cast<UINT_PTR>(aW)); return 0;)},
// aL packs the width in its low word and the height in its high word; aW is the kind of resize.
#define ON_WM_SIZE()                                                                          \
  {WM_SIZE, 0, 0, 0, TB_HANDLER(TB_THIS->OnSize(static_cast<UINT>(aW), static_cast<short>(LOWORD(aL)), \
                                                static_cast<short>(HIWORD(aL))); return 0;)},
#define ON_WM_SHOWWINDOW() \
  {WM_SHOWWINDOW, 0, 0, 0, TB_HANDLER(TB_THIS->OnShowWindow(aW != 0, static_cast<UINT>(aL)); return 0;)},
// The casts to short keep the sign: a menu asked for from the keyboard carries -1 in aL, so both
// words are 0xFFFF and the handler gets the point (-1, -1).
#define ON_WM_CONTEXTMENU()                                                          \
  {WM_CONTEXTMENU, 0, 0, 0,                                                          \
   TB_HANDLER(TB_THIS->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(aW)),   \
                                     CPoint(static_cast<short>(LOWORD(aL)),          \
                                            static_cast<short>(HIWORD(aL)))); return 0;)},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, TB_HANDLER(return TB_THIS->OnHelpInfo(reinterpret_cast<HELPINFO*>(aL));)},
// aW holds the scroll code in its low word and the position in its high word, so the position has
// only 16 bits; a handler that needs a larger one must ask the control. aL is the handle of the
// control that sent it.
#define ON_WM_HSCROLL()                                                                        \
  {WM_HSCROLL, 0, 0, 0,                                                                        \
   TB_HANDLER(TB_THIS->OnHScroll(LOWORD(aW), HIWORD(aW), CWnd::FromHandle(reinterpret_cast<HWND>(aL))); \
              return 0;)},
#define ON_WM_VSCROLL()                                                                        \
  {WM_VSCROLL, 0, 0, 0,                                                                        \
   TB_HANDLER(TB_THIS->OnVScroll(LOWORD(aW), HIWORD(aW), CWnd::FromHandle(reinterpret_cast<HWND>(aL))); \
              return 0;)},
// Shared by the mouse messages whose aW is just the key flags. Coordinates are signed: a low word
// of 0xFFF6 becomes x = -10, as happens when a captured mouse moves left of the window.
#define TB_MOUSE_ENTRY(message, fn)                                                        \
  {message, 0, 0, 0,                                                                       \
   TB_HANDLER(TB_THIS->fn(static_cast<UINT>(aW), CPoint(static_cast<short>(LOWORD(aL)),    \
                                                        static_cast<short>(HIWORD(aL)))); return 0;)},
#define ON_WM_MOUSEMOVE() TB_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() TB_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() TB_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() TB_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() TB_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() TB_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
// Not a TB_MOUSE_ENTRY because aW also carries the wheel movement in its high word, which is
// signed: 0xFF88 becomes -120, one notch towards the user. The handler's own return value is the
// answer to the message.
#define ON_WM_MOUSEWHEEL()                                                                  \
  {WM_MOUSEWHEEL, 0, 0, 0,                                                                  \
   TB_HANDLER(return TB_THIS->OnMouseWheel(LOWORD(aW), static_cast<short>(HIWORD(aW)),      \
                                           CPoint(static_cast<short>(LOWORD(aL)),           \
                                                  static_cast<short>(HIWORD(aL))));)},
// Splits aL into the repeat count (low 16 bits) and the key flags (next 16 bits): 0x001C0001 gives
// a count of 1 and flags of 0x1C.
#define ON_WM_KEYDOWN()                                                                 \
  {WM_KEYDOWN, 0, 0, 0,                                                                 \
   TB_HANDLER(TB_THIS->OnKeyDown(static_cast<UINT>(aW), static_cast<UINT>(aL & 0xFFFF), \
                                 static_cast<UINT>((aL >> 16) & 0xFFFF)); return 0;)},
// The handler changes the limits in place through the pointer; nothing else carries them back.
#define ON_WM_GETMINMAXINFO() \
  {WM_GETMINMAXINFO, 0, 0, 0, TB_HANDLER(TB_THIS->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(aL)); return 0;)},
#define ON_WM_DROPFILES() \
  {WM_DROPFILES, 0, 0, 0, TB_HANDLER(TB_THIS->OnDropFiles(reinterpret_cast<HDROP>(aW)); return 0;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, TB_HANDLER(TB_THIS->OnPaint(); return 0;)},
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, TB_HANDLER(TB_THIS->OnSysCommand(static_cast<UINT>(aW), aL); return 0;)},

// What OnCreate receives through ON_WM_CREATE. It has only some of the Win32 fields, and width and
// x come before height and y, the reverse of Win32, so fill it by field name and not by position.
struct CREATESTRUCT {
  HWND hwndParent;
  int cx;
  int cy;
  int x;
  int y;
  DWORD style;
  const char* lpszName;
};
using LPCREATESTRUCT = CREATESTRUCT*;
using HDROP = struct TbDropFiles*;

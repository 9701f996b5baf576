// The window types, messages, notification codes and styles the dialogs of the system are
// written with. Values are those of the Windows user interface, so code that compares a
// message number ("a keyboard message, 0x100 to 0x108") keeps working.
#pragma once

#include <cstdint>

#include "Win32Types.h"

// Gives dialog code one vocabulary: handle types, geometry classes, and the numbers for messages,
// notifications and styles. A message travels as a UINT with a WPARAM and an LPARAM; MAKEWPARAM
// and MAKELONG pack two 16-bit values into one word, and LOWORD and HIWORD take them apart again.
// HWND, HMENU, HINSTANCE and HACCEL point to different struct types that are only declared here,
// so the compiler refuses one in place of another, while HICON and HCURSOR are both void* and mix
// freely. Many constants share a value, so a number has meaning only together with the message,
// control kind or style word it came from.
struct TbWindow;  // the model of one window (MfcWindowState.h)
using HWND = TbWindow*;
using HMENU = struct TbMenuState*;
using HINSTANCE = struct AFX_MODULE_STATE*;
using HACCEL = const struct TbAcceleratorTable*;
using HICON = void*;
using HCURSOR = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using COLORREF = DWORD;
using TCHAR = char;
using LPCTSTR = const char*;
using LPTSTR = char*;
using LPCSTR = const char*;
using LPSTR = char*;

// Texts are single-byte here (TCHAR is char), so the macro leaves its literal as it is, with no
// wide prefix.
#define _T(aText) aText
#define TEXT(aText) aText

constexpr WORD LOWORD(DWORD_PTR aValue) { return static_cast<WORD>(aValue & 0xFFFF); }
// Bits above the low 32 are dropped, so a sign-extended LPARAM gives the same word. For 0x030003E8
// this returns 0x0300, and LOWORD returns 0x03E8.
constexpr WORD HIWORD(DWORD_PTR aValue) { return static_cast<WORD>((aValue >> 16) & 0xFFFF); }
// Each half is widened to DWORD before the shift; a WORD would be promoted to int, and a high word
// of 0x8000 or more would reach the sign bit. MAKEWPARAM(1000, EN_CHANGE) is 0x030003E8:
// identifier 1000 below, code 0x0300 above.
constexpr WPARAM MAKEWPARAM(WORD aLow, WORD aHigh) {
  return static_cast<WPARAM>(static_cast<DWORD>(aLow) | (static_cast<DWORD>(aHigh) << 16));
}
// Packs like MAKEWPARAM, but the result is signed: with a 32-bit LONG, a high word of 0x8000 or
// more makes it negative. MAKELONG(0, 0xFFFF) is -65536, from which HIWORD still recovers 0xFFFF.
constexpr LONG MAKELONG(WORD aLow, WORD aHigh) {
  return static_cast<LONG>(static_cast<DWORD>(aLow) | (static_cast<DWORD>(aHigh) << 16));
}
// Red sits in the lowest byte, the reverse of the usual 0xRRGGBB notation: RGB(255, 128, 0) is
// 0x000080FF. Swap red and blue when handing a color to an interface that expects red on top.
constexpr COLORREF RGB(BYTE aRed, BYTE aGreen, BYTE aBlue) {
  return static_cast<COLORREF>(aRed) | (static_cast<COLORREF>(aGreen) << 8) |
         (static_cast<COLORREF>(aBlue) << 16);
}
constexpr BYTE GetRValue(COLORREF aColor) { return static_cast<BYTE>(aColor & 0xFF); }
constexpr BYTE GetGValue(COLORREF aColor) { return static_cast<BYTE>((aColor >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF aColor) { return static_cast<BYTE>((aColor >> 16) & 0xFF); }

// POINT, SIZE and RECT have no initializers, so a plain local one starts with indeterminate
// values; CPoint, CSize and CRect start at zero.
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// Adds no data to POINT, so copying a CPoint into a POINT loses nothing; the constructor from
// POINT makes the way back implicit.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int aX, int aY) : POINT{aX, aY} {}
  CPoint(POINT aPoint) : POINT(aPoint) {}
  bool operator==(const CPoint& aOther) const { return x == aOther.x && y == aOther.y; }
  CPoint operator-(const CPoint& aOther) const { return CPoint(x - aOther.x, y - aOther.y); }
  CPoint operator+(const CPoint& aOther) const { return CPoint(x + aOther.x, y + aOther.y); }
  void Offset(int aX, int aY) { x += aX, y += aY; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int aX, int aY) : SIZE{aX, aY} {}
  bool operator==(const CSize& aOther) const { return cx == aOther.cx && cy == aOther.cy; }
};

// A rectangle whose right and bottom edges lie just outside it, so that width is simply right -
// left. Nothing here puts the edges in order: an inverted rectangle keeps its values and reports a
// negative Width or Height.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int aLeft, int aTop, int aRight, int aBottom) : RECT{aLeft, aTop, aRight, aBottom} {}
  CRect(const RECT& aRect) : RECT(aRect) {}
  // The far corner is the near one plus the size: (10, 20) with size 30 x 40 gives right 40 and
  // bottom 60.
  CRect(POINT aTopLeft, SIZE aSize)
      : RECT{aTopLeft.x, aTopLeft.y, aTopLeft.x + aSize.cx, aTopLeft.y + aSize.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half, towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Inverted rectangles count as empty too, not just those of zero width or height.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  // The left and top edges belong to the rectangle, the right and bottom ones do not: (0, 0, 10,
  // 10) contains (9, 9) but not (10, 9). Neighbors sharing an edge therefore never both claim a
  // point, and an empty rectangle contains none.
  bool PtInRect(POINT aPoint) const {
    return aPoint.x >= left && aPoint.x < right && aPoint.y >= top && aPoint.y < bottom;
  }
  void OffsetRect(int aX, int aY) { left += aX, right += aX, top += aY, bottom += aY; }
  // Every side moves outwards, so the width grows by twice aX: (10, 10, 20, 20) inflated by 2, 3
  // becomes (8, 7, 22, 23), which is 14 x 16.
  void InflateRect(int aX, int aY) { left -= aX, right += aX, top -= aY, bottom += aY; }
  // There is no stop at zero: a width of 10 deflated by 6 becomes -2, so check IsRectEmpty
  // afterwards when the margins may exceed the size.
  void DeflateRect(int aX, int aY) { InflateRect(-aX, -aY); }
  void SetRect(int aLeft, int aTop, int aRight, int aBottom) {
    left = aLeft, top = aTop, right = aRight, bottom = aBottom;
  }
  // Compares edges, not areas: two empty rectangles at different places are unequal.
  bool operator==(const CRect& aOther) const {
    return left == aOther.left && top == aOther.top && right == aOther.right &&
           bottom == aOther.bottom;
  }
  // Lets a CRect be passed without & where an LPRECT is expected, so the callee can write into it.
  // The pointer refers to this object and must not outlive it. Because a pointer also converts to
  // bool, a CRect used as a condition is true even when empty.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
// The header must stay the first member: a WM_NOTIFY handler receives an NMHDR pointer and casts
// it to this type once the code is UDN_DELTAPOS.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
// What hItemHandle refers to depends on iContextType, hence the untyped HANDLE; with
// HELPINFO_WINDOW it is a window and is cast back to HWND.
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
// WM_KEYFIRST and WM_KEYLAST bound an inclusive range for comparisons. WM_KEYFIRST equals
// WM_KEYDOWN, so the two cannot both be cases of one switch.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Notification codes of WM_COMMAND (high word of wParam) and WM_NOTIFY (NMHDR::code).
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
// Codes repeat between control kinds: 1 is also LBN_SELCHANGE, and 2 is both CBN_DBLCLK and
// LBN_DBLCLK. A handler must know which control sent the code.
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
// WM_NOTIFY codes are negative numbers stored unsigned to match NMHDR::code; with a 32-bit UINT,
// -2 becomes 0xFFFFFFFE. Test them for equality, not for being below zero.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RETURN = static_cast<UINT>(-4);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
inline constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
inline constexpr UINT NM_RELEASEDCAPTURE = static_cast<UINT>(-16);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);
inline constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
inline constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
inline constexpr UINT IPN_FIELDCHANGED = static_cast<UINT>(-860);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

// Scroll codes of WM_HSCROLL/WM_VSCROLL (sliders and spin buttons).
inline constexpr UINT SB_LINEUP = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_ENDSCROLL = 8;
// Where the slider and scroll-bar sets name the same action the numbers agree (line up 0, thumb
// track 5, end 8), so one scroll handler can serve sliders and spin buttons.
inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The bit means a box on a
// framed top-level window and grouping or tab order on a child control.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_BORDER = 0x00800000;
// Two bits, one of them WS_BORDER. A window with only a border passes a nonzero test, so compare
// (style & WS_CAPTION) == WS_CAPTION.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
// Extended styles belong in their own word (GWL_EXSTYLE, mExStyle); mixed into the ordinary style,
// 0x8 would read as a control's own flag, such as LVS_SHOWSELALWAYS.
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Control-specific styles stay within the low 16 bits and the ordinary WS_ styles above them, so
// both can be combined in one word. Zero values such as ES_LEFT have no bit to test; they hold
// when the alternatives are absent.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
// Button kinds are numbers, not flags: BS_AUTOCHECKBOX (3) contains the bits of BS_DEFPUSHBUTTON
// (1) and BS_CHECKBOX (2). Mask the style with this and compare for equality.
inline constexpr DWORD BS_TYPEMASK = 0xF;

inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_ICON = 0x3;
// Static kinds need the same masking: SS_ICON (3) would otherwise pass for SS_CENTER and SS_RIGHT.
inline constexpr DWORD SS_TYPEMASK = 0x1F;

inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
// The kind fills the two low bits, and 3 includes both CBS_SIMPLE and CBS_DROPDOWN, so compare
// both bits together; CBS_SORT is an independent flag.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;

inline constexpr DWORD UDS_WRAP = 0x01;
// These are independent bits: clearing this one from tbmfc::kSpinStyle turns 0xB6 into 0xB4 and
// leaves the rest alone.
inline constexpr DWORD UDS_SETBUDDYINT = 0x02;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x04;
inline constexpr DWORD UDS_ALIGNLEFT = 0x08;
inline constexpr DWORD UDS_AUTOBUDDY = 0x10;
inline constexpr DWORD UDS_ARROWKEYS = 0x20;
inline constexpr DWORD UDS_HORZ = 0x40;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x80;

inline constexpr DWORD TBS_HORZ = 0x0;
inline constexpr DWORD TBS_AUTOTICKS = 0x1;
inline constexpr DWORD TBS_VERT = 0x2;

inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
// The LVS_EX_ values form a separate set that overlaps the plain list styles: LVS_EX_CHECKBOXES
// and LVS_SINGLESEL are both 4.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;

inline constexpr DWORD TVS_HASBUTTONS = 0x1;
inline constexpr DWORD TVS_HASLINES = 0x2;
inline constexpr DWORD TVS_LINESATROOT = 0x4;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr DWORD TVS_TRACKSELECT = 0x200;
inline constexpr DWORD TVS_INFOTIP = 0x800;
inline constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// GetWindowLong indexes.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_USERDATA = -21;
// The same slot as GWL_USERDATA, so a value stored under one name is read under the other.
inline constexpr int GWLP_USERDATA = -21;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// WM_SIZE kinds.
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
// The SWP_NO flags switch parts of the call off, so passing none of them applies position, size
// and order. HWND_TOP is null, so a null window to insert after means the top; SWP_NOZORDER is
// what keeps the order.
inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;

// System commands.
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// Dialog answers and standard command identifiers.
inline constexpr int IDOK = 1;
// The answers double as the identifiers of the buttons that give them, so a click on Cancel
// arrives as WM_COMMAND with 2 in the low word.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDHELP = 9;
// Labels share one identifier; templates keep 16-bit identifiers, so it reads back as 0xFFFF.
inline constexpr int IDC_STATIC = -1;

// Keyboard message flags for help and context menus.
inline constexpr int HELPINFO_WINDOW = 1;

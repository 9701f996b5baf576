// The control classes. Each is a CWnd over the control's model; a control keeps nothing in
// the object, so the wrapper that GetDlgItem returns and a member attached with DDX_Control
// see the same control.
//
// Calls from the program change the control without notifying the parent, as in Windows
// (except edit texts and tree selections, which notify). What a user does goes through
// MfcUserAction.h and notifies as a user action would.
//
// Geometry of lists and trees (for hit tests and item rectangles): a report list has a header
// 20 pixels high and rows of 17 pixels; a tree has rows of 16 pixels, 19 pixels of indent per
// level (and one more with TVS_LINESATROOT) and a 16-pixel picture before each label; label
// texts are 6 pixels per character.
#pragma once

#include <memory>
#include <string>

#include "MfcWindow.h"

// The model's controls need no class registration: InitCommonControlsEx only checks its
// structure, as programs call it before their first dialog.
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* aControls) {
  return aControls != nullptr && aControls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

// Icons are resource identifiers (AfxLoadIcon); the system's own (IDI_...) are drawn from the
// platform's standard icons.
inline constexpr UINT IDI_APPLICATION = 32512;
inline constexpr UINT IDI_ERROR = 32513;
inline constexpr UINT IDI_QUESTION = 32514;
inline constexpr UINT IDI_WARNING = 32515;
inline constexpr UINT IDI_INFORMATION = 32516;

class CStatic : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId = 0xFFFF);
  // An icon shown in place of the text; returns the previous one.
  HICON SetIcon(HICON aIcon);
  HICON GetIcon() const;
  // A picture shown in place of the text (null: the text again).
  void SetPicture(std::shared_ptr<const TbWindowImage> aPicture);
};

class CButton : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCTSTR aText, DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId);
  int GetCheck() const;
  void SetCheck(int aCheck);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT aStyle, BOOL aRedraw = TRUE);
};

class CEdit : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId);
  // 0: no limit. The limit holds back what a user types, not what the program sets.
  void SetLimitText(UINT aMax);
  void LimitText(int aMax = 0) { SetLimitText(static_cast<UINT>(aMax)); }
  UINT GetLimitText() const;
  void SetSel(int aStart, int aEnd, BOOL aNoScroll = FALSE);
  void ReplaceSel(LPCTSTR aText, BOOL aCanUndo = FALSE);
  BOOL SetReadOnly(BOOL aReadOnly = TRUE);
  int GetLineCount() const;
};

class CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD aStyle, const RECT& aRect, CWnd* aParent, UINT aId);
  int AddString(LPCTSTR aText);  // sorted into place with CBS_SORT
  int InsertString(int aIndex, LPCTSTR aText);  // -1 appends
  int DeleteString(UINT aIndex);  // the remaining count, CB_ERR when out of range
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int aIndex);  // -1 clears; CB_ERR for an index out of range (selection cleared)
  int GetLBText(int aIndex, CString& aText) const;
  int GetLBText(int aIndex, LPTSTR aBuffer) const;  // aBuffer holds GetLBTextLen + 1
  int GetLBTextLen(int aIndex) const;
  int SetItemData(int aIndex, DWORD_PTR aData);
  DWORD_PTR GetItemData(int aIndex) const;  // CB_ERR as DWORD_PTR when out of range
  int SetItemDataPtr(int aIndex, void* aData);
  void* GetItemDataPtr(int aIndex) const;
  // Case-insensitive; FindString matches a prefix. Searches after aStart (-1: from the top).
  int FindString(int aStart, LPCTSTR aText) const;
  int FindStringExact(int aStart, LPCTSTR aText) const;
  int SelectString(int aStart, LPCTSTR aText);
  BOOL LimitText(int aMax);
  BOOL GetDroppedState() const { return FALSE; }
  void ShowDropDown(BOOL = TRUE) {}
};

class CListBox : public CWnd {
 public:
  int AddString(LPCTSTR aText);
  int InsertString(int aIndex, LPCTSTR aText);
  int DeleteString(UINT aIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int aIndex);
  int GetText(int aIndex, CString& aText) const;
  int GetTextLen(int aIndex) const;
  int SetItemData(int aIndex, DWORD_PTR aData);
  DWORD_PTR GetItemData(int aIndex) const;
  int FindString(int aStart, LPCTSTR aText) const;
  int FindStringExact(int aStart, LPCTSTR aText) const;
  int SelectString(int aStart, LPCTSTR aText);
};

inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr UINT LVIS_FOCUSED = 0x1;
inline constexpr UINT LVIS_SELECTED = 0x2;
inline constexpr UINT LVNI_ALL = 0x0;
inline constexpr UINT LVNI_FOCUSED = 0x1;
inline constexpr UINT LVNI_SELECTED = 0x2;
inline constexpr UINT LVHT_NOWHERE = 0x1;
inline constexpr UINT LVHT_ONITEMICON = 0x2;
inline constexpr UINT LVHT_ONITEMLABEL = 0x4;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x8;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
inline constexpr UINT LVHT_ABOVE = 0x8;
inline constexpr UINT LVHT_BELOW = 0x10;
inline constexpr UINT LVHT_TORIGHT = 0x20;
inline constexpr UINT LVHT_TOLEFT = 0x40;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using NMITEMACTIVATE = NMLISTVIEW;
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
inline constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
inline constexpr UINT LVIF_STATE = 0x8;

using POSITION = struct TbPosition*;

class CImageList {
 public:
  BOOL Create(int aWidth, int aHeight, UINT aFlags, int aInitial, int aGrow);
  BOOL Create(UINT aBitmapId, int aWidth, int aGrow, COLORREF aMask);
  int Add(HICON aIcon);
  int Replace(int aIndex, HICON aIcon);
  int GetImageCount() const { return mCount; }
  BOOL DeleteImageList();

 private:
  int mCount = 0;
};
inline constexpr UINT ILC_COLOR24 = 0x18;
inline constexpr UINT ILC_MASK = 0x1;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int TVSIL_NORMAL = 0;

class CListCtrl : public CWnd {
 public:
  int InsertColumn(int aColumn, LPCTSTR aHeading, int aFormat = LVCFMT_LEFT, int aWidth = -1, int aSubItem = -1);
  BOOL DeleteColumn(int aColumn);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int aColumn, int aWidth);
  int GetColumnWidth(int aColumn) const;
  int InsertItem(int aItem, LPCTSTR aText);
  BOOL SetItemText(int aItem, int aSubItem, LPCTSTR aText);
  CString GetItemText(int aItem, int aSubItem) const;
  int GetItemText(int aItem, int aSubItem, LPTSTR aBuffer, int aSize) const;
  BOOL SetItemData(int aItem, DWORD_PTR aData);
  DWORD_PTR GetItemData(int aItem) const;
  BOOL DeleteItem(int aItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  DWORD SetExtendedStyle(DWORD aExStyle);
  DWORD GetExtendedStyle() const;
  int GetNextItem(int aStart, UINT aFlags) const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& aPosition) const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  BOOL SetItemState(int aItem, UINT aState, UINT aMask);
  UINT GetItemState(int aItem, UINT aMask) const;
  BOOL GetItemRect(int aItem, LPRECT aRect, UINT aCode) const;
  int HitTest(CPoint aPoint, UINT* aFlags = nullptr) const;
  int HitTest(LVHITTESTINFO* aInfo) const;
  BOOL EnsureVisible(int aItem, BOOL aPartialOK);
  CImageList* SetImageList(CImageList* aList, int aKind);
  BOOL SetCheck(int aItem, BOOL aCheck = TRUE);
  BOOL GetCheck(int aItem) const;

  static constexpr int kHeaderHeight = 20;
  static constexpr int kRowHeight = 17;
};

using HTREEITEM = TbTreeNode*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_BOLD = 0x10;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
inline constexpr UINT TVE_TOGGLE = 0x3;
inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_CARET = 0x9;
inline constexpr UINT TVHT_NOWHERE = 0x1;
inline constexpr UINT TVHT_ONITEMICON = 0x2;
inline constexpr UINT TVHT_ONITEMLABEL = 0x4;
inline constexpr UINT TVHT_ONITEMINDENT = 0x8;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x10;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x20;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x40;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVC_UNKNOWN = 0x0;
inline constexpr UINT TVC_BYMOUSE = 0x1;
inline constexpr UINT TVC_BYKEYBOARD = 0x2;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

class CTreeCtrl : public CWnd {
 public:
  HTREEITEM InsertItem(LPCTSTR aText, HTREEITEM aParent = TVI_ROOT, HTREEITEM aAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR aText, int aImage, int aSelectedImage, HTREEITEM aParent = TVI_ROOT,
                       HTREEITEM aAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM aItem);
  BOOL DeleteAllItems();
  UINT GetCount() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM aItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM aItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM aItem) const;
  HTREEITEM GetParentItem(HTREEITEM aItem) const;
  HTREEITEM GetNextItem(HTREEITEM aItem, UINT aCode) const;
  BOOL ItemHasChildren(HTREEITEM aItem) const;
  HTREEITEM GetSelectedItem() const;
  // Selecting notifies the parent (TVN_SELCHANGED), as the tree does for every change.
  BOOL SelectItem(HTREEITEM aItem);
  CString GetItemText(HTREEITEM aItem) const;
  BOOL SetItemText(HTREEITEM aItem, LPCTSTR aText);
  DWORD_PTR GetItemData(HTREEITEM aItem) const;
  BOOL SetItemData(HTREEITEM aItem, DWORD_PTR aData);
  BOOL SetItemState(HTREEITEM aItem, UINT aState, UINT aMask);
  UINT GetItemState(HTREEITEM aItem, UINT aMask) const;
  BOOL GetItemImage(HTREEITEM aItem, int& aImage, int& aSelectedImage) const;
  BOOL SetItemImage(HTREEITEM aItem, int aImage, int aSelectedImage);
  BOOL Expand(HTREEITEM aItem, UINT aCode);
  BOOL EnsureVisible(HTREEITEM aItem);
  HTREEITEM HitTest(CPoint aPoint, UINT* aFlags = nullptr) const;
  BOOL GetItemRect(HTREEITEM aItem, LPRECT aRect, BOOL aTextOnly) const;
  CImageList* SetImageList(CImageList* aList, int aKind);

  static constexpr int kRowHeight = 16;
  static constexpr int kIndent = 19;
  static constexpr int kPicture = 16;

  // Whether aItem is an item of this tree.
  bool Contains(HTREEITEM aItem) const;
};

struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

class CSpinButtonCtrl : public CWnd {
 public:
  void SetRange(short aLower, short aUpper);
  void SetRange32(int aLower, int aUpper);
  void GetRange(int& aLower, int& aUpper) const;
  void GetRange32(int& aLower, int& aUpper) const;
  DWORD GetRange() const;
  // With UDS_SETBUDDYINT the buddy shows the new position.
  int SetPos(int aPosition);
  int SetPos32(int aPosition);
  // With UDS_SETBUDDYINT the position is read from the buddy's text first; a text that is not
  // a number sets the high word of GetPos (and *aError of GetPos32).
  int GetPos() const;
  int GetPos32(BOOL* aError = nullptr) const;
  CWnd* SetBuddy(CWnd* aBuddy);
  CWnd* GetBuddy() const;
  int SetBase(int aBase);
  BOOL SetAccel(int aCount, UDACCEL* aAccel);
};

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int aMin, int aMax, BOOL aRedraw = FALSE);
  void SetRangeMin(int aMin, BOOL aRedraw = FALSE);
  void SetRangeMax(int aMax, BOOL aRedraw = FALSE);
  void GetRange(int& aMin, int& aMax) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int aPosition);  // kept within the range
  int GetPos() const;
  void SetTicFreq(int aFrequency);
  void ClearTics(BOOL aRedraw = FALSE);
  int SetLineSize(int aSize);
  int GetLineSize() const;
  int SetPageSize(int aSize);
  int GetPageSize() const;
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(short aLower, short aUpper);
  void SetRange32(int aLower, int aUpper);
  void GetRange(int& aLower, int& aUpper) const;
  int SetPos(int aPosition);
  int GetPos() const;
  int OffsetPos(int aOffset);
  int SetStep(int aStep);
  // Past the upper end the bar starts again from the lower end.
  int StepIt();
};

class CIPAddressCtrl : public CWnd {
 public:
  void SetAddress(BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3);
  void SetAddress(DWORD aAddress);
  // The number of non-blank fields.
  int GetAddress(BYTE& aField0, BYTE& aField1, BYTE& aField2, BYTE& aField3) const;
  int GetAddress(DWORD& aAddress) const;
  BOOL IsBlank() const;
  void ClearAddress();
  void SetFieldFocus(WORD aField);
  void SetFieldRange(int aField, BYTE aLower, BYTE aUpper);
};
struct NMIPADDRESS {
  NMHDR hdr;
  int iField;
  int iValue;
};

inline constexpr UINT TCIF_TEXT = 0x1;
struct TCITEM {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

class CTabCtrl : public CWnd {
 public:
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int aItem);
  LONG InsertItem(int aItem, LPCTSTR aText);
  BOOL DeleteItem(int aItem);
  BOOL GetItem(int aItem, TCITEM* aItemInfo) const;
  BOOL SetItem(int aItem, TCITEM* aItemInfo);
  BOOL GetItemRect(int aItem, LPRECT aRect) const;
};

// The size grip of a resizable dialog: a child in the lower-right corner of the window that
// GetResizableWnd names, hidden while that window is maximised.
class CResizableGrip {
 public:
  CResizableGrip() = default;
  virtual ~CResizableGrip();
  CResizableGrip(const CResizableGrip&) = delete;
  CResizableGrip& operator=(const CResizableGrip&) = delete;

  BOOL CreateSizeGrip(BOOL aVisible = TRUE, BOOL aTriangular = TRUE, BOOL aTransparent = FALSE);
  // Keeps the grip in the lower-right corner of the client area.
  void UpdateSizeGrip();
  void SetSizeGripVisibility(BOOL aVisible);
  BOOL IsSizeGripVisible() const;

 protected:
  virtual CWnd* GetResizableWnd() const = 0;

 private:
  CWnd mGrip;
  bool mWanted = true;
};

inline constexpr int kSizeGripSize = 16;

HICON AfxLoadIcon(UINT aId);

/*
 * Plays the part of a user on control windows: an action checks that its target can be used,
 * changes the control's state, and then sends the messages or notifications its parent expects.
 * State mostly changes before the parent is told, so handlers read the new value. Handlers run
 * synchronously and may destroy the window, hence the repeated IsWindow checks between steps. A
 * false result means the action could not be started; true means it was carried out or at least
 * begun, whatever the handlers did.
 */
#include "MfcUserAction.h"

#include <algorithm>

#include "MfcMenu.h"
#include "MfcPropertySheet.h"
#include "MfcRuntime.h"
#include "MfcWinApp.h"
#include "Win32Keyboard.h"

namespace tbuser {
namespace {

bool Reachable(HWND aControl) { return IsWindow(aControl) && aControl->IsReachable(); }

bool Is(HWND aControl, TbWindowKind aKind) { return Reachable(aControl) && aControl->mKind == aKind; }

// The cast through short keeps the 16-bit pattern of negative coordinates: (-1, -1) becomes 0xFFFF
// in both words.
LPARAM PointParam(CPoint aPoint) {
  return MAKELONG(static_cast<WORD>(static_cast<short>(aPoint.x)), static_cast<WORD>(static_cast<short>(aPoint.y)));
}

}  // namespace

// Replaces the whole text, as if the old one had been selected and overwritten.
bool Type(HWND aControl, const std::string& aText) {
  if (!Reachable(aControl)) return false;
  bool lCombo = aControl->mKind == TbWindowKind::ComboBox;
  // CBS_DROPDOWNLIST covers both type bits, so only the drop-down combo box with an edit field
  // passes; simple and list-only ones are refused.
  if (aControl->mKind != TbWindowKind::Edit && !(lCombo && (aControl->mStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWN)) {
    return false;
  }
  // ES_READONLY and ES_NUMBER are edit styles; the same bits mean other things in a combo box
  // style, hence the lCombo tests.
  if ((aControl->mStyle & ES_READONLY) != 0 && !lCombo) return false;
  std::string lText;
  for (char lCharacter : aText) {
    if (!lCombo && (aControl->mStyle & ES_NUMBER) != 0 && (lCharacter < '0' || lCharacter > '9')) continue;
    lText += lCharacter;
  }
  // Filtering precedes the limit: "1a2b3" in a number field limited to 2 becomes "123" and then
  // "12". A limit of 0 means none.
  if (aControl->mTextLimit > 0 && lText.size() > aControl->mTextLimit) lText.resize(aControl->mTextLimit);
  ::SetFocus(aControl);
  // A focus handler may have closed the window; the action still counts as done.
  if (!IsWindow(aControl)) return true;
  aControl->mText = lText;
  tbmfcrt::Changed(aControl);
  if (lCombo) {
    aControl->mSelection = -1;
    tbmfcrt::NotifyParent(aControl, CBN_EDITCHANGE);
  } else {
    tbmfcrt::NotifyParent(aControl, EN_UPDATE);
    if (IsWindow(aControl)) tbmfcrt::NotifyParent(aControl, EN_CHANGE);
  }
  return true;
}

bool Click(HWND aControl) {
  if (!Reachable(aControl)) return false;
  switch (aControl->mKind) {
    case TbWindowKind::PushButton:
      break;
    case TbWindowKind::CheckBox: {
      DWORD lType = aControl->ButtonType();
      // Only the automatic styles change by themselves; for the others the parent's handler has to
      // set the check. A three-state box cycles 0, 1, 2, 0.
      if (lType == BS_AUTOCHECKBOX) aControl->mCheck = aControl->mCheck != 0 ? 0 : 1;
      if (lType == BS_AUTO3STATE) aControl->mCheck = (aControl->mCheck + 1) % 3;
      tbmfcrt::Changed(aControl);
      break;
    }
    case TbWindowKind::RadioButton:
      if (aControl->ButtonType() == BS_AUTORADIOBUTTON) {
        // The whole group is brought up to date before BN_CLICKED, so the handler does not find
        // the old choice still set beside the new one.
        for (TbWindow* lButton : tbmfcrt::RadioGroupOf(aControl)) {
          lButton->mCheck = lButton == aControl ? 1 : 0;
          tbmfcrt::Changed(lButton);
        }
      }
      break;
    default:
      return false;
  }
  ::SetFocus(aControl);
  if (IsWindow(aControl)) tbmfcrt::NotifyParent(aControl, BN_CLICKED);
  return true;
}

bool DoubleClick(HWND aControl) {
  if (!Reachable(aControl)) return false;
  switch (aControl->mKind) {
    case TbWindowKind::ListBox:
      tbmfcrt::NotifyParent(aControl, LBN_DBLCLK);
      return true;
    case TbWindowKind::ComboBox:
      tbmfcrt::NotifyParent(aControl, CBN_DBLCLK);
      return true;
    case TbWindowKind::ListView:
    case TbWindowKind::TreeView: {
      NMHDR lHeader{};
      lHeader.code = NM_DBLCLK;
      tbmfcrt::NotifyParent(aControl, lHeader);
      return true;
    }
    case TbWindowKind::PushButton:
    case TbWindowKind::CheckBox:
    case TbWindowKind::RadioButton:
      tbmfcrt::NotifyParent(aControl, BN_DOUBLECLICKED);
      return true;
    default:
      return Mouse(aControl, WM_LBUTTONDBLCLK, CPoint(1, 1));
  }
}

bool Select(HWND aControl, int aIndex) {
  if (!Reachable(aControl) || aIndex < 0 || static_cast<size_t>(aIndex) >= aControl->mItems.size()) return false;
  if (aControl->mKind == TbWindowKind::ComboBox) {
    static_cast<CComboBox*>(CWnd::FromHandle(aControl))->SetCurSel(aIndex);
    tbmfcrt::NotifyParent(aControl, CBN_SELCHANGE);
    if (IsWindow(aControl)) tbmfcrt::NotifyParent(aControl, CBN_SELENDOK);
    return true;
  }
  if (aControl->mKind == TbWindowKind::ListBox) {
    static_cast<CListBox*>(CWnd::FromHandle(aControl))->SetCurSel(aIndex);
    // Without LBS_NOTIFY a list box does not tell its parent about selection changes.
    if ((aControl->mStyle & LBS_NOTIFY) != 0) tbmfcrt::NotifyParent(aControl, LBN_SELCHANGE);
    return true;
  }
  return false;
}

bool Spin(HWND aControl, int aSteps) {
  if (!Is(aControl, TbWindowKind::Spin)) return false;
  auto* lSpin = static_cast<CSpinButtonCtrl*>(CWnd::FromHandle(aControl));
  int lDirection = aSteps >= 0 ? 1 : -1;
  for (int lStep = 0; lStep < std::abs(aSteps) && IsWindow(aControl); ++lStep) {
    int lPosition = lSpin->GetPos32();
    // The up arrow moves towards the upper end of the range, whichever way round it is.
    int lDelta = aControl->mRangeMax >= aControl->mRangeMin ? lDirection : -lDirection;
    NMUPDOWN lNotify{};
    lNotify.hdr.code = UDN_DELTAPOS;
    lNotify.iPos = lPosition;
    lNotify.iDelta = lDelta;
    // A nonzero reply vetoes this step, but later steps are still tried. The parent may also
    // rewrite iDelta, which is why the new position is computed from lNotify and not from lDelta.
    if (tbmfcrt::NotifyParent(aControl, lNotify.hdr) != 0 || !IsWindow(aControl)) continue;
    int lLow = std::min(aControl->mRangeMin, aControl->mRangeMax);
    int lHigh = std::max(aControl->mRangeMin, aControl->mRangeMax);
    // Summed as long long so a position near the int limits cannot overflow before it is clamped
    // or wrapped. In a range of 0 to 100, 101 becomes 0 with UDS_WRAP and 100 without.
    long long lNext = static_cast<long long>(lPosition) + lNotify.iDelta;
    if (lNext > lHigh) lNext = (aControl->mStyle & UDS_WRAP) != 0 ? lLow : lHigh;
    if (lNext < lLow) lNext = (aControl->mStyle & UDS_WRAP) != 0 ? lHigh : lLow;
    lSpin->SetPos32(static_cast<int>(lNext));
    UINT lScroll = (aControl->mStyle & UDS_HORZ) != 0 ? WM_HSCROLL : WM_VSCROLL;
    if (aControl->mParent != nullptr) {
      SendMessage(aControl->mParent, lScroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(lNext)),
                  reinterpret_cast<LPARAM>(aControl));
      if (IsWindow(aControl)) {
        SendMessage(aControl->mParent, lScroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(lNext)),
                    reinterpret_cast<LPARAM>(aControl));
      }
    }
  }
  return true;
}

bool Slide(HWND aControl, int aPosition) {
  if (!Is(aControl, TbWindowKind::Slider)) return false;
  auto* lSlider = static_cast<CSliderCtrl*>(CWnd::FromHandle(aControl));
  lSlider->SetPos(aPosition);
  // Read back in case SetPos adjusted the value, so the parent is told the position the slider
  // actually holds.
  int lPosition = lSlider->GetPos();
  UINT lScroll = (aControl->mStyle & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
  HWND lParent = aControl->mParent;
  ::SetFocus(aControl);
  for (UINT lCode : {TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}) {
    if (!IsWindow(aControl) || lParent == nullptr) break;
    WORD lReported = lCode == TB_ENDTRACK ? 0 : static_cast<WORD>(lPosition);
    SendMessage(lParent, lScroll, MAKEWPARAM(static_cast<WORD>(lCode), lReported), reinterpret_cast<LPARAM>(aControl));
  }
  if (IsWindow(aControl)) {
    NMHDR lHeader{};
    lHeader.code = NM_RELEASEDCAPTURE;
    tbmfcrt::NotifyParent(aControl, lHeader);
  }
  return true;
}

bool SetAddress(HWND aControl, BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3) {
  if (!Is(aControl, TbWindowKind::IPAddress)) return false;
  BYTE lOld[4];
  std::copy(aControl->mAddress, aControl->mAddress + 4, lOld);
  bool lWasBlank = aControl->mAddressBlank;
  static_cast<CIPAddressCtrl*>(CWnd::FromHandle(aControl))->SetAddress(aField0, aField1, aField2, aField3);
  const BYTE lNew[4] = {aField0, aField1, aField2, aField3};
  for (int lField = 0; lField < 4 && IsWindow(aControl); ++lField) {
    // Changing the fields 1, 2, 3, 4 to 1, 2, 3, 5 reports only field 3. From a blank control all
    // four are reported, whatever bytes were stored before.
    if (!lWasBlank && lOld[lField] == lNew[lField]) continue;
    NMIPADDRESS lNotify{};
    lNotify.hdr.code = IPN_FIELDCHANGED;
    lNotify.iField = lField;
    lNotify.iValue = lNew[lField];
    tbmfcrt::NotifyParent(aControl, lNotify.hdr);
  }
  if (IsWindow(aControl)) tbmfcrt::NotifyParent(aControl, EN_CHANGE);
  return true;
}

bool ClearAddress(HWND aControl) {
  if (!Is(aControl, TbWindowKind::IPAddress)) return false;
  static_cast<CIPAddressCtrl*>(CWnd::FromHandle(aControl))->ClearAddress();
  tbmfcrt::NotifyParent(aControl, EN_CHANGE);
  return true;
}

bool SelectRow(HWND aControl, int aRow) {
  if (!Is(aControl, TbWindowKind::ListView) || aRow < 0 || static_cast<size_t>(aRow) >= aControl->mRows.size()) return false;
  auto* lList = static_cast<CListCtrl*>(CWnd::FromHandle(aControl));
  // Rows are visited in index order and reported only when their state changes: moving from row 1
  // to row 4 first reports row 1 cleared, then row 4 set. The count is read again each time
  // because a handler may add or remove rows.
  for (int lIndex = 0; lIndex < lList->GetItemCount(); ++lIndex) {
    UINT lOld = lList->GetItemState(lIndex, LVIS_SELECTED | LVIS_FOCUSED);
    UINT lNew = lIndex == aRow ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    if (lOld == lNew) continue;
    lList->SetItemState(lIndex, lNew, LVIS_SELECTED | LVIS_FOCUSED);
    NMLISTVIEW lNotify{};
    lNotify.hdr.code = LVN_ITEMCHANGED;
    lNotify.iItem = lIndex;
    lNotify.uNewState = lNew;
    lNotify.uOldState = lOld;
    lNotify.uChanged = LVIF_STATE;
    lNotify.lParam = static_cast<LPARAM>(lList->GetItemData(lIndex));
    tbmfcrt::NotifyParent(aControl, lNotify.hdr);
    if (!IsWindow(aControl)) return true;
  }
  NMITEMACTIVATE lClick{};
  lClick.hdr.code = NM_CLICK;
  lClick.iItem = aRow;
  tbmfcrt::NotifyParent(aControl, lClick.hdr);
  return true;
}

bool SelectTreeItem(HWND aControl, HTREEITEM aItem) {
  if (!Is(aControl, TbWindowKind::TreeView)) return false;
  auto* lTree = static_cast<CTreeCtrl*>(CWnd::FromHandle(aControl));
  if (!lTree->Contains(aItem)) return false;
  ::SetFocus(aControl);
  HTREEITEM lOld = aControl->mTreeSelection;
  // Mirrors CTreeCtrl::SelectItem, but with TVC_BYMOUSE as the action, so the parent can tell a
  // user's choice from a program's.
  if (lOld != aItem) {
    if (lOld != nullptr) lOld->mState &= ~TVIS_SELECTED;
    aControl->mTreeSelection = aItem;
    aItem->mState |= TVIS_SELECTED;
    tbmfcrt::Changed(aControl);
    NMTREEVIEW lNotify{};
    lNotify.hdr.code = TVN_SELCHANGED;
    lNotify.action = TVC_BYMOUSE;
    lNotify.itemOld.hItem = lOld;
    lNotify.itemNew.hItem = aItem;
    lNotify.itemNew.lParam = static_cast<LPARAM>(aItem->mData);
    tbmfcrt::NotifyParent(aControl, lNotify.hdr);
  }
  if (IsWindow(aControl)) {
    NMHDR lClick{};
    lClick.code = NM_CLICK;
    tbmfcrt::NotifyParent(aControl, lClick);
  }
  return true;
}

bool ContextMenu(HWND aControl, CPoint aClientPoint, bool aFromKeyboard) {
  if (!Reachable(aControl)) return false;
  // A menu asked for by keyboard has no position, which WM_CONTEXTMENU expresses as (-1, -1).
  CPoint lScreen(-1, -1);
  if (!aFromKeyboard) {
    lScreen = aClientPoint;
    ::ClientToScreen(aControl, &lScreen);
    SetCursorPos(lScreen.x, lScreen.y);
    if (aControl->mKind == TbWindowKind::ListView || aControl->mKind == TbWindowKind::TreeView) {
      NMHDR lHeader{};
      lHeader.code = NM_RCLICK;
      // A nonzero reply to NM_RCLICK means the parent dealt with the click, so no WM_CONTEXTMENU
      // follows.
      if (tbmfcrt::NotifyParent(aControl, lHeader) != 0 || !IsWindow(aControl)) return true;
    }
  }
  SendMessage(aControl, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(aControl), PointParam(lScreen));
  return true;
}

bool Key(HWND aControl, int aVirtualKey, const std::vector<int>& aHeld) {
  if (!Reachable(aControl)) return false;
  ::SetFocus(aControl);
  // Held keys go down before the message, so handlers that ask for the keyboard state see them,
  // and they are released at the end even if the window is gone.
  for (int lKey : aHeld) tbplatform::Keyboard::SetKeyDown(lKey, true);
  MSG lMessage{aControl, WM_KEYDOWN, static_cast<WPARAM>(aVirtualKey), 1, 0, {0, 0}};
  CWinApp* lApp = AfxGetApp();
  CWinThread lNoApp;
  // PreTranslateMessage gets the first look, as in a message loop. If it takes the key, the
  // control gets no WM_KEYDOWN and the parent no notification from here, but WM_KEYUP still
  // follows.
  BOOL lTaken = lApp != nullptr ? lApp->PreTranslateMessage(&lMessage) : lNoApp.PreTranslateMessage(&lMessage);
  if (!lTaken && IsWindow(aControl)) {
    SendMessage(aControl, WM_KEYDOWN, static_cast<WPARAM>(aVirtualKey), 1);
    if (IsWindow(aControl) && (aControl->mKind == TbWindowKind::TreeView || aControl->mKind == TbWindowKind::ListView)) {
      NMTVKEYDOWN lNotify{};
      lNotify.hdr.code = aControl->mKind == TbWindowKind::TreeView ? TVN_KEYDOWN : LVN_KEYDOWN;
      lNotify.wVKey = static_cast<WORD>(aVirtualKey);
      tbmfcrt::NotifyParent(aControl, lNotify.hdr);
    }
  }
  if (IsWindow(aControl)) SendMessage(aControl, WM_KEYUP, static_cast<WPARAM>(aVirtualKey), 1);
  for (int lKey : aHeld) tbplatform::Keyboard::SetKeyDown(lKey, false);
  return true;
}

bool Help(HWND aControl) {
  if (!Reachable(aControl)) return false;
  HELPINFO lInfo{sizeof(HELPINFO), HELPINFO_WINDOW, aControl->mId, aControl, 0, {0, 0}};
  GetCursorPos(&lInfo.MousePos);
  SendMessage(aControl, WM_HELP, 0, reinterpret_cast<LPARAM>(&lInfo));
  return true;
}

bool DropFiles(HWND aWindow, const std::vector<std::string>& aPaths) {
  if (!Reachable(aWindow) || (aWindow->mExStyle & WS_EX_ACCEPTFILES) == 0) return false;
  // lDrop lives only for this call: the handler receives its address as the drop handle and must
  // not keep it.
  TbDropFiles lDrop{aPaths};
  SendMessage(aWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(&lDrop), 0);
  return true;
}

bool Mouse(HWND aWindow, UINT aMessage, CPoint aClientPoint, UINT aFlags, short aWheel) {
  if (!Reachable(aWindow)) return false;
  CPoint lScreen = aClientPoint;
  ::ClientToScreen(aWindow, &lScreen);
  SetCursorPos(lScreen.x, lScreen.y);
  if (aMessage == WM_MOUSEWHEEL) {
    // The wheel reports screen coordinates.
    SendMessage(aWindow, aMessage, MAKEWPARAM(static_cast<WORD>(aFlags), static_cast<WORD>(aWheel)), PointParam(lScreen));
  } else {
    SendMessage(aWindow, aMessage, aFlags, PointParam(aClientPoint));
  }
  return true;
}

bool MenuCommand(HWND aWindow, UINT aCommand) {
  if (!Reachable(aWindow) || !IsMenu(aWindow->mMenu)) return false;
  CMenu* lMenu = CMenu::FromHandle(aWindow->mMenu);
  UINT lState = lMenu->GetMenuState(aCommand, MF_BYCOMMAND);
  // 0xFFFFFFFF means the command is not in the menu; grayed and disabled entries, popups and
  // separators cannot be chosen either.
  if (lState == 0xFFFFFFFFu || (lState & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)) != 0) return false;
  SendMessage(aWindow, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(aCommand), 0), 0);
  return true;
}

bool SelectTab(HWND aSheet, int aIndex) {
  HWND lTab = ::GetDlgItem(aSheet, AFX_IDC_TAB_CONTROL);
  if (!Is(lTab, TbWindowKind::Tab) || aIndex < 0 || static_cast<size_t>(aIndex) >= lTab->mTabs.size()) return false;
  // The index is set before TCN_SELCHANGE, so a parent that asks the control for its current tab
  // gets the new one.
  lTab->mSelection = aIndex;
  NMHDR lHeader{};
  lHeader.code = TCN_SELCHANGE;
  tbmfcrt::NotifyParent(lTab, lHeader);
  return true;
}

bool Resize(HWND aWindow, int aWidth, int aHeight) {
  if (!Reachable(aWindow)) return false;
  ::MoveWindow(aWindow, aWindow->mRect.left, aWindow->mRect.top, aWidth, aHeight, TRUE);
  return true;
}

bool Close(HWND aWindow) {
  // Needs only a live window, not a reachable one. True means WM_CLOSE was sent; the handler may
  // still refuse to close.
  if (!IsWindow(aWindow)) return false;
  SendMessage(aWindow, WM_CLOSE, 0, 0);
  return true;
}

}  // namespace tbuser

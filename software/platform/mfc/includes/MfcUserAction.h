// What a user does to a control, with the notifications Windows sends for it. The test driver
// (MfcDriver.h) and the Qt backend both act through these. Each returns false, changing
// nothing, when a user could not do it: the control is missing, hidden or disabled (itself or
// a parent), an edit is read-only, the item does not exist.
#pragma once

#include <string>
#include <vector>

#include "MfcControls.h"

namespace tbuser {

// Replaces the text as typing would: a digits-only edit drops what is not a digit, the text
// limit cuts the rest; EN_UPDATE and EN_CHANGE (CBN_EDITCHANGE in a combo box).
bool Type(HWND aControl, const std::string& aText);
// Push button, check box (cycles its states), radio button (checks it, clears its group):
// BN_CLICKED after the focus moved to it.
bool Click(HWND aControl);
bool DoubleClick(HWND aControl);
// Combo box or list box item: CBN_SELCHANGE and CBN_SELENDOK, or LBN_SELCHANGE.
bool Select(HWND aControl, int aIndex);
// Spin arrow presses (positive: up): each sends UDN_DELTAPOS and, unless the parent refuses
// (non-zero result), moves the position within the range (wrapping with UDS_WRAP), updates the
// buddy with UDS_SETBUDDYINT and sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ).
bool Spin(HWND aControl, int aSteps);
// Slider dragged to aPosition and released: WM_HSCROLL (WM_VSCROLL for TBS_VERT) with
// TB_THUMBTRACK, TB_THUMBPOSITION and TB_ENDTRACK, then NM_RELEASEDCAPTURE.
bool Slide(HWND aControl, int aPosition);
// IP-address control: IPN_FIELDCHANGED for each changed field, then EN_CHANGE.
bool SetAddress(HWND aControl, BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3);
bool ClearAddress(HWND aControl);
// Report-list row clicked (selects it alone): LVN_ITEMCHANGED, NM_CLICK.
bool SelectRow(HWND aControl, int aRow);
// Tree item clicked: TVN_SELCHANGED (by mouse), NM_CLICK.
bool SelectTreeItem(HWND aControl, HTREEITEM aItem);
// Right click at a client point (NM_RCLICK for lists and trees first), or the context-menu
// key with aFromKeyboard (the point is then (-1, -1)): WM_CONTEXTMENU.
bool ContextMenu(HWND aControl, CPoint aClientPoint, bool aFromKeyboard = false);
// A key pressed while aControl has the focus: through PreTranslateMessage of the application
// (or the windows up from aControl), then WM_KEYDOWN (TVN_KEYDOWN/LVN_KEYDOWN from trees and
// lists). Modifier keys in aHeld are down meanwhile.
bool Key(HWND aControl, int aVirtualKey, const std::vector<int>& aHeld = {});
// F1: WM_HELP for aControl.
bool Help(HWND aControl);
bool DropFiles(HWND aWindow, const std::vector<std::string>& aPaths);
// Mouse message at a client point.
bool Mouse(HWND aWindow, UINT aMessage, CPoint aClientPoint, UINT aFlags = 0, short aWheel = 0);
// A command of the window's menu (refused when the item is disabled or missing).
bool MenuCommand(HWND aWindow, UINT aCommand);
// The window's tab (property sheets): TCN_SELCHANGE from its tab control.
bool SelectTab(HWND aSheet, int aIndex);
bool Resize(HWND aWindow, int aWidth, int aHeight);
// The close box: WM_CLOSE.
bool Close(HWND aWindow);

}  // namespace tbuser

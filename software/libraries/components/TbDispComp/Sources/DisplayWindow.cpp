// The display control's window: painting, the size hooks of the display, panning by drag,
// zooming by wheel and double click, the context menu and its commands.
#include <memory>

#include "Display.h"
#include "DisplayDialogs.h"

namespace {

constexpr UINT kLeftButton = 0x0001;  // MK_LBUTTON of a mouse message's flags
constexpr UINT kSettingChange = 0x001A;
constexpr UINT kDisplayChange = 0x007E;

TbMenuItemTemplate Item(const char* aText, UINT aId, UINT aFlags = 0) { return {aText, aId, aFlags, {}}; }
TbMenuItemTemplate Separator() { return {"", 0, MF_SEPARATOR, {}}; }

// Both menus share this layout and differ in the focus text only. The outer "Main" popup is needed
// because OnContextMenu shows submenu 0 of the loaded menu. The check mark on "Lock on center" is
// set anew before each showing.
TbMenuTemplate ContextMenu(const char* aFocusText) {
  return {{"Main",
           0,
           MF_POPUP,
           {Item(aFocusText, ID_FOCUS),
            Separator(),
            Item("Zoom Fit", ID_ZOOM_FIT),
            Item("Zoom 1:1", ID_ZOOM_FULLRES),
            Item("Zoom In", ID_ZOOM_IN),
            Item("Zoom Out", ID_ZOOM_OUT),
            Item("Zoom User...", ID_ZOOM_USER),
            Separator(),
            Item("Recenter", ID_RECENTER),
            Item("Lock on center", ID_LOCK_CENTER, MF_CHECKED),
            Separator(),
            Item("Background...", ID_BACKGROUND),
            Separator(),
            Item("Properties...", ID_PROPERTIES)}}};
}

const TbResourceRegistration sDisplayMenu(DispCompModuleState(), IDR_MENU_DISPLAY, ContextMenu("Focus"));
const TbResourceRegistration sFocusedMenu(DispCompModuleState(), IDR_MENU_FOCUSED, ContextMenu("Return"));
const TbResourceRegistration sDummyMenu(DispCompModuleState(), IDR_MENU_DUMMY,
                                        {{"Main",
                                          0,
                                          MF_POPUP,
                                          {Item("Dummy", ID_DUMMY), Item("Close Properties", ID_CLOSE_PROPERTIES)}}});

}  // namespace

// The menu commands arrive here because the popup is tracked with this window as its owner;
// ID_CLOSE_PROPERTIES is posted by the statistics dialog.
BEGIN_MESSAGE_MAP(Display, COleControl)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_MOVE, OnMoveMessage)
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_CONTEXTMENU()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(kSettingChange, OnSettingChange)
ON_MESSAGE(kDisplayChange, OnDisplayChange)
ON_COMMAND(ID_PROPERTIES, OnPropertiesCommand)
ON_COMMAND(ID_ZOOM_FIT, OnZoomFit)
ON_COMMAND(ID_ZOOM_FULLRES, OnZoomFullRes)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_ZOOM_USER, OnZoomUser)
ON_COMMAND(ID_FOCUS, OnFocus)
ON_COMMAND(ID_RECENTER, OnRecenter)
ON_COMMAND(ID_LOCK_CENTER, OnLockCenter)
ON_COMMAND(ID_BACKGROUND, OnBackground)
ON_COMMAND(ID_CLOSE_PROPERTIES, OnCloseProperties)
END_MESSAGE_MAP()

void* Display::FindInterface(REFIID aIid) {
  // The cast must come before the conversion to void*: with several bases, the ITbOleControl part
  // need not start where the object does.
  if (aIid == ITbOleControl::Iid()) return static_cast<ITbOleControl*>(this);
  return TbComponent<DTbDisplay>::FindInterface(aIid);
}

// ---- the container's side -------------------------------------------------------------------

HRESULT Display::CreateControlWindow(HWND aParent, const RECT& aRect, HWND* aWindow) {
  if (aWindow == nullptr) return E_POINTER;
  *aWindow = nullptr;
  // One window at a time: a second creation is refused, with the output already cleared.
  if (m_hWnd != nullptr) return E_UNEXPECTED;
  if (!COleControl::CreateControlWindow(aParent, CRect(aRect))) return E_FAIL;
  *aWindow = m_hWnd;
  return S_OK;
}

// Succeeds without a window too, so it may be called repeatedly.
HRESULT Display::DestroyControlWindow() {
  if (m_hWnd != nullptr) DestroyWindow();
  return S_OK;
}

HRESULT Display::SetAmbientUserMode(BOOL aUserMode) {
  COleControl::SetAmbientUserMode(aUserMode);
  return S_OK;
}

HRESULT Display::GetExtent(LONG* aWidth, LONG* aHeight) {
  // Both pointers are tested before either is written, so a refused call changes nothing.
  if (aWidth == nullptr || aHeight == nullptr) return E_POINTER;
  int lWidth = 0;
  int lHeight = 0;
  GetControlSize(&lWidth, &lHeight);
  *aWidth = lWidth;
  *aHeight = lHeight;
  return S_OK;
}

HRESULT Display::SetExtent(LONG aWidth, LONG aHeight) { return SetControlSize(aWidth, aHeight) ? S_OK : E_FAIL; }

HRESULT Display::DoVerb(LONG aVerb, HWND aParent) {
  // Resources loaded during the verb must come from this module and not from the container; the
  // previous state returns at the end of the scope.
  AFX_MANAGE_STATE(DispCompModuleState());
  return OnDoVerb(aVerb, aParent);
}

HRESULT Display::SaveState(TbOleState* aState) { return aState == nullptr ? E_POINTER : Save(*aState); }
HRESULT Display::LoadState(const TbOleState* aState) { return aState == nullptr ? E_POINTER : Load(*aState); }

HRESULT Display::ResetState() {
  OnResetState();
  return S_OK;
}

// S_FALSE is a success code as well, so callers must compare with S_OK rather than test for
// success.
HRESULT Display::IsDirty() { return IsModified() ? S_OK : S_FALSE; }

void Display::DoPropExchange(CPropExchange* aExchange) {
  DWORD lVersion = 0x10000;
  // The same calls serve loading and saving, so the version precedes the properties in both
  // directions.
  aExchange->ExchangeVersion(lVersion, 0x10000);
  COleControl::DoPropExchange(aExchange);
  PX_Bool(aExchange, "DialogBased", mDialogBased);
}

// ---- painting and sizes ---------------------------------------------------------------------

int Display::OnCreate(LPCREATESTRUCT aCreate) { return CWnd::OnCreate(aCreate) == -1 ? -1 : 0; }

void Display::OnPaint() {
  if (mObj != nullptr && mObj->IsOpened()) {
    // The paint DC must exist even though the display draws by itself: it validates the window,
    // and without it WM_PAINT would keep coming.
    CPaintDC lDc(this);
    mObj->OnPaint();
    return;
  }
  COleControl::OnPaint();
}

void Display::OnDraw(CDC* aDc, const CRect& aBounds, const CRect&) {
  // In user mode a dialog-based control shrinks itself to nothing, and its first draw in design
  // mode brings the size back. mSavedSizeX is the state: 0 means not shrunk. A 320 by 240 control
  // saves 320 and 240 and becomes 0 by 0; the design draw takes the pair out and sets 320 by 240
  // again.
  if (AmbientUserMode()) {
    if (!mDialogBased) {
      // With a display object present the background is left alone; black is only for a control
      // without one.
      if (mObj != nullptr) return;
      CBrush lBlack;
      lBlack.CreateStockObject(BLACK_BRUSH);
      aDc->FillRect(&aBounds, &lBlack);
    } else if (mSavedSizeX == 0) {
      int lWidth = 0;
      int lHeight = 0;
      GetControlSize(&lWidth, &lHeight);
      // Saved before the resize, so a draw that follows it finds a nonzero width and does not save
      // the shrunken size over the real one.
      mSavedSizeX = lWidth;
      mSavedSizeY = lHeight;
      SetControlSize(0, 0);
    }
    return;
  }
  if (mSavedSizeX != 0) {
    const LONG lWidth = mSavedSizeX;
    const LONG lHeight = mSavedSizeY;
    // Cleared before the resize, so a draw caused by it does not restore a second time.
    mSavedSizeX = mSavedSizeY = 0;
    SetControlSize(lWidth, lHeight);
  }
  CBrush lWhite;
  lWhite.CreateStockObject(WHITE_BRUSH);
  aDc->FillRect(&aBounds, &lWhite);
  CRect lText = aBounds;
  aDc->DrawText("TbDispComp", &lText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Display::OnSize(UINT aType, int aWidth, int aHeight) {
  CWnd::OnSize(aType, aWidth, aHeight);
  if (mObj != nullptr) mObj->OnSize(aWidth, aHeight);
}

// A move carries a position, not a size: the display inside follows the window by itself.
LRESULT Display::OnMoveMessage(WPARAM, LPARAM) { return Default(); }

void Display::OnGetMinMaxInfo(MINMAXINFO* aInfo) {
  // The base goes first, as the maximum it leaves is what the display starts from. The display
  // adjusts the four locals, beginning at a minimum of 4 by 1, and they become the tracking
  // limits.
  CWnd::OnGetMinMaxInfo(aInfo);
  if (mObj == nullptr || aInfo == nullptr) return;
  LONG lMinWidth = 4;
  LONG lMinHeight = 1;
  LONG lMaxWidth = aInfo->ptMaxTrackSize.x;
  LONG lMaxHeight = aInfo->ptMaxTrackSize.y;
  mObj->OnMinMaxInfo(lMinWidth, lMinHeight, lMaxWidth, lMaxHeight);
  aInfo->ptMinTrackSize.x = lMinWidth;
  aInfo->ptMinTrackSize.y = lMinHeight;
  aInfo->ptMaxTrackSize.x = lMaxWidth;
  aInfo->ptMaxTrackSize.y = lMaxHeight;
}

LRESULT Display::OnSettingChange(WPARAM, LPARAM) {
  LRESULT lResult = Default();
  // The count is tested first because an empty grid has no record 0. Only the first sub-display
  // carries the mark.
  if (mObj != nullptr && mObj->GetSubDisplayCount() > 0) mObj->GetSubDisplayInfo(0).mSettingsChanged = 1;
  return lResult;
}

LRESULT Display::OnDisplayChange(WPARAM, LPARAM) {
  if (mObj != nullptr && mObj->GetSubDisplayCount() > 0) mObj->GetSubDisplayInfo(0).mDisplayModeChanged = 1;
  // The message ends here; unlike a setting change it is not passed to Default.
  return 0;
}

// ---- mouse ----------------------------------------------------------------------------------

bool Display::HitSubDisplay(CPoint aPoint, USHORT& aIndex) const {
  // The lookup works on a ULONG while the callers keep USHORT fields; the local also keeps a
  // failed lookup from touching aIndex.
  ULONG lIndex = aIndex;
  if (mObj == nullptr || mObj->GetSubDisplayIndex(aPoint.x, aPoint.y, lIndex) != 0) return false;
  aIndex = static_cast<USHORT>(lIndex);
  return true;
}

// No display or a failed query counts as unlocked.
bool Display::CenterLocked(USHORT aIndex) const {
  bool lLocked = false;
  return mObj != nullptr && mObj->IsCenterLocked(aIndex, lLocked) == 0 && lLocked;
}

BOOL Display::OnMouseWheel(UINT aFlags, short aDelta, CPoint aPoint) {
  CPoint lPoint = aPoint;
  // Wheel messages carry screen coordinates, unlike the button and move messages, so the hit test
  // needs a converted copy; the base still gets the original point.
  ScreenToClient(&lPoint);
  if (HitSubDisplay(lPoint, mSubDisplayIndex)) {
    // Only the sign counts: a delta of 120 or 240 zooms by one step. The hit has already made this
    // sub-display the target of the zoom commands.
    if (aDelta > 0) {
      OnZoomIn();
    } else {
      OnZoomOut();
    }
  }
  return CWnd::OnMouseWheel(aFlags, aDelta, aPoint);
}

void Display::OnLButtonDown(UINT aFlags, CPoint aPoint) {
  // A drag starts only on a sub-display, and mSubDisplayIndex then names the one being panned.
  if (HitSubDisplay(aPoint, mSubDisplayIndex)) {
    mDragging = true;
    mLastPoint = aPoint;
  }
  CWnd::OnLButtonDown(aFlags, aPoint);
}

void Display::OnMouseMove(UINT aFlags, CPoint aPoint) {
  if (mDragging && (aFlags & kLeftButton) != 0) {
    // Moves are relative to the previous message: pressed at (100,50), a move to (103,48) pans by
    // 3 and -2, and the next to (110,48) by 7 and 0. The pan stays with the sub-display pressed
    // on, even when the pointer crosses into another.
    if (mObj != nullptr) mObj->Move(mSubDisplayIndex, aPoint.x - mLastPoint.x, aPoint.y - mLastPoint.y);
  } else if (mDragging) {
    // The button is up although the drag was never ended: the release was not seen here or hit no
    // sub-display.
    mDragging = false;
  }
  mLastPoint = aPoint;
  // Kept apart from mSubDisplayIndex so that hovering moves the statistics dialog but not the
  // target of the commands.
  HitSubDisplay(aPoint, mHoverSubDisplayIndex);
  CWnd::OnMouseMove(aFlags, aPoint);
}

void Display::OnLButtonUp(UINT aFlags, CPoint aPoint) {
  if (HitSubDisplay(aPoint, mSubDisplayIndex)) mDragging = false;
  CWnd::OnLButtonUp(aFlags, aPoint);
}

void Display::OnLButtonDblClk(UINT aFlags, CPoint aPoint) {
  HitSubDisplay(aPoint, mSubDisplayIndex);
  CWnd::OnLButtonDblClk(aFlags, aPoint);
  if (mObj == nullptr) return;
  // In a grid a double click toggles the focus; with one sub-display it toggles between full
  // resolution and fit. As a miss keeps the older index, the range test matters: index 3 left from
  // a larger grid does nothing when the count is 1.
  if (mObj->GetSubDisplayCount() > 1) {
    OnFocus();
  } else if (mSubDisplayIndex < mObj->GetSubDisplayCount()) {
    if (mObj->GetSubDisplayInfo(mSubDisplayIndex).mZoomMode == 0) {
      OnZoomFullRes();
    } else {
      OnZoomFit();
    }
  }
}

// ---- context menu and commands --------------------------------------------------------------

void Display::OnContextMenu(CWnd*, CPoint aPoint) {
  CPoint lPoint = aPoint;
  ScreenToClient(&lPoint);
  // A hit also proves that mObj is set, which the lines below rely on.
  if (!HitSubDisplay(lPoint, mSubDisplayIndex)) return;
  AFX_MANAGE_STATE(DispCompModuleState());
  CMenu lMenu;
  if (!lMenu.LoadMenu(mObj->IsFocusedOnSubDisplay() ? IDR_MENU_FOCUSED : IDR_MENU_DISPLAY)) return;
  CMenu* lPopup = lMenu.GetSubMenu(0);
  if (lPopup == nullptr) return;
  // Grayed while the dialog is open, matching OnPropertiesCommand, which refuses a second one.
  lPopup->EnableMenuItem(ID_PROPERTIES, MF_BYCOMMAND | (mProperties == nullptr ? MF_ENABLED : MF_GRAYED));
  lPopup->CheckMenuItem(ID_LOCK_CENTER, MF_BYCOMMAND | (CenterLocked(mSubDisplayIndex) ? MF_CHECKED : MF_UNCHECKED));
  lPopup->EnableMenuItem(ID_FOCUS, MF_BYCOMMAND | (mObj->GetSubDisplayCount() > 1 ? MF_ENABLED : MF_GRAYED));
  // Without the foreground the popup would not close on a click elsewhere; the WM_NULL posted
  // afterwards completes this known Windows idiom.
  SetForegroundWindow();
  // The point was made client-relative for the hit test, but the menu is placed in screen
  // coordinates.
  ClientToScreen(&lPoint);
  lPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, lPoint.x, lPoint.y, this);
  PostMessage(WM_NULL);
}

void Display::OnPropertiesCommand() {
  if (mObj == nullptr || mProperties != nullptr) return;
  AFX_MANAGE_STATE(DispCompModuleState());
  // The dialog keeps a pointer to the hover index and to the display, so it must be gone before
  // either. Until its window exists the unique_ptr owns it, and a failed Create deletes it.
  auto lDialog = std::make_unique<Properties>(this, mObj, &mHoverSubDisplayIndex);
  if (!lDialog->Create(IDD_PROPERTIES, GetParent())) return;
  lDialog->ShowWindow(SW_SHOWNORMAL);
  mProperties = lDialog.release();
}

// One closing can post the command several times; the later ones find mProperties null and delete
// nothing.
void Display::OnCloseProperties() {
  Properties* lDialog = mProperties;
  mProperties = nullptr;
  // Its window's end posts the command once more: that one must not meet a newer dialog.
  if (lDialog != nullptr) lDialog->Forget();
  delete lDialog;
}

void Display::CloseProperties() {
  Properties* lDialog = mProperties;
  if (lDialog == nullptr) return;
  // The dialog's closing command finds nothing left to delete.
  mProperties = nullptr;
  // Forgotten before its window ends, or OnDestroy would post another closing command.
  lDialog->Forget();
  if (lDialog->m_hWnd != nullptr) lDialog->DestroyWindow();
  delete lDialog;
}

// The zoom commands act on the index set by the mouse handlers or the context menu. The display's
// result code is dropped, as a window command has no caller to report it to.
void Display::OnZoomFit() {
  if (mObj != nullptr) mObj->ZoomFit(mSubDisplayIndex);
}
void Display::OnZoomFullRes() {
  if (mObj != nullptr) mObj->ZoomFullRes(mSubDisplayIndex);
}
void Display::OnZoomIn() {
  if (mObj != nullptr) mObj->ZoomIn(mSubDisplayIndex);
}
void Display::OnZoomOut() {
  if (mObj != nullptr) mObj->ZoomOut(mSubDisplayIndex);
}

void Display::OnZoomUser() {
  if (mObj == nullptr) return;
  AFX_MANAGE_STATE(DispCompModuleState());
  ZoomRatioDialog lDialog(this);
  // Puts the current ratio into the edit; if it can't be read, no dialog opens.
  if (mObj->GetZoomRatio(mSubDisplayIndex, lDialog.mRatio) != 0) return;
  // The modal loop dispatches messages, so the display may have gone meanwhile and is tested
  // again.
  if (lDialog.DoModal() == IDOK && mObj != nullptr) mObj->ZoomRatio(mSubDisplayIndex, lDialog.mRatio);
}

void Display::OnFocus() {
  if (mObj != nullptr && mObj->GetSubDisplayCount() > 1) {
    // Toggles: a focused display returns to the grid, whichever sub-display was hit.
    mObj->FocusOnSubDisplay(mSubDisplayIndex, !mObj->IsFocusedOnSubDisplay());
  }
}

void Display::OnRecenter() {
  if (mObj != nullptr) mObj->Center(mSubDisplayIndex);
}

void Display::OnLockCenter() {
  // Since a failed query reads as unlocked, this then asks for the lock.
  if (mObj != nullptr) mObj->CenterLock(mSubDisplayIndex, !CenterLocked(mSubDisplayIndex));
}

void Display::OnBackground() {
  if (mObj == nullptr) return;
  BYTE lRed = 0;
  BYTE lGreen = 0;
  BYTE lBlue = 0;
  mObj->GetBackgroundColor(lRed, lGreen, lBlue);
  // CC_RGBINIT makes the dialog start from the current color. RGB packs red into the lowest byte,
  // so 255, 128, 0 becomes 0x0080FF, and the Get macros below take it apart the same way.
  CColorDialog lDialog(RGB(lRed, lGreen, lBlue), CC_FULLOPEN | CC_RGBINIT, this);
  if (lDialog.DoModal() != IDOK || mObj == nullptr) return;
  const COLORREF lColor = lDialog.GetColor();
  mObj->SetBackgroundColor(GetRValue(lColor), GetGValue(lColor), GetBValue(lColor));
}

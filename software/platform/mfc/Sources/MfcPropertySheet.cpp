/*
 * Runs a tabbed property sheet: a window with a tab control, a row of buttons and pages whose
 * windows are created when first activated. mPages and the tab items share one order, and mActive
 * indexes both, with -1 for no page. Page changes go through Activate, where the old page can
 * refuse to leave and the new one to appear. Buttons, Escape, Enter and closing the window arrive
 * as WM_COMMAND in OnCommand, which leads to Apply, Cancel and EndDialog. The sheet does not own
 * its pages; the destructors of both sides undo the link between them.
 */
#include "MfcPropertySheet.h"

#include <algorithm>

#include "MfcRuntime.h"
#include "MfcWinApp.h"
#include "Win32Keyboard.h"

namespace {

constexpr int kMargin = 7;
// The header height and the button size are lower limits; TabHeader and ButtonSize raise them when
// the backend measures larger controls.
constexpr int kTabHeader = 24;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

}  // namespace

// ---- CPropertyPage ----------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT aTemplateId, UINT aCaptionId)
    : CDialog(aTemplateId), m_psp{sizeof(PROPSHEETPAGE), PSP_HASHELP, AfxGetModuleState(), aTemplateId, nullptr, 0} {
  // With id 0 or an unknown string PSP_USETITLE stays clear, and GetTitle falls back to the
  // template's caption.
  if (aCaptionId != 0) {
    if (const std::string* lCaption = AfxFindString(aCaptionId, mModule)) {
      mCaption = *lCaption;
      m_psp.dwFlags |= PSP_USETITLE;
      m_psp.pszTitle = mCaption.c_str();
    }
  }
}

// A page that dies before its sheet takes itself out, so mPages keeps no pointer to it.
CPropertyPage::~CPropertyPage() {
  if (mSheet != nullptr) mSheet->RemovePage(this);
}

// The first activation comes right after WM_INITDIALOG and skips the transfer; later ones refill
// the controls from the page's members. DoModal sets the flag again for the next run.
BOOL CPropertyPage::OnSetActive() {
  if (mFirstSetActive) {
    mFirstSetActive = false;
  } else {
    UpdateData(FALSE);
  }
  return TRUE;
}

// Copies the controls into the members. A failed validation returns FALSE, which keeps the page
// active and stops Apply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// The base version accepts after calling OnOK. An override that returns FALSE stops
// CPropertySheet::Apply at this page.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL aChanged) {
  mModified = aChanged != FALSE;
  if (mSheet != nullptr) mSheet->PageChanged(this);
}

std::string CPropertyPage::GetTitle() const {
  if ((m_psp.dwFlags & PSP_USETITLE) != 0 && m_psp.pszTitle != nullptr) return m_psp.pszTitle;
  const TbDialogTemplate* lTemplate = FindTemplate();
  return lTemplate != nullptr ? lTemplate->mCaption : std::string();
}

// ---- CPropertySheet ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : m_psh{sizeof(PROPSHEETHEADER), PSH_DEFAULT, nullptr, nullptr, 0} {}

CPropertySheet::CPropertySheet(LPCTSTR aCaption, CWnd* aParent, UINT aSelectPage)
    : m_psh{sizeof(PROPSHEETHEADER), PSH_DEFAULT, aParent != nullptr ? aParent->m_hWnd : nullptr, nullptr, aSelectPage},
      mCaption(aCaption != nullptr ? aCaption : "") {
  // Points into mCaption, so SetTitle has to renew it whenever the text changes.
  m_psh.pszCaption = mCaption.c_str();
}

CPropertySheet::CPropertySheet(UINT aCaptionId, CWnd* aParent, UINT aSelectPage)
    : CPropertySheet(AfxFindString(aCaptionId) != nullptr ? AfxFindString(aCaptionId)->c_str() : "", aParent,
                     aSelectPage) {}

CPropertySheet::~CPropertySheet() {
  // Unlinks the pages first, so a page destroyed later does not call RemovePage on a sheet that is
  // gone.
  for (CPropertyPage* lPage : mPages) lPage->mSheet = nullptr;
  if (IsWindow(m_hWnd)) DestroyWindow();
}

// Null and pages already present are ignored. On an open sheet the tab item is appended too, which
// keeps tab and page indexes equal.
void CPropertySheet::AddPage(CPropertyPage* aPage) {
  if (aPage == nullptr || std::find(mPages.begin(), mPages.end(), aPage) != mPages.end()) return;
  aPage->mSheet = this;
  mPages.push_back(aPage);
  if (IsWindow(mTab.m_hWnd)) {
    mTab.InsertItem(mTab.GetItemCount(), aPage->GetTitle().c_str());
    // A sheet opened without pages has nothing active, so its first page is shown as soon as it
    // arrives.
    if (mActive < 0) Activate(0, false);
  }
}

void CPropertySheet::RemovePage(CPropertyPage* aPage) {
  int lIndex = GetPageIndex(aPage);
  if (lIndex >= 0) RemovePage(lIndex);
}

void CPropertySheet::RemovePage(int aIndex) {
  if (aIndex < 0 || aIndex >= GetPageCount()) return;
  CPropertyPage* lPage = mPages[static_cast<size_t>(aIndex)];
  bool lWasActive = aIndex == mActive;
  if (IsWindow(lPage->m_hWnd)) lPage->DestroyWindow();
  lPage->mSheet = nullptr;
  mPages.erase(mPages.begin() + aIndex);
  if (IsWindow(mTab.m_hWnd)) mTab.DeleteItem(aIndex);
  // A page before the active one leaves, so the active index moves down: from 2 to 1 when page 0
  // goes.
  if (aIndex < mActive) --mActive;
  if (lWasActive) {
    // Must be reset before Activate. If page 1 of three is removed, its successor takes index 1,
    // and Activate(1) would otherwise return early as already active.
    mActive = -1;
    // The next page moves into the gap; when the last one was removed, the new last page is taken.
    if (!mPages.empty() && IsWindow(m_hWnd)) Activate(std::min(aIndex, GetPageCount() - 1), false);
  }
  UpdateButtons();
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(mPages.size()); }

CPropertyPage* CPropertySheet::GetPage(int aIndex) const {
  return aIndex >= 0 && aIndex < GetPageCount() ? mPages[static_cast<size_t>(aIndex)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
  // Until the window exists, the start page stands in for the active one.
  if (!IsWindow(m_hWnd)) return GetPage(static_cast<int>(m_psh.nStartPage));
  return GetPage(mActive);
}

int CPropertySheet::GetActiveIndex() const {
  return IsWindow(m_hWnd) ? mActive : static_cast<int>(m_psh.nStartPage);
}

int CPropertySheet::GetPageIndex(CPropertyPage* aPage) const {
  auto lAt = std::find(mPages.begin(), mPages.end(), aPage);
  return lAt == mPages.end() ? -1 : static_cast<int>(lAt - mPages.begin());
}

// Before the window exists this just stores the start page for OnInitDialog. Afterwards the
// current page is asked first and may refuse, which returns FALSE.
BOOL CPropertySheet::SetActivePage(int aIndex) {
  if (aIndex < 0 || aIndex >= GetPageCount()) return FALSE;
  if (!IsWindow(m_hWnd)) {
    m_psh.nStartPage = static_cast<UINT>(aIndex);
    return TRUE;
  }
  return Activate(aIndex, true) ? TRUE : FALSE;
}

// A page that is not in this sheet gives index -1 and so FALSE.
BOOL CPropertySheet::SetActivePage(CPropertyPage* aPage) { return SetActivePage(GetPageIndex(aPage)); }

void CPropertySheet::SetTitle(LPCTSTR aText, UINT aStyle) {
  mCaption = aText != nullptr ? aText : "";
  if ((aStyle & PSH_PROPTITLE) != 0) mCaption = "Properties for " + mCaption;
  // The assignments above may have moved the string's storage, so the pointer is taken anew.
  m_psh.pszCaption = mCaption.c_str();
  if (IsWindow(m_hWnd)) SetWindowText(mCaption.c_str());
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  return IsWindow(mTab.m_hWnd) ? const_cast<CTabCtrl*>(&mTab) : nullptr;
}

CRect CPropertySheet::PageArea() const {
  // As large as the largest page's laid-out controls, as long as the sheet fits its screen;
  // a page taller or wider than that scrolls.
  const CRect lWork = tbmfcrt::WorkAreaNear(m_psh.hwndParent);
  CSize lSize(0, 0);
  for (CPropertyPage* lPage : mPages) {
    const TbDialogTemplate* lTemplate = AfxFindDialog(lPage->GetTemplateId(), lPage->m_psp.hInstance);
    // A page without a template adds nothing to the size; if no page could be measured, 320 by 240
    // is used below.
    if (lTemplate == nullptr) continue;
    const CSize lNeeded = tbmfcrt::LayOut(*lTemplate, PageWidthBound()).mSize;
    lSize.cx = std::max<LONG>(lSize.cx, lNeeded.cx);
    lSize.cy = std::max<LONG>(lSize.cy, lNeeded.cy);
  }
  if (lSize.cx == 0) lSize = CSize(320, 240);
  const CSize lFrame = tbmfcrt::FrameAllowance();
  const int lTabHeader = TabHeader();
  // What the screen leaves for a page after frame, margins, tabs and buttons, but at least 100.
  // With a work height of 600, a frame of 30, a header of 24 and buttons of 23 that is 498.
  const LONG lTallest = std::max<LONG>(lWork.Height() - lFrame.cy - 3 * kMargin - lTabHeader - 4 - ButtonSize().cy, 100);
  // Has to be tested before the height is cut to lTallest below, since afterwards it could no
  // longer be larger.
  if (lSize.cy > lTallest) lSize.cx += tbmfcrt::ScrollBarAllowance();  // beside the page that scrolls
  lSize.cx = std::min<LONG>(lSize.cx, std::max<LONG>(lWork.Width() - lFrame.cx - 2 * kMargin - 8, 100));
  lSize.cy = std::min<LONG>(lSize.cy, lTallest);
  // The area starts inside the tab control: with a header of 24, a page of 320 by 240 occupies 11,
  // 31 to 331, 271.
  return CRect(kMargin + 4, kMargin + lTabHeader, kMargin + 4 + lSize.cx, kMargin + lTabHeader + lSize.cy);
}

// PageArea measures with this bound and CreatePageWindow lays out with it, so the two must keep
// using the same value or the controls would not match the area reserved for them.
int CPropertySheet::PageWidthBound() const {
  // The widest page area the screen leaves, less a scroll bar for a page that is too tall.
  const CRect lWork = tbmfcrt::WorkAreaNear(m_psh.hwndParent);
  return std::max<int>(lWork.Width() - tbmfcrt::FrameAllowance().cx - 2 * kMargin - 8 - tbmfcrt::ScrollBarAllowance(),
                       100);
}

int CPropertySheet::TabHeader() const {
  TbControlTemplate lTab;
  lTab.mKind = TbControlKind::Tab;
  lTab.mText = "Tab";
  // Measures a sample tab and adds 2, but does not go below kTabHeader.
  return std::max<int>(kTabHeader, TbUi::Backend().MeasureControl(lTab).cy + 2);
}

// Gives one size for all buttons, large enough for the widest and tallest label. Apply is measured
// even when the sheet does not show it.
CSize CPropertySheet::ButtonSize() const {
  CSize lSize(kButtonWidth, kButtonHeight);
  for (const char* lText : {"OK", "Cancel", "&Apply", "Help"}) {
    const CSize lButton = TbUi::Backend().MeasureControl(tbmfc::PushButton(IDOK, lText));
    lSize.cx = std::max<LONG>(lSize.cx, lButton.cx);
    lSize.cy = std::max<LONG>(lSize.cy, lButton.cy);
  }
  return lSize;
}

// Fails when a window is already attached, when WM_CREATE answers -1, or when the window does not
// survive WM_INITDIALOG.
bool CPropertySheet::CreateSheetWindow(HWND aParent, bool aModal) {
  if (m_hWnd != nullptr) return false;
  CRect lPages = PageArea();
  const CSize lButtonSize = ButtonSize();
  const int lButtonWidth = lButtonSize.cx;
  const int lButtonHeight = lButtonSize.cy;
  // Leaves room for four buttons even without Apply. At 75 wide they need 4 * 81 + 7 = 331, so the
  // default page area wins with 331 + 11 = 342.
  int lWidth = std::max<int>(lPages.right + kMargin + 4, 4 * (lButtonWidth + kButtonGap) + kMargin);
  int lHeight = lPages.bottom + 4 + kMargin + lButtonHeight + kMargin;
  TbWindow* lWindow = tbmfcrt::CreateWindowState(TbWindowKind::PropertySheet, nullptr, aParent, 0, mCaption,
                                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, CRect(0, 0, lWidth, lHeight));
  lWindow->mModal = aModal;
  Attach(lWindow);
  CREATESTRUCT lCreate{aParent, lWidth, lHeight, 0, 0, lWindow->mStyle, mCaption.c_str()};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&lCreate)) == -1) {
    ::DestroyWindow(lWindow);
    return false;
  }
  mTab.Create("SysTabControl32", "", WS_CHILD | WS_VISIBLE,
              CRect(kMargin, kMargin, lWidth - kMargin, lPages.bottom + 4), this, AFX_IDC_TAB_CONTROL);
  // The tab items must exist before WM_INITDIALOG, because activating the start page selects one
  // of them.
  for (CPropertyPage* lPage : mPages) mTab.InsertItem(mTab.GetItemCount(), lPage->GetTitle().c_str());
  // Buttons, right-aligned: OK, Cancel, Apply, Help.
  struct Button {
    int mId;
    const char* mText;
    bool mWanted;
  };
  const Button lButtons[] = {{IDOK, "OK", true},
                             {IDCANCEL, "Cancel", true},
                             {ID_APPLY_NOW, "&Apply", (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0},
                             {IDHELP, "Help", true}};
  int lRight = lWidth - kMargin;
  std::vector<const Button*> lShown;
  for (const Button& lButton : lButtons) {
    if (lButton.mWanted) lShown.push_back(&lButton);
  }
  // n buttons have n - 1 gaps, so one gap is added back. At width 342, three buttons of 75 start
  // at 98, 179 and 260, and the last ends at 335, the margin.
  int lLeft = lRight - static_cast<int>(lShown.size()) * (lButtonWidth + kButtonGap) + kButtonGap;
  int lTop = lHeight - kMargin - lButtonHeight;
  for (const Button* lButton : lShown) {
    // The new button is kept among the sheet's children, where UpdateButtons finds it by kind and
    // id.
    tbmfcrt::CreateWindowState(
        TbWindowKind::PushButton, lWindow, nullptr, lButton->mId, lButton->mText,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (lButton->mId == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
        CRect(lLeft, lTop, lLeft + lButtonWidth, lTop + lButtonHeight));
    lLeft += lButtonWidth + kButtonGap;
  }
  CenterWindow();
  TbUi::Backend().WindowCreated(lWindow);
  // Leads to OnInitDialog, which shows the start page. Page code runs there and may close the
  // sheet, hence the check that follows.
  SendMessage(WM_INITDIALOG, 0, 0);
  return IsWindow(lWindow);
}

bool CPropertySheet::CreatePageWindow(CPropertyPage& aPage) {
  // An existing window is reused, so a page keeps its controls while the user moves between tabs.
  // Pages never visited have no window, and Apply and Cancel skip them.
  if (IsWindow(aPage.m_hWnd)) return true;
  // Makes the page's module current until this method returns, so resources are looked up where
  // the page comes from.
  AFX_MANAGE_STATE(aPage.m_psp.hInstance);
  const TbDialogTemplate* lTemplate = AfxFindDialog(aPage.GetTemplateId(), aPage.m_psp.hInstance);
  if (lTemplate == nullptr) return false;
  CRect lArea = PageArea();
  TbWindow* lWindow = tbmfcrt::CreateWindowState(TbWindowKind::Dialog, m_hWnd, nullptr, static_cast<int>(lTemplate->mId),
                                                 lTemplate->mCaption, WS_CHILD, 0, lArea);
  lWindow->mTemplate = lTemplate;
  aPage.Attach(lWindow);
  // Laid out within the width the sheet gave its page area, so the page needs no sideways scrolling.
  tbmfcrt::CreateControls(*lWindow, *lTemplate, PageWidthBound());
  lWindow->mRect = lArea;  // pages fill the page area; what does not fit scrolls
  TbUi::Backend().WindowCreated(lWindow);
  aPage.SendMessage(WM_INITDIALOG, 0, 0);
  return IsWindow(lWindow);
}

// Asks the old page, creates the new one's window, asks the new page and only then swaps what is
// visible. A refusal or a failed creation returns false with mActive as it was. aAskCurrent is
// false where the old page is gone or has no say.
bool CPropertySheet::Activate(int aIndex, bool aAskCurrent) {
  if (aIndex < 0 || aIndex >= GetPageCount()) return false;
  int lPrevious = mActive;
  CPropertyPage* lOld = GetPage(lPrevious);
  // Choosing the active page again succeeds without any notification to it.
  if (aIndex == lPrevious) return true;
  if (aAskCurrent && lOld != nullptr && IsWindow(lOld->m_hWnd) && !lOld->OnKillActive()) return false;
  CPropertyPage* lNew = mPages[static_cast<size_t>(aIndex)];
  if (!CreatePageWindow(*lNew)) return false;
  // Set before OnSetActive, so GetActivePage already returns the new page inside that handler.
  mActive = aIndex;
  if (!lNew->OnSetActive()) {
    // The new page refuses: the previous one comes back.
    mActive = lPrevious;
    // The previous page may already have been told it was leaving, so it is told that it is active
    // again. It was not hidden yet.
    if (lOld != nullptr) lOld->OnSetActive();
    return false;
  }
  if (lOld != nullptr && IsWindow(lOld->m_hWnd)) lOld->ShowWindow(SW_HIDE);
  lNew->ShowWindow(SW_SHOW);
  mTab.SetCurSel(aIndex);
  if (HWND lFirst = TbFirstTabStop(lNew->m_hWnd)) ::SetFocus(lFirst);
  // Help depends on which page is active, so the buttons are refreshed after each change.
  UpdateButtons();
  return true;
}

// The active page must validate first; then the pages that have windows apply in order. The first
// refusal stops the run, and pages before it have already applied. The modified marks are cleared
// only when none refused.
bool CPropertySheet::Apply() {
  CPropertyPage* lActive = GetPage(mActive);
  if (lActive != nullptr && IsWindow(lActive->m_hWnd) && !lActive->OnKillActive()) return false;
  for (int lIndex = 0; lIndex < GetPageCount(); ++lIndex) {
    CPropertyPage* lPage = mPages[static_cast<size_t>(lIndex)];
    if (!IsWindow(lPage->m_hWnd)) continue;
    if (!lPage->OnApply()) {
      // Brings up the page that refused, so the user sees where the problem is.
      if (lIndex != mActive) Activate(lIndex, false);
      return false;
    }
    // A page's handler may have closed the sheet, so no further page is called.
    if (!IsWindow(m_hWnd)) return false;
  }
  for (CPropertyPage* lPage : mPages) lPage->mModified = false;
  UpdateButtons();
  return true;
}

void CPropertySheet::Cancel() {
  CPropertyPage* lActive = GetPage(mActive);
  // Only the active page can veto; after that, pages that have a window get OnReset.
  if (lActive != nullptr && IsWindow(lActive->m_hWnd) && !lActive->OnQueryCancel()) return;
  for (CPropertyPage* lPage : mPages) {
    if (IsWindow(lPage->m_hWnd)) lPage->OnReset();
  }
  EndDialog(IDCANCEL);
}

void CPropertySheet::UpdateButtons() {
  if (!IsWindow(m_hWnd)) return;
  // One modified page is enough to enable Apply, whichever page is showing.
  bool lModified = std::any_of(mPages.begin(), mPages.end(), [](CPropertyPage* aPage) { return aPage->mModified; });
  for (auto& lChild : m_hWnd->mChildren) {
    if (lChild->mKind != TbWindowKind::PushButton) continue;
    if (lChild->mId == ID_APPLY_NOW) ::EnableWindow(lChild.get(), lModified);
    if (lChild->mId == IDHELP) {
      CPropertyPage* lActive = GetPage(mActive);
      ::EnableWindow(lChild.get(), lActive != nullptr && (lActive->m_psp.dwFlags & PSP_HASHELP) != 0);
    }
  }
}

// Which page changed does not matter, since the state is worked out from all pages.
void CPropertySheet::PageChanged(CPropertyPage*) { UpdateButtons(); }

INT_PTR CPropertySheet::DoModal() {
  HWND lOwner = m_psh.hwndParent;
  if (!CreateSheetWindow(lOwner, true)) return -1;
  HWND lWindow = m_hWnd;
  // Page code run during creation may already have ended the dialog; the loop is then skipped and
  // the stored result returned.
  if (!lWindow->mModalEnded) {
    ::ShowWindow(lWindow, SW_SHOW);
    tbmfcrt::RunModalLoop(lWindow);
  }
  // Read before DestroyWindow, because the result is stored in the window.
  int lResult = IsWindow(lWindow) ? lWindow->mModalResult : IDCANCEL;
  if (IsWindow(lWindow)) ::DestroyWindow(lWindow);
  // Prepares the sheet for another run: nothing is active, and the pages, whose windows will be
  // created anew, skip the transfer on first activation again.
  mActive = -1;
  for (CPropertyPage* lPage : mPages) lPage->mFirstSetActive = true;
  return lResult;
}

// The modeless form returns at once, and both style arguments are ignored.
BOOL CPropertySheet::Create(CWnd* aParent, DWORD, DWORD) {
  if (!CreateSheetWindow(aParent != nullptr ? aParent->m_hWnd : nullptr, false)) return FALSE;
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CPropertySheet::EndDialog(int aResult) {
  if (!IsWindow(m_hWnd)) return;
  // A modeless sheet is destroyed right here. A modal one just ends its loop, and DoModal destroys
  // the window after reading the result.
  if (!m_hWnd->mModal) {
    DestroyWindow();
    return;
  }
  tbmfcrt::EndModalLoop(m_hWnd, aResult);
}

BOOL CPropertySheet::PressButton(int aButton) {
  int lId = aButton == PSBTN_OK ? IDOK : aButton == PSBTN_CANCEL ? IDCANCEL : aButton == PSBTN_APPLYNOW ? ID_APPLY_NOW : 0;
  if (lId == 0 || !IsWindow(m_hWnd)) return FALSE;
  // Posted rather than sent, so TRUE means the click is queued, not that the pages accepted it.
  PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(lId), BN_CLICKED), 0);
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
  if (GetPageCount() > 0) {
    // A start page beyond the end is brought back to the last: 5 with three pages becomes 2. If
    // that page refuses, the first one is tried.
    int lStart = std::min(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
    if (!Activate(lStart, false) && lStart != 0) Activate(0, false);
  }
  UpdateButtons();
  return TRUE;
}

// TRUE means the key is used up here. Everything but Escape, Enter and Ctrl+Tab passes through.
BOOL CPropertySheet::PreTranslateMessage(MSG* aMessage) {
  if (aMessage == nullptr || aMessage->message != WM_KEYDOWN || !IsWindow(m_hWnd)) return FALSE;
  if (aMessage->wParam == VK_ESCAPE) {
    // A sheet whose Cancel is disabled (a main window) does not close on Escape.
    HWND lCancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if (lCancel == nullptr || lCancel->IsEnabled()) SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
  if (aMessage->wParam == VK_RETURN) {
    HWND lFocus = ::GetFocus();
    // An edit field that wants Enter for a new line gets the key itself.
    if (lFocus != nullptr && lFocus->mKind == TbWindowKind::Edit && (lFocus->mStyle & ES_WANTRETURN) != 0) return FALSE;
    // Enter presses the focused push button (the sheet's or the page's), else OK.
    if (IsWindow(lFocus) && lFocus->mKind == TbWindowKind::PushButton && lFocus->mParent != nullptr &&
        (lFocus->mParent == m_hWnd || lFocus->mParent->mParent == m_hWnd)) {
      // A disabled focused button still uses up the key, so Enter does not fall through to OK.
      if (lFocus->IsEnabled()) {
        ::SendMessage(lFocus->mParent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(lFocus->mId), BN_CLICKED),
                      reinterpret_cast<LPARAM>(lFocus));
      }
      return TRUE;
    }
    HWND lOk = ::GetDlgItem(m_hWnd, IDOK);
    if (lOk != nullptr && lOk->IsVisible() && lOk->IsEnabled()) SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  if (aMessage->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && GetPageCount() > 0) {
    // Going back is a step of count - 1 under the remainder: with three pages, page 0 goes to (0 +
    // 2) % 3 = 2, and forward from 2 to 0.
    int lStep = GetKeyState(VK_SHIFT) < 0 ? GetPageCount() - 1 : 1;
    Activate((mActive + lStep) % GetPageCount(), true);
    return TRUE;
  }
  return FALSE;
}

BOOL CPropertySheet::OnCmdMsg(UINT aId, int aCode, void* aExtra, void* aHandlerInfo) {
  // The sheet's own message map comes first; what it does not handle goes on to TbRouteCommand.
  if (CWnd::OnCmdMsg(aId, aCode, aExtra, aHandlerInfo)) return TRUE;
  return TbRouteCommand(m_hWnd, aId, aCode);
}

BOOL CPropertySheet::OnCommand(WPARAM aWParam, LPARAM aLParam) {
  UINT lId = LOWORD(aWParam);
  // A zero lParam means no control sent the command, as with the key handling above. CN_COMMAND
  // and BN_CLICKED are both 0 in MFC, so such commands still reach the button cases below.
  int lCode = aLParam == 0 ? static_cast<int>(CN_COMMAND) : HIWORD(aWParam);
  // Handlers in a derived class's message map come before the built-in buttons. Calling the CWnd
  // version directly leaves TbRouteCommand until after the switch.
  if (CWnd::OnCmdMsg(lId, lCode, nullptr, nullptr)) return TRUE;
  if (lCode == static_cast<int>(BN_CLICKED)) {
    switch (lId) {
      case IDOK:
        // OK applies first and leaves the sheet open when a page refuses. The window is tested
        // again because page code may have closed it.
        if (Apply() && IsWindow(m_hWnd)) EndDialog(IDOK);
        return TRUE;
      case IDCANCEL:
        Cancel();
        return TRUE;
      case ID_APPLY_NOW:
        Apply();
        return TRUE;
      // Help without a handler in the message map is used up without any action.
      case IDHELP:
        return TRUE;
      default:
        break;
    }
  }
  return TbRouteCommand(m_hWnd, lId, lCode);
}

BOOL CPropertySheet::OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
  if (aMessage == WM_INITDIALOG) {
    *aResult = OnInitDialog();
    return TRUE;
  }
  if (aMessage == WM_NOTIFY && aLParam != 0) {
    const NMHDR* lHeader = reinterpret_cast<const NMHDR*>(aLParam);
    if (lHeader->hwndFrom == mTab.m_hWnd && lHeader->code == TCN_SELCHANGE) {
      // The user picked a tab: the model's selection already moved, so go back unless the
      // pages agree.
      int lWanted = mTab.GetCurSel();
      // Goes back to the old tab first, so a refused change leaves tab and page in step; on
      // success Activate selects the wanted tab.
      mTab.SetCurSel(mActive);
      Activate(lWanted, true);
      *aResult = 0;
      return TRUE;
    }
  }
  return CWnd::OnWndMsg(aMessage, aWParam, aLParam, aResult);
}

LRESULT CPropertySheet::DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  if (aMessage == WM_CLOSE) {
    // Closing the window takes the same way as Cancel, so the active page can still refuse through
    // OnQueryCancel.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(aMessage, aWParam, aLParam);
}

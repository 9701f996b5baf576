/*
 * Turns a dialog template into a live window with controls, then drives it through messages until
 * it ends. DoModal and Create share CreateFromTemplate, which needs a known template id and an
 * object with no window attached yet. Enter, Escape and WM_CLOSE all become WM_COMMAND with a
 * button id, so the message map handlers decide the outcome. A command the dialog leaves unhandled
 * climbs its parent windows and ends at the application object.
 */
#include "MfcDialog.h"

#include "MfcRuntime.h"
#include "MfcWinApp.h"
#include "Win32Keyboard.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT aTemplateId, CWnd* aParent)
    : m_nIDTemplate(aTemplateId), m_pParentWnd(aParent), mModule(AfxGetModuleState()) {}

CDialog::~CDialog() = default;

const TbDialogTemplate* CDialog::FindTemplate() const { return AfxFindDialog(m_nIDTemplate, mModule); }

bool CDialog::CreateFromTemplate(TbWindow* aParent, bool aChild) {
  const TbDialogTemplate* lTemplate = FindTemplate();
  if (lTemplate == nullptr || m_hWnd != nullptr) return false;
  // WS_VISIBLE is masked out so that nothing shows while the controls are made and WM_INITDIALOG
  // runs; DoModal and Create show the window afterwards.
  DWORD lStyle = (lTemplate->mStyle & ~WS_VISIBLE) | (aChild ? WS_CHILD : WS_POPUP);
  TbWindow* lWindow = tbmfcrt::CreateWindowState(TbWindowKind::Dialog, aChild ? aParent : nullptr,
                                                 aChild ? nullptr : aParent, static_cast<int>(lTemplate->mId),
                                                 lTemplate->mCaption, lStyle, 0, CRect());
  lWindow->mTemplate = lTemplate;
  Attach(lWindow);
  CREATESTRUCT lCreate{aParent, 0, 0, 0, 0, lStyle, lTemplate->mCaption.c_str()};
  // A result of -1 from WM_CREATE abandons the dialog before any control exists.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&lCreate)) == -1) {
    ::DestroyWindow(lWindow);
    return false;
  }
  // Controls come before WM_INITDIALOG because OnInitDialog fills them through UpdateData, and
  // before CenterWindow because this call also sets the dialog's size.
  tbmfcrt::CreateControls(*lWindow, *lTemplate);
  if (!aChild) {
    // Top-level dialogs open centred on their owner, or on the screen.
    CenterWindow();
  }
  TbUi::Backend().WindowCreated(lWindow);
  BOOL lDefaultFocus = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
  // The handler may have destroyed the window, hence the second IsWindow check. A FALSE result
  // leaves the focus where the handler put it.
  if (lDefaultFocus && IsWindow(lWindow) && !aChild) {
    if (HWND lFirst = TbFirstTabStop(lWindow)) ::SetFocus(lFirst);
  }
  return IsWindow(lWindow);
}

INT_PTR CDialog::DoModal() {
  HWND lOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  if (!CreateFromTemplate(lOwner, false)) return -1;
  HWND lWindow = m_hWnd;
  lWindow->mModal = true;
  if (!lWindow->mModalEnded) {
    ::ShowWindow(lWindow, SW_SHOW);
    tbmfcrt::RunModalLoop(lWindow);
  }
  // The result lives in the window state, so it is read before DestroyWindow; a window already
  // gone counts as IDCANCEL.
  int lResult = IsWindow(lWindow) ? lWindow->mModalResult : IDCANCEL;
  if (IsWindow(lWindow)) ::DestroyWindow(lWindow);
  return lResult;
}

BOOL CDialog::Create(UINT aTemplateId, CWnd* aParent) {
  m_nIDTemplate = aTemplateId;
  m_pParentWnd = aParent;
  HWND lOwner = aParent != nullptr ? aParent->m_hWnd : nullptr;
  if (!CreateFromTemplate(lOwner, false)) return FALSE;
  const TbDialogTemplate* lTemplate = FindTemplate();
  if (lTemplate != nullptr && (lTemplate->mStyle & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return TRUE;
}

void CDialog::EndDialog(int aResult) {
  if (!IsWindow(m_hWnd)) return;
  // A modeless dialog is only hidden and stays attached, so another Create on the same object
  // returns FALSE.
  if (!m_hWnd->mModal) {
    ShowWindow(SW_HIDE);
    return;
  }
  tbmfcrt::EndModalLoop(m_hWnd, aResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // Failed validation keeps the dialog open with its input intact.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::GotoDlgCtrl(CWnd* aControl) {
  if (aControl != nullptr) aControl->SetFocus();
}

void CDialog::NextDlgCtrl() const {}
void CDialog::PrevDlgCtrl() const {}

void CDialog::MapDialogRect(LPRECT aRect) const {
  if (aRect != nullptr) *aRect = TbDialogUnitsToPixels(CRect(*aRect));
}

BOOL CDialog::PreTranslateMessage(MSG* aMessage) {
  if (aMessage == nullptr || aMessage->message != WM_KEYDOWN || !IsWindow(m_hWnd)) return FALSE;
  // A dialog inside another window (a property page) leaves Escape and Enter to the window
  // that holds it, which closes.
  if (m_hWnd->IsChild()) return FALSE;
  HWND lFocus = ::GetFocus();
  if (aMessage->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
  if (aMessage->wParam == VK_RETURN) {
    if (lFocus != nullptr && lFocus->mKind == TbWindowKind::Edit && (lFocus->mStyle & ES_WANTRETURN) != 0) return FALSE;
    UINT lId = mDefaultId;
    // A focused push button beats the default one: with the focus on Cancel, Enter sends IDCANCEL
    // even if mDefaultId is IDOK.
    if (lFocus != nullptr && lFocus->mKind == TbWindowKind::PushButton) lId = static_cast<UINT>(lFocus->mId);
    HWND lButton = ::GetDlgItem(m_hWnd, static_cast<int>(lId));
    // A disabled button swallows Enter. A missing button does not: the command still goes out,
    // with a null handle.
    if (lButton != nullptr && !lButton->IsEnabled()) return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(lId), BN_CLICKED), reinterpret_cast<LPARAM>(lButton));
    return TRUE;
  }
  return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT aId, int aCode, void* aExtra, void* aHandlerInfo) {
  if (CWnd::OnCmdMsg(aId, aCode, aExtra, aHandlerInfo)) return TRUE;
  return TbRouteCommand(m_hWnd, aId, aCode);
}

BOOL CDialog::OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
  if (aMessage == WM_INITDIALOG) {
    *aResult = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(aMessage, aWParam, aLParam, aResult);
}

LRESULT CDialog::DefWindowProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  if (aMessage == WM_CLOSE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return CWnd::DefWindowProc(aMessage, aWParam, aLParam);
}

BOOL TbRouteCommand(HWND aFrom, UINT aId, int aCode) {
  // Only plain commands travel upwards. A button click qualifies because BN_CLICKED and CN_COMMAND
  // are both 0; ids from 0xF000 are the system command range.
  if (aCode != static_cast<int>(CN_COMMAND) || aId >= 0xF000 || !IsWindow(aFrom)) return FALSE;
  for (HWND lWindow = ::GetParent(aFrom); lWindow != nullptr; lWindow = ::GetParent(lWindow)) {
    CWnd* lTarget = CWnd::FromHandlePermanent(lWindow);
    // The qualified call skips virtual overrides. CDialog::OnCmdMsg would start this walk again
    // from every dialog on the way up.
    if (lTarget != nullptr && lTarget->CCmdTarget::OnCmdMsg(aId, aCode, nullptr, nullptr)) return TRUE;
  }
  CWinApp* lApp = AfxGetApp();
  return lApp != nullptr && lApp->CCmdTarget::OnCmdMsg(aId, aCode, nullptr, nullptr);
}

HWND TbFirstTabStop(HWND aDialog) {
  if (!IsWindow(aDialog)) return nullptr;
  // Looks at direct children only, in their stored order; the returned pointer stays owned by the
  // dialog.
  for (auto& lChild : aDialog->mChildren) {
    if ((lChild->mStyle & WS_TABSTOP) != 0 && lChild->IsVisible() && lChild->IsEnabled()) return lChild.get();
  }
  return nullptr;
}

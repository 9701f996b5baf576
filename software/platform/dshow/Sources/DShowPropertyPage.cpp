/*
 * Implements the base of a COM property page shown inside a host's frame. Activate builds a dialog
 * from the page's template, and Deactivate destroys it. In between, window messages go to the
 * page's OnReceiveMessage before the dialog's default handling. The hooks OnConnect, OnActivate,
 * OnApplyChanges and OnDeactivate mark the points where a page does its own work, and a failure
 * from one is passed back to the host.
 */
#include "DShowPropertyPage.h"

#include <cstring>

#include "ComRuntime.h"
#include "MfcDialog.h"

const IID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPropertyPageSite = {0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The page's dialog: made from the page's template as a child of the frame's window, its
// messages offered to the page first.
class CBasePropertyPage::PageDialog final : public CDialog {
 public:
  PageDialog(CBasePropertyPage& aPage, UINT aTemplateId) : CDialog(aTemplateId), mPage(aPage) {}
  bool Make(HWND aParent) { return CreateFromTemplate(aParent, true); }
  BOOL OnWndMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) override {
    // WM_INITDIALOG arrives while Make is still running, before Activate stores the handle, so it
    // is set here for the page's handler to use.
    if (aMessage == WM_INITDIALOG) mPage.m_hwnd = m_hWnd;
    const INT_PTR lAnswer = mPage.OnReceiveMessage(m_hWnd, aMessage, aWParam, aLParam);
    // Any nonzero answer becomes the message's result and ends handling; zero means not handled
    // and passes it to CDialog.
    if (lAnswer != 0) {
      *aResult = lAnswer;
      return TRUE;
    }
    return CDialog::OnWndMsg(aMessage, aWParam, aLParam, aResult);
  }
  // A page has no OK or Cancel of its own: Enter and Escape leave it open.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  CBasePropertyPage& mPage;
};

// Remembers the module state current at construction, so later resource lookups use the page's own
// module even when a host calls.
CBasePropertyPage::CBasePropertyPage(const char* aName, IUnknown* aOuter, int aDialogId, int aTitleId)
    : CUnknown(aName, aOuter), mDialogId(aDialogId), mTitleId(aTitleId), mModule(AfxGetModuleState()) {}

CBasePropertyPage::~CBasePropertyPage() {
  Deactivate();
  if (m_pPageSite != nullptr) m_pPageSite->Release();
}

HRESULT CBasePropertyPage::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aIid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), aObject);
  return CUnknown::NonDelegatingQueryInterface(aIid, aObject);
}

// The page holds one reference to its site. A second site is refused until the first has been
// cleared with null.
HRESULT CBasePropertyPage::SetPageSite(IPropertyPageSite* aSite) {
  if (aSite != nullptr) {
    if (m_pPageSite != nullptr) return E_UNEXPECTED;
    m_pPageSite = aSite;
    m_pPageSite->AddRef();
  } else if (m_pPageSite != nullptr) {
    m_pPageSite->Release();
    m_pPageSite = nullptr;
  }
  return S_OK;
}

// The handle is set before OnActivate so the hook can reach the controls, and the page is placed
// and shown only after the hook succeeds.
HRESULT CBasePropertyPage::Activate(HWND aParent, const RECT* aRect, BOOL aModal) {
  (void)aModal;
  if (aRect == nullptr) return E_POINTER;
  if (mDialog != nullptr) return E_UNEXPECTED;
  // The dialog template must be looked up in the page's module, not in that of the calling host.
  AFX_MANAGE_STATE(mModule);
  mDialog = std::make_unique<PageDialog>(*this, static_cast<UINT>(mDialogId));
  if (!mDialog->Make(aParent)) {
    mDialog.reset();
    m_hwnd = nullptr;
    return E_OUTOFMEMORY;
  }
  m_hwnd = mDialog->m_hWnd;
  const HRESULT lResult = OnActivate();
  if (FAILED(lResult)) {
    // This also runs OnDeactivate, so that hook must cope with a page whose OnActivate has just
    // failed.
    Deactivate();
    return lResult;
  }
  Move(aRect);
  return Show(SW_SHOWNORMAL);
}

HRESULT CBasePropertyPage::Deactivate() {
  if (mDialog == nullptr) return E_UNEXPECTED;
  const HRESULT lResult = OnDeactivate();
  // A page can refuse to close: on failure the dialog and handle stay as they were.
  if (FAILED(lResult)) return lResult;
  // The window may already be gone, for instance destroyed along with its parent.
  if (IsWindow(mDialog->m_hWnd)) mDialog->DestroyWindow();
  mDialog.reset();
  m_hwnd = nullptr;
  return S_OK;
}

HRESULT CBasePropertyPage::GetPageInfo(PROPPAGEINFO* aInfo) {
  if (aInfo == nullptr) return E_POINTER;
  AFX_MANAGE_STATE(mModule);
  const std::string* lTitle = AfxFindString(static_cast<UINT>(mTitleId), mModule);
  // A missing title string gives an empty title rather than an error.
  const std::string lText = lTitle != nullptr ? *lTitle : std::string();
  // The title is allocated with COM's task allocator because the host frees it. The extra byte
  // holds the closing zero.
  auto* lCopy = static_cast<char*>(CoTaskMemAlloc(lText.size() + 1));
  if (lCopy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(lCopy, lText.c_str(), lText.size() + 1);
  const TbDialogTemplate* lTemplate = AfxFindDialog(static_cast<UINT>(mDialogId), mModule);
  // The template's size is in dialog units and the host expects pixels. Without a template the
  // size is empty.
  const CRect lPixels = lTemplate != nullptr ? TbDialogUnitsToPixels(CRect(0, 0, lTemplate->mSize.cx, lTemplate->mSize.cy))
                                             : CRect();
  *aInfo = PROPPAGEINFO{sizeof(PROPPAGEINFO), lCopy, SIZE{lPixels.Width(), lPixels.Height()}, nullptr, nullptr, 0};
  return S_OK;
}

// A count of zero means the host is letting go. Otherwise only the first object is used, however
// many are passed.
HRESULT CBasePropertyPage::SetObjects(ULONG aCount, IUnknown** aObjects) {
  if (aCount == 0) return OnDisconnect();
  if (aObjects == nullptr) return E_POINTER;
  return OnConnect(aObjects[0]);
}

HRESULT CBasePropertyPage::OnConnect(IUnknown* aObject) { return aObject != nullptr ? S_OK : E_POINTER; }

HRESULT CBasePropertyPage::Show(UINT aCommand) {
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  if (aCommand != SW_SHOW && aCommand != SW_SHOWNORMAL && aCommand != SW_HIDE) return E_INVALIDARG;
  ::ShowWindow(m_hwnd, static_cast<int>(aCommand));
  return S_OK;
}

// The rectangle holds edges while the window call takes a size: left 10, top 20, right 110, bottom
// 70 gives 100 by 50.
HRESULT CBasePropertyPage::Move(const RECT* aRect) {
  if (aRect == nullptr) return E_POINTER;
  if (m_hwnd == nullptr) return E_UNEXPECTED;
  ::MoveWindow(m_hwnd, aRect->left, aRect->top, aRect->right - aRect->left, aRect->bottom - aRect->top, TRUE);
  return S_OK;
}

HRESULT CBasePropertyPage::Apply() {
  if (!m_bDirty) return S_OK;
  const HRESULT lResult = OnApplyChanges();
  // Cleared only on success, so a failed Apply can be tried again.
  if (SUCCEEDED(lResult)) m_bDirty = false;
  return lResult;
}

// The default handles nothing, which leaves every message to the dialog.
INT_PTR CBasePropertyPage::OnReceiveMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  (void)aWindow;
  (void)aMessage;
  (void)aWParam;
  (void)aLParam;
  return 0;
}

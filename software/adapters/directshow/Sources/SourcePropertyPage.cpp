/*
 * Shows and edits the shared engine's configuration path and row order on a property page.
 * InitDialog fills the controls from the engine, OnCommand marks the page dirty when the user
 * changes something, and OnApplyChanges copies the values back. A new row order counts from the
 * next frame grabbed. A new path is only stored: the engine writes it to the ini file when it is
 * deleted, and the next engine reads it and connects with it.
 */
#include "SourcePropertyPage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "GrabEngine.h"
#include "MfcControls.h"
#include "MfcPrompts.h"
#include "SourceFilter.h"
#include "TbCameraInterface.h"
#include "TbChannel.h"

namespace {
constexpr const char* kChosenText = "Dialogue non dynamique : validé au prochain lancement";
constexpr const char* kTypedText = "Edition non dynamique : validé au prochain lancement";
constexpr const char* kOrderText = "Modifie la présentation To-Bottom / Bottom-Top";
constexpr const char* kGrabbingText = "ATTENTION : Acquisition en cours....";
constexpr const char* kOpenFailedText = "GetOpenFileName Failed";
constexpr DWORD kOpenFlags =
    OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
// Pins the combined value, so a change to the flags above has to be made here too.
static_assert(kOpenFlags == 0x281814);
}  // namespace

CUnknown* SourcePropertyPage::CreateInstance(IUnknown* aOuter, HRESULT* aResult) {
  // The page's dialog is a template of this module.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new (std::nothrow) SourcePropertyPage(aOuter);
  if (lPage == nullptr && aResult != nullptr) *aResult = E_OUTOFMEMORY;
  return lPage;
}

SourcePropertyPage::SourcePropertyPage(IUnknown* aOuter)
    : CBasePropertyPage("Vidlet Property Page", aOuter, IDD_VIDLET_PAGE, IDS_VIDLET_PAGE_TITLE) {
  INITCOMMONCONTROLSEX lControls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&lControls);
}

HRESULT SourcePropertyPage::OnConnect(IUnknown* aObject) {
  // The page works on the process's engine, whatever filter it was given.
  return aObject != nullptr ? S_OK : E_POINTER;
}

HRESULT SourcePropertyPage::OnDeactivate() {
  // The windows do not outlive the page's dialog; with null handles OnApplyChanges skips both
  // controls.
  mConfigEdit = nullptr;
  mOrderCombo = nullptr;
  return S_OK;
}

void SourcePropertyPage::SetText(HWND aWindow, int aId, const char* aText) {
  // Setting an edit's text sends EN_CHANGE before SetWindowText returns. The flag lets OnCommand
  // tell this from typing, so that filling the page does not make it dirty.
  mFilling = true;
  SetWindowText(GetDlgItem(aWindow, aId), aText);
  mFilling = false;
}

void SourcePropertyPage::InitDialog(HWND aWindow) {
  // 1007 stays empty: the page has no line of its own to show there.
  GrabEngine* lEngine = SourceEngine();
  // Without an engine the controls keep the template's contents, and only the version line is
  // shown.
  if (lEngine != nullptr) {
    mOrderCombo = GetDlgItem(aWindow, IDC_VIDLET_ORDER);
    auto* lOrder = static_cast<CComboBox*>(CWnd::FromHandle(mOrderCombo));
    if (lOrder != nullptr) {
      lOrder->ResetContent();
      lOrder->AddString("Standard");
      lOrder->AddString("Flip TB");
      // The list's index is the engine's value, so the order of the two strings matters: 0 is
      // "Standard" and 1 is "Flip TB". A stored -1 selects nothing.
      lOrder->SetCurSel(lEngine->mTopBottom);
      lOrder->ShowWindow(SW_SHOW);
    }
    mConfigEdit = GetDlgItem(aWindow, IDC_VIDLET_CONFIG);
    SetText(aWindow, IDC_VIDLET_CONFIG, lEngine->mConfigFile);
    ShowWindow(mConfigEdit, SW_SHOW);
    char lSize[32];
    std::snprintf(lSize, sizeof lSize, "%d x %d ", lEngine->mSizeX, lEngine->mSizeY);
    SetText(aWindow, IDC_VIDLET_SIZE, lSize);
    SetText(aWindow, IDC_VIDLET_CAMERA, lEngine->mCameraType);
    ShowWindow(GetDlgItem(aWindow, IDC_VIDLET_SIZE), SW_SHOW);
    ShowWindow(GetDlgItem(aWindow, IDC_VIDLET_CAMERA), SW_SHOW);
  }
  SetText(aWindow, IDC_VIDLET_HELP, GrabEngine::GetVersionLine());
  // The camera is null after a failed grab, so it is tested before its grabber is asked. Only
  // channel 0 is looked at.
  if (lEngine != nullptr && lEngine->mCamera != nullptr &&
      lEngine->mCamera->GetGrabber().IsGrabbing(TbChannel(0, TbString("")))) {
    SetText(aWindow, IDC_VIDLET_HELP, kGrabbingText);
  }
}

INT_PTR SourcePropertyPage::OnReceiveMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) {
  if (aMessage == WM_INITDIALOG) {
    InitDialog(aWindow);
    return 1;
  }
  // For WM_COMMAND the low word is the control's id and the high word its notification code.
  if (aMessage == WM_COMMAND) return OnCommand(aWindow, LOWORD(aWParam), HIWORD(aWParam));
  return CBasePropertyPage::OnReceiveMessage(aWindow, aMessage, aWParam, aLParam) != 0 ? 1 : 0;
}

INT_PTR SourcePropertyPage::OnCommand(HWND aWindow, int aId, int aCode) {
  switch (aId) {
    case IDC_VIDLET_BROWSE: {
      char lPath[GrabEngine::TEXT_SIZE] = "";
      if (ChooseConfigFile(lPath)) {
        SetText(aWindow, IDC_VIDLET_HELP, kChosenText);
        // SetText hides the change from the EN_CHANGE case, so the page is marked dirty here and
        // the help line keeps the text for a chosen file.
        SetText(aWindow, IDC_VIDLET_CONFIG, lPath);
        SetDirty();
      } else {
        SetText(aWindow, IDC_VIDLET_HELP, kOpenFailedText);
      }
      return 1;
    }
    case IDC_VIDLET_ORDER:
      SetText(aWindow, IDC_VIDLET_HELP, kOrderText);
      SetDirty();
      return 1;
    case IDC_VIDLET_CONFIG:
      // Other notifications, and changes made by SetText, go on to the base class below.
      if (aCode != EN_CHANGE || mFilling) break;
      SetText(aWindow, IDC_VIDLET_HELP, kTypedText);
      SetDirty();
      return 1;
    default:
      break;
  }
  // The message is rebuilt from its two halves; the control's handle is not passed on.
  return CBasePropertyPage::OnReceiveMessage(aWindow, WM_COMMAND, MAKEWPARAM(aId, aCode), 0) != 0 ? 1 : 0;
}

// aPath must have room for TEXT_SIZE bytes and is written only on success. The filter is a list of
// label and pattern pairs that ends with two zeros, the last one being the literal's own.
bool SourcePropertyPage::ChooseConfigFile(char* aPath) {
  static const char kFilter[] = "Images(*.xml)\0*.xml\0All Files(*.*)\0*.*\0";
  char lFile[GrabEngine::TEXT_SIZE] = "";
  OPENFILENAMEA lRequest{};
  lRequest.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  lRequest.hwndOwner = m_hwnd;
  lRequest.lpstrFilter = kFilter;
  lRequest.nFilterIndex = 1;
  lRequest.lpstrFile = lFile;
  lRequest.nMaxFile = GrabEngine::TEXT_SIZE;
  lRequest.lpstrTitle = "config:Open File";
  lRequest.Flags = kOpenFlags;
  if (!GetOpenFileNameA(&lRequest)) return false;
  std::memcpy(aPath, lFile, GrabEngine::TEXT_SIZE);
  return true;
}

void SourcePropertyPage::SetDirty() {
  m_bDirty = true;
  // The site learns of the change through this call and can then enable its Apply button. There is
  // none while the page is not hosted.
  if (m_pPageSite != nullptr) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

HRESULT SourcePropertyPage::OnApplyChanges() {
  GrabEngine* lEngine = SourceEngine();
  if (lEngine == nullptr) return S_OK;
  if (mConfigEdit != nullptr) {
    char lPath[GrabEngine::TEXT_SIZE] = "";
    GetWindowText(mConfigEdit, lPath, sizeof lPath);
    // An empty field keeps the old path. The whole array is copied, so mConfigFile must be at
    // least TEXT_SIZE bytes long.
    if (lPath[0] != '\0') std::memcpy(lEngine->mConfigFile, lPath, sizeof lPath);
  }
  if (mOrderCombo != nullptr) {
    auto* lOrder = static_cast<CComboBox*>(CWnd::FromHandle(mOrderCombo));
    const int lSelection = lOrder != nullptr ? lOrder->GetCurSel() : CB_ERR;
    // With nothing selected GetCurSel gives CB_ERR, -1, which is stored as it is; GrabFrame flips
    // only on 1, so rows then stay unflipped. The exchange is atomic because a pin may be grabbing
    // meanwhile.
    if (lSelection != lEngine->mTopBottom) lEngine->mTopBottom.exchange(lSelection);
  }
  return S_OK;
}

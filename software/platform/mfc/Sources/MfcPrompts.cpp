/*
 * Puts up the program's message, file, colour and folder prompts by asking TbUi::Backend() for the
 * answer. A prompt that gets as far as the backend is then stored as a TbPrompt through
 * TbUi::RecordPrompt, with the answer and whether it was scripted. The file dialog also builds a
 * window from its own template and sends the backend's choice through the OK command, so OnOK
 * decides the final path. GetOpenFileNameA wraps that dialog for callers of the C interface.
 */
#include "MfcPrompts.h"

#include <cstring>
#include <mutex>

#include "MfcControls.h"
#include "MfcRuntime.h"
#include "MfcWinApp.h"
#include "Win32Trace.h"

// Result of the folder prompt: allocated by SHBrowseForFolder, read by SHGetPathFromIDList and
// released by CoTaskMemFree.
struct TbItemIdList {
  std::string mPath;
};

namespace {

// "Name|*.ext|Other|*.*||" as pairs of name and pattern.
std::vector<std::pair<std::string, std::string>> FilterPairs(const std::string& aFilter) {
  std::vector<std::string> lParts;
  std::string lPart;
  for (char lCharacter : aFilter) {
    if (lCharacter == '|') {
      lParts.push_back(lPart);
      lPart.clear();
    } else {
      lPart += lCharacter;
    }
  }
  // A filter without closing bars, such as "Text|*.txt", still gets its last pattern this way.
  if (!lPart.empty()) lParts.push_back(lPart);
  std::vector<std::pair<std::string, std::string>> lPairs;
  // Adding to the index, rather than subtracting from size(), keeps an empty list from wrapping
  // around. A last name without a pattern is dropped.
  for (size_t lIndex = 0; lIndex + 1 < lParts.size(); lIndex += 2) {
    if (lParts[lIndex].empty()) break;
    lPairs.emplace_back(lParts[lIndex], lParts[lIndex + 1]);
  }
  return lPairs;
}

}  // namespace

int MessageBox(HWND aOwner, LPCTSTR aText, LPCTSTR aCaption, UINT aType) {
  std::string lText = aText != nullptr ? aText : "";
  std::string lCaption = aCaption != nullptr ? aCaption : "Error";
  bool lScripted = false;
  // Told to the trace as well, one line, so a run without anyone at the screen shows what the
  // program said.
  std::string lLine = lText;
  // Only the trace copy is flattened; the backend and the recorded prompt keep the line breaks.
  for (char& lCharacter : lLine) {
    if (lCharacter == '\n' || lCharacter == '\r') lCharacter = ' ';
  }
  tbplatform::TraceF("MessageBox \"%s\": %s\n", lCaption.c_str(), lLine.c_str());
  int lAnswer = TbUi::Backend().MessageBox(aOwner, lText, lCaption, aType, lScripted);
  TbPrompt lPrompt;
  lPrompt.mKind = TbPromptKind::MessageBox;
  lPrompt.mText = lText;
  lPrompt.mCaption = lCaption;
  lPrompt.mType = aType;
  lPrompt.mAnswer = lAnswer;
  lPrompt.mScripted = lScripted;
  lPrompt.mOwner = aOwner;
  TbUi::RecordPrompt(std::move(lPrompt));
  return lAnswer;
}

// Callers on several threads take turns here: the lock is held until the box is answered. A direct
// call to ::MessageBox does not take it.
int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType) {
  static std::mutex sOneAtATime;
  std::lock_guard<std::mutex> lHold(sOneAtATime);
  return ::MessageBox(aOwner, aText, aCaption, aType);
}

namespace {

// The window a message of the program belongs to: the modal dialog the user is in (the one
// opened last that still runs), else the main window, so the message shows over the dialog
// that caused it instead of raising the main window above that dialog.
HWND SafeOwner() {
  std::vector<HWND> lWindows = tbmfcrt::TopLevelWindows();
  for (auto lAt = lWindows.rbegin(); lAt != lWindows.rend(); ++lAt) {
    HWND lWindow = *lAt;
    // A dialog that has been answered but not yet destroyed has mModalEnded set and is passed
    // over, so a message shown while it closes gets another owner.
    if (IsWindow(lWindow) && lWindow->mModal && !lWindow->mModalEnded && lWindow->IsVisible()) return lWindow;
  }
  CWnd* lMain = AfxGetMainWnd();
  return lMain != nullptr ? lMain->m_hWnd : nullptr;
}

}  // namespace

// The application name replaces a null caption here, before the global function would turn it into
// "Error".
int CWnd::MessageBox(LPCTSTR aText, LPCTSTR aCaption, UINT aType) {
  return ::MessageBox(m_hWnd, aText, aCaption != nullptr ? aCaption : AfxGetAppName(), aType);
}

int AfxMessageBox(LPCTSTR aText, UINT aType, UINT) { return ::MessageBox(SafeOwner(), aText, AfxGetAppName(), aType); }

// An unknown string id still shows a box, with empty text.
int AfxMessageBox(UINT aPromptId, UINT aType, UINT aHelpId) {
  const std::string* lText = AfxFindString(aPromptId);
  return AfxMessageBox(lText != nullptr ? lText->c_str() : "", aType, aHelpId);
}

// ---- File dialog --------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL aOpen, LPCTSTR aDefaultExtension, LPCTSTR aFileName, DWORD aFlags, LPCTSTR aFilter,
                         CWnd* aParent, DWORD)
    : CCommonDialog(aParent),
      m_ofn{sizeof(OPENFILENAME), nullptr, nullptr, 1, nullptr, nullptr, aFlags, nullptr},
      mOpen(aOpen != FALSE),
      mDefaultExtension(aDefaultExtension != nullptr ? aDefaultExtension : ""),
      mFileName(aFileName != nullptr ? aFileName : ""),
      mFilter(aFilter != nullptr ? aFilter : "") {
  // m_ofn points into the member strings, so these pointers hold as long as mFilter and
  // mDefaultExtension are not changed.
  m_ofn.lpstrFilter = mFilter.c_str();
  m_ofn.lpstrDefExt = mDefaultExtension.c_str();
  // The type list shows the filter names; the patterns reach the backend inside mFilter.
  std::vector<std::string> lTypes;
  for (auto& [lName, lPattern] : FilterPairs(mFilter)) lTypes.push_back(lName);
  mTemplate.mId = 0;
  mTemplate.mCaption = mOpen ? "Open" : "Save As";
  mTemplate.mSize = CSize(280, 80);
  mTemplate.mControls = {tbmfc::Label("File &name:", 1090),
                         tbmfc::Edit(kNameEdit),
                         tbmfc::Label("Files of &type:", kTypeLabel),
                         tbmfc::ComboBox(kTypeList, lTypes),
                         tbmfc::DefPushButton(IDOK, mOpen ? "&Open" : "&Save"),
                         tbmfc::PushButton(IDCANCEL, "Cancel")};
}

const TbDialogTemplate* CFileDialog::FindTemplate() const { return &mTemplate; }

// Returns -1, with no prompt recorded, when the window cannot be created; otherwise the result is
// the one stored in the window.
INT_PTR CFileDialog::DoModal() {
  // Callers may set the title in m_ofn after construction, so it is taken over before the window
  // is created.
  if (m_ofn.lpstrTitle != nullptr) mTemplate.mCaption = m_ofn.lpstrTitle;
  HWND lOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : m_ofn.hwndOwner;
  // OnOK sets the path, so clearing it here keeps the path of an earlier run from showing through
  // after a cancel.
  mPath.clear();
  if (!CreateFromTemplate(lOwner, false)) return -1;
  HWND lWindow = m_hWnd;
  lWindow->mModal = true;
  ::ShowWindow(lWindow, SW_SHOW);
  SetDlgItemText(kNameEdit, mFileName.c_str());
  auto* lTypes = static_cast<CComboBox*>(GetDlgItem(kTypeList));
  // nFilterIndex counts from one and the list from zero: 2 selects item 1, while 1 and 0 both
  // select item 0.
  if (lTypes != nullptr && lTypes->GetCount() > 0) lTypes->SetCurSel(static_cast<int>(m_ofn.nFilterIndex > 0 ? m_ofn.nFilterIndex - 1 : 0));
  TbFileRequest lRequest;
  lRequest.mOpen = mOpen;
  lRequest.mOwner = lOwner;
  lRequest.mTitle = mTemplate.mCaption;
  lRequest.mFilter = mFilter;
  lRequest.mDefaultExtension = mDefaultExtension;
  lRequest.mFileName = mFileName;
  lRequest.mInitialFolder = m_ofn.lpstrInitialDir != nullptr ? m_ofn.lpstrInitialDir : "";
  lRequest.mFlags = m_ofn.Flags;
  bool lScripted = false;
  std::optional<std::string> lChoice = TbUi::Backend().FileDialog(lWindow, lRequest, lScripted);
  if (IsWindow(lWindow) && !lWindow->mModalEnded) {
    if (lChoice) {
      // The choice travels as if typed and confirmed, so OnOK adds the default extension and
      // stores mPath.
      SetDlgItemText(kNameEdit, lChoice->c_str());
      SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    // Reached with the dialog still open when nothing was chosen or OnOK turned the name down.
    // There is no second try, so it counts as a cancel.
    if (IsWindow(lWindow) && !lWindow->mModalEnded) tbmfcrt::EndModalLoop(lWindow, IDCANCEL);
  }
  // The result lives in the window and has to be read before the window is destroyed. A window
  // that is already gone counts as cancelled.
  int lResult = IsWindow(lWindow) ? lWindow->mModalResult : IDCANCEL;
  if (IsWindow(lWindow)) ::DestroyWindow(lWindow);
  TbPrompt lPrompt;
  lPrompt.mKind = mOpen ? TbPromptKind::OpenFile : TbPromptKind::SaveFile;
  lPrompt.mCaption = mTemplate.mCaption;
  lPrompt.mText = mFileName;
  lPrompt.mType = m_ofn.Flags;
  lPrompt.mFilter = mFilter;
  lPrompt.mAnswer = lResult;
  lPrompt.mPath = lResult == IDOK ? mPath : std::string();
  lPrompt.mScripted = lScripted;
  TbUi::RecordPrompt(std::move(lPrompt));
  return lResult;
}

void CFileDialog::OnOK() {
  CString lName;
  GetDlgItemText(kNameEdit, lName);
  lName.Trim();
  // A blank name is ignored and the dialog stays open.
  if (lName.IsEmpty()) return;
  std::string lPath = lName.Str();
  size_t lSlash = lPath.find_last_of("/\\");
  size_t lDot = lPath.find_last_of('.');
  // A dot counts only after the last slash: with default extension "txt", "a.b/file" becomes
  // "a.b/file.txt", while "notes.old" stays as it is.
  bool lHasExtension = lDot != std::string::npos && (lSlash == std::string::npos || lDot > lSlash);
  if (!lHasExtension && !mDefaultExtension.empty()) lPath += "." + mDefaultExtension;
  mPath = lPath;
  EndDialog(IDOK);
}

CString CFileDialog::GetFileName() const {
  size_t lSlash = mPath.find_last_of("/\\");
  return CString(lSlash == std::string::npos ? mPath : mPath.substr(lSlash + 1));
}

// Gives the part after the last dot, without the dot: "b.tar.gz" yields "gz", and its GetFileTitle
// is "b.tar".
CString CFileDialog::GetFileExt() const {
  CString lName = GetFileName();
  int lDot = lName.ReverseFind('.');
  return lDot < 0 ? CString() : lName.Mid(lDot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString lName = GetFileName();
  int lDot = lName.ReverseFind('.');
  return lDot < 0 ? lName : lName.Left(lDot);
}

// The closing slash is left off: "/a/b.txt" yields "/a". A path without a slash yields an empty
// string.
CString CFileDialog::GetFolderPath() const {
  size_t lSlash = mPath.find_last_of("/\\");
  return CString(lSlash == std::string::npos ? std::string() : mPath.substr(0, lSlash));
}

// lpstrFile is both the suggested name and the output buffer. FALSE covers a bad request, a cancel
// and a path that does not fit, and the buffer is left untouched in all three.
BOOL GetOpenFileNameA(OPENFILENAMEA* aRequest) {
  if (aRequest == nullptr ||
      (aRequest->lStructSize != sizeof(OPENFILENAMEA) && aRequest->lStructSize != OPENFILENAME_SIZE_VERSION_400A) ||
      aRequest->lpstrFile == nullptr || aRequest->nMaxFile == 0) {
    return FALSE;
  }
  // Pairs ended by zeros become the file dialog's "Name|*.ext|" list.
  std::string lFilter;
  // Steps over each string and its zero until an empty string ends the list: "Text\0*.txt\0\0"
  // becomes "Text|*.txt||".
  for (LPCSTR lAt = aRequest->lpstrFilter; lAt != nullptr && *lAt != '\0'; lAt += std::strlen(lAt) + 1) {
    lFilter += lAt;
    lFilter += '|';
  }
  if (!lFilter.empty()) lFilter += '|';
  // strnlen stops at nMaxFile, so a buffer without a terminator is not read past its end.
  const std::string lStart(aRequest->lpstrFile, strnlen(aRequest->lpstrFile, aRequest->nMaxFile));
  CFileDialog lDialog(TRUE, aRequest->lpstrDefExt, lStart.c_str(), aRequest->Flags, lFilter.c_str());
  lDialog.m_ofn.hwndOwner = aRequest->hwndOwner;
  lDialog.m_ofn.nFilterIndex = aRequest->nFilterIndex;
  lDialog.m_ofn.lpstrTitle = aRequest->lpstrTitle;
  lDialog.m_ofn.lpstrInitialDir = aRequest->lpstrInitialDir;
  if (lDialog.DoModal() != IDOK) return FALSE;
  const std::string lPath = lDialog.GetPathName().Str();
  // The terminating zero needs room too: a path of 259 characters needs nMaxFile of at least 260.
  if (lPath.size() + 1 > aRequest->nMaxFile) return FALSE;
  std::memcpy(aRequest->lpstrFile, lPath.c_str(), lPath.size() + 1);
  const size_t lSlash = lPath.find_last_of("/\\");
  const size_t lDot = lPath.find_last_of('.');
  // For "/a/b.txt" the name offset is 3 and the extension offset 5. Without an extension the
  // latter points at the terminating zero.
  aRequest->nFileOffset = static_cast<WORD>(lSlash == std::string::npos ? 0 : lSlash + 1);
  aRequest->nFileExtension = static_cast<WORD>(
      lDot == std::string::npos || (lSlash != std::string::npos && lDot < lSlash) ? lPath.size() : lDot + 1);
  return TRUE;
}

// ---- Colour and folder ------------------------------------------------------------------------

CColorDialog::CColorDialog(COLORREF aInitial, DWORD aFlags, CWnd* aParent)
    : CCommonDialog(aParent), m_cc{sizeof(CHOOSECOLOR), nullptr, aInitial, aFlags} {}

INT_PTR CColorDialog::DoModal() {
  HWND lOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : m_cc.hwndOwner;
  bool lScripted = false;
  // rgbResult serves as start colour and as result. Without CC_RGBINIT the start is 0, and a
  // cancel leaves the field unchanged.
  COLORREF lInitial = (m_cc.Flags & CC_RGBINIT) != 0 ? m_cc.rgbResult : 0;
  std::optional<COLORREF> lChoice = TbUi::Backend().ColorDialog(lOwner, lInitial, lScripted);
  if (lChoice) m_cc.rgbResult = *lChoice;
  TbPrompt lPrompt;
  lPrompt.mKind = TbPromptKind::Color;
  lPrompt.mType = m_cc.Flags;
  lPrompt.mAnswer = lChoice ? IDOK : IDCANCEL;
  // A cancel is recorded with colour 0, the same as a chosen black, so mAnswer has to tell them
  // apart.
  lPrompt.mColor = lChoice.value_or(0);
  lPrompt.mScripted = lScripted;
  TbUi::RecordPrompt(std::move(lPrompt));
  return lChoice ? IDOK : IDCANCEL;
}

// The caller owns the returned list and releases it with CoTaskMemFree. Null means cancelled or no
// request; a cancel is still recorded.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* aInfo) {
  if (aInfo == nullptr) return nullptr;
  std::string lTitle = aInfo->lpszTitle != nullptr ? aInfo->lpszTitle : "";
  bool lScripted = false;
  std::optional<std::string> lChoice = TbUi::Backend().FolderDialog(aInfo->hwndOwner, lTitle, lScripted);
  TbPrompt lPrompt;
  lPrompt.mKind = TbPromptKind::Folder;
  lPrompt.mCaption = lTitle;
  lPrompt.mType = aInfo->ulFlags;
  lPrompt.mAnswer = lChoice ? IDOK : IDCANCEL;
  lPrompt.mPath = lChoice.value_or(std::string());
  lPrompt.mScripted = lScripted;
  TbUi::RecordPrompt(std::move(lPrompt));
  if (!lChoice) return nullptr;
  if (aInfo->pszDisplayName != nullptr) {
    // "/home/docs" gives "docs"; a path without a forward slash is used whole.
    std::string lName = lChoice->substr(lChoice->find_last_of('/') == std::string::npos ? 0 : lChoice->find_last_of('/') + 1);
    // The caller's buffer must hold 260 characters; a longer name is cut and still terminated.
    std::snprintf(aInfo->pszDisplayName, 260, "%s", lName.c_str());
  }
  return new TbItemIdList{*lChoice};
}

BOOL SHGetPathFromIDList(LPITEMIDLIST aList, LPSTR aPath) {
  // With its terminating zero the path must fit the caller's 260 characters, so 259 is the longest
  // accepted.
  if (aList == nullptr || aPath == nullptr || aList->mPath.size() >= 260) return FALSE;
  std::memcpy(aPath, aList->mPath.c_str(), aList->mPath.size() + 1);
  return TRUE;
}

// Deletes the memory as a TbItemIdList, so pass it only what SHBrowseForFolder returned, or null.
void CoTaskMemFree(void* aMemory) { delete static_cast<TbItemIdList*>(aMemory); }

// Message boxes and the common dialogs (open/save file, folder browser, colour). Each goes to
// the backend (headless: the script, MfcUi.h) and is recorded with what was shown.
//
// The file dialog is a dialog of its own, so derived classes can add controls in OnInitDialog
// and read them in OnDestroy: file name edit 1152, "Files of type:" label 1089 and list 1136,
// Open/Save (IDOK) and Cancel. Headless it takes the next scripted file answer (the path goes
// into the name edit, then OK), else the next dialog script (which may work the added
// controls), else it is cancelled. A name without extension gets the default extension.
#pragma once

#include <string>
#include <vector>

#include "MfcDialog.h"
#include "MfcUi.h"

// Caption: the application's name.
int AfxMessageBox(LPCTSTR aText, UINT aType = MB_OK, UINT aHelpId = 0);
int AfxMessageBox(UINT aPromptId, UINT aType = MB_OK, UINT aHelpId = UINT(-1));

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCTSTR lpstrFilter;
  DWORD nFilterIndex;
  LPCTSTR lpstrInitialDir;
  LPCTSTR lpstrTitle;
  DWORD Flags;
  LPCTSTR lpstrDefExt;
};

class CCommonDialog : public CDialog {
 public:
  explicit CCommonDialog(CWnd* aParent) : CDialog(0, aParent) {}
};

class CFileDialog : public CCommonDialog {
 public:
  CFileDialog(BOOL aOpen, LPCTSTR aDefaultExtension = nullptr, LPCTSTR aFileName = nullptr,
              DWORD aFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR aFilter = nullptr,
              CWnd* aParent = nullptr, DWORD aSize = 0);

  OPENFILENAME m_ofn;

  INT_PTR DoModal() override;
  CString GetPathName() const { return CString(mPath.c_str()); }
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  BOOL IsOpenDialog() const { return mOpen ? TRUE : FALSE; }

  static constexpr int kNameEdit = 1152;
  static constexpr int kTypeLabel = 1089;
  static constexpr int kTypeList = 1136;

 protected:
  const TbDialogTemplate* FindTemplate() const override;
  void OnOK() override;

 private:
  bool mOpen;
  std::string mDefaultExtension;
  std::string mFileName;
  std::string mFilter;
  std::string mPath;
  TbDialogTemplate mTemplate;
};

inline constexpr DWORD CC_RGBINIT = 0x1;
inline constexpr DWORD CC_FULLOPEN = 0x2;
inline constexpr DWORD CC_ANYCOLOR = 0x100;

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  COLORREF rgbResult;
  DWORD Flags;
};

// The open-file dialog as a function: the file dialog above, owned by hwndOwner. lpstrFilter is
// pairs of name and pattern, each ended by a zero, the list by a second zero; lpstrFile holds
// the starting name and receives the chosen path (nMaxFile characters with its zero). FALSE
// when cancelled, when the path does not fit, or for a structure size other than ours or the
// older 76 bytes.
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400A = 76;
struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};
BOOL GetOpenFileNameA(OPENFILENAMEA* aRequest);

class CColorDialog : public CCommonDialog {
 public:
  explicit CColorDialog(COLORREF aInitial = 0, DWORD aFlags = 0, CWnd* aParent = nullptr);
  CHOOSECOLOR m_cc;
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
};

// The folder browser.
using LPITEMIDLIST = struct TbItemIdList*;
using PIDLIST_ABSOLUTE = LPITEMIDLIST;
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
struct BROWSEINFO {
  HWND hwndOwner;
  LPITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;  // receives the folder's name (at least 260 characters)
  LPCTSTR lpszTitle;
  UINT ulFlags;
  void* lpfn;
  LPARAM lParam;
  int iImage;
};
// The chosen folder (free it with CoTaskMemFree), null when cancelled.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* aInfo);
BOOL SHGetPathFromIDList(LPITEMIDLIST aList, LPSTR aPath);  // aPath holds 260 characters
void CoTaskMemFree(void* aMemory);

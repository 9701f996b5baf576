// The application object: CWinApp with its profile settings and command line, and the entry
// that runs it (AfxWinMain).
//
// Profile settings live in the registry stand-in (Win32Registry.h): after
// SetRegistryKey("Company") a value of section S is under
// HKEY_CURRENT_USER\Software\Company\<application name>\S, and with an empty section directly
// under the application's key. Without a registry key they go under
// HKEY_CURRENT_USER\Software\<application name>.
#pragma once

#include <string>
#include <vector>

#include "MfcString.h"
#include "MfcWindow.h"

class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  CCommandLineInfo() = default;
  virtual ~CCommandLineInfo() = default;

  // One parameter: a flag has lost its leading '-' or '/'. The first plain parameter becomes
  // the file name (and the command FileOpen). An argument that starts with '/' and holds a
  // further '/' is an absolute path, so a plain parameter.
  virtual void ParseParam(const char* aParam, BOOL aFlag, BOOL aLast);

  int m_nShellCommand = FileNew;
  CString m_strFileName;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
};

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  // Walks the focus window and its parents up to the top-level window.
  virtual BOOL PreTranslateMessage(MSG* aMessage);
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCTSTR aAppName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;

  void SetRegistryKey(LPCTSTR aCompany);
  UINT GetProfileInt(LPCTSTR aSection, LPCTSTR aEntry, int aDefault);
  BOOL WriteProfileInt(LPCTSTR aSection, LPCTSTR aEntry, int aValue);
  CString GetProfileString(LPCTSTR aSection, LPCTSTR aEntry, LPCTSTR aDefault = nullptr);
  BOOL WriteProfileString(LPCTSTR aSection, LPCTSTR aEntry, LPCTSTR aValue);

  void ParseCommandLine(CCommandLineInfo& aInfo);
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();
  HICON LoadIcon(UINT aId) const;

  BOOL InitInstance() override;
  int Run() override;

 private:
  std::string mAppName;
  std::string mRegistryKey;
  std::string SectionKey(LPCTSTR aSection) const;
};

CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The command line ParseCommandLine reads (the program's arguments without its name).
void AfxSetCommandLine(std::vector<std::string> aArguments);
// Runs the application object: InitInstance, then Run when it returned true, then
// ExitInstance; the result is the program's exit code.
int AfxWinMain(int aArgumentCount, char** aArguments);
// The path of the running program (GetModuleFileName of the program's module).
DWORD GetModuleFileName(HINSTANCE aModule, LPTSTR aBuffer, DWORD aSize);

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

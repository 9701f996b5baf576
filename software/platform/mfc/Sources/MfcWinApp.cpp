/*
 * Carries a program from start-up to exit: AfxWinMain stores the arguments, finds the application
 * object and runs its InitInstance, then Run or, on a FALSE result, ExitInstance. That object
 * registers itself when constructed, so it must exist before AfxWinMain is called. Profile
 * settings become registry values under one key per program and section, and each read or write
 * opens and closes that key by itself. ParseCommandLine later replays the stored arguments into a
 * CCommandLineInfo.
 */
#include "MfcWinApp.h"

#include <unistd.h>

#include <cstring>

#include "MfcUi.h"
#include "Win32Registry.h"

namespace {

// The constructor of CWinApp sets this and its destructor clears it; AfxGetAppName and
// AfxGetMainWnd return an empty name and null while it is null.
CWinApp* gApp = nullptr;
std::vector<std::string> gArguments;

}  // namespace

// The first plain argument becomes the document to open and later ones are ignored: "a.txt b.txt"
// leaves a.txt.
void CCommandLineInfo::ParseParam(const char* aParam, BOOL aFlag, BOOL) {
  if (aFlag || aParam == nullptr) return;
  if (m_strFileName.IsEmpty()) {
    m_strFileName = aParam;
    m_nShellCommand = FileOpen;
  }
}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return 0; }
int CWinThread::Run() { return ExitInstance(); }

// Offers the message to the target window first and then to its parents, until an object takes it.
// The walk ends at the first window that is not a child, so the owner of a dialog is not asked.
BOOL CWinThread::PreTranslateMessage(MSG* aMessage) {
  if (aMessage == nullptr) return FALSE;
  for (HWND lWindow = aMessage->hwnd; IsWindow(lWindow); lWindow = lWindow->IsChild() ? lWindow->mParent : nullptr) {
    CWnd* lTarget = CWnd::FromHandlePermanent(lWindow);
    if (lTarget != nullptr && lTarget->PreTranslateMessage(aMessage)) return TRUE;
  }
  return FALSE;
}

CWinApp::CWinApp(LPCTSTR aAppName) {
  if (aAppName != nullptr) {
    mAppName = aAppName;
  } else {
    char lPath[4096];
    DWORD lLength = GetModuleFileName(nullptr, lPath, sizeof(lPath));
    // With no given name the file name of the executable serves: "/opt/kit/tool" gives "tool".
    // Without a separator, npos + 1 wraps to 0 and keeps the whole text.
    std::string lProgram(lPath, lLength);
    mAppName = lProgram.substr(lProgram.find_last_of("/\\") + 1);
  }
  // These pointers refer to the buffer of mAppName, so a later change of that string must set them
  // again.
  m_pszAppName = mAppName.c_str();
  m_pszExeName = m_pszAppName;
  m_hInstance = AfxGetAppModuleState();
  gApp = this;
}

CWinApp::~CWinApp() {
  // A newer application object may have registered since; it must stay registered.
  if (gApp == this) gApp = nullptr;
}

void CWinApp::SetRegistryKey(LPCTSTR aCompany) {
  mRegistryKey = aCompany != nullptr ? aCompany : "";
  m_pszRegistryKey = mRegistryKey.c_str();
  m_pszProfileName = m_pszAppName;
}

// Key "Vendor", name "Tool" and section "View" give Software\Vendor\Tool\View; an empty key or
// section drops its level.
std::string CWinApp::SectionKey(LPCTSTR aSection) const {
  std::string lKey = "Software\\";
  if (!mRegistryKey.empty()) lKey += mRegistryKey + "\\";
  lKey += mAppName;
  if (aSection != nullptr && *aSection != '\0') lKey += std::string("\\") + aSection;
  return lKey;
}

UINT CWinApp::GetProfileInt(LPCTSTR aSection, LPCTSTR aEntry, int aDefault) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(aSection).c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) {
    return static_cast<UINT>(aDefault);
  }
  DWORD lType = 0;
  DWORD lValue = 0;
  DWORD lSize = sizeof(lValue);
  LONG lResult = RegQueryValueEx(lKey, aEntry, nullptr, &lType, reinterpret_cast<BYTE*>(&lValue), &lSize);
  RegCloseKey(lKey);
  // A value of another type or size counts as missing. A stored -1 comes back as 4294967295, which
  // a caller casts to int.
  if (lResult != ERROR_SUCCESS || lType != REG_DWORD || lSize != sizeof(lValue)) return static_cast<UINT>(aDefault);
  return lValue;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR aSection, LPCTSTR aEntry, int aValue) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(aSection).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &lKey, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  DWORD lValue = static_cast<DWORD>(aValue);
  LONG lResult = RegSetValueEx(lKey, aEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lValue), sizeof(lValue));
  RegCloseKey(lKey);
  return lResult == ERROR_SUCCESS ? TRUE : FALSE;
}

CString CWinApp::GetProfileString(LPCTSTR aSection, LPCTSTR aEntry, LPCTSTR aDefault) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(aSection).c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) {
    return CString(aDefault);
  }
  DWORD lType = 0;
  DWORD lSize = 0;
  CString lText(aDefault);
  // The first query only fetches type and size, so that the buffer fits the second one.
  if (RegQueryValueEx(lKey, aEntry, nullptr, &lType, nullptr, &lSize) == ERROR_SUCCESS && lType == REG_SZ) {
    std::string lBuffer(lSize, '\0');
    if (RegQueryValueEx(lKey, aEntry, nullptr, &lType, reinterpret_cast<BYTE*>(lBuffer.data()), &lSize) == ERROR_SUCCESS) {
      lText = CString(lBuffer.c_str());
    }
  }
  RegCloseKey(lKey);
  return lText;
}

BOOL CWinApp::WriteProfileString(LPCTSTR aSection, LPCTSTR aEntry, LPCTSTR aValue) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(aSection).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &lKey, nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  LONG lResult;
  // A null value deletes the entry, while an empty string is stored as a single zero byte.
  if (aValue == nullptr) {
    lResult = RegDeleteValue(lKey, aEntry);
  } else {
    lResult = RegSetValueEx(lKey, aEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue),
                            static_cast<DWORD>(std::strlen(aValue) + 1));
  }
  RegCloseKey(lKey);
  return lResult == ERROR_SUCCESS ? TRUE : FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& aInfo) {
  for (size_t lIndex = 0; lIndex < gArguments.size(); ++lIndex) {
    const std::string& lArgument = gArguments[lIndex];
    // A '/' also starts every absolute path here: one with a further '/' is a path, not a flag.
    bool lFlag = !lArgument.empty() &&
                 (lArgument[0] == '-' || (lArgument[0] == '/' && lArgument.find('/', 1) == std::string::npos));
    BOOL lLast = lIndex + 1 == gArguments.size() ? TRUE : FALSE;
    // Just one leading character is removed: "-p" arrives as flag "p", "--p" as flag "-p", and
    // "/home/a.txt" whole as a plain argument.
    aInfo.ParseParam(lFlag ? lArgument.c_str() + 1 : lArgument.c_str(), lFlag ? TRUE : FALSE, lLast);
  }
}

void CWinApp::BeginWaitCursor() { TbUi::BeginWaitCursor(); }
void CWinApp::EndWaitCursor() { TbUi::EndWaitCursor(); }
void CWinApp::RestoreWaitCursor() {}
// The handle merely carries the resource number and must not be dereferenced.
HICON CWinApp::LoadIcon(UINT aId) const { return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(aId)); }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // Programs of the kit run their windows modally inside InitInstance; a main window left
  // behind runs until it is closed.
  while (m_pMainWnd != nullptr && IsWindow(m_pMainWnd->m_hWnd)) {
    // Kept locally because m_pMainWnd may point elsewhere once the modal run returns.
    HWND lWindow = m_pMainWnd->m_hWnd;
    lWindow->mModal = true;
    TbUi::Backend().RunModal(lWindow);
    if (IsWindow(lWindow) && lWindow->mModalEnded) ::DestroyWindow(lWindow);
  }
  return ExitInstance();
}

CWinApp* AfxGetApp() { return gApp; }
LPCTSTR AfxGetAppName() { return gApp != nullptr ? gApp->m_pszAppName : ""; }
CWnd* AfxGetMainWnd() { return gApp != nullptr ? gApp->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetAppModuleState(); }

void AfxSetCommandLine(std::vector<std::string> aArguments) { gArguments = std::move(aArguments); }

int AfxWinMain(int aArgumentCount, char** aArguments) {
  std::vector<std::string> lArguments;
  for (int lIndex = 1; lIndex < aArgumentCount; ++lIndex) lArguments.emplace_back(aArguments[lIndex]);
  AfxSetCommandLine(std::move(lArguments));
  CWinApp* lApp = AfxGetApp();
  if (lApp == nullptr) return -1;
  if (!lApp->InitInstance()) return lApp->ExitInstance();
  return lApp->Run();
}

DWORD GetModuleFileName(HINSTANCE, LPTSTR aBuffer, DWORD aSize) {
  if (aBuffer == nullptr || aSize == 0) return 0;
  // readlink writes no terminator, so one byte is held back for it. A longer path is cut, and a
  // failure yields an empty string and 0.
  ssize_t lLength = ::readlink("/proc/self/exe", aBuffer, aSize - 1);
  if (lLength < 0) lLength = 0;
  aBuffer[lLength] = '\0';
  return static_cast<DWORD>(lLength);
}

// Tying the wait cursor to the object's lifetime ends it on early returns and exceptions too.
CWaitCursor::CWaitCursor() { TbUi::BeginWaitCursor(); }
CWaitCursor::~CWaitCursor() { TbUi::EndWaitCursor(); }
void CWaitCursor::Restore() {}

/*
 * Runs the driver installation tool from start-up checks to the closing of its property sheet.
 * InitInstance checks the system, scans the hardware and shows the pages, which come back through
 * GetNicSetupApp to request a rescan. Rescan is the one path that refreshes the shared state: it
 * rebuilds the adapter list and statistics and then, from those statistics, the driver entries.
 * Pointers to entries are therefore valid only until the next rescan.
 */
#include "NicSetupApp.h"

#include <string>

#include "E1000Driver.h"
#include "GrabNicDriver.h"
#include "HimemDriver.h"
#include "HimemPage.h"
#include "NicSetupFolders.h"
#include "OldHimemDriver.h"
#include "NicSetupPages.h"
#include "SetupSystem.h"
#include "Win32Files.h"
#include "Win32SystemInfo.h"

namespace {

// Set by the constructor and cleared by the destructor, so GetNicSetupApp returns null outside the
// application object's lifetime.
NicSetupApp* gNicSetup = nullptr;

// One wait cursor per command, ended on every way out.
class ScopedWaitCursor {
 public:
  // With aOn false the pointer stays null and both ends do nothing, so Rescan can declare the
  // cursor unconditionally.
  explicit ScopedWaitCursor(CWinApp& aApp, bool aOn) : mApp(aOn ? &aApp : nullptr) {
    if (mApp != nullptr) mApp->BeginWaitCursor();
  }
  ~ScopedWaitCursor() {
    if (mApp != nullptr) mApp->EndWaitCursor();
  }
  // A copy would end the same wait cursor twice.
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  CWinApp* mApp;
};

std::string ProgramPath() {
  char lPath[4096] = {};
  const DWORD lLength = GetModuleFileName(nullptr, lPath, sizeof lPath);
  return std::string(lPath, lLength);
}

std::string CurrentFolder() {
  char lPath[4096] = {};
  GetCurrentDirectoryA(sizeof lPath, lPath);
  return lPath;
}

}  // namespace

NicSetupApp* GetNicSetupApp() { return gNicSetup; }

// The folders are settled here, ahead of the first scan in InitInstance, whose driver entries look
// for packaged files.
NicSetupApp::NicSetupApp() : CWinApp("Driver Installation Tool (x86)") {
  NicSetupFolders::Decide(ProgramPath().c_str(), CurrentFolder().c_str());
  gNicSetup = this;
}

NicSetupApp::~NicSetupApp() {
  if (gNicSetup == this) gNicSetup = nullptr;
}

// Returns 0 or the error from RebuildAdapters. On an error the driver entries are not rebuilt, so
// the previous ones, and mOldHimemEntry with them, remain in place although the generation has
// already advanced. A null aParent means there is no window yet, and no wait cursor is shown.
ULONG NicSetupApp::Rescan(CWnd* aParent) {
  ScopedWaitCursor lCursor(*this, aParent != nullptr);
  // A failing re-enumeration leaves the registry as it is; the scan goes on.
  DEVINST lRoot = 0;
  // A null device id locates the root of the device tree, so the whole tree is enumerated again.
  if (CM_Locate_DevNodeA(&lRoot, nullptr, 0) == CR_SUCCESS) CM_Reenumerate_DevNode(lRoot, 0);
  ++mScanGeneration;
  const ULONG lResult = RebuildAdapters(mAdapters, mStatistics);
  if (lResult != 0) return lResult;
  RebuildDriverEntries();
  return 0;
}

void NicSetupApp::RebuildDriverEntries() {
  // This pointer refers to an object owned by mDriverEntries, so it is reset before the list
  // destroys that object.
  mOldHimemEntry = nullptr;
  mDriverEntries.clear();
  mDriverEntries.push_back(std::make_unique<GrabNicDriver>(mStatistics.mGrabNic.mFirstInstance, mStatistics.mGrabNic.mCount));
  mDriverEntries.push_back(std::make_unique<E1000Driver>(mStatistics.mE1000.mFirstInstance, mStatistics.mE1000.mCount, false));
  mDriverEntries.push_back(
      std::make_unique<E1000Driver>(mStatistics.mE1Express.mFirstInstance, mStatistics.mE1Express.mCount, true));
  // While the older high-memory driver is there, its entry stands in the current one's place.
  auto lOld = std::make_unique<OldHimemDriver>();
  if (lOld->HasParameter(TbString("Instance Count"))) {
    // The address must be taken before the move, which empties lOld. It stays valid when the
    // vector grows, because only the owning pointers move, not the entry itself.
    mOldHimemEntry = lOld.get();
    mDriverEntries.push_back(std::move(lOld));
  } else {
    mDriverEntries.push_back(std::make_unique<HimemDriver>());
  }
}

// On any answer but Yes it notes the pending reboot, rescans and returns false. On Yes it enables
// the shutdown privilege, which Windows requires for a reboot, and returns true only if the reboot
// request was accepted.
bool NicSetupApp::PromptReboot(CWnd* aParent, const char* aPrefix) {
  std::string lText = aPrefix != nullptr ? aPrefix : "";
  lText += "It is strongly recommended that you reboot the system!\n";
  lText += "Click Yes to reboot now, or click no to reboot manually later.";
  if (AfxMessageBox(lText.c_str(), MB_YESNO) != IDYES) {
    mRebootPending = true;
    Rescan(aParent);
    return false;
  }
  HANDLE lToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &lToken)) return false;
  TOKEN_PRIVILEGES lPrivileges{};
  if (!LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &lPrivileges.Privileges[0].Luid)) return false;
  lPrivileges.PrivilegeCount = 1;
  lPrivileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(lToken, FALSE, &lPrivileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges can report success without granting the privilege; only the last error
  // tells the difference.
  if (GetLastError() != 0) return false;
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_HARDWARE) != FALSE;
}

void NicSetupApp::PromptIgnoredReboot(CWnd* aParent) {
  if (mRebootPending) PromptReboot(aParent, "A previous request for a system reboot was ignored!\n\n");
}

// Returns FALSE on each path, even after a normal run. The whole session takes place inside
// DoModal, so there is no message loop left for the framework to enter.
BOOL NicSetupApp::InitInstance() {
  // The tool works on the simulated system only; without it nothing is touched.
  std::string lWhy;
  if (!tbsetup::SystemIsReady(&lWhy)) {
    AfxMessageBox(("No simulated system: " + lWhy + "\nThis application will now close.").c_str(), MB_OK | MB_ICONERROR);
    return FALSE;
  }
  SYSTEM_INFO lInfo{};
  GetSystemInfo(&lInfo);
  if (lInfo.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64) {
    AfxMessageBox("Please run NicSetup64.exe on this system!", MB_OK);
    return FALSE;
  }
  AfxMessageBox("The Driver Installation Tool is about to scan for new hardware.\n\n"
                "Windows will display a \"Found New Hardware Wizard\" for every hardware\n"
                "device it finds that does not currently have a driver.\n\n"
                "Please CANCEL every \"Found New Hardware Wizard\" while the Driver\n"
                "Installation Tool is running.",
                MB_OK);
  // The first scan has to succeed before the pages are built, since they show its results.
  if (Rescan(nullptr) != 0) {
    AfxMessageBox("Could not enumerate hardware!\nThis application will now close", MB_OK);
    return FALSE;
  }
  {
    CPropertySheet lSheet(m_pszAppName);
    // Set before DoModal, because the sheet's flags are read when the window is created.
    lSheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    ExpressPage lAdapters;
    PlaceholderPage lFilter(IDD_FILTER);
    HimemPage lHimem;
    DriversPage lDrivers;
    lSheet.AddPage(&lAdapters);
    lSheet.AddPage(&lFilter);
    lSheet.AddPage(&lHimem);
    lSheet.AddPage(&lDrivers);
    mSheet = &lSheet;
    m_pMainWnd = &lSheet;
    lSheet.DoModal();
    // Both pointers refer to the local sheet, so they are cleared before the block destroys it.
    m_pMainWnd = nullptr;
    mSheet = nullptr;
  }
  // Runs after the sheet and its pages have been destroyed, so no page is left to use the entries
  // and adapters released here.
  mOldHimemEntry = nullptr;
  mDriverEntries.clear();
  mAdapters.clear();
  return FALSE;
}

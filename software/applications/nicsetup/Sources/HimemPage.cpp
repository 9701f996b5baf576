/*
 * Runs the property page that installs, starts, stops and removes the high-memory driver's
 * service. Activate is the centre: it reopens the service handles, reads the state and sets the
 * controls to match, each time the page is shown and after an install or uninstall. The button
 * handlers work on the handles it left in mManager and mService, where a null mService means there
 * is no service to act on. Installing and uninstalling also make the application rescan, so that
 * its driver entries follow.
 */
#include "HimemPage.h"

#include "HimemDriver.h"
#include "NicSetupApp.h"
#include "NicSetupPaths.h"
#include "NicSetupPages.h"
#include "Win32Clock.h"
#include "Win32Files.h"
#include "Win32Registry.h"

namespace {

constexpr const char* SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\VidletHimem";
constexpr int ITEM_AUTOMATIC = 0;
constexpr int ITEM_MANUAL = 1;
constexpr int ITEM_DISABLED = 2;
constexpr DWORD POLL_MS = 100;
constexpr ULONGLONG START_LIMIT_MS = 10000;

// The list knows three modes, and other start types, such as boot or system start, are shown as
// automatic. Applying such an entry therefore writes SERVICE_AUTO_START and not the original
// value.
int ItemOfStartType(DWORD aStart) {
  return aStart == SERVICE_DEMAND_START ? ITEM_MANUAL : aStart == SERVICE_DISABLED ? ITEM_DISABLED : ITEM_AUTOMATIC;
}

// Reverse of ItemOfStartType. No selection, which the list reports as -1, falls through to
// automatic start.
DWORD StartTypeOfItem(int aItem) {
  return aItem == ITEM_MANUAL ? SERVICE_DEMAND_START : aItem == ITEM_DISABLED ? SERVICE_DISABLED : SERVICE_AUTO_START;
}

bool ReadStartValue(DWORD& aStart) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SERVICE_KEY, 0, KEY_READ, &lKey) != ERROR_SUCCESS) return false;
  DWORD lType = 0;
  DWORD lSize = sizeof aStart;
  // The type is checked as well, since a value of another type could fit into four bytes and be
  // mistaken for a start type.
  const bool lRead = RegQueryValueEx(lKey, "Start", nullptr, &lType, reinterpret_cast<BYTE*>(&aStart), &lSize) ==
                         ERROR_SUCCESS &&
                     lType == REG_DWORD;
  RegCloseKey(lKey);
  return lRead;
}

}  // namespace

BEGIN_MESSAGE_MAP(HimemPage, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_HIMEM_START_TYPE, OnStartTypeChanged)
  ON_BN_CLICKED(IDC_HIMEM_APPLY, OnApplyStartType)
  ON_BN_CLICKED(IDC_HIMEM_START, OnStart)
  ON_BN_CLICKED(IDC_HIMEM_STOP, OnStop)
  ON_BN_CLICKED(IDC_HIMEM_RESTART, OnRestart)
  ON_BN_CLICKED(IDC_HIMEM_INSTALL, OnInstall)
  ON_BN_CLICKED(IDC_HIMEM_UNINSTALL, OnUninstall)
END_MESSAGE_MAP()

HimemPage::HimemPage() : CPropertyPage(IDD_HIMEM) {}

HimemPage::~HimemPage() { CloseHandles(); }

// Refreshes on each showing, because the other tabs can change the driver while this page is
// hidden.
BOOL HimemPage::OnSetActive() {
  Activate();
  return CPropertyPage::OnSetActive();
}

// Clearing the members makes a second call harmless. That matters because Activate calls this
// before reopening, and the destructor calls it once more.
void HimemPage::CloseHandles() {
  if (mService != nullptr) CloseServiceHandle(mService);
  if (mManager != nullptr) CloseServiceHandle(mManager);
  mService = nullptr;
  mManager = nullptr;
}

void HimemPage::Enable(int aId, bool aEnable) {
  if (CWnd* lItem = GetDlgItem(aId)) lItem->EnableWindow(aEnable ? TRUE : FALSE);
}

bool HimemPage::DisabledSelected() const {
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_HIMEM_START_TYPE));
  return lList != nullptr && lList->GetCurSel() == ITEM_DISABLED;
}

// Expects the start type list to be set already, since Windows will not start a disabled service
// and the selection decides whether Start and Restart are offered. Stop depends only on the
// service running.
void HimemPage::ShowRunning(bool aRunning) {
  Enable(IDC_HIMEM_START, !aRunning && !DisabledSelected());
  Enable(IDC_HIMEM_STOP, aRunning);
  Enable(IDC_HIMEM_RESTART, aRunning && !DisabledSelected());
}

// Leaves the page in one of three states: everything disabled while an older driver is installed,
// only Install enabled when there is no service, or full control over an existing service.
void HimemPage::Activate() {
  CloseHandles();
  // Returns with both handles closed and null, so no operation can reach the current service while
  // the older driver is in place.
  if (GetNicSetupApp()->GetOldHimemEntry() != nullptr) {
    SetDlgItemText(IDC_HIMEM_STATUS,
                   "An older version of the High-Memory Driver is currently installed! Go in the \"Drivers\" tab to "
                   "remove it.");
    for (int lId : {IDC_HIMEM_START, IDC_HIMEM_STOP, IDC_HIMEM_RESTART, IDC_HIMEM_APPLY, IDC_HIMEM_START_TYPE,
                    IDC_HIMEM_INSTALL, IDC_HIMEM_UNINSTALL}) {
      Enable(lId, false);
    }
    return;
  }
  mManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // mManager stays open even when the service is missing, because OnInstall needs it to create the
  // service.
  if (mManager != nullptr) mService = OpenServiceA(mManager, HIMEM_SERVICE, SERVICE_ALL_ACCESS);
  if (mService == nullptr) {
    for (int lId : {IDC_HIMEM_START, IDC_HIMEM_STOP, IDC_HIMEM_RESTART, IDC_HIMEM_APPLY, IDC_HIMEM_START_TYPE}) {
      Enable(lId, false);
    }
    Enable(IDC_HIMEM_INSTALL, true);
    Enable(IDC_HIMEM_UNINSTALL, false);
    SetDlgItemText(IDC_HIMEM_STATUS, "High-Memory Driver is not installed");
    return;
  }
  SERVICE_STATUS lStatus{};
  // Only SERVICE_RUNNING counts as running. A service still starting or stopping, or one whose
  // status cannot be read, is shown as stopped.
  const bool lRunning = QueryServiceStatus(mService, &lStatus) && lStatus.dwCurrentState == SERVICE_RUNNING;
  // The start type comes from the registry if possible, then from the service manager, and stays
  // automatic if both fail. The registry goes first because that is where OnApplyStartType writes
  // its change.
  DWORD lStart = SERVICE_AUTO_START;
  if (!ReadStartValue(lStart)) {
    // The structure's strings are stored behind it in the same buffer, so it must be larger than
    // the structure and aligned for it. 8192 bytes is the most this query can return.
    alignas(QUERY_SERVICE_CONFIGA) char lBuffer[8192];
    DWORD lNeeded = 0;
    auto* lConfig = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(lBuffer);
    if (QueryServiceConfigA(mService, lConfig, sizeof lBuffer, &lNeeded)) lStart = lConfig->dwStartType;
  }
  if (auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_HIMEM_START_TYPE))) lList->SetCurSel(ItemOfStartType(lStart));
  // Must come after the list selection is set, because ShowRunning reads it to judge Start and
  // Restart.
  ShowRunning(lRunning);
  Enable(IDC_HIMEM_APPLY, false);
  Enable(IDC_HIMEM_START_TYPE, true);
  SetDlgItemText(IDC_HIMEM_STATUS, lRunning ? "Started" : "Stopped");
  Enable(IDC_HIMEM_INSTALL, false);
  Enable(IDC_HIMEM_UNINSTALL, !lRunning);
}

void HimemPage::OnStartTypeChanged() { Enable(IDC_HIMEM_APPLY, true); }

// Writes the start type straight into the service's registry key. Afterwards the buttons are
// worked out again, since choosing or leaving "disabled" changes whether Start and Restart are
// allowed. Apply stays enabled if the write fails, so it can be tried again.
void HimemPage::OnApplyStartType() {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SERVICE_KEY, 0, KEY_ALL_ACCESS, &lKey) != ERROR_SUCCESS) return;
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_HIMEM_START_TYPE));
  const DWORD lStart = StartTypeOfItem(lList != nullptr ? lList->GetCurSel() : ITEM_AUTOMATIC);
  if (RegSetValueEx(lKey, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lStart), sizeof lStart) != ERROR_SUCCESS) {
    AfxMessageBox("Could not change driver start-up mode!", MB_OK);
  } else {
    SERVICE_STATUS lStatus{};
    ShowRunning(mService != nullptr && QueryServiceStatus(mService, &lStatus) && lStatus.dwCurrentState == SERVICE_RUNNING);
    Enable(IDC_HIMEM_APPLY, false);
  }
  RegCloseKey(lKey);
}

// Asks for the start and then polls while the service reports that it is still starting. A refused
// start, a failed status query and a timeout all end in the same message and leave the buttons as
// they were.
bool HimemPage::Start() {
  bool lStarted = mService != nullptr && StartServiceA(mService, 0, nullptr);
  if (lStarted) {
    // The poll runs on the clock seam, so a test's virtual clock carries it past the limit.
    const ULONGLONG lBegin = GetTickCount64();
    SERVICE_STATUS lStatus{};
    while (true) {
      if (!QueryServiceStatus(mService, &lStatus)) {
        lStarted = false;
        break;
      }
      if (lStatus.dwCurrentState != SERVICE_START_PENDING) break;
      // The comparison is strict: with a start at 5000 ms, a check at exactly 15000 ms still
      // waits, and the next one gives up.
      if (GetTickCount64() - lBegin > START_LIMIT_MS) {
        lStarted = false;
        break;
      }
      Sleep(POLL_MS);
    }
  }
  if (!lStarted) {
    AfxMessageBox("Could not start the service!", MB_OK);
    return false;
  }
  SetDlgItemText(IDC_HIMEM_STATUS, "Started");
  Enable(IDC_HIMEM_START, false);
  Enable(IDC_HIMEM_STOP, true);
  Enable(IDC_HIMEM_RESTART, !DisabledSelected());
  Enable(IDC_HIMEM_UNINSTALL, false);
  return true;
}

// Success means that the stop request was accepted, and the controls are set from that without
// another status query. Uninstall becomes available here, as it is offered only for a stopped
// service.
bool HimemPage::Stop() {
  SERVICE_STATUS lStatus{};
  if (mService == nullptr || !ControlService(mService, SERVICE_CONTROL_STOP, &lStatus)) {
    AfxMessageBox("Could not stop the service!", MB_OK);
    return false;
  }
  SetDlgItemText(IDC_HIMEM_STATUS, "Stopped");
  Enable(IDC_HIMEM_START, !DisabledSelected());
  Enable(IDC_HIMEM_STOP, false);
  Enable(IDC_HIMEM_RESTART, false);
  Enable(IDC_HIMEM_UNINSTALL, true);
  return true;
}

void HimemPage::OnStart() { Start(); }
void HimemPage::OnStop() { Stop(); }

void HimemPage::OnRestart() {
  Stop();
  Start();
}

// The file is copied before the service is created, because the service is registered with the
// path of that copy. If creating the service fails, the copied file stays in place.
void HimemPage::OnInstall() {
  if (AfxMessageBox("Are you sure you want to install the High Memory Driver", MB_YESNO) != IDYES) return;
  const TbString lInstalled = JoinPath(PATH_SYSTEM, "drivers\\VidletHimem.sys");
  if (!CopyFileA(JoinPath(PATH_SOURCE, "Windows 2000\\VidletHimem.sys").c_str_ascii(), lInstalled.c_str_ascii(), FALSE)) {
    AfxMessageBox("Could not copy driver file to system directory!", MB_OK);
    return;
  }
  // Without a manager handle no attempt is made, and the null result takes the same error path as
  // a refused creation.
  SC_HANDLE lService =
      mManager == nullptr ? nullptr
                          : CreateServiceA(mManager, HIMEM_SERVICE, HIMEM_SERVICE, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                           SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, lInstalled.c_str_ascii(),
                                           "Extended Base", nullptr, nullptr, nullptr, nullptr);
  if (lService == nullptr) {
    AfxMessageBox("Could not create the driver service!", MB_OK);
    return;
  }
  if (mService != nullptr) CloseServiceHandle(mService);
  mService = lService;
  // The rescan comes first because Activate asks the application for the older driver's entry,
  // which the rescan rebuilds. Activate then closes the new handle and opens its own.
  GetNicSetupApp()->Rescan(this);
  Activate();
}

// Removes the service only. The driver file stays and can be removed through its entry on the
// "Drivers" tab, which permits that once the service is gone.
void HimemPage::OnUninstall() {
  if (AfxMessageBox("Are you sure you want to uninstall the High Memory Driver", MB_YESNO) != IDYES) return;
  if (mService == nullptr || !DeleteService(mService)) {
    AfxMessageBox("Could not remove the driver service!", MB_OK);
    return;
  }
  // DeleteService only marks the service, and Windows drops it when the last handle is closed.
  // Closing here, before the rescan, keeps HimemServiceExists from finding it again.
  CloseServiceHandle(mService);
  mService = nullptr;
  GetNicSetupApp()->Rescan(this);
  Activate();
}

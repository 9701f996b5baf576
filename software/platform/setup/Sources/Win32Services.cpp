/*
 * Simulates the service control manager with two stores: the registry key holds a service's
 * existence and configuration, and gStates holds whether it was started in this process. A caller
 * opens the manager, uses that handle to open or create a service, and passes the service handle
 * to the other calls. Those calls first check the handle and its key, then the failures the model
 * asks for, and only then do their work. No timer or thread moves a service to running; its state
 * is worked out from the clock whenever it is asked for.
 */
#include "Win32Services.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "SetupSystem.h"
#include "Win32Clock.h"
#include "Win32Error.h"
#include "Win32Registry.h"

// One type serves both kinds of handle, told apart by mManager. It holds just a name and no state,
// so several handles to one service see the same key and the same gStates entry.
struct TbServiceHandle {
  bool mManager = false;
  std::string mName;  // services: the key name, lower case
};

namespace {

constexpr const char* SERVICES_KEY = "SYSTEM\\CurrentControlSet\\Services\\";

// A service's state: stopped unless started; a start moves it to running at mRunningAt.
struct ServiceState {
  bool mStarted = false;
  tbplatform::Nanoseconds mRunningAt = 0;
};

// Guards gStates. It is not recursive, so CurrentState and FillStatus rely on their caller's lock
// and must not take it themselves.
std::mutex gMutex;
// Keyed by lower-case service name. A missing entry means stopped, which is why stopping a service
// simply erases it.
std::map<std::string, ServiceState> gStates;

std::string Lower(std::string aText) {
  std::transform(aText.begin(), aText.end(), aText.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return aText;
}

// Sets the last error itself, so callers just return. aCall is compared exactly and is passed
// without the A suffix, as in "OpenService".
bool Fails(const char* aCall) {
  for (const std::string& lCall : tbsetup::ModelValues("scm-fail")) {
    if (lCall == aCall) {
      SetLastError(ERROR_ACCESS_DENIED);
      return true;
    }
  }
  return false;
}

std::string KeyPath(const std::string& aName) { return SERVICES_KEY + aName; }

bool KeyExists(const std::string& aName) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, KeyPath(aName).c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return false;
  RegCloseKey(lKey);
  return true;
}

// Looks the key up again on every call, so a handle that outlives its service's deletion fails
// with ERROR_SERVICE_DOES_NOT_EXIST instead of acting on old state.
bool IsService(SC_HANDLE aHandle) {
  if (aHandle == nullptr || aHandle->mManager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!KeyExists(aHandle->mName)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return false;
  }
  return true;
}

DWORD ReadNumber(HKEY aKey, const char* aName, DWORD aDefault) {
  DWORD lValue = 0;
  DWORD lType = 0;
  DWORD lSize = sizeof lValue;
  // A value of another type counts as absent, so the caller gets its default rather than misread
  // bytes.
  if (RegQueryValueEx(aKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(&lValue), &lSize) != ERROR_SUCCESS ||
      lType != REG_DWORD) {
    return aDefault;
  }
  return lValue;
}

std::string ReadText(HKEY aKey, const char* aName) {
  char lBuffer[4096] = {};
  DWORD lType = 0;
  // One byte less than the zeroed buffer is offered, so the text ends with a NUL even if the
  // stored value has none.
  DWORD lSize = sizeof lBuffer - 1;
  if (RegQueryValueEx(aKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lBuffer), &lSize) != ERROR_SUCCESS ||
      (lType != REG_SZ && lType != REG_EXPAND_SZ)) {
    return {};
  }
  return lBuffer;
}

DWORD StartType(const std::string& aName) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, KeyPath(aName).c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return SERVICE_DEMAND_START;
  const DWORD lStart = ReadNumber(lKey, "Start", SERVICE_DEMAND_START);
  RegCloseKey(lKey);
  return lStart;
}

// gMutex held.
DWORD CurrentState(const std::string& aName) {
  const auto lState = gStates.find(aName);
  if (lState == gStates.end() || !lState->second.mStarted) return SERVICE_STOPPED;
  // Pending turns into running purely by comparing times; nothing is written back to the entry.
  return tbplatform::Clock::Now() >= lState->second.mRunningAt ? SERVICE_RUNNING : SERVICE_START_PENDING;
}

void FillStatus(const std::string& aName, SERVICE_STATUS* aStatus) {
  if (aStatus == nullptr) return;
  *aStatus = SERVICE_STATUS{};
  aStatus->dwServiceType = SERVICE_KERNEL_DRIVER;
  aStatus->dwCurrentState = CurrentState(aName);
}

void WriteNumber(HKEY aKey, const char* aName, DWORD aValue) {
  RegSetValueEx(aKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof aValue);
}

void WriteText(HKEY aKey, const char* aName, const char* aValue) {
  if (aValue == nullptr) return;
  // The stored size includes the terminating NUL, the usual form of a REG_SZ value.
  RegSetValueEx(aKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue), static_cast<DWORD>(std::strlen(aValue) + 1));
}

}  // namespace

SC_HANDLE OpenSCManagerA(const char*, const char*, DWORD) {
  if (Fails("OpenSCManager")) return nullptr;
  auto* lHandle = new TbServiceHandle;
  lHandle->mManager = true;
  return lHandle;
}

SC_HANDLE OpenServiceA(SC_HANDLE aManager, const char* aName, DWORD) {
  if (aManager == nullptr || !aManager->mManager || aName == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (Fails("OpenService")) return nullptr;
  const std::string lName = Lower(aName);
  if (!KeyExists(lName)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  auto* lHandle = new TbServiceHandle;
  lHandle->mName = lName;
  return lHandle;
}

SC_HANDLE CreateServiceA(SC_HANDLE aManager, const char* aName, const char* aDisplayName, DWORD, DWORD aType,
                         DWORD aStartType, DWORD aErrorControl, const char* aImagePath, const char* aGroup, DWORD*,
                         const char*, const char* aAccount, const char*) {
  if (aManager == nullptr || !aManager->mManager || aName == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (Fails("CreateService")) return nullptr;
  if (KeyExists(aName)) {
    SetLastError(ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, KeyPath(aName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) !=
      ERROR_SUCCESS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  WriteNumber(lKey, "Type", aType);
  WriteNumber(lKey, "Start", aStartType);
  WriteNumber(lKey, "ErrorControl", aErrorControl);
  WriteText(lKey, "ImagePath", aImagePath);
  WriteText(lKey, "Group", aGroup);
  WriteText(lKey, "DisplayName", aDisplayName);
  WriteText(lKey, "ObjectName", aAccount);
  RegCloseKey(lKey);
  auto* lHandle = new TbServiceHandle;
  // The key was created with the caller's spelling, but the handle takes the lower-case name as
  // OpenServiceA does, so both lead to the same gStates entry. Later key lookups with this name
  // need the registry to ignore letter case.
  lHandle->mName = Lower(aName);
  return lHandle;
}

BOOL StartServiceA(SC_HANDLE aService, DWORD, const char**) {
  if (!IsService(aService) || Fails("StartService")) return FALSE;
  std::lock_guard<std::mutex> lLock(gMutex);
  // A service that is still start-pending is refused here too, so a second start cannot push back
  // its mRunningAt.
  if (CurrentState(aService->mName) != SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  if (StartType(aService->mName) == SERVICE_DISABLED) {
    SetLastError(ERROR_SERVICE_DISABLED);
    return FALSE;
  }
  const std::string lPending = tbsetup::ModelValue("start-pending-ms", "0");
  ServiceState& lState = gStates[aService->mName];
  lState.mStarted = true;
  // With "500" the service is pending for 500 ms from now and then running. With "0", or text that
  // does not start with a number, the due time is now and the next query already finds it running.
  lState.mRunningAt = lPending == "forever" ? tbplatform::kForever
                                            : tbplatform::Clock::Now() + std::strtoll(lPending.c_str(), nullptr, 10) * tbplatform::kMillisecond;
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE aService, SERVICE_STATUS* aStatus) {
  if (!IsService(aService) || Fails("QueryServiceStatus")) return FALSE;
  std::lock_guard<std::mutex> lLock(gMutex);
  FillStatus(aService->mName, aStatus);
  return TRUE;
}

BOOL QueryServiceConfigA(SC_HANDLE aService, QUERY_SERVICE_CONFIGA* aConfig, DWORD aSize, DWORD* aNeeded) {
  if (!IsService(aService) || Fails("QueryServiceConfig")) return FALSE;
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, KeyPath(aService->mName).c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
  }
  // The order must match lFields below, since both are walked with one index. The empty third text
  // stands for the dependencies.
  const std::string lTexts[] = {ReadText(lKey, "ImagePath"), ReadText(lKey, "Group"), std::string(),
                                ReadText(lKey, "ObjectName"), ReadText(lKey, "DisplayName")};
  QUERY_SERVICE_CONFIGA lConfig{};
  lConfig.dwServiceType = ReadNumber(lKey, "Type", SERVICE_KERNEL_DRIVER);
  lConfig.dwStartType = ReadNumber(lKey, "Start", SERVICE_DEMAND_START);
  lConfig.dwErrorControl = ReadNumber(lKey, "ErrorControl", SERVICE_ERROR_NORMAL);
  RegCloseKey(lKey);
  // The texts follow the record in the caller's buffer; the dependencies end with two NULs.
  DWORD lNeeded = sizeof(QUERY_SERVICE_CONFIGA);
  for (const std::string& lText : lTexts) lNeeded += static_cast<DWORD>(lText.size() + 1);
  // Room for the second NUL of the dependencies. With an image path of 5 characters and the other
  // texts empty, the texts take 6+1+1+1+1 = 10 bytes, and this makes it 11 beyond the record.
  ++lNeeded;
  // The size is reported before the buffer is checked, so a caller can pass a null aConfig to
  // learn it, allocate and call again.
  if (aNeeded != nullptr) *aNeeded = lNeeded;
  if (aConfig == nullptr || aSize < lNeeded) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The record's pointers will lead into the caller's own block, so they hold only while that
  // block stays in place.
  char* lAt = reinterpret_cast<char*>(aConfig) + sizeof(QUERY_SERVICE_CONFIGA);
  char** lFields[] = {&lConfig.lpBinaryPathName, &lConfig.lpLoadOrderGroup, &lConfig.lpDependencies,
                      &lConfig.lpServiceStartName, &lConfig.lpDisplayName};
  for (int i = 0; i < 5; ++i) {
    *lFields[i] = lAt;
    std::memcpy(lAt, lTexts[i].c_str(), lTexts[i].size() + 1);
    lAt += lTexts[i].size() + 1;
    if (i == 2) *lAt++ = '\0';
  }
  *aConfig = lConfig;
  return TRUE;
}

BOOL ControlService(SC_HANDLE aService, DWORD aControl, SERVICE_STATUS* aStatus) {
  if (!IsService(aService) || Fails("ControlService")) return FALSE;
  if (aControl != SERVICE_CONTROL_STOP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lLock(gMutex);
  if (CurrentState(aService->mName) == SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  // The stop takes effect at once, for a pending service as well, and SERVICE_STOP_PENDING is not
  // reported. FillStatus then finds no entry and writes SERVICE_STOPPED.
  gStates.erase(aService->mName);
  FillStatus(aService->mName, aStatus);
  return TRUE;
}

BOOL DeleteService(SC_HANDLE aService) {
  if (!IsService(aService) || Fails("DeleteService")) return FALSE;
  if (RegDeleteTree(HKEY_LOCAL_MACHINE, KeyPath(aService->mName).c_str()) != ERROR_SUCCESS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard<std::mutex> lLock(gMutex);
  // Without this, a service created again under the same name would appear already started. It
  // comes after the key's removal, so a refused deletion keeps the running state.
  gStates.erase(aService->mName);
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE aHandle) {
  if (aHandle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Frees only the handle; the service's key and running state stay. Each handle from an open or
  // create call must be closed once and not used afterwards.
  delete aHandle;
  return TRUE;
}

namespace tbsetup {

void ResetServiceStates() {
  std::lock_guard<std::mutex> lLock(gMutex);
  gStates.clear();
}

}  // namespace tbsetup

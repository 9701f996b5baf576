#include "KDriverService.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "KEventLog.h"
#include "KernelObjectManager.h"
#include "Win32Trace.h"

namespace {

// The event the service manager writes when a driver does not start.
constexpr ULONG SERVICE_START_FAILED_MESSAGE = 7000;

struct ServiceTable {
  // Recursive: a starting driver may itself open a device of another service.
  std::recursive_mutex mLock;
  std::vector<KDriverService*> mServices;  // in registration order
  std::vector<KDriverService*> mRunning;   // in start order
  std::vector<KDriverService*> mStarting;
  bool mExitHandler = false;
};

// Never destroyed: the driver libraries' static service objects register before main and
// the exit handler runs after static destruction has begun.
ServiceTable& Table() {
  static ServiceTable* sTable = new ServiceTable;
  return *sTable;
}

bool Contains(const std::vector<KDriverService*>& aList, const KDriverService* aService) {
  return std::find(aList.begin(), aList.end(), aService) != aList.end();
}

void StopAtExit() { tbkernel::StopDriverServices(); }

void Report(const KDriverService& aService, NTSTATUS aStatus, const std::string& aMessage) {
  OutputDebugString((std::string(aService.GetName()) + " did not start: " + aMessage + "\n").c_str());
  KErrorLogEntry lEntry(aService.GetName(), SERVICE_START_FAILED_MESSAGE, aStatus, 0);
  lEntry.InsertString(aMessage);
  lEntry.Write();
}

}  // namespace

KDriverService::KDriverService(const char* aName) : mName(aName) {
  // User mode reaches the object manager before the first device exists, so that its first
  // open can start the driver.
  tbkernel::InstallObjectManager();
  ServiceTable& lTable = Table();
  std::lock_guard<std::recursive_mutex> lHold(lTable.mLock);
  lTable.mServices.push_back(this);
}

KDriverService::~KDriverService() {
  ServiceTable& lTable = Table();
  std::lock_guard<std::recursive_mutex> lHold(lTable.mLock);
  for (std::vector<KDriverService*>* lList : {&lTable.mServices, &lTable.mRunning}) {
    lList->erase(std::remove(lList->begin(), lList->end(), this), lList->end());
  }
}

bool KDriverService::Serves(const std::string& /*aPath*/) const { return false; }

bool KDriverService::ServesClass(const GUID& /*aClass*/) const { return false; }

std::string KDriverService::ParametersKey(const char* aName) {
  return std::string("\\Registry\\Machine\\System\\CurrentControlSet\\Services\\") + aName + "\\Parameters";
}

NTSTATUS KDriverService::InterfaceOpenFailure(const char* aDriver, const std::string& aInterface, int aError,
                                              std::string& aMessage) {
  const std::string lOn = std::string(aDriver) + " on \"" + aInterface + "\"";
  switch (aError) {
    case EPERM:
    case EACCES:
      aMessage = lOn + " needs raw packet access (CAP_NET_RAW)";
      return STATUS_ACCESS_DENIED;
    case ENODEV:
    case ENXIO:
      aMessage = "No network interface \"" + aInterface + "\"";
      return STATUS_NO_SUCH_DEVICE;
    default:
      aMessage = std::string(aDriver) + " cannot open \"" + aInterface + "\": " + std::strerror(aError);
      return STATUS_NO_SUCH_DEVICE;
  }
}

namespace tbkernel {

NTSTATUS StartDriverServices(const std::string* aPath, const GUID* aClass) {
  ServiceTable& lTable = Table();
  std::lock_guard<std::recursive_mutex> lHold(lTable.mLock);
  NTSTATUS lFirstFailure = STATUS_SUCCESS;
  for (KDriverService* lService : lTable.mServices) {
    const bool lNeeded = aPath != nullptr ? lService->Serves(*aPath) : aClass != nullptr && lService->ServesClass(*aClass);
    if (!lNeeded || Contains(lTable.mRunning, lService) || Contains(lTable.mStarting, lService)) continue;
    KRegistryKey lParameters(KDriverService::ParametersKey(lService->GetName()), false);
    std::string lMessage;
    lTable.mStarting.push_back(lService);
    const NTSTATUS lStatus = lService->Start(lParameters, lMessage);
    lTable.mStarting.erase(std::find(lTable.mStarting.begin(), lTable.mStarting.end(), lService));
    if (NT_SUCCESS(lStatus)) {
      lTable.mRunning.push_back(lService);
      if (!lTable.mExitHandler) {
        // Registered after the first start, so it runs before the statics that the running
        // drivers use (their timers' thread among them) are destroyed.
        lTable.mExitHandler = std::atexit(StopAtExit) == 0;
      }
      continue;
    }
    if (lStatus == STATUS_OBJECT_NAME_NOT_FOUND) continue;  // not bound: the open fails as usual
    Report(*lService, lStatus, lMessage);
    if (NT_SUCCESS(lFirstFailure)) lFirstFailure = lStatus;
  }
  return lFirstFailure;
}

void StopDriverServices() {
  ServiceTable& lTable = Table();
  std::lock_guard<std::recursive_mutex> lHold(lTable.mLock);
  while (!lTable.mRunning.empty()) {
    KDriverService* lService = lTable.mRunning.back();
    lTable.mRunning.pop_back();
    lService->Stop();
  }
}

bool IsDriverServiceRunning(const char* aName) {
  ServiceTable& lTable = Table();
  std::lock_guard<std::recursive_mutex> lHold(lTable.mLock);
  for (KDriverService* lService : lTable.mRunning) {
    if (std::strcmp(lService->GetName(), aName) == 0) return true;
  }
  return false;
}

}  // namespace tbkernel

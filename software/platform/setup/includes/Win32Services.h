// The service control manager over the simulated system. A service is its key HKLM
// "SYSTEM\CurrentControlSet\Services\<name>": creating one writes the key, deleting one removes
// it, and the start type and image are read from it, so the registry and the manager agree. The
// running state lives in the process and moves on the clock seam: a started service is
// start-pending for the model's "start-pending-ms" (a number, or "forever"; default 0), then
// running. Every model line "scm-fail=<call>" (e.g. "scm-fail=StartService") makes that call
// fail with ERROR_ACCESS_DENIED.
#pragma once

#include "Win32Error.h"
#include "Win32Types.h"

using SC_HANDLE = struct TbServiceHandle*;

inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr DWORD SERVICE_KERNEL_DRIVER = 0x1;
inline constexpr DWORD SERVICE_BOOT_START = 0;
inline constexpr DWORD SERVICE_SYSTEM_START = 1;
inline constexpr DWORD SERVICE_AUTO_START = 2;
inline constexpr DWORD SERVICE_DEMAND_START = 3;
inline constexpr DWORD SERVICE_DISABLED = 4;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 1;
inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr DWORD ERROR_SERVICE_EXISTS = 1073;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

struct QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  char* lpBinaryPathName;
  char* lpLoadOrderGroup;
  DWORD dwTagId;
  char* lpDependencies;
  char* lpServiceStartName;
  char* lpDisplayName;
};

SC_HANDLE OpenSCManagerA(const char* aMachine, const char* aDatabase, DWORD aAccess);
SC_HANDLE OpenServiceA(SC_HANDLE aManager, const char* aName, DWORD aAccess);
SC_HANDLE CreateServiceA(SC_HANDLE aManager, const char* aName, const char* aDisplayName, DWORD aAccess, DWORD aType,
                         DWORD aStartType, DWORD aErrorControl, const char* aImagePath, const char* aGroup,
                         DWORD* aTagId, const char* aDependencies, const char* aAccount, const char* aPassword);
BOOL StartServiceA(SC_HANDLE aService, DWORD aArgumentCount, const char** aArguments);
BOOL QueryServiceStatus(SC_HANDLE aService, SERVICE_STATUS* aStatus);
BOOL QueryServiceConfigA(SC_HANDLE aService, QUERY_SERVICE_CONFIGA* aConfig, DWORD aSize, DWORD* aNeeded);
BOOL ControlService(SC_HANDLE aService, DWORD aControl, SERVICE_STATUS* aStatus);
BOOL DeleteService(SC_HANDLE aService);
BOOL CloseServiceHandle(SC_HANDLE aHandle);

namespace tbsetup {
// Forgets every service's running state (a test's fresh start: all services stopped).
void ResetServiceStates();
}  // namespace tbsetup

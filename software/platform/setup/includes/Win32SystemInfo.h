// System facts of the simulated system (SetupSystem.h's model file): the processor
// architecture, the shutdown privilege and the reboot, the device tree's re-enumeration.
#pragma once

#include "Win32Types.h"

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  DWORD dwNumberOfProcessors;
};

void GetSystemInfo(SYSTEM_INFO* aInfo);

// Privileges: the process token and the shutdown privilege.
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x2;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr const char* SE_SHUTDOWN_NAME = "SeShutdownPrivilege";

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};

HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE aProcess, DWORD aAccess, HANDLE* aToken);
BOOL LookupPrivilegeValueA(const char* aSystem, const char* aName, LUID* aLuid);
// Succeeds; a privilege the model refuses leaves ERROR_NOT_ALL_ASSIGNED as the last error,
// a granted one 0.
BOOL AdjustTokenPrivileges(HANDLE aToken, BOOL aDisableAll, TOKEN_PRIVILEGES* aNew, DWORD aSize,
                           TOKEN_PRIVILEGES* aPrevious, DWORD* aReturned);

inline constexpr UINT EWX_REBOOT = 0x2;
inline constexpr DWORD SHTDN_REASON_MAJOR_HARDWARE = 0x00010000;
inline constexpr DWORD SHTDN_REASON_FLAG_PLANNED = 0x80000000;
// Needs the shutdown privilege enabled; records "flags reason" (hexadecimal) in the log.
BOOL ExitWindowsEx(UINT aFlags, DWORD aReason);

// The device tree (configuration manager).
using DEVINST = DWORD;
using CONFIGRET = DWORD;
inline constexpr CONFIGRET CR_SUCCESS = 0;
inline constexpr CONFIGRET CR_FAILURE = 0x13;
inline constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;

// aDeviceId null: the root node.
CONFIGRET CM_Locate_DevNodeA(DEVINST* aNode, const char* aDeviceId, ULONG aFlags);
// The model's "appear" devices become present (their "Control" key is created).
CONFIGRET CM_Reenumerate_DevNode(DEVINST aNode, ULONG aFlags);

/*
 * Answers system queries from the model file and the registry, and keeps one piece of state:
 * whether shutdown is enabled. A reboot needs its calls in order: OpenProcessToken and
 * LookupPrivilegeValueA supply the token and LUID, AdjustTokenPrivileges checks them and sets the
 * flag, and ExitWindowsEx refuses until it is set. The device tree calls work on Enum keys
 * instead.
 */
#include "Win32SystemInfo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "SetupSystem.h"
#include "Win32Error.h"
#include "Win32Registry.h"

namespace {

// Tokens and the process are pseudo-handles: nothing to close.
HANDLE const TOKEN_HANDLE = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7000));
constexpr DWORD SHUTDOWN_LUID = 19;
// Lasts for the whole process, so one successful enable covers every later ExitWindowsEx until a
// refused enable clears it.
bool gShutdownEnabled = false;

}  // namespace

void GetSystemInfo(SYSTEM_INFO* aInfo) {
  if (aInfo == nullptr) return;
  *aInfo = SYSTEM_INFO{};
  aInfo->wProcessorArchitecture = static_cast<WORD>(std::stoul(tbsetup::ModelValue("architecture", "0")));
  aInfo->dwPageSize = 4096;
  aInfo->dwNumberOfProcessors = 1;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(-1)); }

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE* aToken) {
  if (aToken == nullptr) return FALSE;
  *aToken = TOKEN_HANDLE;
  return TRUE;
}

BOOL LookupPrivilegeValueA(const char*, const char* aName, LUID* aLuid) {
  if (aName == nullptr || aLuid == nullptr || std::string(aName) != SE_SHUTDOWN_NAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *aLuid = LUID{SHUTDOWN_LUID, 0};
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE aToken, BOOL, TOKEN_PRIVILEGES* aNew, DWORD, TOKEN_PRIVILEGES*, DWORD*) {
  if (aToken != TOKEN_HANDLE || aNew == nullptr || aNew->PrivilegeCount != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool lGranted = tbsetup::ModelValue("shutdown", "granted") == "granted";
  if ((aNew->Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0 && aNew->Privileges[0].Luid.LowPart == SHUTDOWN_LUID) {
    gShutdownEnabled = lGranted;
    // The call returns TRUE even when the model refuses, so callers must read the last error to
    // learn whether the privilege was granted.
    SetLastError(lGranted ? 0 : ERROR_NOT_ALL_ASSIGNED);
  } else {
    SetLastError(0);
  }
  return TRUE;
}

BOOL ExitWindowsEx(UINT aFlags, DWORD aReason) {
  if (!gShutdownEnabled) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::ofstream lLog(std::filesystem::path(tbsetup::SystemFolder()) / tbsetup::SHUTDOWN_LOG, std::ios::app);
  char lLine[32];
  // A planned hardware reboot, flags 0x2 and reason 0x80010000, is logged as "2 80010000".
  std::snprintf(lLine, sizeof lLine, "%x %08x\n", aFlags, aReason);
  lLog << lLine;
  return lLog ? TRUE : FALSE;
}

CONFIGRET CM_Locate_DevNodeA(DEVINST* aNode, const char* aDeviceId, ULONG) {
  if (aNode == nullptr) return CR_FAILURE;
  if (aDeviceId != nullptr && *aDeviceId != '\0') {
    HKEY lKey = nullptr;
    const std::string lPath = std::string("SYSTEM\\CurrentControlSet\\Enum\\") + aDeviceId;
    // Only the instance key is looked for, not its "Control" key, so a device that is known but
    // not present is still located.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, lPath.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return CR_NO_SUCH_DEVNODE;
    RegCloseKey(lKey);
    *aNode = 1;
    return CR_SUCCESS;
  }
  *aNode = 0;
  return CR_SUCCESS;
}

CONFIGRET CM_Reenumerate_DevNode(DEVINST, ULONG) {
  if (tbsetup::ModelValue("reenumerate", "ok") != "ok") return CR_FAILURE;
  for (const std::string& lDevice : tbsetup::ModelValues("appear")) {
    HKEY lKey = nullptr;
    // Creating "Control" also creates the missing keys above it, so a device need not be in the
    // registry beforehand.
    const std::string lPath = "SYSTEM\\CurrentControlSet\\Enum\\" + lDevice + "\\Control";
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, lPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) ==
        ERROR_SUCCESS) {
      RegCloseKey(lKey);
    }
  }
  return CR_SUCCESS;
}

/*
 * Describes the high-memory driver, which has a service and one driver file but no device class.
 * The constructor uses the existence of the service as an instance count of 1 or 0, so the base
 * class and the status rule work as for the network drivers. Remove and Update handle only the
 * file; the service itself is created and deleted on HimemPage.
 */
#include "HimemDriver.h"

#include "NicSetupPaths.h"
#include "TbResultCodes.h"
#include "Win32Files.h"
#include "Win32Services.h"

namespace {

constexpr const char* INSTALLED_FILE = "drivers\\VidletHimem.sys";
constexpr const char* PACKAGED_FILE = "Windows 2000\\VidletHimem.sys";

}  // namespace

// Also returns false if the service manager or the service refuses full access, not just when the
// service is missing. The final test only compares the handle's value, so it is valid after
// closing.
bool HimemServiceExists() {
  SC_HANDLE lManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (lManager == nullptr) return false;
  SC_HANDLE lService = OpenServiceA(lManager, HIMEM_SERVICE, SERVICE_ALL_ACCESS);
  if (lService != nullptr) CloseServiceHandle(lService);
  CloseServiceHandle(lManager);
  return lService != nullptr;
}

// The empty class GUID makes the base constructor skip its registry lookup.
HimemDriver::HimemDriver() : DriverEntry("High Memory Driver", TbString(), TbString(), HimemServiceExists() ? 1 : 0) {
  TbString lVersion;
  const TbString lDriverFile = JoinPath(PATH_SYSTEM, INSTALLED_FILE);
  if (ReadProductVersion(lDriverFile, "040904b0", lVersion)) AddText("Installed Version", lVersion);
  if (ReadProductVersion(JoinPath(PATH_SOURCE, PACKAGED_FILE), "040904b0", lVersion)) AddText("New Version", lVersion);
  const bool lPresent = GetFileAttributesA(lDriverFile.c_str_ascii()) != INVALID_FILE_ATTRIBUTES;
  AddText("Driver File Path", lPresent ? lDriverFile : TbString());
  ApplyStatusRule(true);
  // A missing "Instance Count" means that no service was found. The file may go only then, and
  // only if it is there.
  if (!HasParameter(TbString("Instance Count")) && lPresent) AddFlag("Remove Permitted");
  MakeReadOnly();
}

// Does not check for the file first, so a missing file is reported as an error. The "Remove
// Permitted" flag tells beforehand whether the call makes sense.
ULONG HimemDriver::Remove(CWnd*) {
  if (!DeleteFileA(JoinPath(PATH_SYSTEM, INSTALLED_FILE).c_str_ascii())) {
    return SetErrorInfo("Could not remove the driver file from the system!", TB_RESULT_INTERNAL_ERROR, __FILE__,
                        __LINE__, 0);
  }
  return 0;
}

ULONG HimemDriver::Update(CWnd*) {
  if (!CopyFileA(JoinPath(PATH_SOURCE, PACKAGED_FILE).c_str_ascii(), JoinPath(PATH_SYSTEM, INSTALLED_FILE).c_str_ascii(),
                 FALSE)) {
    return SetErrorInfo("Could not update the driver file!", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  }
  return 0;
}

/*
 * Describes and removes the two Intel network drivers, with aPciExpress choosing between the
 * service keys and packaged files of E1000 and E1Express. The constructor follows the service's
 * ImagePath to the installed file, reads the installed and packaged versions and derives the
 * status. It also records whether the driver is in use, and Remove later depends on that record
 * and on the stored file path. Update changes nothing and only shows the manual procedure.
 */
#include "E1000Driver.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "Mfc.h"
#include "NicSetupPaths.h"
#include "PciAdapter.h"
#include "RegistryText.h"
#include "TbResultCodes.h"
#include "Win32Files.h"

namespace {

constexpr const char* NET_CLASS_GUID = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* E1000_SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\e1000";
constexpr const char* E1EXPRESS_SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\e1express";
constexpr const char* VERSION_BLOCK = "000004B0";
constexpr DWORD IMAGE_PATH_SIZE = 4096;

constexpr const char* UPDATE_PROCEDURE =
    "To update the original Intel driver for GrabNic adapters, you have to:\n\n"
    "     1) Go to the \"Express IP Device Driver\" tab.\n\n"
    "     2) Uninstall all GrabNic adapters using the Intel driver.\n\n"
    "     3) Come back to \"Drivers\" tab.\n\n"
    "     4) Right click the E1000 driver.\n\n"
    "     5) Select the \"Remove...\" option.\n\n"
    "     6) Go back to the \"Express IP Device Driver\" tab.\n\n"
    "     7) Install the Intel driver for each required adapters.\n\n"
    "     8) Reboot the system";

// Ignores case, as Windows paths do.
bool StartsWith(const char* aText, const char* aPrefix) {
  return strncasecmp(aText, aPrefix, std::strlen(aPrefix)) == 0;
}

}  // namespace

TbString ResolveImagePath(const TbString& aImagePath) {
  const char* lText = aImagePath.c_str_ascii();
  if (StartsWith(lText, "\\SystemRoot\\")) return JoinPath(PATH_WINDOWS, lText + std::strlen("\\SystemRoot\\"));
  if (StartsWith(lText, "\\??\\")) return TbString(lText + std::strlen("\\??\\"));
  // The first test protects the second: on empty text there is no character at index 1 to read.
  if (lText[0] != '\0' && lText[1] == ':') return aImagePath;
  return JoinPath(PATH_WINDOWS, lText);
}

E1000Driver::E1000Driver(const TbString& aFirstInstance, ULONG aCount, bool aPciExpress)
    : DriverEntry(aPciExpress ? "E1Express" : "E1000", NET_CLASS_GUID, aFirstInstance, aCount) {
  TbString lDriverFile;
  {
    RegistryKey lService(HKEY_LOCAL_MACHINE, aPciExpress ? E1EXPRESS_SERVICE_KEY : E1000_SERVICE_KEY);
    TbString lImagePath;
    if (lService.IsOpen() && ReadRegistryText(lService.Get(), "ImagePath", lImagePath, IMAGE_PATH_SIZE) &&
        !lImagePath.empty()) {
      lDriverFile = ResolveImagePath(lImagePath);
    }
  }
  TbString lVersion;
  if (!lDriverFile.empty() && ReadProductVersion(lDriverFile, VERSION_BLOCK, lVersion)) {
    AddText("Installed Version", lVersion);
  }
  if (ReadProductVersion(JoinPath(PATH_SOURCE, aPciExpress ? "Intel\\E1e5032.SYS" : "Intel\\E1000325.sys"),
                         VERSION_BLOCK, lVersion)) {
    AddText("New Version", lVersion);
  }
  // Added even when no path was found, because Remove and the flag test treat an empty path as no
  // file to delete.
  AddText("Driver File Path", lDriverFile);
  ApplyStatusRule(false);
  // Either source is enough to block removal: the instance count from the scan, or a nonzero count
  // of present PCI devices for the service name. The result is kept because Remove tests it
  // without counting again.
  mInUse = aCount > 0 || CountPresentPciDevices(aPciExpress ? "e1express" : "e1000") > 0;
  if (!mInUse && !lDriverFile.empty()) AddFlag("Remove Permitted");
  MakeReadOnly();
}

// Deletes the service key first and the driver file second, returning at the first failure, so a
// failed file deletion leaves the key already gone. A missing key or an empty path is skipped. The
// in-use state and the path date from construction, so the entry has to be rebuilt to notice later
// changes.
ULONG E1000Driver::Remove(CWnd*) {
  if (mInUse) return SetErrorInfo("Driver is still in use!", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  // aPciExpress is not kept, so the entry's name tells which of the two services it stands for.
  const char* lServiceKey = GetName() == TbString("E1Express") ? E1EXPRESS_SERVICE_KEY : E1000_SERVICE_KEY;
  {
    RegistryKey lService(HKEY_LOCAL_MACHINE, lServiceKey);
    if (lService.IsOpen() && RegDeleteTree(HKEY_LOCAL_MACHINE, lServiceKey) != ERROR_SUCCESS) {
      return SetErrorInfo("Could not remove the driver service key!", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
    }
  }
  const TbString lDriverFile = GetTextParameter("Driver File Path");
  if (!lDriverFile.empty() && !DeleteFileA(lDriverFile.c_str_ascii())) {
    return SetErrorInfo("Could not remove the driver file from the system!", TB_RESULT_INTERNAL_ERROR, __FILE__,
                        __LINE__, 0);
  }
  return 0;
}

// Returns 1 because nothing was updated; 0 would report a finished update, as it does for the
// other drivers.
ULONG E1000Driver::Update(CWnd*) {
  AfxMessageBox(UPDATE_PROCEDURE, MB_OK);
  return 1;
}

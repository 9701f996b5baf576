/*
 * Describes, removes and updates the GrabNic driver, which consists of a kernel driver file, a
 * class installer DLL and the registry keys for its service and device class. The constructor
 * records the versions and the paths of those files that exist, and Remove works from these
 * recorded paths. Update instead copies from the package folder to fixed places in the system
 * folder. Both return 0 on success and stop at the first step that reports an error, without
 * undoing earlier ones.
 */
#include "GrabNicDriver.h"

#include <utility>

#include "NicSetupPaths.h"
#include "PciAdapter.h"
#include "RegistryText.h"
#include "TbResultCodes.h"
#include "Win32Files.h"

namespace {

constexpr const char* SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\GrabNic";
constexpr const char* CLASS_KEY = "SYSTEM\\CurrentControlSet\\Control\\Class\\";

// Asks for attributes only, so the file is not opened and one in use by the system is still found.
bool Exists(const TbString& aPath) { return GetFileAttributesA(aPath.c_str_ascii()) != INVALID_FILE_ATTRIBUTES; }

TbString ClassKey() {
  TbString lKey(CLASS_KEY);
  lKey += GRABNIC_CLASS_GUID;
  return lKey;
}

}  // namespace

GrabNicDriver::GrabNicDriver(const TbString& aFirstInstance, ULONG aCount)
    : DriverEntry("GrabNic", GRABNIC_CLASS_GUID, aFirstInstance, aCount) {
  // One variable serves both version reads; that works because it is used only directly after a
  // read that succeeded.
  TbString lVersion;
  const TbString lDriverFile = JoinPath(PATH_SYSTEM, "drivers\\GrabNic.sys");
  if (ReadProductVersion(lDriverFile, "040904b0", lVersion)) AddText("Installed Version", lVersion);
  // The packaged file is read where it is copied from, so a tool started from elsewhere
  // still sees its package.
  if (ReadProductVersion(JoinPath(PATH_SOURCE, "Windows 2000\\GrabNic.sys"), "040904b0", lVersion)) {
    AddText("New Version", lVersion);
  }
  // A missing file is stored as an empty path rather than left out. Remove skips empty paths, so a
  // partly installed driver can still be removed.
  AddText("Driver File Path", Exists(lDriverFile) ? lDriverFile : TbString());
  const TbString lInstaller = JoinPath(PATH_SYSTEM, "GrabNic.dll");
  AddText("Class Installer Path", Exists(lInstaller) ? lInstaller : TbString());
  // Passing true turns on the special build rule: an installed version whose fourth field is 20001
  // or more is offered an update even if the packaged version is the same.
  ApplyStatusRule(true);
  // Has to follow the path parameter above, which it reads back. With no instances but also no
  // driver file, removal is not offered.
  if (aCount == 0 && !GetTextParameter("Driver File Path").empty()) AddFlag("Remove Permitted");
  MakeReadOnly();
}

// Works in the order service key, driver file, class key, class installer file. Keys that cannot
// be opened and files that were absent at construction are skipped. After a failure part way, use
// a freshly built entry to try again: this one still holds the path of a file already deleted, and
// deleting it a second time would fail.
ULONG GrabNicDriver::Remove(CWnd*) {
  // Starts at zero because the constructor adds no "Instance Count" when there are no instances.
  LONGLONG lCount = 0;
  if (HasParameter(TbString("Instance Count"))) GetParameter(TbString("Instance Count"), lCount);
  if (lCount > 0) return SetErrorInfo("Driver is still in use!", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  {
    RegistryKey lService(HKEY_LOCAL_MACHINE, SERVICE_KEY);
    if (lService.IsOpen() && RegDeleteTree(HKEY_LOCAL_MACHINE, SERVICE_KEY) != ERROR_SUCCESS) {
      return SetErrorInfo("Could not remove the driver service key!", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
    }
  }
  const TbString lDriverFile = GetTextParameter("Driver File Path");
  if (!lDriverFile.empty() && !DeleteFileA(lDriverFile.c_str_ascii())) {
    return SetErrorInfo("Could not remove the driver file from the system!", TB_RESULT_INTERNAL_ERROR, __FILE__,
                        __LINE__, 0);
  }
  {
    const TbString lClassKey = ClassKey();
    RegistryKey lClass(HKEY_LOCAL_MACHINE, lClassKey.c_str_ascii());
    if (lClass.IsOpen() && RegDeleteTree(HKEY_LOCAL_MACHINE, lClassKey.c_str_ascii()) != ERROR_SUCCESS) {
      return SetErrorInfo("Could not remove the class installer key!", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
    }
  }
  const TbString lInstaller = GetTextParameter("Class Installer Path");
  if (!lInstaller.empty() && !DeleteFileA(lInstaller.c_str_ascii())) {
    return SetErrorInfo("Could not remove the driver class installer file from the system!", TB_RESULT_INTERNAL_ERROR,
                        __FILE__, __LINE__, 0);
  }
  return 0;
}

// Refreshes the class registration before copying the files. If the class key cannot be opened,
// the values are skipped and the files are still copied.
ULONG GrabNicDriver::Update(CWnd*) {
  const TbString lClassKey = ClassKey();
  RegistryKey lClass(HKEY_LOCAL_MACHINE, lClassKey.c_str_ascii(), KEY_ALL_ACCESS);
  if (lClass.IsOpen()) {
    const std::pair<const char*, const char*> lValues[] = {
        {"", "PRO/1000 Grabber Devices"},
        {"Class", "PRO/1000 Grabber Devices"},
        {"EnumPropPages32", "GrabNic.dll,GrabNicGrabberPropPageProvider"},
        {"Icon", "1000"},
        {"Installer32", "GrabNic.dll,GrabNicGrabberClassInstaller"},
    };
    for (const auto& [lName, lValue] : lValues) {
      // REG_SZ data has to include the terminating null, hence the extra byte: "1000" is stored
      // with a length of 5.
      RegSetValueEx(lClass.Get(), lName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lValue),
                    static_cast<DWORD>(TbString(lValue).size() + 1));
    }
    RegFlushKey(lClass.Get());
  }
  // FALSE lets the copy replace an existing file, which an update depends on. If this copy fails,
  // the DLL is not touched.
  if (!CopyFileA(JoinPath(PATH_SOURCE, "Windows 2000\\GrabNic.sys").c_str_ascii(),
                 JoinPath(PATH_SYSTEM, "drivers\\GrabNic.sys").c_str_ascii(), FALSE)) {
    return SetErrorInfo("Could not copy the new driver file to the system!", TB_RESULT_INTERNAL_ERROR, __FILE__,
                        __LINE__, 0);
  }
  if (!CopyFileA(JoinPath(PATH_SOURCE, "Windows 2000\\GrabNic.dll").c_str_ascii(),
                 JoinPath(PATH_SYSTEM, "GrabNic.dll").c_str_ascii(), FALSE)) {
    return SetErrorInfo("Could not copy the new class installer file to the system!", TB_RESULT_INTERNAL_ERROR,
                        __FILE__, __LINE__, 0);
  }
  return 0;
}

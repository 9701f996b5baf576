/*
 * Describes an older high memory driver to the setup tool and removes it from the system. The
 * constructor collects versions, file paths and the device instance ID as parameters, then locks
 * them; Remove later works from these stored values. Removal goes from the device to the service
 * key, the driver file, the class key, the class installer file and the instance key, and stops at
 * the first failure with a recorded message. An update is refused.
 */
#include "OldHimemDriver.h"

#include <string>
#include <strings.h>

#include "DeviceInstall.h"
#include "NicSetupPaths.h"
#include "RegistryText.h"
#include "TbResultCodes.h"
#include "Win32Files.h"

namespace {

constexpr const char* SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\nLoopHighMem";
constexpr DWORD NAME_SIZE = 4096;

constexpr const char* SERVICE_ENUM_KEY = "SYSTEM\\CurrentControlSet\\Services\\nLoopHighMem\\Enum";
// The class key of OLD_HIMEM_CLASS_GUID.
constexpr const char* CLASS_KEY = "SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f81-8def-11d2-9449-00105a075f6b}";
std::string ClassKey() { return CLASS_KEY; }

// The class key's first subkey and the number of its subkeys.
ULONG CountInstances(TbString* aFirst) {
  RegistryKey lClass(HKEY_LOCAL_MACHINE, ClassKey().c_str());
  if (!lClass.IsOpen()) return 0;
  ULONG lCount = 0;
  std::string lName(NAME_SIZE, '\0');
  for (DWORD lIndex = 0;; ++lIndex) {
    // RegEnumKeyEx replaces the size with the length of the name it found, so it must be set again
    // for each call. One less than the buffer keeps a terminating zero at the end.
    DWORD lSize = NAME_SIZE - 1;
    if (RegEnumKeyEx(lClass.Get(), lIndex, lName.data(), &lSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (lCount++ == 0 && aFirst != nullptr) *aFirst = lName.c_str();
  }
  return lCount;
}

TbString FirstInstance() {
  TbString lFirst;
  CountInstances(&lFirst);
  return lFirst;
}

bool Exists(const TbString& aPath) { return GetFileAttributesA(aPath.c_str_ascii()) != INVALID_FILE_ATTRIBUTES; }

// A key that does not open counts as already gone, which lets a repeated removal pass over the
// steps that succeeded before.
bool DeleteTreeIfPresent(const std::string& aPath) {
  RegistryKey lKey(HKEY_LOCAL_MACHINE, aPath.c_str());
  return !lKey.IsOpen() || RegDeleteTree(HKEY_LOCAL_MACHINE, aPath.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool IsDeviceInstanceId(const TbString& aId) {
  const std::string lId = aId.c_str_ascii();
  const std::size_t lFirst = lId.find('\\');
  if (lFirst == std::string::npos || lFirst == 0) return false;
  const std::size_t lSecond = lId.find('\\', lFirst + 1);
  if (lSecond == std::string::npos || lSecond == lFirst + 1 || lSecond + 1 >= lId.size()) return false;
  return lId.find('\\', lSecond + 1) == std::string::npos;
}

OldHimemDriver::OldHimemDriver()
    : DriverEntry("High Memory Driver v2.1.4", OLD_HIMEM_CLASS_GUID, FirstInstance(), CountInstances(nullptr)) {
  TbString lVersion;
  const TbString lDriverFile = JoinPath(PATH_SYSTEM, "drivers\\nLoopHighMem.sys");
  if (ReadProductVersion(lDriverFile, "040904b0", lVersion)) AddText("Installed Version", lVersion);
  AddText("Driver File Path", lDriverFile);
  const TbString lInstaller = JoinPath(PATH_SYSTEM, "nLoopMM.dll");
  // An empty path records that the file was not there, and Remove then skips that step. The driver
  // file path above is stored without such a test, so Remove checks for that file itself.
  AddText("Class Installer Path", Exists(lInstaller) ? lInstaller : TbString());
  if (ReadProductVersion(JoinPath(PATH_SOURCE, "Windows 2000\\nLoopHighMem.sys"), "040904b0", lVersion)) {
    AddText("New Version", lVersion);
  }
  AddText("Status", "This version should be removed and replaced with the new High memory Driver!");
  // Enables the Remove command in the Drivers page's menu, which looks for this flag by name.
  AddFlag("Remove Permitted");
  {
    RegistryKey lEnum(HKEY_LOCAL_MACHINE, SERVICE_ENUM_KEY);
    TbString lId;
    // Windows lists a service's devices under its Enum key as values named 0, 1 and so on; the
    // first one is taken. Without it the ID is not added, and Remove skips the device.
    if (lEnum.IsOpen() && ReadRegistryText(lEnum.Get(), "0", lId)) AddText("Device Instance ID", lId);
  }
  // Comes last, after all parameters have been added.
  MakeReadOnly();
}

ULONG OldHimemDriver::Remove(CWnd*) {
  // Records the text in this entry, from where the Drivers page reads it for its message box.
  const auto Fail = [this](const char* aText) {
    return SetErrorInfo(aText, TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  };
  // An exception from any step becomes an ordinary error result, so none gets out to the page's
  // command handler.
  try {
    const TbString lInstanceId = GetTextParameter("Device Instance ID");
    // A device no longer of the class (an earlier removal got that far) counts as removed, so a
    // retry can finish the rest.
    bool lDevicePresent = false;
    if (!lInstanceId.empty()) {
      RegistryKey lInstance(HKEY_LOCAL_MACHINE,
                            ("SYSTEM\\CurrentControlSet\\Enum\\" + std::string(lInstanceId.c_str_ascii())).c_str());
      TbString lClass;
      // The device is removed just when its key still names this driver's class. The comparison
      // ignores case because the registry may write the GUID's letters either way.
      lDevicePresent = lInstance.IsOpen() && ReadRegistryText(lInstance.Get(), "ClassGUID", lClass) &&
                       strcasecmp(lClass.c_str_ascii(), OLD_HIMEM_CLASS_GUID) == 0;
    }
    bool lReboot = false;
    if (lDevicePresent && !RemoveAdapterDriver(OLD_HIMEM_CLASS_GUID, lInstanceId.c_str_ascii(), lReboot)) {
      return Fail("Cannot unregister the driver from the system!");
    }
    if (!DeleteTreeIfPresent(SERVICE_KEY)) return Fail("Could not the driver service key from the system!");
    const TbString lDriverFile = GetTextParameter("Driver File Path");
    // A driver file that is already gone is no error, so an earlier, partly finished removal does
    // not block this step.
    if (!lDriverFile.empty() && Exists(lDriverFile) && !DeleteFileA(lDriverFile.c_str_ascii())) {
      return Fail("Could not remove the driver file from the system!");
    }
    if (!DeleteTreeIfPresent(ClassKey())) return Fail("Could not remove the driver class installer key from the system!");
    const TbString lInstaller = GetTextParameter("Class Installer Path");
    if (!lInstaller.empty() && !DeleteFileA(lInstaller.c_str_ascii())) {
      return Fail("Could not remove the driver class installer file from the system!");
    }
    // Registry data must not choose what a recursive delete takes: only a real instance ID.
    if (IsDeviceInstanceId(lInstanceId) &&
        !DeleteTreeIfPresent("SYSTEM\\CurrentControlSet\\Enum\\" + std::string(lInstanceId.c_str_ascii()))) {
      return Fail("Could not remove the driver instance key from the system!");
    }
  } catch (...) {
    return Fail("Cannot unregister the driver from the system!");
  }
  return 0;
}

// Changes nothing; this driver is meant to be removed and replaced, as its status text says.
ULONG OldHimemDriver::Update(CWnd*) { return TB_RESULT_NOT_SUPPORTED; }

/*
 * Installs, removes and configures a single device through the Windows SetupAPI. Each of the three
 * free functions creates a SetupDeviceSet, opens one device in it by instance id through a
 * SetupDevice, and then runs its steps on that pair. The order is fixed: the set must exist before
 * Open, and Open must succeed before the other SetupDevice calls, because it fills the mData they
 * pass on. The steps report plain success or failure, and the free functions turn that into an
 * error code, a bool or a small integer for their callers.
 */
#include "DeviceInstall.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "NicSetupPaths.h"
#include "TbResultCodes.h"

// A Create that failed leaves INVALID_HANDLE_VALUE in mSet, and that value must not be passed to
// the destroy call.
SetupDeviceSet::~SetupDeviceSet() {
  if (mSet != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(mSet);
}

bool SetupDeviceSet::Create() {
  mSet = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  return mSet != INVALID_HANDLE_VALUE;
}

// Ties the set to one setup class, so Open accepts only devices of that class. Text that does not
// parse as a GUID returns false before mSet is touched.
bool SetupDeviceSet::Create(const char* aClassGuid) {
  GUID lGuid{};
  if (!tbsetup::ParseGuid(aClassGuid, lGuid)) return false;
  mSet = SetupDiCreateDeviceInfoList(&lGuid, nullptr);
  return mSet != INVALID_HANDLE_VALUE;
}

bool SetupDevice::Open(const char* aInstanceId) {
  return SetupDiOpenDeviceInfoA(mSet.Get(), aInstanceId, nullptr, 0, &mData) == TRUE;
}

// The current parameters are read first so that only DriverPath changes and the flags already
// stored for the device survive. SetupAPI rejects the structure unless cbSize is filled in
// beforehand.
bool SetupDevice::SetDriverFolder(const char* aFolder) {
  SP_DEVINSTALL_PARAMS_A lParams{};
  lParams.cbSize = sizeof lParams;
  if (!SetupDiGetDeviceInstallParamsA(mSet.Get(), &mData, &lParams)) return false;
  std::snprintf(lParams.DriverPath, sizeof lParams.DriverPath, "%s", aFolder);
  return SetupDiSetDeviceInstallParamsA(mSet.Get(), &mData, &lParams) == TRUE;
}

// Call this after SetDriverFolder, since the search for compatible drivers looks in the folder
// stored there. SelectBestDriver then picks from the list built here, and Install uses that pick.
bool SetupDevice::BuildCompatibleList() { return SetupDiBuildDriverInfoList(mSet.Get(), &mData, SPDIT_COMPATDRIVER) == TRUE; }

bool SetupDevice::SelectBestDriver() { return SetupDiSelectBestCompatDrv(mSet.Get(), &mData) == TRUE; }

bool SetupDevice::Install() { return SetupDiCallClassInstaller(DIF_INSTALLDEVICE, mSet.Get(), &mData) == TRUE; }

bool SetupDevice::Remove() { return SetupDiCallClassInstaller(DIF_REMOVE, mSet.Get(), &mData) == TRUE; }

// The class installer leaves its reboot request in these flags, so they mean something only after
// an operation such as Remove. On failure aFlags is left as it was.
bool SetupDevice::GetInstallFlags(DWORD& aFlags) {
  SP_DEVINSTALL_PARAMS_A lParams{};
  lParams.cbSize = sizeof lParams;
  if (!SetupDiGetDeviceInstallParamsA(mSet.Get(), &mData, &lParams)) return false;
  aFlags = lParams.Flags;
  return true;
}

bool InfFile::InstallClass() {
  return SetupDiInstallClassA(nullptr, mPath.c_str_ascii(), DI_FORCECOPY | DI_QUIETINSTALL | DI_NOBROWSE, nullptr) == TRUE;
}

// Returns 0 on success, otherwise the code from SetErrorInfo. A null manufacturer is treated as
// empty text and so ends in the unknown vendor error. The chain of steps stops at the first
// failure and keeps its source line in lLine, so one shared message at the end can still tell
// which step failed.
ULONG InstallDeviceDriver(const TbErrorInterface& aErrors, const char* aManufacturer, const char* aInstanceId,
                          bool aPciExpress) {
  const std::string lManufacturer = aManufacturer != nullptr ? aManufacturer : "";
  TbString lInf;
  const bool lMaker = lManufacturer == "Vexlor Systems";
  if (lMaker) {
    lInf = JoinPath(PATH_SOURCE, "Windows 2000\\GrabNic.inf");
  } else if (lManufacturer == "Intel") {
    lInf = JoinPath(PATH_SOURCE, aPciExpress ? "Intel\\e1e5132.inf" : "Intel\\e1000325.inf");
  } else {
    return aErrors.SetErrorInfo("Adapter's vendor ID is not known!", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  }
  const std::string lInfPath = lInf.c_str_ascii();
  // Cuts the INF name off and keeps its folder: a path ending in "Intel\e1e5132.inf" becomes one
  // ending in "Intel". SetDriverFolder needs the folder, while InstallClass needs the full path.
  const std::string lFolder = lInfPath.substr(0, lInfPath.find_last_of("\\/"));
  ULONG lLine = 0;
  try {
    // Intel's INF need not install a class; ours must.
    if (!InfFile(lInf).InstallClass() && lMaker) {
      lLine = __LINE__;
    } else {
      SetupDeviceSet lSet;
      SetupDevice lDevice(lSet);
      // Created without a class, because a set bound to one would refuse a device that currently
      // belongs to another class or to none.
      if (!lSet.Create()) {
        lLine = __LINE__;
      } else if (!lDevice.Open(aInstanceId)) {
        lLine = __LINE__;
      } else if (!lDevice.SetDriverFolder(lFolder.c_str())) {
        lLine = __LINE__;
      } else if (!lDevice.BuildCompatibleList()) {
        lLine = __LINE__;
      } else if (!lDevice.SelectBestDriver()) {
        lLine = __LINE__;
      } else if (!lDevice.Install()) {
        lLine = __LINE__;
      }
    }
  } catch (...) {
    lLine = __LINE__;
  }
  if (lLine == 0) return 0;
  return aErrors.SetErrorInfo("Cannot register the driver in the system!", TB_RESULT_INTERNAL_ERROR, __FILE__, lLine, 0);
}

// Returns true once the class installer has removed the device. aRebootNeeded is cleared first, so
// it is defined on the failing paths too.
bool RemoveAdapterDriver(const char* aClassGuid, const char* aInstanceId, bool& aRebootNeeded) {
  aRebootNeeded = false;
  try {
    SetupDeviceSet lSet;
    SetupDevice lDevice(lSet);
    DWORD lFlags = 0;
    if (!lSet.Create(aClassGuid) || !lDevice.Open(aInstanceId) || !lDevice.Remove()) return false;
    // Failing to read the flags does not turn the result into a failure, because the device has
    // already been removed by then.
    if (lDevice.GetInstallFlags(lFlags)) aRebootNeeded = (lFlags & (DI_NEEDREBOOT | DI_NEEDRESTART)) != 0;
    return true;
  } catch (...) {
    return false;
  }
}

// Returns -1 if the device or its pages cannot be obtained, 1 if the sheet ends with a positive
// result and 0 otherwise. The two restart results are positive, so they yield 1 and also set
// aRebootNeeded.
int ShowDeviceProperties(const char* aClassGuid, const char* aInstanceId, const char* aCaption, void* aParent,
                          bool& aRebootNeeded) {
  aRebootNeeded = false;
  SetupDeviceSet lSet;
  SetupDevice lDevice(lSet);
  if (!lSet.Create(aClassGuid) || !lDevice.Open(aInstanceId)) return -1;
  HPROPSHEETPAGE lPages[16] = {};
  std::string lCaption = aCaption != nullptr ? aCaption : "";
  lCaption += " Properties";
  PROPSHEETHEADERA lHeader{};
  lHeader.dwSize = sizeof lHeader;
  lHeader.dwFlags = 0x80 | 0x2000000;  // no Apply button, no context help
  lHeader.hwndParent = aParent;
  // The header keeps bare pointers to lCaption and lPages, so both must stay alive and unchanged
  // until PropertySheetA returns.
  lHeader.pszCaption = lCaption.c_str();
  lHeader.phpage = lPages;
  DWORD lRequired = 0;
  // The page count in lHeader starts at zero from the initializer. This call appends the device's
  // pages to lPages, at most 16, and raises the count to match.
  if (!SetupDiGetClassDevPropertySheetsA(lSet.Get(), lDevice.Data(), &lHeader, 16, &lRequired, DIGCDP_FLAG_ADVANCED)) {
    return -1;
  }
  const INT_PTR lResult = PropertySheetA(&lHeader);
  if (lResult == ID_PSRESTARTWINDOWS || lResult == ID_PSREBOOTSYSTEM) aRebootNeeded = true;
  return lResult > 0 ? 1 : 0;
}

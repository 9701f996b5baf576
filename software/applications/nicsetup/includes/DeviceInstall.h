// Device-level operations through the setup services for any driver package: installing a
// package on one adapter, removing an adapter's driver, showing its device property sheet.
#pragma once

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32DeviceInstall.h"

// One device information set, destroyed with the object.
class SetupDeviceSet {
 public:
  SetupDeviceSet() = default;
  ~SetupDeviceSet();
  SetupDeviceSet(const SetupDeviceSet&) = delete;
  SetupDeviceSet& operator=(const SetupDeviceSet&) = delete;
  bool Create();
  // aClassGuid: braced GUID text.
  bool Create(const char* aClassGuid);
  HDEVINFO Get() const { return mSet; }

 private:
  HDEVINFO mSet = INVALID_HANDLE_VALUE;
};

// One device of a set (the set is not owned).
class SetupDevice {
 public:
  explicit SetupDevice(SetupDeviceSet& aSet) : mSet(aSet) { mData.cbSize = sizeof mData; }
  bool Open(const char* aInstanceId);
  bool SetDriverFolder(const char* aFolder);
  bool BuildCompatibleList();
  bool SelectBestDriver();
  bool Install();
  bool Remove();
  bool GetInstallFlags(DWORD& aFlags);
  SP_DEVINFO_DATA* Data() { return &mData; }

 private:
  SetupDeviceSet& mSet;
  SP_DEVINFO_DATA mData{};
};

// An INF file; only its class installation is used.
class InfFile {
 public:
  explicit InfFile(const TbString& aPath) : mPath(aPath) {}
  bool InstallClass();

 private:
  TbString mPath;
};

// 0, or 17 with the message recorded in aErrors.
ULONG InstallDeviceDriver(const TbErrorInterface& aErrors, const char* aManufacturer, const char* aInstanceId,
                          bool aPciExpress);
// True when removed; aRebootNeeded when Windows asks for a reboot.
bool RemoveAdapterDriver(const char* aClassGuid, const char* aInstanceId, bool& aRebootNeeded);
// -1 when the device cannot be opened or its pages not had, 0 when the sheet was not shown, 1
// when it was; aRebootNeeded when it asked for a restart or reboot.
int ShowDeviceProperties(const char* aClassGuid, const char* aInstanceId, const char* aCaption, void* aParent,
                          bool& aRebootNeeded);

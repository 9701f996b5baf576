// For tests that host GrabNic on an interface: the first adapter, as user mode opens it,
// reports its link up (the controller model has seen the interface's carrier).
#pragma once

#include <string>
#include <vector>

#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "Win32DeviceIo.h"
#include "Win32DeviceNamespace.h"

inline bool GrabNicAdapterLinkUp() {
  const std::vector<std::string> lPaths =
      tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
  if (lPaths.empty()) return false;
  HANDLE lHandle = CreateFile(lPaths[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (lHandle == INVALID_HANDLE_VALUE) return false;
  IoctlDeviceInfoOutput lInfo{};
  DWORD lBytes = 0;
  const bool lUp = DeviceIoControl(lHandle, IOCTL_DEVICE_INFO, nullptr, 0, &lInfo, sizeof(lInfo), &lBytes, nullptr) &&
                   lInfo.mLinkUp != 0;
  CloseHandle(lHandle);
  return lUp;
}

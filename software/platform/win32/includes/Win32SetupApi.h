// Device-interface enumeration, as the device installation services give it: a snapshot of the
// present interfaces of one class, walked by index, each with its device path.
#pragma once

#include "Win32DeviceIo.h"
#include "Win32Error.h"
#include "Win32Guid.h"
#include "Win32Handle.h"

using HDEVINFO = HANDLE;

inline constexpr DWORD DIGCF_PRESENT = 0x2;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;  // the interface's position in the snapshot
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;  // sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
  CHAR DevicePath[1];
};

// Only interface snapshots are served: aFlags must hold DIGCF_DEVICEINTERFACE.
HDEVINFO SetupDiGetClassDevsA(const GUID* aClass, LPCSTR aEnumerator, void* aParentWindow,
                              DWORD aFlags);
// FALSE with ERROR_NO_MORE_ITEMS past the last interface.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, const GUID* aClass,
                                 DWORD aIndex, SP_DEVICE_INTERFACE_DATA* aInterface);
// FALSE with ERROR_INSUFFICIENT_BUFFER (and the size needed) when the path does not fit.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO aSet, SP_DEVICE_INTERFACE_DATA* aInterface,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* aDetail,
                                      DWORD aDetailSize, DWORD* aRequiredSize,
                                      SP_DEVINFO_DATA* aDevice);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO aSet);

// Device installation through the setup services, over the simulated system's registry and an
// INF description of ours (the package's INF files, Intel's included, are in this form):
//
//   [Version]
//   ClassGUID={FF646F80-8DEF-11D2-9449-00105A075F6B}   the class of its devices
//   Class=PRO/1000 Grabber Devices
//   Provider=Vexlor Systems
//   [ClassInstall32]                                   only an INF with it installs its class
//   [Devices]
//   PCI\VEN_8086&DEV_1076=GrabNic,drivers\GrabNic.sys,Intel PRO/1000 Grabber Adapter (82541 GI)
//
// A device line matches every instance whose device key starts with its hardware ID; its
// fields are the service, the image below the system folder and the description. Installing a
// driver copies the INF into "inf\oemN.inf", writes the service key (ImagePath), the driver key
// "Control\Class\{guid}\NNNN" (InfPath) and the instance's values as Windows writes them
// ("ClassGUID" upper case), and copies the image from the INF's folder when it lies there.
#pragma once

#include <cstdint>

#include "Win32Guid.h"
#include "Win32SetupApi.h"
#include "Win32Types.h"

inline constexpr DWORD DI_NEEDRESTART = 0x80;
inline constexpr DWORD DI_NEEDREBOOT = 0x100;
inline constexpr DWORD DI_NOBROWSE = 0x200;
inline constexpr DWORD DI_FORCECOPY = 0x2000000;
inline constexpr DWORD DI_QUIETINSTALL = 0x800000;
inline constexpr DWORD SPDIT_COMPATDRIVER = 2;
inline constexpr DWORD DIF_INSTALLDEVICE = 0x2;
inline constexpr DWORD DIF_REMOVE = 0x5;
inline constexpr DWORD DIGCDP_FLAG_ADVANCED = 0x2;
inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
inline constexpr DWORD ERROR_INVALID_CLASS = 0xE0000209;
inline constexpr DWORD ERROR_NO_COMPAT_DRIVERS = 0xE0000228;
inline constexpr DWORD ERROR_NO_DRIVER_SELECTED = 0xE0000203;
using INT_PTR = std::intptr_t;

inline constexpr int ID_PSRESTARTWINDOWS = 2;
inline constexpr int ID_PSREBOOTSYSTEM = 3;

struct SP_DEVINSTALL_PARAMS_A {
  DWORD cbSize;
  DWORD Flags;
  DWORD FlagsEx;
  void* hwndParent;
  void* InstallMsgHandler;
  void* InstallMsgHandlerContext;
  void* FileQueue;
  ULONG_PTR ClassInstallReserved;
  DWORD Reserved;
  CHAR DriverPath[260];
};

// The device property sheet: the class's pages (a General page of ours) in a header.
using HPROPSHEETPAGE = struct TbPropSheetPage*;
struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  void* hwndParent;
  const char* pszCaption;
  UINT nPages;
  HPROPSHEETPAGE* phpage;
};

HDEVINFO SetupDiCreateDeviceInfoList(const GUID* aClass, void* aParentWindow);
// aInstanceId: "PCI\VEN_...\instance"; fails with ERROR_NO_SUCH_DEVINST when it is not
// present, or its class is not the set's class.
BOOL SetupDiOpenDeviceInfoA(HDEVINFO aSet, const char* aInstanceId, void* aParentWindow, DWORD aFlags,
                            SP_DEVINFO_DATA* aDevice);
BOOL SetupDiGetDeviceInstallParamsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, SP_DEVINSTALL_PARAMS_A* aParams);
BOOL SetupDiSetDeviceInstallParamsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, const SP_DEVINSTALL_PARAMS_A* aParams);
// The INF files of the driver path (every one of them when the path names a folder).
BOOL SetupDiBuildDriverInfoList(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, DWORD aType);
BOOL SetupDiSelectBestCompatDrv(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice);
BOOL SetupDiCallClassInstaller(DWORD aFunction, HDEVINFO aSet, SP_DEVINFO_DATA* aDevice);
// Writes the class key of an INF with a [ClassInstall32] section; ERROR_INVALID_CLASS otherwise.
BOOL SetupDiInstallClassA(void* aParentWindow, const char* aInfPath, DWORD aFlags, void* aFileQueue);
BOOL SetupDiGetClassDevPropertySheetsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, PROPSHEETHEADERA* aHeader,
                                       DWORD aPageCount, DWORD* aRequired, DWORD aFlags);
// Runs the sheet: the model's "sheet" value (0 to 3; 1 when absent), -1 for a sheet without pages.
INT_PTR PropertySheetA(const PROPSHEETHEADERA* aHeader);

namespace tbsetup {
// A braced GUID text ("{ff646f80-8def-11d2-9449-00105a075f6b}", either case), field by field.
bool ParseGuid(const char* aText, GUID& aGuid);
}  // namespace tbsetup

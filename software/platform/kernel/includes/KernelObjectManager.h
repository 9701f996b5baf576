// The object manager: the names under which drivers publish their devices, and the door
// through which user mode (CreateFile, DeviceIoControl, the device enumeration of
// Win32DeviceIo.h and Win32SetupApi.h) reaches them in this process.
//
// Names: devices under "\Device\", symbolic links under "\DosDevices\" (also written "\??\"),
// which user mode opens as "\\.\name"; device interfaces get a link of their own, opened
// through the path the enumeration gives ("\\?\..."). The first device created installs the
// object manager as the process's device namespace.
#pragma once

#include <string>

#include "KernelIo.h"
#include "Win32Guid.h"

// aName may be null (an unnamed device, reached only through interfaces).
NTSTATUS IoCreateDevice(DRIVER_OBJECT* aDriver, ULONG aExtensionSize, const char* aName,
                        ULONG aDeviceType, ULONG aCharacteristics, BOOLEAN aExclusive,
                        DEVICE_OBJECT** aDevice);
// Removes the device's name, links and interfaces at once, and returns once no packet of an
// open file is being handed to the driver any more (pending ones stay the driver's); the
// object itself goes when the last open file of it has been closed.
void IoDeleteDevice(DEVICE_OBJECT* aDevice);
NTSTATUS IoCreateSymbolicLink(const char* aLinkName, const char* aDeviceName);
NTSTATUS IoDeleteSymbolicLink(const char* aLinkName);
// Registers an interface of aClass on aDevice and gives its link name; it is listed once
// enabled with IoSetDeviceInterfaceState.
NTSTATUS IoRegisterDeviceInterface(DEVICE_OBJECT* aDevice, const GUID* aClass,
                                   const char* aReference, std::string* aLinkName);
NTSTATUS IoSetDeviceInterfaceState(const std::string& aLinkName, BOOLEAN aEnable);
// A driver opens another driver's device by name (its create request sent and completed);
// STATUS_OBJECT_NAME_NOT_FOUND when there is none. ObDereferenceObject closes it again.
NTSTATUS IoGetDeviceObjectPointer(const char* aName, FILE_OBJECT** aFile, DEVICE_OBJECT** aDevice);
void ObDereferenceObject(FILE_OBJECT* aFile);
// An internal control request without buffers, waited for: its status and information.
NTSTATUS IoCallInternalDeviceControl(DEVICE_OBJECT* aDevice, FILE_OBJECT* aFile, ULONG aCode,
                                     ULONG_PTR* aInformation);

namespace tbkernel {

// Installs the object manager as the process's device namespace before any device exists.
void InstallObjectManager();

// The Win32 error that user mode sees for a request status: success statuses give 0, the
// customer statuses of our drivers arrive unchanged, the system's own map as the system maps
// them.
DWORD StatusToWin32Error(NTSTATUS aStatus);

}  // namespace tbkernel

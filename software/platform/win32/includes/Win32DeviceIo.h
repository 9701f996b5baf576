// Files on driver objects: CreateFile on a device name or interface path, DeviceIoControl with
// synchronous or overlapped completion, CloseHandle (Win32Handle.h).
//
// The names live in a device namespace that the kernel stand-in installs (its object manager);
// without one, every device name is missing. A request that its driver completes at once
// finishes inside DeviceIoControl, also when an overlapped record is given; one that pends
// gives FALSE with ERROR_IO_PENDING and completes through the record (Win32Overlapped.h), or,
// without a record, is waited for.
#pragma once

#include "Win32DeviceNamespace.h"
#include "Win32Handle.h"
#include "Win32Overlapped.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

HANDLE CreateFileA(LPCSTR aName, DWORD aDesiredAccess, DWORD aShareMode,
                   LPSECURITY_ATTRIBUTES aAttributes, DWORD aCreationDisposition,
                   DWORD aFlagsAndAttributes, HANDLE aTemplateFile);
inline HANDLE CreateFile(LPCSTR aName, DWORD aDesiredAccess, DWORD aShareMode,
                         LPSECURITY_ATTRIBUTES aAttributes, DWORD aCreationDisposition,
                         DWORD aFlagsAndAttributes, HANDLE aTemplateFile) {
  return CreateFileA(aName, aDesiredAccess, aShareMode, aAttributes, aCreationDisposition,
                     aFlagsAndAttributes, aTemplateFile);
}

BOOL DeviceIoControl(HANDLE aDevice, DWORD aControlCode, LPVOID aInput, DWORD aInputSize,
                     LPVOID aOutput, DWORD aOutputSize, LPDWORD aBytesReturned,
                     LPOVERLAPPED aOverlapped);

// The file and folder calls of the simulated system (SetupSystem.h): every path is a Windows
// path mapped by tbsetup::HostPath, so "C:\..." stays inside the system folder.
#pragma once

#include "Win32DeviceIo.h"
#include "Win32Types.h"

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;

DWORD GetFileAttributesA(const char* aPath);
// Only FILE_ATTRIBUTE_READONLY has a meaning: it takes the write permission away.
BOOL SetFileAttributesA(const char* aPath, DWORD aAttributes);
// A read-only file is not deleted (ERROR_ACCESS_DENIED), as on Windows.
BOOL DeleteFileA(const char* aPath);
BOOL CopyFileA(const char* aSource, const char* aTarget, BOOL aFailIfExists);
// "C:\Windows\system32" and "C:\Windows".
UINT GetSystemDirectoryA(char* aBuffer, UINT aSize);
UINT GetWindowsDirectoryA(char* aBuffer, UINT aSize);
DWORD GetCurrentDirectoryA(DWORD aSize, char* aBuffer);

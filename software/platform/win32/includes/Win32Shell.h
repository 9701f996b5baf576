// The shell's folder lookup: the Windows folder only, as a path of drive C
// (Win32SystemPath.h maps it to this machine).
#pragma once

#include "Win32Types.h"

inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// 0 (S_OK) with "C:\windows" for CSIDL_WINDOWS; E_INVALIDARG (0x80070057) for any other folder
// or a null buffer. aPath holds at least 260 characters.
LONG SHGetFolderPathA(void* aOwner, int aFolder, HANDLE aToken, DWORD aFlags, char* aPath);

// Page memory as VirtualAlloc gives it. Driver request records carry 32-bit user addresses,
// so here every range lies below 4 GiB (Linux's MAP_32BIT, the low 2 GiB), as all memory of a
// 32-bit Windows process does.
#pragma once

#include "Win32Types.h"

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// Reserves and commits aSize bytes of zeroed read-write pages at an address the system picks.
// Only that form is served: aAddress null, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE; anything
// else, or no memory, gives null with ERROR_INVALID_PARAMETER or ERROR_NOT_ENOUGH_MEMORY.
void* VirtualAlloc(void* aAddress, SIZE_T aSize, DWORD aType, DWORD aProtect);
// Releases a whole range VirtualAlloc gave: aSize 0 and MEM_RELEASE.
BOOL VirtualFree(void* aAddress, SIZE_T aSize, DWORD aType);

// File version information (GetFileVersionInfoSize, GetFileVersionInfo, VerQueryValue) over the
// version records our deliverables carry (cmake/TbVersion.cmake): an ELF section "tb_version"
// holding "TbVersionRecord", then NUL-separated pairs of a value path and its text, such as
// "\StringFileInfo\040904b0\FileVersion" and "1.0.1.0".
//
// Choices of this implementation:
// - A file that is not a 64-bit little-endian ELF file, or carries no record, has no version
//   information: GetFileVersionInfoSize gives 0 with ERROR_RESOURCE_TYPE_NOT_FOUND (files that
//   cannot be read: ERROR_FILE_NOT_FOUND). Every offset and size read from the file is checked
//   against the file's length first.
// - VerQueryValue finds string values by their whole path (letter case ignored, as Windows
//   does); the text it hands out lies inside the caller's block and its length counts the NUL.
#pragma once

#include "Win32Types.h"

inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The size of the block GetFileVersionInfo needs; 0 when the file has none.
DWORD GetFileVersionInfoSize(const char* aFileName, DWORD* aHandle);
// Copies the file's version block into aData (at most aSize bytes, NUL-terminated when cut).
BOOL GetFileVersionInfo(const char* aFileName, DWORD aHandle, DWORD aSize, void* aData);
// The value at aSubBlock in a block GetFileVersionInfo filled: *aBuffer points into aBlock.
BOOL VerQueryValue(const void* aBlock, const char* aSubBlock, void** aBuffer, UINT* aLength);

/*
 * Answers a folder query for the Windows directory with a fixed path; only the low byte of aFolder
 * selects the folder.
 */
#include "Win32Shell.h"

#include <cstring>

LONG SHGetFolderPathA(void* aOwner, int aFolder, HANDLE aToken, DWORD aFlags, char* aPath) {
  (void)aOwner;
  (void)aToken;
  (void)aFlags;
  constexpr LONG kInvalidArgument = static_cast<LONG>(0x80070057u);
  if (aPath == nullptr || (aFolder & 0xFF) != CSIDL_WINDOWS) return kInvalidArgument;
  std::strcpy(aPath, "C:\\windows");
  return 0;
}

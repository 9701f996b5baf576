/*
 * Carries out Windows file calls with POSIX and std::filesystem functions on paths that HostPath
 * has mapped. GetFileAttributesA is the shared check: DeleteFileA and CopyFileA use it to
 * recognise read-only files, and it reads the same owner write bit that SetFileAttributesA
 * changes. The three folder queries share CopyOut, so they report lengths in one way.
 */
#include "Win32Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "SetupSystem.h"
#include "Win32Error.h"
#include "Win32Registry.h"

namespace {

// Returns the length without the NUL on success, but the size needed with the NUL when nothing was
// copied. "C:\Windows" has 10 characters: a buffer of 10 stays untouched and gives 11, while a
// buffer of 11 is filled and gives 10.
UINT CopyOut(const std::string& aText, char* aBuffer, UINT aSize) {
  if (aBuffer == nullptr || aSize <= aText.size()) return static_cast<UINT>(aText.size() + 1);
  std::memcpy(aBuffer, aText.c_str(), aText.size() + 1);
  return static_cast<UINT>(aText.size());
}

}  // namespace

DWORD GetFileAttributesA(const char* aPath) {
  struct stat lStat{};
  if (aPath == nullptr || ::stat(tbsetup::HostPath(aPath).c_str(), &lStat) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // Directories are answered first, so a write-protected folder still reports only the directory
  // attribute.
  if (S_ISDIR(lStat.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return (lStat.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* aPath, DWORD aAttributes) {
  struct stat lStat{};
  const std::string lPath = aPath != nullptr ? tbsetup::HostPath(aPath) : std::string();
  if (lPath.empty() || ::stat(lPath.c_str(), &lStat) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  mode_t lMode = lStat.st_mode & 07777;
  // Read-only clears write permission for everyone, but lifting it gives it back to the owner
  // alone: 0664 becomes 0444, then 0644.
  lMode = (aAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? (lMode & ~mode_t(0222)) : (lMode | S_IWUSR);
  return ::chmod(lPath.c_str(), lMode) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(const char* aPath) {
  const DWORD lAttributes = GetFileAttributesA(aPath);
  if (lAttributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  if (lAttributes != FILE_ATTRIBUTE_NORMAL) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(tbsetup::HostPath(aPath).c_str()) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL CopyFileA(const char* aSource, const char* aTarget, BOOL aFailIfExists) {
  if (aSource == nullptr || aTarget == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::filesystem::path lSource = tbsetup::HostPath(aSource);
  const std::filesystem::path lTarget = tbsetup::HostPath(aTarget);
  std::error_code lError;
  if (!std::filesystem::is_regular_file(lSource, lError)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!std::filesystem::is_directory(lTarget.parent_path(), lError)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (std::filesystem::exists(lTarget, lError)) {
    if (aFailIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (GetFileAttributesA(aTarget) == FILE_ATTRIBUTE_READONLY) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // A target that is an existing folder passes the read-only test above; copy_file refuses it and
  // the caller gets ERROR_ACCESS_DENIED.
  if (!std::filesystem::copy_file(lSource, lTarget, std::filesystem::copy_options::overwrite_existing, lError)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

UINT GetSystemDirectoryA(char* aBuffer, UINT aSize) { return CopyOut("C:\\Windows\\system32", aBuffer, aSize); }

UINT GetWindowsDirectoryA(char* aBuffer, UINT aSize) { return CopyOut("C:\\Windows", aBuffer, aSize); }

DWORD GetCurrentDirectoryA(DWORD aSize, char* aBuffer) {
  std::error_code lError;
  return CopyOut(std::filesystem::current_path(lError).string(), aBuffer, aSize);
}

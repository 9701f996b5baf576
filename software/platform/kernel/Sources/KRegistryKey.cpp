/*
 * Opens or creates a machine registry key from a kernel-style path and reads and writes its
 * values, turning Win32 errors into NTSTATUS codes. A constructor cannot return a failure, so it
 * leaves mKey null and the reason in mStatus, which the query and write methods then return.
 * StringValues gives an empty list in that case. The object owns the handle and closes it when
 * destroyed.
 */
#include "KRegistryKey.h"

#include <cstring>

#include "Win32Registry.h"

namespace {

constexpr const char* kMachinePrefix = "\\Registry\\Machine\\";

bool StartsWithNoCase(const std::string& aText, const char* aPrefix) {
  std::size_t lLength = std::strlen(aPrefix);
  return aText.size() >= lLength && strncasecmp(aText.c_str(), aPrefix, lLength) == 0;
}

}  // namespace

namespace tbkernel {
void SetRegistryLocation(const std::string& aPath) { tbplatform::Registry::SetLocation(aPath); }
}  // namespace tbkernel

KRegistryKey::KRegistryKey(const std::string& aPath, bool aCreate) {
  if (!StartsWithNoCase(aPath, kMachinePrefix)) {
    mStatus = STATUS_OBJECT_NAME_INVALID;
    return;
  }
  // "\Registry\Machine\Software\Foo" becomes "Software\Foo", the form that is relative to
  // HKEY_LOCAL_MACHINE.
  std::string lSubKey = aPath.substr(std::strlen(kMachinePrefix));
  // With aCreate an existing key is opened and a missing one is made. Only that form asks for
  // write access; the plain open asks for reading alone.
  LONG lError = aCreate ? RegCreateKeyEx(HKEY_LOCAL_MACHINE, lSubKey.c_str(), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &mKey, nullptr)
                        : RegOpenKeyEx(HKEY_LOCAL_MACHINE, lSubKey.c_str(), 0, KEY_READ, &mKey);
  if (lError != ERROR_SUCCESS) {
    // A null handle marks the object as unusable for the value methods and keeps the destructor
    // from closing anything.
    mKey = nullptr;
    mStatus = lError == ERROR_FILE_NOT_FOUND ? STATUS_OBJECT_NAME_NOT_FOUND : STATUS_UNSUCCESSFUL;
  }
}

KRegistryKey::~KRegistryKey() {
  if (mKey != nullptr) RegCloseKey(mKey);
}

NTSTATUS KRegistryKey::QueryValue(const char* aName, ULONG& aValue) const {
  if (mKey == nullptr) return mStatus;
  DWORD lType = 0;
  DWORD lValue = 0;
  DWORD lSize = sizeof(lValue);
  LONG lError = RegQueryValueEx(mKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(&lValue), &lSize);
  if (lError == ERROR_FILE_NOT_FOUND) return STATUS_OBJECT_NAME_NOT_FOUND;
  // Data longer than four bytes cannot be a DWORD, so ERROR_MORE_DATA counts as a wrong type. The
  // caller's aValue stays untouched on failure.
  if (lError == ERROR_MORE_DATA || (lError == ERROR_SUCCESS && lType != REG_DWORD)) return STATUS_OBJECT_TYPE_MISMATCH;
  if (lError != ERROR_SUCCESS) return STATUS_UNSUCCESSFUL;
  aValue = lValue;
  return STATUS_SUCCESS;
}

NTSTATUS KRegistryKey::QueryValue(const char* aName, std::string& aValue) const {
  if (mKey == nullptr) return mStatus;
  DWORD lType = 0;
  DWORD lSize = 0;
  // The first call passes no buffer and just learns the type and size; the second fetches the
  // data.
  LONG lError = RegQueryValueEx(mKey, aName, nullptr, &lType, nullptr, &lSize);
  if (lError == ERROR_FILE_NOT_FOUND) return STATUS_OBJECT_NAME_NOT_FOUND;
  if (lError != ERROR_SUCCESS) return STATUS_UNSUCCESSFUL;
  if (lType != REG_SZ && lType != REG_EXPAND_SZ) return STATUS_OBJECT_TYPE_MISMATCH;
  // Registry strings may be stored without a NUL. std::string keeps one after its last byte, so
  // the strlen below stops within the buffer either way.
  std::string lData(lSize, '\0');
  lError = RegQueryValueEx(mKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lData.data()), &lSize);
  if (lError != ERROR_SUCCESS) return STATUS_UNSUCCESSFUL;
  lData.resize(std::strlen(lData.c_str()));  // up to the terminating NUL
  aValue = lData;
  return STATUS_SUCCESS;
}

NTSTATUS KRegistryKey::WriteValue(const char* aName, ULONG aValue) {
  if (mKey == nullptr) return mStatus;
  DWORD lValue = aValue;
  return RegSetValueEx(mKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lValue), sizeof(lValue)) ==
                 ERROR_SUCCESS
             ? STATUS_SUCCESS
             : STATUS_UNSUCCESSFUL;
}

NTSTATUS KRegistryKey::WriteValue(const char* aName, const std::string& aValue) {
  if (mKey == nullptr) return mStatus;
  // The stored size includes the terminating NUL, so "abc" is written as four bytes.
  return RegSetValueEx(mKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                       static_cast<DWORD>(aValue.size() + 1)) == ERROR_SUCCESS
             ? STATUS_SUCCESS
             : STATUS_UNSUCCESSFUL;
}

std::vector<std::pair<std::string, std::string>> KRegistryKey::StringValues() const {
  std::vector<std::pair<std::string, std::string>> lValues;
  if (mKey == nullptr) return lValues;
  for (DWORD lIndex = 0;; ++lIndex) {
    char lName[256];
    // RegEnumValue overwrites this with the length of the name it found, so it must be set to the
    // full buffer size again on each round.
    DWORD lNameSize = sizeof(lName);
    DWORD lType = 0;
    DWORD lDataSize = 0;
    // Asks for the name and type without the data; QueryValue then reads the string by name, which
    // applies the same NUL handling as a direct query.
    LONG lError = RegEnumValue(mKey, lIndex, lName, &lNameSize, nullptr, &lType, nullptr, &lDataSize);
    if (lError == ERROR_NO_MORE_ITEMS) break;
    if (lError != ERROR_SUCCESS && lError != ERROR_MORE_DATA) break;
    if (lType != REG_SZ && lType != REG_EXPAND_SZ) continue;
    std::string lData;
    // A value that can no longer be read at this point is left out, and the listing goes on.
    if (QueryValue(lName, lData) == STATUS_SUCCESS) lValues.emplace_back(lName, lData);
  }
  return lValues;
}

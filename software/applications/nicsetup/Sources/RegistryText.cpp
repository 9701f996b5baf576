/*
 * Reads a string value from an open key and ties a key handle to a scope; a failed open leaves a
 * null handle, which IsOpen reports and the destructor skips.
 */
#include "RegistryText.h"

#include <vector>

bool ReadRegistryText(HKEY aKey, const char* aName, TbString& aValue, DWORD aBufferSize) {
  // The extra zero byte ends the text even when a stored value fills all aBufferSize bytes without
  // a terminator.
  std::vector<char> lBuffer(aBufferSize + 1, '\0');
  DWORD lSize = aBufferSize;
  DWORD lType = 0;
  if (RegQueryValueEx(aKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lBuffer.data()), &lSize) != ERROR_SUCCESS ||
      (lType != REG_SZ && lType != REG_EXPAND_SZ)) {
    return false;
  }
  aValue = lBuffer.data();
  return true;
}

RegistryKey::RegistryKey(HKEY aParent, const char* aPath, REGSAM aAccess) {
  if (RegOpenKeyEx(aParent, aPath, 0, aAccess, &mKey) != ERROR_SUCCESS) mKey = nullptr;
}

RegistryKey::~RegistryKey() {
  if (mKey != nullptr) RegCloseKey(mKey);
}

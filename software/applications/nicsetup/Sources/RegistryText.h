// Reading registry strings into TbString, in the buffer sizes the tool uses.
#pragma once

#include "TbString.h"
#include "Win32Registry.h"

// True when aName is a string value that fits aBufferSize bytes.
bool ReadRegistryText(HKEY aKey, const char* aName, TbString& aValue, DWORD aBufferSize = 1024);
// An HKLM key opened for reading and closed at the end of the scope.
class RegistryKey {
 public:
  RegistryKey(HKEY aParent, const char* aPath, REGSAM aAccess = KEY_READ);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  bool IsOpen() const { return mKey != nullptr; }
  HKEY Get() const { return mKey; }

 private:
  HKEY mKey = nullptr;
};

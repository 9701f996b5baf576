// The registry: keys and typed values kept in one text file, shared by every process of the
// kit. The file is named by VEXLOR_REGISTRY, else it is registry.reg in the user's
// configuration folder ($XDG_CONFIG_HOME/vexlor, else ~/.config/vexlor). Each change is written
// through at once (through a temporary file and a rename), and a change made by another
// process is read back when the file has changed. Key and value names compare without regard
// to letter case, as in Windows.
#pragma once

#include <string>

#include "Win32Error.h"
#include "Win32Types.h"

using HKEY = struct TbRegistryKey*;
using REGSAM = DWORD;

HKEY TbPredefinedKey(ULONG_PTR aValue);
#define HKEY_CLASSES_ROOT TbPredefinedKey(0x80000000u)
#define HKEY_CURRENT_USER TbPredefinedKey(0x80000001u)
#define HKEY_LOCAL_MACHINE TbPredefinedKey(0x80000002u)
#define HKEY_USERS TbPredefinedKey(0x80000003u)


inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyEx(HKEY aKey, const char* aSubKey, DWORD aOptions, REGSAM aAccess, HKEY* aResult);
LONG RegCreateKeyEx(HKEY aKey, const char* aSubKey, DWORD aReserved, char* aClass, DWORD aOptions, REGSAM aAccess,
                    void* aSecurity, HKEY* aResult, DWORD* aDisposition);
LONG RegCloseKey(HKEY aKey);
// aData null asks for the size only; a buffer too small gives ERROR_MORE_DATA and the size.
LONG RegQueryValueEx(HKEY aKey, const char* aName, DWORD* aReserved, DWORD* aType, BYTE* aData, DWORD* aSize);
LONG RegSetValueEx(HKEY aKey, const char* aName, DWORD aReserved, DWORD aType, const BYTE* aData, DWORD aSize);
// Writes go through at once: nothing is left to flush.
LONG RegFlushKey(HKEY aKey);
LONG RegDeleteValue(HKEY aKey, const char* aName);
// Only a key without sub-keys can be deleted.
LONG RegDeleteKey(HKEY aKey, const char* aSubKey);
// aSubKey with every key below it; aSubKey NULL or empty: the values and keys below aKey,
// which itself stays.
LONG RegDeleteTree(HKEY aKey, const char* aSubKey);
LONG RegEnumKeyEx(HKEY aKey, DWORD aIndex, char* aName, DWORD* aNameSize, DWORD* aReserved, char* aClass,
                  DWORD* aClassSize, void* aLastWrite);
LONG RegEnumValue(HKEY aKey, DWORD aIndex, char* aName, DWORD* aNameSize, DWORD* aReserved, DWORD* aType,
                  BYTE* aData, DWORD* aDataSize);

namespace tbplatform {

class Registry {
 public:
  // The file in use from now on (empty: back to VEXLOR_REGISTRY or the default). Tests.
  static void SetLocation(const std::string& aPath);
  static std::string GetLocation();
};

}  // namespace tbplatform

// The text form of the registry file, in the manner of exported registry files:
//
//   [HKEY_CURRENT_USER\Software\Vexlor Systems\Trabon]
//   "ShowOotionsOnStartup"=dword:00000001
//   "Name"="text with \" and \\ escaped"
//   "Data"=hex(3):00,ff,10
//
// Strings (REG_SZ) are written as quoted texts; DWORDs as eight hexadecimal digits; every
// other type as hex(type) bytes. Lines starting with ';' and blank lines are ignored.
// Parsing refuses the whole text at the first malformed line (the caller then keeps what it
// had), so a damaged file never turns into half a registry.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Win32Types.h"

namespace tbplatform {

struct RegistryValue {
  std::string mName;  // as written
  DWORD mType = 0;
  std::vector<BYTE> mData;
};

struct RegistryKeyData {
  std::string mPath;  // as written, with the root ("HKEY_CURRENT_USER\Software\...")
  // By lower-case name.
  std::map<std::string, RegistryValue> mValues;
};

// By lower-case path.
using RegistryContent = std::map<std::string, RegistryKeyData>;

std::string RegistryLower(std::string_view aText);
// False (and aContent untouched) for a malformed text; aError names the line.
bool ParseRegistryFile(std::string_view aText, RegistryContent& aContent, std::string* aError = nullptr);
std::string FormatRegistryFile(const RegistryContent& aContent);

}  // namespace tbplatform

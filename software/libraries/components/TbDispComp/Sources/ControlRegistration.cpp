// The rows that make a class a control a container offers: beside the server's own rows, it is
// insertable, apartment-threaded, names its status bits and its toolbox picture.
#include "ControlRegistration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "ComGuid.h"
#include "Win32Registry.h"

namespace {

bool Write(const std::string& aKey, const char* aName, const std::string& aValue) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &lKey, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool lDone = aName == nullptr || RegSetValueEx(lKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                                                 static_cast<DWORD>(aValue.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(lKey);
  return lDone;
}

std::string LibraryPath(const void* aAddress) {
  Dl_info lInfo{};
  if (::dladdr(aAddress, &lInfo) == 0 || lInfo.dli_fname == nullptr) return {};
  char lPath[PATH_MAX];
  return ::realpath(lInfo.dli_fname, lPath) != nullptr ? std::string(lPath) : std::string(lInfo.dli_fname);
}

}  // namespace

bool RegisterControlRows(REFCLSID aClsid, const char* aProgId, ULONG aMiscStatus, int aToolboxBitmap,
                         const void* aAddress) {
  const std::string lKey = "CLSID\\" + tbcom::GuidToText(aClsid);
  const std::string lPath = LibraryPath(aAddress);
  return !lPath.empty() && Write(lKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
         Write(lKey + "\\Insertable", nullptr, "") && Write(lKey + "\\Control", nullptr, "") &&
         Write(std::string(aProgId) + "\\Insertable", nullptr, "") && Write(lKey + "\\MiscStatus", "", "0") &&
         Write(lKey + "\\MiscStatus\\1", "", std::to_string(aMiscStatus)) &&
         Write(lKey + "\\ToolboxBitmap32", "", lPath + ", " + std::to_string(aToolboxBitmap)) &&
         Write(lKey + "\\Version", "", "1.0");
}

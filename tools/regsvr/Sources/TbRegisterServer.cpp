/*
 * Loads a server library into the calling process, looks up one of its two registration exports,
 * calls it, and turns each outcome into a status and a message before the library is released.
 */
#include "TbRegisterServer.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>

#include "ComBase.h"

namespace tbtools {

int RegisterServer(const std::string& aPath, bool aUnregister, std::string& aMessage) {
  // The rows name the server by its full path, whatever path it was given by.
  char lFull[PATH_MAX];
  std::string lPath = ::realpath(aPath.c_str(), lFull) != nullptr ? std::string(lFull) : aPath;
  void* lLibrary = ::dlopen(lPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lLibrary == nullptr) {
    // dlerror clears the pending error as it returns it, so the text is fetched once and kept for
    // both uses below.
    const char* lReason = ::dlerror();
    aMessage = "Cannot load " + lPath + ": " + (lReason != nullptr ? lReason : "unknown reason");
    return 3;
  }
  const char* lExport = aUnregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto lCall = reinterpret_cast<HRESULT (*)()>(::dlsym(lLibrary, lExport));
  int lStatus = 0;
  if (lCall == nullptr) {
    aMessage = lPath + " has no " + lExport;
    lStatus = 4;
  } else if (HRESULT lResult = lCall(); FAILED(lResult)) {
    // The text needs 11 bytes: "0x", eight digits and the terminating zero, for example
    // 0x80004005.
    char lCode[16];
    std::snprintf(lCode, sizeof(lCode), "0x%08X", static_cast<unsigned>(lResult));
    aMessage = std::string(lExport) + " in " + lPath + " failed with " + lCode;
    lStatus = 5;
  } else {
    aMessage = std::string(lExport) + " in " + lPath + " succeeded.";
  }
  ::dlclose(lLibrary);
  return lStatus;
}

}  // namespace tbtools

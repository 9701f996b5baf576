// Opening a camera through the library that speaks its protocol, and closing it again.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "CamWrapper.h"
#include "pfserial.h"

namespace {

using OpenFunction = int (*)(intptr_t, PfHandle*);
using CloseFunction = int (*)(PfHandle);

// The folder this library was loaded from, as an absolute path with its '/'; empty when it
// cannot be told. Model libraries load from here only: never from the current folder or a
// search path, where someone could have planted a library of the same name.
std::string OwnFolder() {
  Dl_info lInfo{};
  if (dladdr(reinterpret_cast<void*>(&CwLibraryOf), &lInfo) == 0 || lInfo.dli_fname == nullptr) return {};
  char lPath[PATH_MAX];
  if (realpath(lInfo.dli_fname, lPath) == nullptr || lPath[0] != '/') return {};
  std::string lFolder(lPath);
  return lFolder.substr(0, lFolder.rfind('/') + 1);
}

void* LoadModel(const char* aFile) {
  const std::string lFolder = OwnFolder();
  if (lFolder.empty()) return nullptr;
  return dlopen((lFolder + aFile).c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void* CwModelFunction(PfHandle aHandle, const char* aName) {
  void* lModule = CwModuleOf(aHandle);
  // A handle without a library would make the look-up search everything, this library too.
  return lModule != nullptr ? dlsym(lModule, aName) : nullptr;
}

int pfOpenCamera(intptr_t aPort, PfHandle* aHandle) {
  char lPort[32];
  std::snprintf(lPort, sizeof lPort, "port 0x%" PRIxPTR, static_cast<uintptr_t>(aPort));
  std::printf("opening %s\n", lPort);
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  const intptr_t lSerial = OpenCom(aPort);
  if (lSerial == -1) return PF_ERR_PORT;
  // Every way out before the model opens the port closes the probe's handle.
  const int lType = CwDetectCameraType(lSerial);
  const char* lFile = lType < 0 ? nullptr : CwLibraryOf(lType);
  if (lFile == nullptr) {
    CloseCom(lSerial);
    return lType < 0 ? lType : PF_ERR_UNKNOWN_MODEL;
  }
  void* lModule = LoadModel(lFile);
  if (lModule == nullptr) {
    std::printf("could not find dll: %s\n", lFile);
    CloseCom(lSerial);
    return PF_ERR_LOAD;
  }
  const auto lOpen = reinterpret_cast<OpenFunction>(dlsym(lModule, "pfOpenCamera"));
  if (lOpen == nullptr) {
    std::printf("Could not find symbol \"pfOpenCamera\" in DLL\nPlease make sure you have the latest DLLs installed\n");
    CloseCom(lSerial);
    dlclose(lModule);
    return PF_ERR_NO_SYMBOL;
  }
  if (CloseCom(lSerial) == 0) {
    std::printf("could not close com\n");
    dlclose(lModule);
    return -1;
  }
  PfHandle lHandle = nullptr;
  const int lResult = lOpen(aPort, &lHandle);
  if (lResult < 0 || lHandle == nullptr) {
    dlclose(lModule);
    return lResult < 0 ? lResult : PF_ERR_GENERAL;
  }
  *static_cast<void**>(lHandle) = lModule;
  *aHandle = lHandle;
  return lResult;
}

PfHandle pfInitCom(intptr_t aPort) {
  PfHandle lHandle = nullptr;
  return pfOpenCamera(aPort, &lHandle) >= 0 ? lHandle : nullptr;
}

int pfCloseCamera(PfHandle aHandle) {
  if (aHandle == nullptr) return PF_ERR_PORT;
  // The module word goes with the handle: read it while the handle still lives.
  void* lModule = CwModuleOf(aHandle);
  const auto lClose = reinterpret_cast<CloseFunction>(CwModelFunction(aHandle, "pfCloseCamera"));
  if (lClose == nullptr) return PF_ERR_NO_SYMBOL;
  const int lResult = lClose(aHandle);
  // A handle the model could not close lives on, and so must the code it calls into.
  if (lResult == PF_OK) dlclose(lModule);
  return lResult;
}

void pfCloseCom(PfHandle aHandle) { pfCloseCamera(aHandle); }

// The camera models the plug-ins of the build register, for fuzzers of settings files: the
// plug-ins are loaded from the build's plug-in folder, as a program loads them from its own.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbGrabber.h"

// Call from LLVMFuzzerInitialize: before the first registry object, which loads the plug-ins.
inline void FuzzLoadCameraPlugIns(const char* aBuildRoot) {
  setenv("VEXLOR_ROOT", aBuildRoot, 1);
  if (TbCameraRegistry::LoadPlugIns() != 0) std::abort();
}

struct FuzzCameraModels {
  FuzzCameraModels() {
    TbCameraRegistry lRegistry;
    for (ULONG lResult = lRegistry.GotoFirstCamera(); lResult == 0; lResult = lRegistry.GotoNextCamera()) {
      TbString lName;
      if (lRegistry.GetName(lName) == 0) mNames.push_back(lName);
    }
    if (mNames.empty()) std::abort();
  }
  bool Has(const TbString& aModel) const {
    for (const TbString& lName : mNames) {
      if (lName == aModel) return true;
    }
    return false;
  }
  // A camera of a registered model on the grabber of no device.
  std::unique_ptr<TbCameraInterface> Create(const TbString& aModel) {
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    if (lRegistry.CreateCamera(aModel, &lCamera, &mGrabber) != 0 || lCamera == nullptr) std::abort();
    return std::unique_ptr<TbCameraInterface>(lCamera);
  }
  TbGrabber mGrabber{true, 0};
  std::vector<TbString> mNames;
};

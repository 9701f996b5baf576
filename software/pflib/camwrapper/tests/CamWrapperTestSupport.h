// The dispatcher as a copy of itself in a folder of its own, beside the model libraries a test
// puts there (real ones or test-only fakes under a model library's name), so each test chooses
// what the dispatcher finds beside it. Cameras sit on the device double, on the virtual clock.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "PfSerialCount.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

// A folder of its own under the temporary folder, removed with everything in it.
class PfTempFolder {
 public:
  PfTempFolder() {
    std::string lTemplate = (std::filesystem::temp_directory_path() / "pfcamwrap-XXXXXX").string();
    if (mkdtemp(lTemplate.data()) != nullptr) mPath = lTemplate;
  }
  ~PfTempFolder() {
    std::error_code lError;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, lError);
  }
  const std::string& Path() const { return mPath; }
  // Copies aSource into the folder as aFile.
  void Put(const std::string& aSource, const std::string& aFile) const {
    std::filesystem::copy_file(aSource, mPath + "/" + aFile, std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::string mPath;
};

class PfWrapper {
 public:
  using Libraries = std::vector<std::pair<std::string, std::string>>;  // source, file name

  explicit PfWrapper(const Libraries& aLibraries) {
    for (const auto& [lSource, lFile] : aLibraries) mFolder.Put(lSource, lFile);
    mFolder.Put(PF_WRAP_LIBRARY, "pfcamwrap.so");
    mModule = dlopen((mFolder.Path() + "/pfcamwrap.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~PfWrapper() {
    if (mModule != nullptr) dlclose(mModule);
  }
  bool Loaded() const { return mModule != nullptr; }
  // A function of the dispatcher copy.
  template <class Function>
  Function Get(const char* aName) const {
    return reinterpret_cast<Function>(dlsym(mModule, aName));
  }
  // The model library aFile of the folder if it is loaded (without loading it), else null; a
  // handle given back is released at once, so it only tells.
  void* ModuleOf(const std::string& aFile) const {
    void* lModule = dlopen((mFolder.Path() + "/" + aFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (lModule != nullptr) dlclose(lModule);
    return lModule;
  }
  const std::string& Folder() const { return mFolder.Path(); }

  int Open(intptr_t aPort, PfHandle* aHandle) const { return Get<int (*)(intptr_t, PfHandle*)>("pfOpenCamera")(aPort, aHandle); }
  PfHandle InitCom(intptr_t aPort) const { return Get<PfHandle (*)(intptr_t)>("pfInitCom")(aPort); }
  int Close(PfHandle aHandle) const { return Get<int (*)(PfHandle)>("pfCloseCamera")(aHandle); }

 private:
  PfTempFolder mFolder;
  void* mModule = nullptr;
};

// The real model libraries under their own names.
inline const PfWrapper::Libraries kRealLibraries = {
    {PF_MV1024_LIBRARY, "pfcam_mv1024.so"}, {PF_MV1300_LIBRARY, "pfcam_mv1300.so"}, {PF_MV640_LIBRARY, "pfcam_mv640.so"}};

// A camera on the device double for the dispatcher to probe.
template <class Camera>
struct PfWrapCamera {
  PfWrapCamera() {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    SetParity(2);
  }
  ~PfWrapCamera() { tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  intptr_t Port() { return reinterpret_cast<intptr_t>(static_cast<TbDevice*>(&mDevice)); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

// Finding, loading and unloading the camera plug-ins.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "TbCameraRegistry.h"
#include "TbResultCodes.h"
#include "TrabonSoftwareLocation.h"
#include "Win32Trace.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PLUGIN_FOLDER = "Cameras";
constexpr const char* PLUGIN_EXTENSION = ".so";

struct TbPlugIns {
  std::mutex mLock;
  // Set before the scan starts, so a missing folder or a failed library also counts as loaded, and
  // later calls return at once until UnloadPlugIns clears it.
  bool mLoaded = false;
  std::vector<void*> mHandles;  // in load order
};

TbPlugIns& PlugIns() {
  // Allocated once and never deleted, so the lock and the handles can still be used while other
  // statics are being destroyed.
  static TbPlugIns* const lPlugIns = new TbPlugIns;
  return *lPlugIns;
}

// "Cameras" beside the running program, else under the installation root; empty when neither
// exists.
fs::path PlugInFolder() {
  std::error_code lError;
  const fs::path lProgram = fs::read_symlink("/proc/self/exe", lError);
  if (!lError) {
    const fs::path lBeside = lProgram.parent_path() / PLUGIN_FOLDER;
    if (fs::is_directory(lBeside, lError)) return lBeside;
  }
  char lRoot[4096];
  if (TrabonSoftwareLocation(lRoot, sizeof lRoot) == TB_RESULT_OK) {
    const fs::path lUnderRoot = fs::path(lRoot) / PLUGIN_FOLDER;
    if (fs::is_directory(lUnderRoot, lError)) return lUnderRoot;
  }
  return {};
}

}  // namespace

ULONG TbCameraRegistry::LoadPlugIns() {
  TbPlugIns& lPlugIns = PlugIns();
  // Held across dlopen as well. A plug-in's initialisers may call AddCamera, which takes the
  // table's lock, but must not construct a TbCameraRegistry, because that would wait for this same
  // lock.
  std::lock_guard lGuard(lPlugIns.mLock);
  if (lPlugIns.mLoaded) return TB_RESULT_OK;
  lPlugIns.mLoaded = true;
  const fs::path lFolder = PlugInFolder();
  if (lFolder.empty()) return TB_RESULT_OK;

  std::vector<fs::path> lFiles;
  std::error_code lError;
  for (const fs::directory_entry& lEntry : fs::directory_iterator(lFolder, lError)) {
    if (lEntry.is_regular_file(lError) && lEntry.path().extension() == PLUGIN_EXTENSION) {
      lFiles.push_back(lEntry.path());
    }
  }
  // Directory order is unspecified. Sorting fixes the load order, and with it which of two
  // plug-ins keeps a model name that both register, since AddCamera refuses the second.
  std::sort(lFiles.begin(), lFiles.end());
  ULONG lResult = TB_RESULT_OK;
  for (const fs::path& lFile : lFiles) {
    // By full path only: the loader never searches its library path for a plug-in.
    const std::string lPath = fs::absolute(lFile, lError).string();
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps one plug-in's symbols from resolving those of another.
    void* lHandle = dlopen(lPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lHandle == nullptr) {
      const char* lWhy = dlerror();
      tbplatform::TraceF("TbCameraRegistry: plug-in %s not loaded: %s\n", lPath.c_str(),
             lWhy != nullptr ? lWhy : "unknown reason");
      // One failed library does not stop the rest: with three files and a bad second one, two
      // handles are kept and the result is still the error.
      lResult = TB_RESULT_FILE_ERROR;
      continue;
    }
    lPlugIns.mHandles.push_back(lHandle);
  }
  return lResult;
}

// Cameras made by a plug-in must be gone before this runs, since their code may leave the process
// with the library.
void TbCameraRegistry::UnloadPlugIns() {
  TbPlugIns& lPlugIns = PlugIns();
  std::lock_guard lGuard(lPlugIns.mLock);
  // Last loaded first, as a loader unwinds.
  for (auto lAt = lPlugIns.mHandles.rbegin(); lAt != lPlugIns.mHandles.rend(); ++lAt) {
    dlclose(*lAt);
  }
  lPlugIns.mHandles.clear();
  lPlugIns.mLoaded = false;
}

ULONG TbCameraRegistry::GetPlugInCount() {
  TbPlugIns& lPlugIns = PlugIns();
  std::lock_guard lGuard(lPlugIns.mLock);
  return static_cast<ULONG>(lPlugIns.mHandles.size());
}

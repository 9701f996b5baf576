// TbBuildPath("<path relative to the build folder>"): where a test program, fuzzer or gallery
// finds a file of the build tree (a program it starts, a plug-in root, a fixture), as an
// absolute path. The build folder is found at run time, the nearest folder above the program
// that holds CMakeCache.txt, instead of being compiled in: a clone in another folder then
// compiles the very same objects and takes them from the compiler cache. The build passes
// these paths as macros made with tb_build_path (cmake/TbProject.cmake).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

inline const std::filesystem::path& TbBuildRoot() {
  static const std::filesystem::path lRoot = [] {
    std::error_code lError;
    std::filesystem::path lFolder = std::filesystem::canonical("/proc/self/exe", lError).parent_path();
    for (; !lError && !lFolder.empty(); lFolder = lFolder.parent_path()) {
      if (std::filesystem::exists(lFolder / "CMakeCache.txt", lError)) return lFolder;
      if (lFolder == lFolder.root_path()) break;
    }
    std::fprintf(stderr, "TbBuildPath: this program is not inside a build folder (no CMakeCache.txt above it)\n");
    std::abort();
  }();
  return lRoot;
}

// The text stays valid for the whole run, so callers may keep the pointer (setenv, dlopen).
inline const char* TbBuildPath(const char* aRelative) {
  static std::mutex lMutex;
  static std::set<std::string> lPaths;
  std::string lPath = (TbBuildRoot() / aRelative).lexically_normal().string();
  while (lPath.size() > 1 && lPath.back() == '/') lPath.pop_back();
  std::lock_guard<std::mutex> lLock(lMutex);
  return lPaths.insert(lPath).first->c_str();
}

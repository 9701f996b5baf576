// A file of the fuzzer's own under /tmp, for parsers that read their input from a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A path made once per name and process; its contents are what the last Write put there.
inline const std::string& FuzzScratchPath(int aWhich = 0) {
  static std::string sPaths[4];
  std::string& lPath = sPaths[aWhich & 3];
  if (lPath.empty()) {
    char lTemplate[] = "/tmp/tb_fuzz_XXXXXX";
    const int lFile = mkstemp(lTemplate);
    if (lFile < 0) std::abort();
    close(lFile);
    lPath = lTemplate;
  }
  return lPath;
}

inline bool FuzzWriteFile(const std::string& aPath, const void* aData, std::size_t aSize) {
  std::FILE* lFile = std::fopen(aPath.c_str(), "wb");
  if (lFile == nullptr) return false;
  const bool lWritten = std::fwrite(aData, 1, aSize, lFile) == aSize;
  return std::fclose(lFile) == 0 && lWritten;
}

inline std::string FuzzReadFile(const std::string& aPath) {
  std::string lText;
  std::FILE* lFile = std::fopen(aPath.c_str(), "rb");
  if (lFile == nullptr) return lText;
  char lBuffer[4096];
  std::size_t lRead = 0;
  while ((lRead = std::fread(lBuffer, 1, sizeof(lBuffer), lFile)) > 0) lText.append(lBuffer, lRead);
  std::fclose(lFile);
  return lText;
}

// The version-record reader: a file's bytes as they stand (first byte even), or (first byte
// odd) the rest as the record of a well-formed file, so both the file's tables and the record
// get explored. Every value the record names is found, lies inside the block and ends in NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratchFile.h"
#include "Win32Version.h"

namespace {

void Put(std::string& aFile, std::size_t aAt, std::uint64_t aValue, std::size_t aBytes) {
  for (std::size_t i = 0; i < aBytes; ++i) aFile[aAt + i] = static_cast<char>(aValue >> (8 * i));
}

// A 64-bit little-endian ELF file with a section-name table and a "tb_version" section.
std::string FileAround(const std::string& aRecord) {
  const std::string lNames("\0.shstrtab\0tb_version\0", 22);
  std::string lFile(256, '\0');
  std::memcpy(&lFile[0], "\x7F" "ELF", 4);
  lFile[4] = 2;
  lFile[5] = 1;
  Put(lFile, 0x28, 64, 8);   // section headers follow the file header
  Put(lFile, 0x3A, 64, 2);
  Put(lFile, 0x3C, 3, 2);
  Put(lFile, 0x3E, 1, 2);
  Put(lFile, 64 + 64 + 0x00, 1, 4);
  Put(lFile, 64 + 64 + 0x18, 256, 8);
  Put(lFile, 64 + 64 + 0x20, lNames.size(), 8);
  Put(lFile, 64 + 128 + 0x00, 11, 4);
  Put(lFile, 64 + 128 + 0x18, 256 + lNames.size(), 8);
  Put(lFile, 64 + 128 + 0x20, aRecord.size(), 8);
  return lFile + lNames + aRecord;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize == 0) return 0;
  const std::string lRest(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
  const std::string lFile = (aData[0] & 1) != 0 ? FileAround(std::string("TbVersionRecord\0", 16) + lRest) : lRest;
  const std::string& lPath = FuzzScratchPath(0);
  if (!FuzzWriteFile(lPath, lFile.data(), lFile.size())) return 0;
  DWORD lHandle = 0;
  const DWORD lSize = GetFileVersionInfoSize(lPath.c_str(), &lHandle);
  if (lSize == 0) return 0;
  std::vector<char> lBlock(lSize);
  if (!GetFileVersionInfo(lPath.c_str(), lHandle, lSize, lBlock.data())) std::abort();
  // The pairs after the magic, as the record lays them out.
  DWORD lLength = 0;
  std::memcpy(&lLength, lBlock.data(), sizeof(lLength));
  if (lLength + sizeof(lLength) + 1 > lSize) std::abort();
  const char* lRecord = lBlock.data() + sizeof(lLength);
  std::size_t lAt = 16;
  while (lAt < lLength) {
    const void* lNameEnd = std::memchr(lRecord + lAt, '\0', lLength - lAt);
    if (lNameEnd == nullptr) break;
    const std::size_t lValueAt = static_cast<const char*>(lNameEnd) - lRecord + 1;
    if (lValueAt >= lLength || std::memchr(lRecord + lValueAt, '\0', lLength - lValueAt) == nullptr) break;
    void* lValue = nullptr;
    UINT lValueLength = 0;
    if (!VerQueryValue(lBlock.data(), lRecord + lAt, &lValue, &lValueLength)) std::abort();
    const char* lText = static_cast<const char*>(lValue);
    if (lText < lRecord || lValueLength == 0 || lText + lValueLength > lRecord + lLength) std::abort();
    if (lText[lValueLength - 1] != '\0') std::abort();
    lAt = lValueAt + std::strlen(lRecord + lValueAt) + 1;
  }
  void* lValue = nullptr;
  UINT lValueLength = 0;
  VerQueryValue(lBlock.data(), "\\StringFileInfo\\040904b0\\FileVersion", &lValue, &lValueLength);
  return 0;
}

/*
 * Finds a version record in the tb_version section of a little-endian ELF64 file and serves it
 * through the Windows version calls. A caller asks GetFileVersionInfoSize for the size, has
 * GetFileVersionInfo fill a buffer, and looks up names in it with VerQueryValue, which works on
 * the block alone. The first two each read the whole file again. The block is a DWORD length, the
 * record and a closing NUL; the record is the magic followed by name and value texts.
 */
#include "Win32Version.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Win32Error.h"

namespace {

constexpr std::string_view kSection = "tb_version";
// The length is given because the NUL belongs to the magic: 15 letters and the NUL make 16 bytes.
constexpr std::string_view kMagic{"TbVersionRecord\0", 16};
// The block starts with its record's length, so VerQueryValue never reads past it.
constexpr std::size_t kHeader = sizeof(DWORD);
// Version files are small; a claimed section beyond this is not one of ours.
constexpr std::uint64_t kMaximumRecord = 64 * 1024;

// ELF64 header and section header fields we read (little-endian).
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kShOff = 0x28;
constexpr std::size_t kShEntSize = 0x3A;
constexpr std::size_t kShNum = 0x3C;
constexpr std::size_t kShStrNdx = 0x3E;
constexpr std::size_t kSectionHeaderSize = 64;
// These three offsets count from the start of a section header, while kShOff to kShStrNdx count
// from the start of the file.
constexpr std::size_t kShName = 0x00;
constexpr std::size_t kShOffset = 0x18;
constexpr std::size_t kShSize = 0x20;

// Joins bytes lowest first, so 34 12 reads as 0x1234 on any host. The cast to unsigned char stops
// bytes of 0x80 and above from spreading sign bits. It checks no bounds; callers must have done
// so.
std::uint64_t Read(const std::vector<char>& aFile, std::size_t aAt, std::size_t aBytes) {
  std::uint64_t lValue = 0;
  for (std::size_t i = 0; i < aBytes; ++i) {
    lValue |= static_cast<std::uint64_t>(static_cast<unsigned char>(aFile[aAt + i])) << (8 * i);
  }
  return lValue;
}

// Compares with what is left instead of adding, since a sum of two values from the file could
// wrap. In a 100-byte file, 20 bytes at 90 fail because 20 > 10.
bool Fits(const std::vector<char>& aFile, std::uint64_t aAt, std::uint64_t aBytes) {
  return aAt <= aFile.size() && aBytes <= aFile.size() - aAt;
}

// The record of a file's "tb_version" section; nothing when the file has none.
std::optional<std::string> FindRecord(const std::vector<char>& aFile) {
  if (aFile.size() < kElfHeaderSize || std::memcmp(aFile.data(), "\x7F" "ELF", 4) != 0 || aFile[4] != 2 ||
      aFile[5] != 1) {
    return std::nullopt;
  }
  const std::uint64_t lTable = Read(aFile, kShOff, 8);
  const std::uint64_t lEntrySize = Read(aFile, kShEntSize, 2);
  const std::uint64_t lCount = Read(aFile, kShNum, 2);
  const std::uint64_t lNames = Read(aFile, kShStrNdx, 2);
  // Covers every header the loop below reads. Entry size and count are 16-bit values, so their
  // product cannot overflow, and lNames >= lCount also turns away an empty table.
  if (lEntrySize < kSectionHeaderSize || lNames >= lCount || !Fits(aFile, lTable, lEntrySize * lCount)) {
    return std::nullopt;
  }
  const std::size_t lNamesHeader = static_cast<std::size_t>(lTable + lNames * lEntrySize);
  const std::uint64_t lNamesAt = Read(aFile, lNamesHeader + kShOffset, 8);
  const std::uint64_t lNamesSize = Read(aFile, lNamesHeader + kShSize, 8);
  if (!Fits(aFile, lNamesAt, lNamesSize)) return std::nullopt;
  for (std::uint64_t i = 0; i < lCount; ++i) {
    const std::size_t lHeader = static_cast<std::size_t>(lTable + i * lEntrySize);
    const std::uint64_t lName = Read(aFile, lHeader + kShName, 4);
    // The name and its NUL need 11 bytes inside the name table; a header whose name starts too
    // close to the end is skipped, not treated as an error.
    if (lName >= lNamesSize || lNamesSize - lName < kSection.size() + 1) continue;
    const char* lText = aFile.data() + lNamesAt + lName;
    if (std::memcmp(lText, kSection.data(), kSection.size()) != 0 || lText[kSection.size()] != '\0') continue;
    const std::uint64_t lAt = Read(aFile, lHeader + kShOffset, 8);
    const std::uint64_t lSize = Read(aFile, lHeader + kShSize, 8);
    // The first section with the right name decides: if its size, position or magic is wrong, the
    // search ends without trying later ones.
    if (lSize > kMaximumRecord || !Fits(aFile, lAt, lSize)) return std::nullopt;
    std::string lRecord(aFile.data() + lAt, static_cast<std::size_t>(lSize));
    if (lRecord.compare(0, kMagic.size(), kMagic) != 0) return std::nullopt;
    return lRecord;
  }
  return std::nullopt;
}

// Sets the last error for each way of failing, so the two calls that use it only return their
// failure value.
std::optional<std::string> RecordOf(const char* aFileName) {
  if (aFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::ifstream lStream(aFileName, std::ios::binary);
  if (!lStream) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  const std::vector<char> lFile((std::istreambuf_iterator<char>(lStream)), std::istreambuf_iterator<char>());
  std::optional<std::string> lRecord = FindRecord(lFile);
  if (!lRecord) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return lRecord;
}

}  // namespace

DWORD GetFileVersionInfoSize(const char* aFileName, DWORD* aHandle) {
  if (aHandle != nullptr) *aHandle = 0;
  const std::optional<std::string> lRecord = RecordOf(aFileName);
  if (!lRecord) return 0;
  // A 100-byte record gives 4 + 100 + 1 = 105.
  return static_cast<DWORD>(kHeader + lRecord->size() + 1);
}

BOOL GetFileVersionInfo(const char* aFileName, DWORD, DWORD aSize, void* aData) {
  if (aData == nullptr || aSize <= kHeader) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const std::optional<std::string> lRecord = RecordOf(aFileName);
  if (!lRecord) return FALSE;
  // A buffer that is too small gets a cut record, not an error: 50 bytes hold 50 - 4 - 1 = 45
  // bytes of it. The stored length is the cut one. At 5 bytes the length is 0, and the size check
  // above keeps the subtraction from going below zero.
  const DWORD lLength = static_cast<DWORD>(std::min<std::size_t>(lRecord->size(), aSize - kHeader - 1));
  auto* lBlock = static_cast<char*>(aData);
  std::memcpy(lBlock, &lLength, kHeader);
  std::memcpy(lBlock + kHeader, lRecord->data(), lLength);
  lBlock[kHeader + lLength] = '\0';
  return TRUE;
}

BOOL VerQueryValue(const void* aBlock, const char* aSubBlock, void** aBuffer, UINT* aLength) {
  if (aBlock == nullptr || aSubBlock == nullptr || aBuffer == nullptr || aLength == nullptr) return FALSE;
  const auto* lBlock = static_cast<const char*>(aBlock);
  DWORD lLength = 0;
  std::memcpy(&lLength, lBlock, kHeader);
  const std::string_view lRecord(lBlock + kHeader, lLength);
  // Also fails for a record cut inside the magic.
  if (lRecord.substr(0, kMagic.size()) != kMagic) return FALSE;
  // Pairs of NUL-terminated texts after the magic; a cut last pair is not a value.
  std::size_t lAt = kMagic.size();
  while (lAt < lRecord.size()) {
    const std::size_t lNameEnd = lRecord.find('\0', lAt);
    if (lNameEnd == std::string_view::npos) break;
    const std::size_t lValueEnd = lRecord.find('\0', lNameEnd + 1);
    if (lValueEnd == std::string_view::npos) break;
    const std::string lName(lRecord.substr(lAt, lNameEnd - lAt));
    // Names match without regard to case. For "Name" and "1.0" right after the magic, the name
    // starts at 16, its NUL is at 20 and the value's at 24, so the length is 4, counting the NUL,
    // and the next pair starts at 25. The result points into the caller's block and lives only as
    // long as that.
    if (strcasecmp(lName.c_str(), aSubBlock) == 0) {
      *aBuffer = const_cast<char*>(lRecord.data() + lNameEnd + 1);
      *aLength = static_cast<UINT>(lValueEnd - lNameEnd);
      return TRUE;
    }
    lAt = lValueEnd + 1;
  }
  return FALSE;
}

/*
 * Reads version records through GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue, with
 * the library's own binary as the sample. One test queries the intact record; the other writes
 * damaged copies to temporary files and expects each to count as a file without a record. The
 * patched offsets are fields of the 64-bit ELF header.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Win32Error.h"
#include "Win32Version.h"

namespace {

constexpr const char* kFileVersion = "\\StringFileInfo\\040904b0\\FileVersion";

// This library's own file, which carries its record.
std::string LibraryFile() {
  // dladdr finds the loaded file that contains the given function's address.
  Dl_info lInfo{};
  EXPECT_NE(dladdr(reinterpret_cast<void*>(&GetFileVersionInfoSize), &lInfo), 0);
  return lInfo.dli_fname;
}

// A file that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<char> ReadAll(const std::string& aPath) {
  std::ifstream lStream(aPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(lStream), std::istreambuf_iterator<char>()};
}

std::string WriteTemp(const std::string& aName, const std::vector<char>& aBytes) {
  const std::string lPath = ::testing::TempDir() + aName + "-" + std::to_string(::getpid());
  // The unnamed stream closes at the end of this statement, so the file is complete before its
  // path is used.
  std::ofstream(lPath, std::ios::binary).write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
  return lPath;
}

std::string Query(const std::vector<char>& aBlock, const char* aPath) {
  void* lValue = nullptr;
  UINT lLength = 0;
  // A marker instead of an empty string keeps a missing value apart from an empty one.
  if (!VerQueryValue(aBlock.data(), aPath, &lValue, &lLength)) return "<none>";
  EXPECT_EQ(static_cast<const char*>(lValue)[lLength - 1], '\0') << "the length counts the NUL";
  return static_cast<const char*>(lValue);
}

TEST(VersionTest, ADeliverableListsItsEnglishStringValues) {
  const std::string lFile = LibraryFile();
  // Starts nonzero so that the check below proves the call writes 0.
  DWORD lHandle = 7;
  const DWORD lSize = GetFileVersionInfoSize(lFile.c_str(), &lHandle);
  ASSERT_GT(lSize, 0u);
  EXPECT_EQ(lHandle, 0u);
  std::vector<char> lBlock(lSize);
  ASSERT_TRUE(GetFileVersionInfo(lFile.c_str(), 0, lSize, lBlock.data()));
  EXPECT_EQ(Query(lBlock, kFileVersion), TB_FILE_VERSION);
  EXPECT_EQ(Query(lBlock, "\\stringfileinfo\\040904B0\\fileversion"), TB_FILE_VERSION) << "case ignored";
  EXPECT_EQ(Query(lBlock, "\\StringFileInfo\\040904b0\\InternalName"), "TbPlatformWin32");
  EXPECT_EQ(Query(lBlock, "\\StringFileInfo\\040904b0\\CompanyName"), "Vexlor Systems");
  EXPECT_EQ(Query(lBlock, "\\StringFileInfo\\040704b0\\FileVersion"), "<none>") << "another language";
  EXPECT_EQ(Query(lBlock, "\\StringFileInfo\\040904b0"), "<none>") << "only whole paths";

  // A block too small for the record is cut, and the cut pair is not handed out.
  std::vector<char> lSmall(40);
  ASSERT_TRUE(GetFileVersionInfo(lFile.c_str(), 0, static_cast<DWORD>(lSmall.size()), lSmall.data()));
  EXPECT_EQ(Query(lSmall, kFileVersion), "<none>");
}

TEST(VersionTest, FilesWithoutARecordOrWithBrokenHeadersHaveNone) {
  const std::vector<char> lGood = ReadAll(LibraryFile());
  ASSERT_GT(lGood.size(), 64u);
  struct Case {
    const char* mName;
    std::vector<char> mBytes;
  };
  std::vector<Case> lCases;
  lCases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});
  // The 64 bytes hold the whole ELF header, but the section table it points to is cut off.
  lCases.push_back({"header-only", std::vector<char>(lGood.begin(), lGood.begin() + 64)});
  std::vector<char> lFarTable = lGood;
  std::memset(lFarTable.data() + 0x28, 0x7F, 8);  // section table far beyond the end
  lCases.push_back({"far-table", lFarTable});
  std::vector<char> lBadIndex = lGood;
  std::memset(lBadIndex.data() + 0x3E, 0xFF, 2);  // name table index past the count
  lCases.push_back({"bad-index", lBadIndex});
  // The record's section name changed: a file that carries no record.
  std::vector<char> lRenamed = lGood;
  // The explicit length keeps both NULs, 1 + 10 + 1 bytes, so only the complete name matches.
  const std::string lName("\0tb_version\0", 12);  // as the section name table holds it
  int lRenames = 0;
  for (auto lAt = lRenamed.begin();
       (lAt = std::search(lAt, lRenamed.end(), lName.begin(), lName.end())) != lRenamed.end(); ++lRenames) {
    // Changing one byte keeps all offsets valid and also lets the search, which resumes at this
    // spot, move on.
    lAt[1] = 'x';
  }
  // Without a replacement the case would test an intact file.
  ASSERT_GT(lRenames, 0);
  lCases.push_back({"renamed", lRenamed});
  for (const Case& lCase : lCases) {
    const std::string lPath = WriteTemp(lCase.mName, lCase.mBytes);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSize(lPath.c_str(), nullptr), 0u) << lCase.mName;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND) << lCase.mName;
    std::vector<char> lBlock(4096);
    EXPECT_FALSE(GetFileVersionInfo(lPath.c_str(), 0, 4096, lBlock.data())) << lCase.mName;
    std::remove(lPath.c_str());
  }
  // A missing file has its own error code, distinct from a file without a record.
  EXPECT_EQ(GetFileVersionInfoSize("/nonexistent/file", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

// The private-profile functions and the drive-C paths they are given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Win32Profile.h"
#include "Win32Shell.h"
#include "Win32SystemPath.h"

namespace {

// Points drive C at a folder of this process, so that "c:\windows\test.ini" is the file
// windows/test.ini below mRoot. Each test starts without that folder; a test that writes through
// the API relies on the call to create it.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = std::filesystem::temp_directory_path() / ("profile-" + std::to_string(getpid()));
    std::filesystem::remove_all(mRoot);
    setenv("VEXLOR_SYSTEM", mRoot.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VEXLOR_SYSTEM");
    std::filesystem::remove_all(mRoot);
  }
  // aSize is the size the function is told, not the size of lValue, so it must stay within 260. A
  // smaller one shows how a value is cut.
  std::string Read(const char* aSection, const char* aKey, const char* aDefault, DWORD aSize = 260) {
    char lValue[260] = {};
    GetPrivateProfileStringA(aSection, aKey, aDefault, lValue, aSize, "c:\\windows\\test.ini");
    return lValue;
  }
  // Gives the file's text with its line ends as stored, so the tests can check the "\r\n" that is
  // written. A file that cannot be opened gives an empty string.
  std::string FileText() {
    std::ifstream lFile(mRoot / "windows" / "test.ini");
    std::stringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
  }
  std::filesystem::path mRoot;
};

TEST(SystemPathTest, DriveCLivesBelowTheSystemFolder) {
  setenv("VEXLOR_SYSTEM", "/srv/pc", 1);
  EXPECT_EQ(tbplatform::MapSystemPath("c:\\config.xml"), "/srv/pc/config.xml");
  EXPECT_EQ(tbplatform::MapSystemPath("C:/windows/a.ini"), "/srv/pc/windows/a.ini");
  EXPECT_EQ(tbplatform::MapSystemPath("C:"), "/srv/pc/");
  // Only a path that begins with the letter C and a colon is mapped. Another drive, a relative
  // path, a "c:" further in and a longer name before the colon all come back unchanged.
  EXPECT_EQ(tbplatform::MapSystemPath("d:\\x"), "d:\\x");
  EXPECT_EQ(tbplatform::MapSystemPath("config.xml"), "config.xml");
  EXPECT_EQ(tbplatform::MapSystemPath("/tmp/c:\\x"), "/tmp/c:\\x");
  EXPECT_EQ(tbplatform::MapSystemPath("cx:\\y"), "cx:\\y");
  // With VEXLOR_SYSTEM gone, the folder is derived from XDG_CONFIG_HOME instead.
  unsetenv("VEXLOR_SYSTEM");
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(tbplatform::SystemDriveFolder(), "/home/u/.cfg/vexlor/system");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(ShellTest, TheWindowsFolderIsOnDriveC) {
  char lPath[260] = {};
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, lPath), 0);
  EXPECT_STREQ(lPath, "C:\\windows");
  // A folder number other than the Windows folder's, and a null buffer, must both give a nonzero
  // result.
  EXPECT_NE(SHGetFolderPathA(nullptr, 0x0005, nullptr, SHGFP_TYPE_CURRENT, lPath), 0);
  EXPECT_NE(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, nullptr), 0);
}

TEST_F(ProfileTest, ValuesAreWrittenReplacedAndReadBackByAnyCase) {
  EXPECT_EQ(Read("GENERAL", "CONFIG_FILE", "c:\\config.xml"), "c:\\config.xml");  // no file yet
  ASSERT_TRUE(WritePrivateProfileStringA("DRIVER", "VERSION", "1.2", "c:\\windows\\test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "CONFIG_FILE", "c:\\a.xml", "c:\\windows\\test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "TOP_BOTTOM", "1", "c:\\windows\\test.ini"));
  // These two writes return to the first section after the second exists: VERSION changes in
  // place, and BUILD goes to the end of [DRIVER], not to the end of the file.
  ASSERT_TRUE(WritePrivateProfileStringA("DRIVER", "VERSION", "1.3", "c:\\windows\\test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("DRIVER", "BUILD", "7", "c:\\windows\\test.ini"));
  EXPECT_EQ(FileText(), "[DRIVER]\r\nVERSION=1.3\r\nBUILD=7\r\n[GENERAL]\r\nCONFIG_FILE=c:\\a.xml\r\nTOP_BOTTOM=1\r\n");
  EXPECT_EQ(Read("general", "config_file", ""), "c:\\a.xml");
  EXPECT_EQ(Read("GENERAL", "MISSING", nullptr), "");
  // The size counts the NUL, so 4 leaves room for the three characters "c:\".
  EXPECT_EQ(Read("GENERAL", "CONFIG_FILE", "", 4), "c:\\");  // cut to the buffer
  // A null value removes one key; a null key, as in the next call, removes the section with its
  // heading.
  ASSERT_TRUE(WritePrivateProfileStringA("DRIVER", "VERSION", nullptr, "c:\\windows\\test.ini"));
  ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", nullptr, nullptr, "c:\\windows\\test.ini"));
  EXPECT_EQ(FileText(), "[DRIVER]\r\nBUILD=7\r\n");
}

TEST_F(ProfileTest, HandWrittenFilesAreReadWithTheirSpacesAndComments) {
  std::filesystem::create_directories(mRoot / "windows");
  // Covers what the API itself does not write: a comment, a key before any section, spaces around
  // section, key and value, a line without "=", and bare "\n" line ends.
  std::ofstream(mRoot / "windows" / "test.ini") << "; made by hand\nstray=1\n[ GENERAL ]\n  TOP_BOTTOM = 5 \nx\n"
                                                   "[OTHER]\nTOP_BOTTOM=7\n";
  EXPECT_EQ(Read("GENERAL", "TOP_BOTTOM", ""), "5");
  EXPECT_EQ(Read("OTHER", "TOP_BOTTOM", ""), "7");
  // The stray key stands above the first heading and belongs to no section, so the default comes
  // back.
  EXPECT_EQ(Read("NONE", "stray", "d"), "d");
}

}  // namespace

/*
 * Runs the registry calls against a file of the test's own and checks the file's text format
 * separately. The fixture points the registry at a path unique to the process, and the tests then
 * create, open, query, enumerate and delete keys below HKEY_CURRENT_USER. Setting the location
 * again makes the registry read the file anew, which is how one test proves that values were
 * saved. The last test needs no location: it passes text straight to the parser and formatter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Win32Registry.h"
#include "Win32RegistryFile.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPath = ::testing::TempDir() + "registry-test-" + std::to_string(::getpid()) + "/registry.reg";
    // The old file goes before the location is set, so nothing left over can be loaded. TearDown
    // works the other way round: it leaves the location first and then removes the file.
    std::remove(mPath.c_str());
    tbplatform::Registry::SetLocation(mPath);
  }
  void TearDown() override {
    tbplatform::Registry::SetLocation("");
    std::remove(mPath.c_str());
  }
  // Opens the key if it exists and creates it, with any missing parents, if not. The caller closes
  // the handle.
  HKEY Create(const char* aPath) {
    HKEY lKey = nullptr;
    DWORD lDisposition = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, aPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &lKey, &lDisposition),
              ERROR_SUCCESS);
    return lKey;
  }
  std::string mPath;
};

TEST_F(RegistryTest, ValuesSurviveInTheFileAndNamesIgnoreCase) {
  HKEY lKey = Create("Software\\Vexlor Systems\\Trabon");
  DWORD lValue = 1;
  ASSERT_EQ(RegSetValueEx(lKey, "ShowOotionsOnStartup", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lValue), 4), ERROR_SUCCESS);
  // The quotes and the backslash must be escaped in the file and come back unchanged.
  const char* lText = "Vexlor \"kit\"\\x";
  // The length passed leaves out the NUL; the registry adds it, as the size check below shows.
  ASSERT_EQ(RegSetValueEx(lKey, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(lText), static_cast<DWORD>(std::strlen(lText))),
            ERROR_SUCCESS);
  RegCloseKey(lKey);

  // Another process wrote the file: it is read again.
  tbplatform::Registry::SetLocation("");
  tbplatform::Registry::SetLocation(mPath);
  HKEY lOpened = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\VEXLOR SYSTEMS\\trabon", 0, KEY_READ, &lOpened), ERROR_SUCCESS);
  DWORD lType = 0;
  DWORD lRead = 0;
  DWORD lSize = sizeof(lRead);
  ASSERT_EQ(RegQueryValueEx(lOpened, "showootionsonstartup", nullptr, &lType, reinterpret_cast<BYTE*>(&lRead), &lSize),
            ERROR_SUCCESS);
  EXPECT_EQ(lType, REG_DWORD);
  EXPECT_EQ(lRead, 1u);
  // Too small on purpose: the text has 14 characters and needs 15 bytes with its NUL. The call
  // reports that need in lSize.
  char lBuffer[8];
  lSize = sizeof(lBuffer);
  EXPECT_EQ(RegQueryValueEx(lOpened, "Name", nullptr, &lType, reinterpret_cast<BYTE*>(lBuffer), &lSize), ERROR_MORE_DATA);
  EXPECT_EQ(lSize, std::strlen(lText) + 1) << "a string is stored with its end";
  char lWhole[32];
  // The size is both input and output, so it must be set to the buffer's size again before each
  // read.
  lSize = sizeof(lWhole);
  ASSERT_EQ(RegQueryValueEx(lOpened, "Name", nullptr, &lType, reinterpret_cast<BYTE*>(lWhole), &lSize), ERROR_SUCCESS);
  EXPECT_STREQ(lWhole, lText);
  EXPECT_EQ(RegQueryValueEx(lOpened, "Missing", nullptr, &lType, nullptr, &lSize), ERROR_FILE_NOT_FOUND);
  RegCloseKey(lOpened);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &lOpened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, KeysEnumerateAndDeleteOnlyWhenEmpty) {
  RegCloseKey(Create("Software\\Kit\\A"));
  // Creates B on the way to Deep. Enumeration counts direct children only, so Kit has A at index
  // 0, B at 1 and nothing at 2.
  RegCloseKey(Create("Software\\Kit\\B\\Deep"));
  HKEY lKit = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kit", 0, KEY_READ, &lKit), ERROR_SUCCESS);
  char lName[16];
  DWORD lNameSize = sizeof(lName);
  ASSERT_EQ(RegEnumKeyEx(lKit, 1, lName, &lNameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(lName, "B");
  // The call before replaced the size with the length of the name it returned.
  lNameSize = sizeof(lName);
  EXPECT_EQ(RegEnumKeyEx(lKit, 2, lName, &lNameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // B still holds Deep, so it is refused until Deep is deleted.
  EXPECT_EQ(RegDeleteKey(lKit, "B"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(lKit, "B\\Deep"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(lKit, "B"), ERROR_SUCCESS);
  RegCloseKey(lKit);
  EXPECT_EQ(RegCloseKey(lKit), ERROR_INVALID_HANDLE) << "a closed handle is refused, not used";
}

TEST_F(RegistryTest, TreesDeleteWholeAndLeaveNeighboursAlone) {
  RegCloseKey(Create("Software\\Kit\\B\\Deep\\Deeper"));
  // B2 and Ba begin with the same letter as B; a delete that matched by bare prefix would take
  // them too.
  RegCloseKey(Create("Software\\Kit\\B2"));
  RegCloseKey(Create("Software\\Kit\\Ba"));
  HKEY lKit = Create("Software\\Kit");
  DWORD lValue = 7;
  ASSERT_EQ(RegSetValueEx(lKit, "Kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lValue), 4), ERROR_SUCCESS);
  // Lower case on purpose: the tree is found whatever the case of its name.
  EXPECT_EQ(RegDeleteTree(lKit, "b"), ERROR_SUCCESS);
  HKEY lGone = nullptr;
  EXPECT_EQ(RegOpenKeyEx(lKit, "B\\Deep", 0, KEY_READ, &lGone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(lKit, "B", 0, KEY_READ, &lGone), ERROR_FILE_NOT_FOUND);
  for (const char* lNeighbour : {"B2", "Ba"}) {
    HKEY lKey = nullptr;
    EXPECT_EQ(RegOpenKeyEx(lKit, lNeighbour, 0, KEY_READ, &lKey), ERROR_SUCCESS) << lNeighbour;
    RegCloseKey(lKey);
  }
  EXPECT_EQ(RegDeleteTree(lKit, "B"), ERROR_FILE_NOT_FOUND);
  // Without a sub-key the key stays, emptied of values and keys.
  EXPECT_EQ(RegDeleteTree(lKit, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(lKit, "Kept", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  char lName[16];
  DWORD lNameSize = sizeof(lName);
  EXPECT_EQ(RegEnumKeyEx(lKit, 0, lName, &lNameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(lKit);
  HKEY lAgain = nullptr;
  // RegOpenKeyEx does not create keys, so success shows that Kit itself outlived the emptying.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kit", 0, KEY_READ, &lAgain), ERROR_SUCCESS);
  RegCloseKey(lAgain);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, ""), ERROR_SUCCESS) << "a root is emptied, never removed";
}

TEST(RegistryFileTest, TextRoundTripsAndDamageIsRefusedWhole) {
  tbplatform::RegistryContent lContent;
  // One value of each form: 0x2a is 42 and is held as the little-endian bytes 42, 0, 0, 0; the
  // string has an escaped quote; hex(3) lists raw bytes.
  const std::string lText =
      "; comment\n[HKEY_CURRENT_USER\\Software\\A]\n\"N\"=dword:0000002a\n\"S\"=\"x\\\"y\"\n\"B\"=hex(3):00,ff\n";
  ASSERT_TRUE(tbplatform::ParseRegistryFile(lText, lContent));
  tbplatform::RegistryContent lAgain;
  ASSERT_TRUE(tbplatform::ParseRegistryFile(tbplatform::FormatRegistryFile(lContent), lAgain));
  // The content is keyed by lower-case names, for keys and values alike, so lookups here must use
  // lower case.
  const auto& lValues = lAgain.at("hkey_current_user\\software\\a").mValues;
  EXPECT_EQ(lValues.at("n").mData, (std::vector<BYTE>{42, 0, 0, 0}));
  EXPECT_EQ(lValues.at("s").mData, (std::vector<BYTE>{'x', '"', 'y', 0}));
  EXPECT_EQ(lValues.at("b").mData, (std::vector<BYTE>{0, 0xFF}));
  // In turn: a value before any key, a dword of seven digits, an unclosed string, a digit that is
  // not hexadecimal, a comma with no byte after it, and an unclosed key line.
  for (const char* lDamaged : {"\"N\"=dword:1\n", "[HKEY_CURRENT_USER\\A]\n\"N\"=dword:0000001\n",
                               "[K]\n\"S\"=\"open\n", "[K]\n\"B\"=hex(3):0g\n", "[K]\n\"B\"=hex(3):00,\n", "[K\n"}) {
    std::string lError;
    EXPECT_FALSE(tbplatform::ParseRegistryFile(lDamaged, lContent, &lError)) << lDamaged;
    EXPECT_FALSE(lError.empty());
  }
  // The one key is from the first parse; some damaged texts hold a valid key line, which must not
  // be added before the error is found.
  EXPECT_EQ(lContent.size(), 1u) << "a refused text leaves the content as it was";
}

}  // namespace

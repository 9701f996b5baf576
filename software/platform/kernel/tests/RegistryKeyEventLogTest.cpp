// Registry keys as drivers open them by kernel path, and the event log tests read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "KEventLog.h"
#include "KRegistryKey.h"

namespace {

// Gives each test its own registry file. The process id in the name keeps parallel runs apart, and
// a file left from an earlier run is removed first, since its keys would make a missing key appear
// to exist.
class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPath = testing::TempDir() + "/kernel-registry-" + std::to_string(getpid()) + ".reg";
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
  }
  void TearDown() override {
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }
  std::string mPath;
};

constexpr const char* kKey = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Probe\\Parameters";

TEST_F(RegistryKeyTest, AMissingKeyFailsUnlessCreatedAndValuesKeepTheirTypes) {
  KRegistryKey lMissing(kKey, false);
  EXPECT_FALSE(lMissing.IsOpen());
  EXPECT_EQ(lMissing.LastError(), STATUS_OBJECT_NAME_NOT_FOUND);
  ULONG lNumber = 7;
  // A query on a key that did not open repeats the open error and leaves the output alone, so
  // lNumber keeps its 7.
  EXPECT_EQ(lMissing.QueryValue("Any", lNumber), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(lNumber, 7u);

  KRegistryKey lCreated(kKey, true);
  ASSERT_TRUE(lCreated.IsOpen());
  EXPECT_EQ(lCreated.WriteValue("Count", 42u), STATUS_SUCCESS);
  EXPECT_EQ(lCreated.WriteValue("Address", std::string("10.1.2.3")), STATUS_SUCCESS);

  // Differs from kKey only in letter case and must find the same key; the value name "count" below
  // is matched in the same way.
  KRegistryKey lOpened("\\REGISTRY\\MACHINE\\system\\currentcontrolset\\services\\probe\\parameters", false);
  ASSERT_TRUE(lOpened.IsOpen());
  EXPECT_EQ(lOpened.QueryValue("count", lNumber), STATUS_SUCCESS);
  EXPECT_EQ(lNumber, 42u);
  std::string lText;
  EXPECT_EQ(lOpened.QueryValue("Address", lText), STATUS_SUCCESS);
  EXPECT_EQ(lText, "10.1.2.3");
  // Values are not converted: a string read as a number fails, and so does a number read as a
  // string.
  EXPECT_EQ(lOpened.QueryValue("Address", lNumber), STATUS_OBJECT_TYPE_MISMATCH);
  EXPECT_EQ(lOpened.QueryValue("Count", lText), STATUS_OBJECT_TYPE_MISMATCH);
  EXPECT_EQ(lOpened.QueryValue("Absent", lText), STATUS_OBJECT_NAME_NOT_FOUND);
  // Count is a number and is left out, so only Address is listed.
  auto lStrings = lOpened.StringValues();
  ASSERT_EQ(lStrings.size(), 1u);
  EXPECT_EQ(lStrings[0].first, "Address");

  // Asking for creation is not enough here: this path lies outside the machine branch, and the key
  // stays closed.
  KRegistryKey lForeign("\\Registry\\User\\Somebody", true);
  EXPECT_FALSE(lForeign.IsOpen());
}

TEST(EventLogTest, EntriesAreKeptInTheOrderWritten) {
  // The log is shared by the whole process, so earlier entries must go before the size is checked.
  tbkernel::ClearEventLog();
  KErrorLogEntry lFirst("GrabNicDevice0", 0x68010000u, STATUS_SUCCESS, 1);
  lFirst.InsertString("");
  lFirst.Write();
  KErrorLogEntry lSecond("GrabNicDevice0", 0xE8010001u, static_cast<NTSTATUS>(0xE801000Cu), 2);
  lSecond.InsertString("ring parameters");
  lSecond.Write();
  auto lLog = tbkernel::ReadEventLog();
  ASSERT_EQ(lLog.size(), 2u);
  EXPECT_EQ(lLog[0].mMessageId, 0x68010000u);
  EXPECT_EQ(lLog[1].mFinalStatus, static_cast<NTSTATUS>(0xE801000Cu));
  EXPECT_EQ(lLog[1].mUniqueValue, 2u);
  ASSERT_EQ(lLog[1].mStrings.size(), 1u);
  EXPECT_EQ(lLog[1].mStrings[0], "ring parameters");
  tbkernel::ClearEventLog();
  EXPECT_TRUE(tbkernel::ReadEventLog().empty());
}

}  // namespace

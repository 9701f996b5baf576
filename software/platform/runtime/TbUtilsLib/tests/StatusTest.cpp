/*
 * Checks two lookups at their limits: the text for a status code, and the VEXLOR_ROOT path copied
 * into a caller's buffer. The text test stands alone, while the path test changes a process-wide
 * environment variable and so runs in a fixture that saves and restores it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "TbResultCodes.h"
#include "TrabonSoftwareLocation.h"
#include "TrabonStatusMessage.h"

namespace {

TEST(StatusMessageTest, EveryCodeHasItsText) {
  EXPECT_STREQ(TrabonStatusMessage(TB_RESULT_OK), "Operation successful");
  EXPECT_STREQ(TrabonStatusMessage(TB_RESULT_CANNOT_OPEN_FILE), "Cannot open file");
  EXPECT_STREQ(TrabonStatusMessage(TB_RESULT_UNSUPPORTED_CONVERSION), "Unsupported conversion");
  // TB_RESULT_LAST still has a text of its own; one step above it, the fallback text begins.
  EXPECT_STREQ(TrabonStatusMessage(TB_RESULT_LAST), "Network link down");
  EXPECT_STREQ(TrabonStatusMessage(TB_RESULT_LAST + 1), "Undefined status code");
  EXPECT_STREQ(TrabonStatusMessage(0xFFFFFFFFu), "Undefined status code");
}

// Restores VEXLOR_ROOT when the test ends.
class SoftwareLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lOld = std::getenv("VEXLOR_ROOT");
    mHad = lOld != nullptr;
    // The text is copied because a later setenv or unsetenv can invalidate the pointer from
    // getenv. mHad keeps an unset variable apart from an empty one.
    if (mHad) mOld = lOld;
  }
  void TearDown() override {
    if (mHad) {
      setenv("VEXLOR_ROOT", mOld.c_str(), 1);
    } else {
      unsetenv("VEXLOR_ROOT");
    }
  }
  bool mHad = false;
  std::string mOld;
};

TEST_F(SoftwareLocationTest, GivesTheRootWithoutOverrun) {
  char lBuffer[8];
  std::memset(lBuffer, 'z', sizeof lBuffer);
  unsetenv("VEXLOR_ROOT");
  EXPECT_EQ(TrabonSoftwareLocation(lBuffer, sizeof lBuffer), TB_RESULT_NOT_FOUND);
  setenv("VEXLOR_ROOT", "", 1);
  EXPECT_EQ(TrabonSoftwareLocation(lBuffer, sizeof lBuffer), TB_RESULT_NOT_FOUND);
  setenv("VEXLOR_ROOT", "/opt/vx", 1);  // 7 characters and the NUL fill the buffer exactly
  EXPECT_EQ(TrabonSoftwareLocation(lBuffer, 0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(TrabonSoftwareLocation(nullptr, 8), TB_RESULT_INVALID_ARGUMENT);
  // Seven bytes would hold the characters of "/opt/vx" but not its NUL.
  EXPECT_EQ(TrabonSoftwareLocation(lBuffer, 7), TB_RESULT_BUFFER_TOO_SMALL);
  // The refused calls wrote nothing, not even a shortened path. The explicit length is needed
  // because the buffer holds no NUL yet.
  EXPECT_EQ(std::string(lBuffer, sizeof lBuffer), std::string(8, 'z'));
  EXPECT_EQ(TrabonSoftwareLocation(lBuffer, sizeof lBuffer), 0u);
  EXPECT_STREQ(lBuffer, "/opt/vx");
}

}  // namespace

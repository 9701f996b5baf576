// The two-line commands and the query, on an Osprey camera object against the Osprey model.
#include <gtest/gtest.h>

#include "FairchildTestSupport.h"
#include "TbFairchildOsprey.h"
#include "TbFairchildProtocol.h"
#include "TbResultCodes.h"

namespace {

// The raw bytes with their carriage returns, so that a missing or doubled line end fails the
// comparison.
std::string Received(const tbhardware::VidletFramedPeer& aCamera) {
  const std::vector<UCHAR> lBytes = aCamera.GetReceived();
  return std::string(lBytes.begin(), lBytes.end());
}

TEST_F(Osprey2KTest, CommandsGoOutAsAMnemonicLineAndAnArgumentLineEachFollowedByAPause) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-38400");
  struct Case {
    const char* mCommand;
    int mFirst;
    int mSecond;
    // Picks the two-argument call; where it is false, mSecond is not used.
    bool mTwo;
    const char* mBytes;
  };
  const Case lCases[] = {
      {"SLR", 8000, 0, false, "SLR\r8000\r"},
      {"SGN", 2, 400, true, "SGN\r2 400\r"},
      {"STP", -5, 0, false, "STP\r-5\r"},
      {"SON", -1, -20, true, "SON\r-1 -20\r"},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearReceived();
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    const ULONG lResult = lCase.mTwo ? tbfairchild::SendCommandWithValues(lCamera, lCase.mCommand, lCase.mFirst,
                                                                         lCase.mSecond)
                                     : tbfairchild::SendCommandWithValue(lCamera, lCase.mCommand, lCase.mFirst);
    EXPECT_EQ(lResult, 0u) << lCase.mCommand;
    EXPECT_EQ(Received(mCamera), lCase.mBytes);
    // Two lines, each followed by its 50 ms pause.
    EXPECT_GE(tbplatform::Clock::Now() - lStart, 100 * tbplatform::kMillisecond) << lCase.mCommand;
  }
  // The model keeps what it was sent, so the parsed values can be checked after the loop as well
  // as the bytes.
  EXPECT_EQ(mCamera.Value("SLR"), 8000);
  EXPECT_EQ(mCamera.Channel("SGN", 2), 400);
}

TEST_F(Osprey2KTest, AFailedMnemonicLineSendsNoArgumentLine) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  mCamera.ClearReceived();
  mDevice.SetSerialFailure(true);
  // The failure is switched on after construction, so it strikes the mnemonic line. The code
  // returned and the one kept in the camera must be the same.
  const ULONG lCode = tbfairchild::SendCommandWithValue(lCamera, "SLR", 8000);
  EXPECT_NE(lCode, 0u);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCode);
  mDevice.SetSerialFailure(false);
  EXPECT_EQ(tbfairchild::SendCommandWithValue(lCamera, "LED", 2), 0u);
  // Compared only after a later command has succeeded: neither "SLR" nor a left-over "8000" may
  // precede the LED lines.
  EXPECT_EQ(Received(mCamera), "LED\r2\r");
}

TEST_F(Osprey2KTest, SynchronisationModeCodes) {
  // Free run ignores the ExSync mode: with 2 it still gives 1, where external sync gives 2 + 2 =
  // 4.
  EXPECT_EQ(tbfairchild::SyncModeCode(0, 2), 1);
  EXPECT_EQ(tbfairchild::SyncModeCode(2, 0), 2);
  EXPECT_EQ(tbfairchild::SyncModeCode(2, 1), 3);
  EXPECT_EQ(tbfairchild::SyncModeCode(2, 2), 4);
}

}  // namespace

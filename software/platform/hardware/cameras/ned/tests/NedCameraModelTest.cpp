// The NED models through the device double: each command list with values at and beyond its
// ranges, the reset, malformed commands, the line they hear and their names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletNedCamera.h"

namespace {

using tbplatform::Clock;

std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lLine = aCommand + "\r";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  // The empty test must come first, because back() on an empty string is undefined. Reading ends
  // at the carriage return or after ten tries, so a camera that does not answer yields an empty
  // string.
  for (int lTry = 0; lTry < 10 && (lAnswer.empty() || lAnswer.back() != '\r'); ++lTry) {
    char lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

class NedCameraModelTest : public ::testing::Test {
 protected:
  // The grace is changed by a static call and would carry over into later tests, so TearDown sets
  // it to 10 ms.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(NedCameraModelTest, CommandListsRangesAndReset) {
  struct Case {
    const char* mCommand;
    const char* mAnswer;
    char mLetter;
    long mValue;  // the value held afterwards
  };
  {
    // The inner block ends this camera and its double before the second model is set up. Within it
    // the double is declared last and so goes first, while the camera it refers to still exists.
    tbhardware::VidletNedN3CL2048DCLModel lCamera;
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
    // The rows run in order on one camera, so each expected value depends on those before it.
    // After r1023 the refused r1024 must leave 1023, and b0000012 must leave the 17 set earlier,
    // being too long although 12 is in range. The refused o16 leaves the power-on 5, and t, which
    // this camera lacks, reads as -1.
    for (const Case& lCase : {Case{"r1023", "OK\r", 'r', 1023}, Case{"r1024", "NG\r", 'r', 1023},
                              Case{"g0", "OK\r", 'g', 0}, Case{"b17", "OK\r", 'b', 17}, Case{"q15", "OK\r", 'q', 15},
                              Case{"o16", "NG\r", 'o', 5}, Case{"p0", "OK\r", 'p', 0}, Case{"t1", "NG\r", 't', -1},
                              Case{"g", "NG\r", 'g', 0}, Case{"g-1", "NG\r", 'g', 0}, Case{"g 5", "NG\r", 'g', 0},
                              Case{"G5", "NG\r", 'g', 0}, Case{"b0000012", "NG\r", 'b', 17}}) {
      EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
      EXPECT_EQ(lCamera.Value(lCase.mLetter), lCase.mValue) << lCase.mCommand;
    }
    EXPECT_EQ(Exchange(lDevice, "z"), "OK\r");
    // Red gain returns from 1023 to 240 and red offset from 15 to 5, so the reset is seen to undo
    // real changes.
    EXPECT_EQ(lCamera.Value('r'), 240);
    EXPECT_EQ(lCamera.Value('q'), 5);
    EXPECT_EQ(lCamera.CountResets(), 1);
  }
  tbhardware::VidletNedNFC2KDModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The same letter has another range here: g ends at 407, not 1023. The colour camera's r is
  // unknown to this one.
  for (const Case& lCase : {Case{"v1", "OK\r", 'v', 1}, Case{"v2", "NG\r", 'v', 1}, Case{"g407", "OK\r", 'g', 407},
                            Case{"g408", "NG\r", 'g', 407}, Case{"o15", "OK\r", 'o', 15}, Case{"t1", "OK\r", 't', 1},
                            Case{"t2", "NG\r", 't', 1}, Case{"r1", "NG\r", 'r', -1}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
    EXPECT_EQ(lCamera.Value(lCase.mLetter), lCase.mValue) << lCase.mCommand;
  }
}

TEST_F(NedCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletNedNFC2KDModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange(lDevice, "g5"), "");
  // An empty answer alone could also mean a command taken without a reply; the gain still at 0
  // shows it was not applied.
  EXPECT_EQ(lCamera.Value('g'), 0);
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The same command is now accepted, so only the line setting made the difference.
  EXPECT_EQ(Exchange(lDevice, "g5"), "OK\r");
  for (const char* lName : {"NED N3CL2048DCL", "NED NFC2KD"}) {
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

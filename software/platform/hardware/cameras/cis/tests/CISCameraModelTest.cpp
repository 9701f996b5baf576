// The CIS model through the device double: its register table with values at and beyond the
// ranges, malformed commands, its line and its name.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCISCamera.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"

namespace {

using tbplatform::Clock;

// Adds the carriage return, then reads until one comes back. A command the camera ignores uses up
// all ten tries and yields an empty string.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lLine = aCommand + "\r";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  for (int lTry = 0; lTry < 10 && (lAnswer.empty() || lAnswer.back() != '\r'); ++lTry) {
    char lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

class CISCameraModelTest : public ::testing::Test {
 protected:
  // The grace is set on Clock itself and outlives the fixture, so TearDown has to set it again for
  // the tests that follow.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(CISCameraModelTest, RegisterTable) {
  struct Case {
    const char* mCommand;
    const char* mAnswer;
    int mRegister;
    long mHeld;
  };
  // One camera serves every case, so the order counts: 000000W001003 leaves 3 in register 1, and
  // the later refused commands expect to find that 3 still there.
  tbhardware::VidletCISVCC8850CLModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  for (const Case& lCase : {Case{"000000W000001", "000000C000001\r", 0, 1}, Case{"000000W001003", "000000C001003\r", 1, 3},
                            Case{"000000W001004", "", 1, 3}, Case{"000000W002016", "000000C002016\r", 2, 16},
                            Case{"000000W002017", "", 2, 16}, Case{"000000R002000", "000000C002016\r", 2, 16},
                            Case{"123456W004200", "000000C004200\r", 4, 200}, Case{"000000W012255", "000000C012255\r", 12, 255},
                            Case{"000000W012256", "", 12, 255}, Case{"000000R006000", "", 6, -1},
                            Case{"000000X001001", "", 1, 3}, Case{"000000W01001", "", 1, 3},
                            Case{"00000aW001001", "", 1, 3}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
    // Looks into the table as well as at the answer, which catches a refused write that was stored
    // all the same. Register 6 is not in the table, hence -1.
    EXPECT_EQ(lCamera.Register(lCase.mRegister), lCase.mHeld) << lCase.mCommand;
  }
}

TEST_F(CISCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletCISVCC8850CLModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange(lDevice, "000000R001000"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The same device answers once the port is back at 9600 baud, so the silence before came from
  // the line setting. The value is 1's starting value, 0.
  EXPECT_EQ(Exchange(lDevice, "000000R001000"), "000000C001000\r");
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("CIS VCC8850CL"), nullptr);
}

}  // namespace

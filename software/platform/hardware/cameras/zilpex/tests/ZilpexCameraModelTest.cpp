// The ZilpeX model through the device double: writes kept silently, reads answered with one
// byte, malformed frames ignored, its line and its name.
#include <gtest/gtest.h>

#include <vector>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletZilpexCamera.h"

namespace {

using tbplatform::Clock;

// Returns all that came back, empty if the camera stayed silent. Silence is an expected result
// here, so a time-out is not reported as a failure.
std::vector<UCHAR> Exchange(tbhardware::VidletDeviceDouble& aDevice, std::vector<UCHAR> aFrame) {
  EXPECT_EQ(aDevice.SendCommand(1, aFrame.data(), static_cast<UINT>(aFrame.size()), 0), 0u);
  std::vector<UCHAR> lAnswer;
  // The answers carry no prompt to stop at, so the number of looks is fixed. Three looks of up to
  // 20 ms leave room for the camera's 5 ms delay and the wire time.
  for (int lTry = 0; lTry < 3; ++lTry) {
    UCHAR lBuffer[16];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
  }
  return lAnswer;
}

class ZilpexCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(ZilpexCameraModelTest, FramesWritesAndReads) {
  tbhardware::VidletZilpexMXR330Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  using Bytes = std::vector<UCHAR>;
  struct Case {
    Bytes mFrame;
    Bytes mAnswer;
    UCHAR mRegister;
    UCHAR mHeld;
  };
  // The cases share one camera and build on each other: the second reads the 0x34 that the first
  // wrote. A read without its second 0x55 and an unknown mark get no answer and leave the register
  // alone. In the last case the framer has to drop the stray 0x00 and start at 0xA5.
  for (const Case& lCase : {Case{{0xA5, 0x16, 0x5A, 0x34}, {}, 0x16, 0x34}, Case{{0xA5, 0x16, 0x55, 0x55}, {0x34}, 0x16, 0x34},
                            Case{{0xA5, 0xFF, 0x5A, 0x02}, {}, 0xFF, 0x02}, Case{{0xA5, 0xFF, 0x55, 0x55}, {0x02}, 0xFF, 0x02},
                            Case{{0xA5, 0x16, 0x55, 0x00}, {}, 0x16, 0x34}, Case{{0xA5, 0x16, 0x11, 0x22}, {}, 0x16, 0x34},
                            Case{{0x00, 0xA5, 0x16, 0x55, 0x55}, {0x34}, 0x16, 0x34}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mFrame), lCase.mAnswer);
    EXPECT_EQ(lCamera.Register(lCase.mRegister), lCase.mHeld);
  }
  // Two of the seven frames are writes; reads and malformed frames must not count.
  EXPECT_EQ(lCamera.CountWrites(), 2);
}

TEST_F(ZilpexCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletZilpexMXR330Model lCamera;
  // A value other than the power-on 0, so the answer below can only come from this register.
  lCamera.Preset(0x01, 0xE5);
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_TRUE(Exchange(lDevice, {0xA5, 0x01, 0x55, 0x55}).empty());
  // The same device is set back to the camera's line, which shows that the silence came from the
  // settings alone.
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, {0xA5, 0x01, 0x55, 0x55}), std::vector<UCHAR>{0xE5});
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("ZilpeX MXR-330"), nullptr);
}

}  // namespace

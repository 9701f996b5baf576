// The Devael model through the device double: echoes, writes and reads, the read-only and
// unknown registers, the reset, its line and its name.
#include <gtest/gtest.h>

#include <vector>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletDevaelCamera.h"

namespace {

using tbplatform::Clock;
using Bytes = std::vector<UCHAR>;

// The answers have no end mark, so this makes all three reads and joins what they bring, echoes
// and value alike.
Bytes Exchange(tbhardware::VidletDeviceDouble& aDevice, const Bytes& aBytes) {
  EXPECT_EQ(aDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
  Bytes lAnswer;
  for (int lTry = 0; lTry < 3; ++lTry) {
    UCHAR lBuffer[16];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) {
      lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
    }
  }
  return lAnswer;
}

class DevaelCameraModelTest : public ::testing::Test {
 protected:
  // The grace belongs to Clock and not to this fixture, which is why TearDown sets it back to 10
  // ms.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(DevaelCameraModelTest, EchoesWritesAndReads) {
  tbhardware::VidletDevaelMV10Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  struct Case {
    Bytes mSent;
    Bytes mAnswer;
    UCHAR mRegister;
    UCHAR mHeld;
  };
  // The cases share one camera. Register 17 holds 0xAB from the first case until the last one
  // resets it to 0, and the cases between use it to show that nothing else changed. Writing 99 to
  // register 1 is echoed in full, yet the 10 stays.
  for (const Case& lCase : {Case{{'W', 17, 0xAB}, {'W', 17, 0xAB}, 17, 0xAB}, Case{{'R', 17}, {'R', 17, 0xAB}, 17, 0xAB},
                            Case{{'W', 1, 99}, {'W', 1, 99}, 1, 10}, Case{{'R', 4}, {'R', 4, 2}, 4, 2},
                            Case{{'R', 30}, {'R', 30, 0x3F}, 17, 0xAB}, Case{{'x'}, {'x'}, 17, 0xAB},
                            Case{{'W', 0, 0}, {'W', 0, 0}, 17, 0}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mSent), lCase.mAnswer);
    EXPECT_EQ(lCamera.Register(lCase.mRegister), lCase.mHeld);
  }
  // Construction also runs PowerOn but is not counted, so the one reset is the command's.
  EXPECT_EQ(lCamera.CountResets(), 1);
}

TEST_F(DevaelCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletDevaelMV10Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  // At the wrong speed not even the echo comes back. The same bytes at 9600 baud then bring both
  // echoes and the model code 10.
  EXPECT_TRUE(Exchange(lDevice, {'R', 1}).empty());
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, {'R', 1}), (Bytes{'R', 1, 10}));
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Devael MV10"), nullptr);
}

}  // namespace

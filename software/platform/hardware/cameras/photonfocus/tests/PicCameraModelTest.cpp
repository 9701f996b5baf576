// The MV1300 and MV640 models through the device double: the exchange of a command, values in
// each model's form, refusals, the probe byte, "V", the reset output, a camera without prompt,
// a port that never falls silent, and their names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletMV1300Camera.h"
#include "VidletMV640Camera.h"

namespace {

using tbhardware::VidletMV1300Camera;
using tbhardware::VidletMV640Camera;
using tbplatform::Clock;

template <class Camera>
class PicCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, Camera::LINE), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends aText and collects what comes back until the camera falls silent for a moment.
  std::string Exchange(const std::string& aText) {
    EXPECT_EQ(mDevice.SendCommand(1, aText.data(), static_cast<UINT>(aText.size()), 0), 0u);
    std::string lAnswer;
    for (int lLook = 0; lLook < 40; ++lLook) {
      char lBuffer[256];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) != TB_RESULT_OK) break;
      lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

using Mv1300ModelTest = PicCameraModelTest<VidletMV1300Camera>;
using Mv640ModelTest = PicCameraModelTest<VidletMV640Camera>;

TEST_F(Mv1300ModelTest, AnswersCommandsWithEchoValueReturnCodeAndPrompt) {
  EXPECT_EQ(Exchange("\r"), "\r=>");
  EXPECT_EQ(Exchange("G 030 0C\r"), "G 030 0C\r0x05\r00/00\r=>");
  EXPECT_EQ(Exchange("P 030 05 1A\r"), "P 030 05 1A\r00/00\r=>");
  EXPECT_EQ(mCamera.GetRegister(0x05), 0x1A);
  EXPECT_EQ(Exchange("S 02 07\r"), "S 02 07\r00/00\r=>");
  EXPECT_EQ(mCamera.GetControl(0x02), 0x07);
  EXPECT_EQ(Exchange("E 00\r"), "E 00\r0x03\r00/00\r=>");
  // Another device, a register beyond the sensor's, an unknown command.
  EXPECT_EQ(Exchange("G 031 05\r"), "G 031 05\r0x00\r01/00\r=>");
  EXPECT_EQ(Exchange("P 030 80 01\r"), "P 030 80 01\r01/00\r=>");
  EXPECT_EQ(Exchange("Q\r"), "Q\r01/00\r=>");
  EXPECT_EQ(Exchange(std::string(1, '\x01')), "?");
  EXPECT_EQ(Exchange("V\r"), "V\r1.20\r00/00\r=>");
  EXPECT_EQ(mCamera.GetFrameTexts(1).back(), "V");
}

TEST_F(Mv1300ModelTest, ResetReportsTheControllerBlock) {
  mCamera.SetControl(0x00, 0x99);
  EXPECT_EQ(Exchange("R\r"), "R\r00/00\rsensor reset\r00/00\r=>24001000000000000000000000000000\r=>");
  EXPECT_EQ(mCamera.GetControl(0x00), 0x24);
  EXPECT_EQ(mCamera.CountResets(), 1u);
}

TEST_F(Mv1300ModelTest, WithoutPromptAndWithChatter) {
  mCamera.SetPromptShown(false);
  EXPECT_EQ(Exchange("G 030 0E\r"), "G 030 0E\r0x04\r00/00\r");
  mCamera.SetChatter(true);
  const std::string lAnswer = Exchange("G 030 0E\r");
  EXPECT_EQ(lAnswer.rfind("G 030 0E\r0x04\r00/00\r#\r#\r", 0), 0u);
}

TEST_F(Mv640ModelTest, SixteenBitRegistersAndEepromWords) {
  EXPECT_EQ(Exchange("G 05C 03\r"), "G 05C 03\r0x1F7\r00/00\r=>");
  EXPECT_EQ(Exchange("P 05C 03 01F7\r"), "P 05C 03 01F7\r00/00\r=>");
  EXPECT_EQ(Exchange("P 05C 03 1F7F7\r"), "P 05C 03 1F7F7\r01/00\r=>");
  EXPECT_EQ(Exchange("E 00\r"), "E 00\r0x8200\r00/00\r=>");
  EXPECT_EQ(Exchange("W 40 0012\r"), "W 40 0012\r00/00\r=>");
  EXPECT_EQ(mCamera.GetEepromWord(0x40), 0x0012);
  EXPECT_EQ(Exchange("E 80\r"), "E 80\r0x0\r01/00\r=>");
  EXPECT_EQ(Exchange("S 01 03\r"), "S 01 03\r00/00\r=>");
  EXPECT_EQ(mCamera.GetControl(1), 3);
  // The reset lists the registers and reloads the controller from its words.
  mCamera.SetRegister(0x05, 9);
  EXPECT_EQ(Exchange("R\r"), "R\r1:1\r2:1\r3:1f7\r4:29b\r5:0\r6:a\r7:5\r8:0\r9:64\rready\r=>");
  EXPECT_EQ(mCamera.GetControl(0), 0x0012);
}

TEST(PicCameraModelRegistryTest, BothModelsAreRegistered) {
  for (const char* lName : {VidletMV1300Camera::NAME, VidletMV640Camera::NAME}) {
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(lName)) << lName;
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

// The CLinkCam model through the device double: the commands, the register writes and the
// acquisition values it takes, the identification answer, the reset, its lines and its names.
#include <gtest/gtest.h>

#include <vector>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletNeuricamCLinkCamCamera.h"

namespace {

using tbplatform::Clock;

// Several commands may go out in one call; the model has to split them by itself.
void Send(tbhardware::VidletDeviceDouble& aDevice, std::vector<UCHAR> aBytes) {
  EXPECT_EQ(aDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
}

// An empty vector stands for any receive that did not succeed, which is how the tests express
// silence. lSize goes in as the buffer's capacity and comes back as the number of bytes received.
std::vector<UCHAR> Receive(tbhardware::VidletDeviceDouble& aDevice) {
  UCHAR lBuffer[16];
  UINT lSize = sizeof lBuffer;
  if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) != TB_RESULT_OK) return {};
  return std::vector<UCHAR>(lBuffer, lBuffer + lSize);
}

// The clock scope is a member, so it is built before SetUp and destroyed after TearDown; both
// grace settings are made while the virtual clock is in place.
class NeuricamCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(NeuricamCameraModelTest, CommandsAndRegisters) {
  tbhardware::VidletNeuricamCLinkCamModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-57600"), 0u);
  // Splits into '8', then the pairs 13-10, 14-0, 15-0x76, 16-0x02, 22-1, 22-16, 8-93 and 11-255.
  // The 10 after 13 must be taken as a value although 10 is a register number too.
  Send(lDevice, {'8', 13, 10, 14, 0, 15, 0x76, 16, 0x02, 22, 1, 22, 16, 8, 93, 11, 255});
  Send(lDevice, {22, 4, 22, 3});
  Send(lDevice, {0x01});
  EXPECT_EQ(Receive(lDevice), (std::vector<UCHAR>{5}));
  EXPECT_EQ(lCamera.PixelMode(), '8');
  EXPECT_EQ(lCamera.Register(13), 10);
  // Low byte 0x76 is 118 and high byte 0x02 adds 512, which makes 630.
  EXPECT_EQ(lCamera.Register(15) | (lCamera.Register(16) << 8), 630);
  EXPECT_EQ(lCamera.Register(22), 16);  // 4 triggers, 3 is no acquisition value
  EXPECT_EQ(lCamera.CountSingleShots(), 1);
  EXPECT_EQ(lCamera.Register(8), 93);
  EXPECT_EQ(lCamera.Register(11), 255);
  // 12 lies in the gap between the register ranges, so the map has no entry for it.
  EXPECT_EQ(lCamera.Register(12), tbhardware::VidletNeuricamCLinkCamModel::MISSING);
  Send(lDevice, {0x00, 0xBC});
  // Neither stop nor reset is answered; the counters below show that both arrived.
  EXPECT_EQ(Receive(lDevice), std::vector<UCHAR>{});
  EXPECT_EQ(lCamera.CountStops(), 1);
  EXPECT_EQ(lCamera.CountResets(), 1);
  EXPECT_EQ(lCamera.Register(8), 0);
}

TEST_F(NeuricamCameraModelTest, HearsItsLineOnlyAndIsRegisteredUnderBothNames) {
  for (const char* lLine : {"8N1-57600", "8N1-9600"}) {
    tbhardware::VidletNeuricamCLinkCamModel lCamera(lLine);
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    // The port is first set to the other model's line, so a camera built for 57600 is queried at
    // 9600 and must stay silent.
    ASSERT_EQ(lDevice.ConfigPort(1, std::string(lLine) == "8N1-9600" ? "8N1-57600" : "8N1-9600"), 0u);
    Send(lDevice, {0x01});
    EXPECT_EQ(Receive(lDevice), std::vector<UCHAR>{}) << lLine;
    // The same camera answers once the line matches, which ties the earlier silence to the line
    // setting.
    ASSERT_EQ(lDevice.ConfigPort(1, lLine), 0u);
    Send(lDevice, {0x01});
    EXPECT_EQ(Receive(lDevice), (std::vector<UCHAR>{5})) << lLine;
  }
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Neuricam CLinkCam - 57600"), nullptr);
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Neuricam CLinkCam - 9600"), nullptr);
}

}  // namespace

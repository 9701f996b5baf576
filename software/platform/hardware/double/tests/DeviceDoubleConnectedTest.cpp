// The device double is a connected device, as every camera plug-in meets it: the grabber's
// share of an update lands in its registers. Set not connected, it fails every call as a
// device that is not connected does.
#include <gtest/gtest.h>

#include <functional>

#include "TbCameraLink.h"
#include "TbGrabber.h"
#include "TbGrabberRegisters.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"

namespace {

using tbplatform::Clock;

class DeviceDoubleConnectedTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletScriptedPeer mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(DeviceDoubleConnectedTest, AnUpdateReachesItsRegisters) {
  EXPECT_TRUE(mDevice.IsConnected());
  TbGrabber lGrabber(mDevice, false, 0);
  TbCameraLink lCamera(&lGrabber);
  ASSERT_EQ(lCamera.SetSizeX(64), 0u);
  ASSERT_EQ(lCamera.SetSizeY(48), 0u);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u);
  EXPECT_EQ(mDevice.Register(TB_REGISTER_WIDTH), 64u);
  EXPECT_EQ(mDevice.Register(TB_REGISTER_HEIGHT), 48u);
  EXPECT_NE(mDevice.Register(TB_REGISTER_IMAGE_SIZE), 0u);
  // What was written reads back, and a register never written reads 0.
  ULONG lValues[2] = {7, 7};
  ASSERT_EQ(mDevice.ReadRegisters(TB_REGISTER_WIDTH, lValues, 2), 0u);
  EXPECT_EQ(lValues[0], 64u);
  EXPECT_EQ(lValues[1], 48u);
  ASSERT_EQ(mDevice.WriteRegister(0x300, 5), 0u);
  ASSERT_EQ(mDevice.ReadRegisters(0x300, lValues, 2), 0u);
  EXPECT_EQ(lValues[0], 5u);
  EXPECT_EQ(lValues[1], 0u);
}

TEST_F(DeviceDoubleConnectedTest, NotConnectedEveryCallFails) {
  mDevice.SetConnected(false);
  EXPECT_FALSE(mDevice.IsConnected());
  UCHAR lBuffer[4] = {};
  ULONG lValue = 0;
  const struct {
    const char* mName;
    std::function<ULONG()> mCall;
  } lCalls[] = {
      {"ConfigPort", [&] { return mDevice.ConfigPort(1, "8N1-9600"); }},
      {"ResetAnswerQueue", [&] { return mDevice.ResetAnswerQueue(1); }},
      {"SendCommand", [&] { return mDevice.SendCommand(1, "A", 1, 0); }},
      {"ReceiveAnswer", [&] {
         UINT lSize = sizeof lBuffer;
         return mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0);
       }},
      {"ReadRegisters", [&] { return mDevice.ReadRegisters(TB_REGISTER_WIDTH, &lValue, 1); }},
      {"WriteRegister", [&] { return mDevice.WriteRegister(TB_REGISTER_WIDTH, 1); }},
  };
  for (const auto& lCall : lCalls) {
    EXPECT_EQ(lCall.mCall(), TB_RESULT_NOT_CONNECTED) << lCall.mName;
    EXPECT_EQ(mDevice.GetErrorInfo(nullptr), TB_RESULT_NOT_CONNECTED) << lCall.mName;
  }
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(mDevice.Register(TB_REGISTER_WIDTH), 0u);
  // Connected again, it answers again.
  mDevice.SetConnected(true);
  EXPECT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(mDevice.WriteRegister(TB_REGISTER_WIDTH, 1), 0u);
}

}  // namespace

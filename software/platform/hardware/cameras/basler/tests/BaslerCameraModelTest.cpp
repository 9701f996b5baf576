// The Basler models through the device double: frames answered from the registers, writes
// kept, refusals of what the camera would not take, its line settings and its names.
#include <gtest/gtest.h>

#include "TbResultCodes.h"
#include "VidletBaslerCamera.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletBaslerCamera;
using tbhardware::VidletBytes;
using tbplatform::Clock;

class BaslerCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends one frame and reads what comes back within a few reads.
  VidletBytes Exchange(const VidletBytes& aFrame, size_t aExpected) {
    EXPECT_EQ(mDevice.SendCommand(1, aFrame.data(), static_cast<UINT>(aFrame.size()), 0), 0u);
    VidletBytes lAnswer;
    for (int lTry = 0; lTry < 5 && lAnswer.size() < aExpected; ++lTry) {
      UCHAR lBuffer[64];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
    }
    return lAnswer;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletBaslerCamera mCamera{true};
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(BaslerCameraModelTest, AnswersFromItsRegisters) {
  const VidletBytes ACK{0x06};
  const VidletBytes NAK{0x15};
  VidletBytes lTimerReply = ACK;
  const VidletBytes lTimerFrame = VidletBaslerCamera::Frame(0xA6, {0xE8, 0x03, 0x00});
  lTimerReply.insert(lTimerReply.end(), lTimerFrame.begin(), lTimerFrame.end());
  VidletBytes lBadCheck = VidletBaslerCamera::Frame(0xA6, {0xE8, 0x03, 0x00});
  lBadCheck[6] ^= 0xFF;
  const struct {
    const char* mName;
    VidletBytes mFrame;
    VidletBytes mAnswer;
  } lCases[] = {
      {"write timer 1", {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03}, ACK},
      {"read timer 1", {0x02, 0xA6, 0x83, 0x25, 0x03}, lTimerReply},
      {"bad check", lBadCheck, NAK},
      {"bad end byte", {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x04}, NAK},
      {"wrong length", VidletBaslerCamera::Frame(0xA6, {0x01, 0x02}), NAK},
      {"unknown ID", VidletBaslerCamera::Frame(0x99, {0x01}), NAK},
      {"write a read-only register", VidletBaslerCamera::Frame(0x43, {0x01, 0x02}), NAK},
      {"reset with another code", VidletBaslerCamera::Frame(0x42, {0x00, 0x00}), NAK},
      {"reset", {0x02, 0x42, 0x02, 0xCF, 0x07, 0x88, 0x03}, ACK},
  };
  for (const auto& lCase : lCases) {
    EXPECT_EQ(Exchange(lCase.mFrame, lCase.mAnswer.size()), lCase.mAnswer) << lCase.mName;
  }
  EXPECT_EQ(mCamera.Value(0xA6), 1000);
  EXPECT_EQ(mCamera.Value(0x43), 0x0105);
  EXPECT_EQ(mCamera.Value(0x99), -1);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  // The identification: sixteen bytes, the text and zeros.
  VidletBytes lVendor = Exchange(VidletBaslerCamera::Frame(0x01, VidletBytes(16), true), 22);
  ASSERT_EQ(lVendor.size(), 22u);
  EXPECT_EQ(std::string(lVendor.begin() + 4, lVendor.begin() + 10), "Basler");
  EXPECT_EQ(lVendor[10], 0);
}

TEST_F(BaslerCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_TRUE(Exchange({0x02, 0xA6, 0x83, 0x25, 0x03}, 9).empty());
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Basler A102K"), nullptr);
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Basler A202K"), nullptr);
  // The A102K has no second channel.
  VidletBaslerCamera lA102K(false);
  EXPECT_EQ(lA102K.Value(0x82), -1);
  EXPECT_EQ(lA102K.Value(0x84), 10);
}

}  // namespace

namespace {

// An area camera sends its area of interest's lines, never more than its sensor has below the
// first line; a line camera has no area of interest.
TEST(BaslerCameraModelAOITest, SendsTheAreaOfInterestsLines) {
  const struct {
    VidletBaslerCamera::Kind mKind;
    long long mFirst;
    long long mWire;  // register 0xAA: the height plus 2
    ULONG mLines;
  } lCases[] = {{VidletBaslerCamera::Kind::A202K, 0, 1002, 1000}, {VidletBaslerCamera::Kind::A202K, 0, 1006, 1003},
                {VidletBaslerCamera::Kind::A202K, 4, 1002, 999},  {VidletBaslerCamera::Kind::A202K, 1003, 6, 0},
                {VidletBaslerCamera::Kind::A202K, 0, 2, 0},       {VidletBaslerCamera::Kind::A102K, 0, 1042, 1040},
                {VidletBaslerCamera::Kind::A102K, 40, 102, 100},  {VidletBaslerCamera::Kind::A501K, 0, 2000, 1024},
                {VidletBaslerCamera::Kind::L100K, 0, 0, 0}};
  for (const auto& lCase : lCases) {
    VidletBaslerCamera lCamera(lCase.mKind);
    lCamera.Preset(0xA8, lCase.mFirst);
    lCamera.Preset(0xAA, lCase.mWire);
    EXPECT_EQ(lCamera.LinesPerImage(), lCase.mLines) << static_cast<int>(lCase.mKind) << " " << lCase.mFirst << " " << lCase.mWire;
  }
}

}  // namespace

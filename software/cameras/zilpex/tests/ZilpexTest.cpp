// The MXR-330 against its model: the registers read at construction and what they give, the
// frames of an update, the read failures, the slave.
#include <gtest/gtest.h>

#include <vector>

#include "CameraTestSupport.h"
#include "TbResultCodes.h"
#include "TbZilpexMXR330.h"
#include "VidletSerialFaults.h"
#include "VidletZilpexCamera.h"
#include "Win32Clock.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;
using Bytes = std::vector<UCHAR>;

// Runs the camera class directly against a register model that records the frames it receives.
// Most tests preset registers, construct a camera, which reads them all, and compare its
// parameters; others change parameters, update and inspect the frames or registers. Presets and
// faults therefore have to be in place before the camera is constructed. The failure and delay
// tests build their own model, device and grabber for each case, so nothing carries over between
// cases.
class ZilpexTest : public CameraModelTest<tbhardware::VidletZilpexMXR330Model> {};

// Uses EXPECT, not ASSERT, so an unknown name is reported and the test goes on with false.
bool Flag(const TbZilpeXMXR330& aCamera, const char* aName) {
  bool lValue = false;
  EXPECT_EQ(aCamera.GetParameter(TbString(aName), lValue), 0u) << aName;
  return lValue;
}

LONGLONG PixelTypeOf(const TbZilpeXMXR330& aCamera) {
  LONGLONG lType = 0;
  aCamera.GetPixelType(lType);
  return lType;
}

TEST_F(ZilpexTest, TheControlRegistersGiveTheFlagsTapsPatternAndPixelType) {
  // 0x82 is bit 7, the horizontal window, and bit 1, two taps. 0xE5 is bit 7, ten bits, pattern 3
  // in bits 5 and 6, and the flags in bits 2 and 0.
  mCamera.Preset(0x00, 0x82);
  mCamera.Preset(0x01, 0xE5);
  {
    // The inner block ends the first camera before the second is built on the same grabber.
    TbZilpeXMXR330 lCamera(&mGrabber);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
    EXPECT_TRUE(Flag(lCamera, "Horizontal Window Enable"));
    for (const char* lName : {"Long Integration Enable", "Shutter Enable", "Vertical Window Enable",
                              "Vertical Binning Enable", "Mirror Image Enable", "Strobe Enable", "Gamma Enable",
                              "Noise Correction Enable", "CC1 Trigger Enable"}) {
      EXPECT_FALSE(Flag(lCamera, lName)) << lName;
    }
    EXPECT_TRUE(Flag(lCamera, "Horizontal Binning Enable"));
    EXPECT_TRUE(Flag(lCamera, "External Trigger Enable"));
    UCHAR lTaps = 0;
    lCamera.GetTapQuantity(lTaps);
    EXPECT_EQ(lTaps, 2);
    USHORT lPattern = 0;
    lCamera.GetTestPattern(lPattern);
    EXPECT_EQ(lPattern, 3);
    EXPECT_EQ(PixelTypeOf(lCamera), 0x2410002);
  }
  // Register 0x01 still holds 0xE5, so the depth stays at ten bits and the change of type comes
  // from the tap bit alone.
  mCamera.Preset(0x00, 0x00);
  TbZilpeXMXR330 lOneTap(&mGrabber);
  EXPECT_EQ(PixelTypeOf(lOneTap), 0x10002);
}

TEST_F(ZilpexTest, PairsAndSharedRegistersReadBack) {
  // The pair reads 0xA955: the low ten bits are 0x155, and the upper register shifted by two is
  // 0x2A.
  mCamera.Preset(0x0A, 0x55);
  mCamera.Preset(0x0B, 0xA9);
  mCamera.Preset(0x16, 0x34);
  mCamera.Preset(0x17, 0x12);
  mCamera.Preset(0x0F, 0x77);
  // 1 is the largest value Boot Control accepts, so construction still succeeds.
  mCamera.Preset(0xFF, 0x01);
  TbZilpeXMXR330 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  USHORT lValue = 0;
  UCHAR lByte = 0;
  ASSERT_EQ(lCamera.GetParameter(TbString("Long Integration Time"), lValue), 0u);
  EXPECT_EQ(lValue, 0x155);
  ASSERT_EQ(lCamera.GetParameter(TbString("Pre Exposure"), lByte), 0u);
  EXPECT_EQ(lByte, 0x2A);
  ASSERT_EQ(lCamera.GetParameter(TbString("Channel 1 Gain"), lValue), 0u);
  EXPECT_EQ(lValue, 0x1234);
  ASSERT_EQ(lCamera.GetParameter(TbString("Horizontal Window Size Right"), lByte), 0u);
  EXPECT_EQ(lByte, 0x77);
  ASSERT_EQ(lCamera.GetParameter(TbString("Boot Control"), lByte), 0u);
  EXPECT_EQ(lByte, 1);
}

TEST_F(ZilpexTest, AnUpdateWritesAll28FramesLowByteFirst) {
  TbZilpeXMXR330 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetParameter(TbString("Long Integration Time"), USHORT{0x155}, false), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("Pre Exposure"), UCHAR{0x2A}, false), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("Channel 1 Gain"), USHORT{0x1234}, false), 0u);
  // Drops the read frames of the construction so that the count below covers the update alone.
  mCamera.ClearReceived();
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const std::vector<VidletBytes> lFrames = mCamera.GetFrames();
  // Two control registers, four single bytes, the shared pair, three single bytes, eight channel
  // pairs and the boot register: 2 + 4 + 2 + 3 + 16 + 1.
  ASSERT_EQ(lFrames.size(), 28u);
  // Each frame is followed by its 2 ms pause.
  EXPECT_GE(tbplatform::Clock::Now() - lStart, 28 * 2 * tbplatform::kMillisecond);
  const std::vector<VidletBytes> lExpectedStart = {
      {0xA5, 0x00, 0x5A, 0x00}, {0xA5, 0x01, 0x5A, 0x00}, {0xA5, 0x02, 0x5A, 0x00}, {0xA5, 0x04, 0x5A, 0x00},
      {0xA5, 0x06, 0x5A, 0x00}, {0xA5, 0x08, 0x5A, 0x00}, {0xA5, 0x0A, 0x5A, 0x55}, {0xA5, 0x0B, 0x5A, 0xA9},
      {0xA5, 0x0C, 0x5A, 0x00}, {0xA5, 0x0E, 0x5A, 0x00}, {0xA5, 0x0F, 0x5A, 0x00}, {0xA5, 0x10, 0x5A, 0x00},
      {0xA5, 0x11, 0x5A, 0x00}, {0xA5, 0x12, 0x5A, 0x00}, {0xA5, 0x13, 0x5A, 0x00}, {0xA5, 0x14, 0x5A, 0x00},
      {0xA5, 0x15, 0x5A, 0x00}, {0xA5, 0x16, 0x5A, 0x34}, {0xA5, 0x17, 0x5A, 0x12}};
  // The first 19 frames end with the high byte of Channel 1 Gain in 0x17; the channel 2 frames,
  // all zero here, are covered just by the count.
  EXPECT_EQ(std::vector<VidletBytes>(lFrames.begin(), lFrames.begin() + 19), lExpectedStart);
  EXPECT_EQ(lFrames.back(), (VidletBytes{0xA5, 0xFF, 0x5A, 0x00}));
  // Read back once the frames have crossed the wire (a frame takes longer than its pause), the
  // camera gives the same two values.
  Sleep(200);
  // A new object has no memory of the values set above, so what it reports must come from the
  // registers.
  TbZilpeXMXR330 lAgain(&mGrabber);
  ASSERT_EQ(lAgain.GetErrorInfo(nullptr), 0u) << ErrorText(lAgain);
  USHORT lValue = 0;
  UCHAR lByte = 0;
  lAgain.GetParameter(TbString("Long Integration Time"), lValue);
  lAgain.GetParameter(TbString("Pre Exposure"), lByte);
  EXPECT_EQ(lValue, 0x155);
  EXPECT_EQ(lByte, 0x2A);
}

TEST_F(ZilpexTest, TenBitPixelsSetBit7WhateverTheTaps) {
  TbZilpeXMXR330 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetTapQuantity(1), 0u);
  // A packed ten-bit type on one tap, different from the 0x10002 that a read would choose, shows
  // that the bit follows the pixel depth and not one particular code.
  ASSERT_EQ(lCamera.SetPixelType(0x410002), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mCamera.Register(0x01) & 0x80, 0x80);
  ASSERT_EQ(lCamera.SetPixelType(0x10001), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(2), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The whole register is compared: pattern 2 shifted by 5 is 0x40, and bit 7 must have been
  // cleared again by the 8-bit type.
  EXPECT_EQ(mCamera.Register(0x01), 0x40);
}

// A pixel type the image library does not know has no bit size: the update stops with 18
// after the first register instead of reading through a null type.
TEST_F(ZilpexTest, AnUnknownPixelTypeEndsTheUpdate) {
  TbZilpeXMXR330 lCamera(&mGrabber);
  // The case can be tested just when the setter accepts the unknown code; otherwise the update
  // would never see it.
  if (lCamera.SetPixelType(0x7770001) != TB_RESULT_OK) GTEST_SKIP() << "the frame refuses the type itself";
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_INVALID_ARGUMENT);
  // The one frame is register 0x00, written before the pixel type is looked up.
  EXPECT_EQ(mCamera.GetFrames().size(), 1u);
}

TEST_F(ZilpexTest, ReadFailures) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  };
  // Each fault matches the start of the frame for register 0x00, the first one read, so a failure
  // shows at the very beginning of the construction.
  const Case lCases[] = {
      {"two bytes", VidletSerialFault::On(VidletBytes{0xA5, 0x00}).ReplyWith(VidletBytes{0x82, 0x82}),
       TB_RESULT_NETWORK_ERROR},
      {"silent", VidletSerialFault::On(VidletBytes{0xA5, 0x00}).NoAnswer(), TB_RESULT_TIMEOUT},
      {"past the read", VidletSerialFault::On(VidletBytes{0xA5, 0x00}).Late(60), TB_RESULT_TIMEOUT},
      {"late within 25 ms", VidletSerialFault::On(VidletBytes{0xA5, 0x00}).Late(10), TB_RESULT_OK},
  };
  for (const Case& lCase : lCases) {
    tbhardware::VidletZilpexMXR330Model lModel;
    lModel.AddFault(lCase.mFault);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbZilpeXMXR330 lCamera(&lGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mResult) << lCase.mName << ": " << ErrorText(lCamera);
    if (lCase.mResult != 0) {
      // One frame proves that the constructor gave up at once and neither repeated the read nor
      // went on to the next register.
      EXPECT_EQ(lModel.GetFrames().size(), 1u) << lCase.mName;
    }
  }
}

TEST_F(ZilpexTest, ABootControlOutOfRangeEndsTheConstructorKeepingWhatWasRead) {
  mCamera.Preset(0x26, 0x99);
  // One above the parameter's maximum. The boot register is read last, so the gain preset above
  // has already been stored when the refusal comes.
  mCamera.Preset(0xFF, 0x02);
  TbZilpeXMXR330 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_INVALID_ARGUMENT);
  USHORT lValue = 0;
  lCamera.GetParameter(TbString("Channel 2 Gain"), lValue);
  EXPECT_EQ(lValue, 0x99);
}

TEST_F(ZilpexTest, AMulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbZilpeXMXR330 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // Covers both silent paths at once, the constructor's and the update's: not a single byte may
  // reach the model.
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

namespace {

// The camera's answer delay from a few ms to past the read's one look.
TEST_F(ZilpexTest, AnswerDelaySweep) {
  // The delay applies to the model's answers in general, not to one chosen frame, so the
  // successful cases have to get through every register read of the construction.
  for (const auto& [lDelay, lResult] : {std::pair<ULONG, ULONG>{5, 0}, {30, 0}, {60, TB_RESULT_TIMEOUT}}) {
    tbhardware::VidletZilpexMXR330Model lModel;
    lModel.SetAnswerDelay(lDelay);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbZilpeXMXR330 lCamera(&lGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult) << lDelay << ": " << ErrorText(lCamera);
  }
}

}  // namespace

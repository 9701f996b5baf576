// The Cohu camera models through the device double: their commands with answers and ignored
// frames, the line they hear and their names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletCohuCamera.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletCohuCamera;
using tbplatform::Clock;

// The camera's answer to the command aLetter aData (empty when it answers nothing).
VidletBytes Exchange(tbhardware::VidletDeviceDouble& aDevice, char aLetter, const std::string& aData,
                     bool aBreak = false) {
  VidletBytes lFrame = VidletCohuCamera::FrameOf(aLetter, aData);
  // The check value is the byte before the end byte. Flipping one bit there keeps the frame whole,
  // so it is the check that must reject it.
  if (aBreak) lFrame[lFrame.size() - 2] ^= 0x01;
  EXPECT_EQ(aDevice.SendCommand(1, lFrame.data(), static_cast<UINT>(lFrame.size()), 0), 0u);
  VidletBytes lAnswer;
  // Stops at the end byte 0x03. When the camera stays silent, all five reads are spent and the
  // result is empty.
  for (int lTry = 0; lTry < 5 && (lAnswer.empty() || lAnswer.back() != 0x03); ++lTry) {
    UCHAR lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
  }
  return lAnswer;
}

class CohuCameraModelTest : public ::testing::Test {
 protected:
  // This changes a setting of Clock that is not bound to the fixture, so TearDown puts 10 ms in
  // place for later tests.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(CohuCameraModelTest, Series7700Commands) {
  VidletCohuCamera lCamera(true);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8N1-9600")), 0u);
  const VidletBytes NONE;
  struct Case {
    char mLetter;
    const char* mData;
    VidletBytes mAnswer;
  };
  // The rows build on each other. Settings are silent even when taken, so a later query has to
  // prove them: the two 'B' rows show up as "1023,320", and "2,11" lies above the limit of 10, so
  // 'e' still reports 9.
  const Case lCases[] = {
      {'B', "1,320", NONE},
      {'B', "0,1023", NONE},
      {'b', "", VidletCohuCamera::FrameOf('b', "1023,320")},
      {'E', "2,9", NONE},
      {'E', "2,11", NONE},
      {'e', "", VidletCohuCamera::FrameOf('e', "002,x9")},
      {'F', "0,11", NONE},
      {'F', "1,114", NONE},
      {'f', "", VidletCohuCamera::FrameOf('f', "11,114")},
      {'C', "1", NONE},
      {'c', "", VidletCohuCamera::FrameOf('c', "1,0,0")},
      {'r', "", VidletCohuCamera::FrameOf('r', "7712v2.10")},
      {'T', "0", NONE},
      {'D', "", NONE},
      {'Z', "", NONE},
      {'C', "2", NONE},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(Exchange(lDevice, lCase.mLetter, lCase.mData), lCase.mAnswer) << lCase.mLetter << lCase.mData;
  }
  // The same query was answered in the table, so only the broken check value can explain the
  // silence.
  EXPECT_EQ(Exchange(lDevice, 'c', "", true), NONE);
  const VidletCohuCamera::State lState = lCamera.GetState();
  // These values were set before the 'D' row and still hold, because the model counts a reset
  // without restoring its starting state.
  EXPECT_EQ(lState.mGain, 320);
  EXPECT_EQ(lState.mExposureIndex, 9);
  EXPECT_EQ(lState.mApplies, 1);
  EXPECT_EQ(lState.mResets, 1);
  EXPECT_FALSE(lState.mContinuous);
}

TEST_F(CohuCameraModelTest, Series7800CommandsLineAndNames) {
  VidletCohuCamera lCamera(false);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8E1-19200")), 0u);
  EXPECT_TRUE(Exchange(lDevice, 'c', "").empty());
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8N1-9600")), 0u);
  // Continuous mode gives the first 0. The third field is 1 while the first trigger form is not
  // set, and turns to 0 after "0,1" below.
  EXPECT_EQ(Exchange(lDevice, 'c', ""), VidletCohuCamera::FrameOf('c', "0,0,1,0"));
  EXPECT_TRUE(Exchange(lDevice, 'T', "0,1").empty());
  EXPECT_TRUE(Exchange(lDevice, 'F', "4,1").empty());
  // 256 is one above the 7800's limit, so the gain keeps its starting value of 4, as checked
  // further down. Exposure index 15, by contrast, is the highest this series takes.
  EXPECT_TRUE(Exchange(lDevice, 'B', "1,256").empty());
  EXPECT_TRUE(Exchange(lDevice, 'E', "2,15").empty());
  EXPECT_EQ(Exchange(lDevice, 'c', ""), VidletCohuCamera::FrameOf('c', "0,0,0,0"));
  EXPECT_EQ(Exchange(lDevice, 'e', ""), VidletCohuCamera::FrameOf('e', "002,x15"));
  EXPECT_EQ(lCamera.GetState().mGain, 4);
  EXPECT_TRUE(lCamera.GetState().mWindowing);
  for (const char* lName : {"Cohu 7700", "Cohu 7800"}) {
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

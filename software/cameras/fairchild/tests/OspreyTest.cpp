// The Osprey against its model: the update's commands in order, the values it sends, the
// widths, the slave.
#include <gtest/gtest.h>

#include "FairchildTestSupport.h"
#include "TbFairchildOsprey.h"
#include "TbResultCodes.h"

namespace {

const TbString sExSync("ExSync Mode");
const TbString sTDI("TDI Stages");
const TbString sCorrection("Correction Mode");

// A new camera updated at once sends every setting; the camera's default gain and offset stand
// on each of the four channels that are sent (channel 0 of the frame is none of them).
TEST_F(Osprey2KTest, ANewCameraUpdatedAtOnceSendsTheWholeSequence) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Taken before the update, so that the sequence compared below comes from the update alone.
  EXPECT_TRUE(TakeCommands().empty());
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // Each mnemonic is followed by its argument line. The channel numbers sent are 0 to 3, one below
  // the gain and offset channels 1 to 4 of the camera object, and each channel's gain goes out
  // before its offset.
  const Lines lExpected = {"SSM", "1",     "SLR", "8000",  "SCM", "5",     "TDI", "5",     "LED", "0",
                           "SGN", "0 400", "SON", "0 64",  "SGN", "1 400", "SON", "1 64",  "SGN", "2 400",
                           "SON", "2 64",  "SGN", "3 400", "SON", "3 64",  "STP", "0"};
  EXPECT_EQ(TakeCommands(), lExpected);
  for (int lChannel = 0; lChannel < 4; ++lChannel) {
    EXPECT_EQ(mCamera.Channel("SGN", lChannel), 400);
    EXPECT_EQ(mCamera.Channel("SON", lChannel), 64);
  }
}

TEST_F(Osprey2KTest, UpdateSendsTheSettingsAsTheCameraTakesThem) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  // External sync with "ExSync Mode" 1 is sent as 1 + 2 = 3. The rate 1234.9 is cut to 1234, not
  // rounded to 1235. Gain channel 3 arrives as the model's channel 2, and offset channel 4 as its
  // channel 3.
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  ASSERT_EQ(lCamera.SetParameter(sExSync, UCHAR{1}, false), 0u);
  ASSERT_EQ(lCamera.SetFrameRate(1234.9), 0u);
  ASSERT_EQ(lCamera.SetGain(3, 1023), 0u);
  ASSERT_EQ(lCamera.SetOffset(4, 7), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(6), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  const Lines lLines = TakeCommands();
  ASSERT_GE(lLines.size(), 4u);
  EXPECT_EQ(lLines[1], "3");
  EXPECT_EQ(lLines[3], "1234");
  EXPECT_EQ(mCamera.Value("SSM"), 3);
  EXPECT_EQ(mCamera.Value("SLR"), 1234);
  EXPECT_EQ(mCamera.Channel("SGN", 2), 1023);
  EXPECT_EQ(mCamera.Channel("SON", 3), 7);
  EXPECT_EQ(mCamera.Value("STP"), 6);
}

TEST_F(Osprey2KTest, OwnParametersKeepTheirRanges) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  // One value just above the range of its parameter and one below: both are refused, and both
  // parameters keep the 5 they had at creation.
  EXPECT_NE(lCamera.SetParameter(sTDI, UCHAR{6}, false), 0u);
  EXPECT_NE(lCamera.SetParameter(sCorrection, UCHAR{0}, false), 0u);
  UCHAR lValue = 0;
  ASSERT_EQ(lCamera.GetParameter(sTDI, lValue), 0u);
  EXPECT_EQ(lValue, 5);
  ASSERT_EQ(lCamera.GetParameter(sCorrection, lValue), 0u);
  EXPECT_EQ(lValue, 5);
}

TEST_F(Osprey2KTest, TheWidthsDifferInSizeAndLineRate) {
  TbFairchildOsprey l2K(mGrabber, TbFairchildOsprey::Limits2K());
  EXPECT_EQ(l2K.SetSizeX(2048), 0u);
  EXPECT_NE(l2K.SetSizeX(2049), 0u);
  // The narrower model accepts 45000 lines, while the 4K model below stops at 23800.
  EXPECT_EQ(l2K.SetFrameRate(45000.0), 0u);
  TbFairchildOsprey l4K(mGrabber, TbFairchildOsprey::Limits4K());
  USHORT lSize = 0;
  // Nothing has set the width of this object, so 4096 is the size it is created with.
  ASSERT_EQ(l4K.GetSizeX(lSize), 0u);
  EXPECT_EQ(lSize, 4096);
  EXPECT_EQ(l4K.SetFrameRate(23800.0), 0u);
  EXPECT_NE(l4K.SetFrameRate(23801.0), 0u);
  EXPECT_NE(l4K.SetSizeX(4097), 0u);
}

TEST_F(Osprey2KTest, AFailedSendEndsTheUpdate) {
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  mCamera.ClearReceived();
  mDevice.SetSerialFailure(true);
  // The first command already fails, so the update has to return that code and leave nothing for
  // the model to receive.
  const ULONG lCode = lCamera.UpdateToCamera(false);
  EXPECT_NE(lCode, 0u);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCode);
  mDevice.SetSerialFailure(false);
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(Osprey2KTest, AMulticastSlaveSendsNothingButItsReset) {
  mDevice.SetMulticastSlave(true);
  TbFairchildOsprey lCamera(mGrabber, TbFairchildOsprey::Limits2K());
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  // On a slave the update reports success although it sends nothing, so callers need no case of
  // their own for it.
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  // The master set the port; the slave's reset still goes out.
  ASSERT_EQ(mDevice.ConfigPort(1, TbString("8N1-38400")), 0u);
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeCommands(), Lines{"RSS"});
  EXPECT_EQ(mCamera.CountResets(), 1);
}

}  // namespace

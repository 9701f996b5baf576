/*
 * Checks how a command line becomes unit options, and that camera inputs given there can be read
 * back from a unit. TakeVidletUnitOptions edits the argument vector in place: it removes what it
 * understands, leaves the rest and returns false when it refuses a value. The refusal loops
 * therefore parse a fresh copy into fresh options for each case. The last test goes further: it
 * hands the parsed options to VidletUnitPeripherals and reads the values through the unit's GPIO.
 */
#include <gtest/gtest.h>

#include "VidletCameraRegistry.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

namespace {

using namespace tbhardware;

TEST(VidletUnitOptions, TakesItsOwnOptionsAndLeavesTheOthers) {
  // An option the parser does not know must stay together with its value, as --address does here.
  // --serial-echo takes no value, so the --i2c-chip right behind it must still count as an option.
  std::vector<std::string> lArguments = {"--address", "127.0.0.9", "--image", "1024x768x2",
                                         "--loss", "0.05", "--seed", "7", "--serial-echo",
                                         "--i2c-chip", "37", "--bandwidth", "200000000",
                                         "--drop-image", "0.25", "--group", "0x0201"};
  VidletUnitOptions lOptions;
  std::string lError;
  ASSERT_TRUE(TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
  EXPECT_EQ(lArguments, (std::vector<std::string>{"--address", "127.0.0.9"}));
  EXPECT_EQ(lOptions.mWidth, 1024u);
  EXPECT_EQ(lOptions.mHeight, 768u);
  EXPECT_EQ(lOptions.mBytesPerPixel, 2u);
  EXPECT_EQ(lOptions.mImpairments.mLoss, 0.05);
  EXPECT_EQ(lOptions.mImpairments.mSeed, 7u);
  EXPECT_TRUE(lOptions.mSerialEcho);
  EXPECT_EQ(lOptions.mChips, (std::vector<UCHAR>{37}));
  EXPECT_EQ(lOptions.mBandwidth, 200000000u);
  EXPECT_EQ(lOptions.mImageDrop, 0.25);
  EXPECT_EQ(lOptions.mGroup, 0x0201);

  // Each row breaks one rule, often just past a limit: 128 no longer fits seven bits, and 65536
  // and 0x10000 are the same number, one more than 16 bits hold. "nan" needs its own row because
  // it compares false with both ends of a range. After "0x" there must be digits at once, with no
  // sign or space.
  for (const std::vector<std::string>& lBad :
       std::vector<std::vector<std::string>>{{"--image", "640x480"},
                                             {"--image", "640x480x5"},
                                             {"--loss", "1.5"},
                                             {"--loss", "nan"},
                                             {"--drop-image", "-0.1"},
                                             {"--i2c-chip", "128"},
                                             {"--group", "65536"},
                                             {"--group", "0x10000"},
                                             {"--group", "0x"},
                                             {"--group", "0x-1"},
                                             {"--group", "0x 1"},
                                             {"--seed"}}) {
    std::vector<std::string> lCopy = lBad;
    VidletUnitOptions lIgnored;
    EXPECT_FALSE(TakeVidletUnitOptions(lCopy, lIgnored, lError)) << lBad[0];
    EXPECT_FALSE(lError.empty());
  }
}

// A camera model by its registered name; "list" asks for the names; an unknown name or a
// second peer for port 1 is refused.
TEST(VidletUnitOptions, CameraByName) {
  VidletCameraRegistry::Add("Options Camera", [] { return std::make_unique<VidletEchoPeer>(); });
  std::vector<std::string> lArguments = {"--camera", "Options Camera", "--name", "x"};
  VidletUnitOptions lOptions;
  std::string lError;
  ASSERT_TRUE(TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
  EXPECT_EQ(lOptions.mCamera, "Options Camera");
  EXPECT_FALSE(lOptions.mListCameras);
  EXPECT_EQ(lArguments, (std::vector<std::string>{"--name", "x"}));
  lArguments = {"--camera", "list"};
  ASSERT_TRUE(TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
  EXPECT_TRUE(lOptions.mListCameras);
  const std::pair<std::vector<std::string>, std::string> lBad[] = {
      {{"--camera", "No Such Camera"}, "no camera model No Such Camera (--camera list prints the models)"},
      {{"--camera"}, "--camera needs a value"},
      {{"--camera", "Options Camera", "--serial-echo"}, "--serial-echo and --camera both want serial port 1"}};
  // The last row names a registered camera, so the clash over port 1 is its only fault; it depends
  // on the Add above. The error string is shared, hence cleared before each parse.
  for (const auto& lCase : lBad) {
    std::vector<std::string> lCopy = lCase.first;
    VidletUnitOptions lIgnored;
    lError.clear();
    EXPECT_FALSE(TakeVidletUnitOptions(lCopy, lIgnored, lError));
    EXPECT_EQ(lError, lCase.second);
  }
}

// A camera's inputs go into block 0 beside the pulse generator's parameters, present only when
// named; a test may change them while the device runs.
TEST(VidletUnitOptions, CameraInputsInBlockZero) {
  std::vector<std::string> lArguments = {"--camera-inputs", "7=1,11=0,13=1"};
  VidletUnitOptions lOptions;
  std::string lError;
  ASSERT_TRUE(TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
  EXPECT_TRUE(lArguments.empty());
  EXPECT_EQ(lOptions.mCameraInputs, (std::vector<std::pair<UCHAR, LONG>>{{7, 1}, {11, 0}, {13, 1}}));
  // Indexes and values are both checked: 7=2 is neither 0 nor 1, and 256 would wrap to index 0 in
  // a UCHAR. A trailing comma promises a pair that is missing.
  for (const char* lBad : {"4=1", "7=2", "7", "7=1,", "x=1", "256=0", ""}) {
    std::vector<std::string> lCopy = {"--camera-inputs", lBad};
    VidletUnitOptions lIgnored;
    EXPECT_FALSE(TakeVidletUnitOptions(lCopy, lIgnored, lError)) << lBad;
  }
  VidletSettings lSettings;
  lSettings.mModuleID = 13;
  VidletUnit lUnit(lSettings);
  {
    VidletUnitPeripherals lPeripherals(lUnit, lOptions);
    EXPECT_EQ(lUnit.GetGpio().GetValue(0, 7), 1);
    EXPECT_EQ(lUnit.GetGpio().GetValue(0, 13), 1);
    lUnit.GetGpio().SetCameraInput(11, 1);
    EXPECT_EQ(lUnit.GetGpio().GetValue(0, 11), 1);
    // Input 13 read 1 just above, so the 0 read next shows the removal; input 11 started at 0 and
    // could not show it.
    lUnit.GetGpio().RemoveCameraInput(13);
    EXPECT_EQ(lUnit.GetGpio().GetValue(0, 13), 0);
    // The pulse generator's own parameters are not an input's.
    lUnit.GetGpio().SetCameraInput(2, 1);
    EXPECT_EQ(lUnit.GetGpio().GetValue(0, 2), 0);
  }
}

}  // namespace

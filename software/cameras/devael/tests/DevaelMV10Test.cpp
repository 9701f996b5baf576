// The MV10 against its model: the echoed bytes, what the registers give, the update's writes
// and their order, the pattern bits, the region of interest, the product text, the data
// generator, the slave, the settings by name and in XML.
#include <gtest/gtest.h>

#include <unistd.h>

#include "DevaelTestSupport.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Starts as true so that a call which leaves the value untouched fails the tests that expect the
// generator to be off.
bool GeneratorOn(const tbhardware::VidletDeviceDouble& aDevice) {
  bool lOn = true;
  EXPECT_EQ(aDevice.GetParameter(TbDevice::ID_DATA_GENERATOR, lOn), 0u);
  return lOn;
}

// 999 is a marker that no test here expects, so a parameter that could not be read shows up as a
// mismatch.
USHORT ParameterOf(const TbDevaelMV10& aCamera, ULONG aIdentifier) {
  USHORT lValue = 999;
  aCamera.GetParameter(aIdentifier, lValue);
  return lValue;
}

TEST_F(DevaelTest, ConstructionReadsTheRegistersByteForByte) {
  // Every register the constructor reads gets its own value, so a swapped pair of bytes would show
  // in the results below.
  const std::pair<UCHAR, UCHAR> lPresets[] = {{24, 0x60}, {25, 0x0C}, {5, 0x07}, {6, 0x80}, {20, 0x12}, {21, 0x34},
                                              {22, 0x56}, {23, 0x78}, {16, 0xAB}, {17, 0xCD}, {18, 0x01}, {19, 0x02}};
  for (const auto& [lRegister, lValue] : lPresets) mCamera.Preset(lRegister, lValue);
  // The constructor does the reading, so the presets have to be in the model before this line.
  TbDevaelMV10 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // Twelve reads of two bytes each: the two configuration registers, then gain, trigger time,
  // shutter time and light time, with the high byte first.
  EXPECT_EQ(mCamera.GetReceived(), (Bytes{'R', 24, 'R', 25, 'R', 5, 'R', 6, 'R', 20, 'R', 21, 'R', 22, 'R', 23,
                                          'R', 16, 'R', 17, 'R', 18, 'R', 19}));
  // Registers 5 and 6 hold 0x07 and 0x80, together 0x780. The ten low bits are the gain: 0x780 &
  // 0x3FF = 0x380.
  EXPECT_EQ(ParameterOf(lCamera, 0x41), 0x380);
  ULONG lValue = 0;
  lCamera.GetTriggerTime(lValue);
  // Registers 20 to 23 hold 0x12, 0x34, 0x56 and 0x78, put together with the most significant
  // first.
  EXPECT_EQ(lValue, 0x12345678u);
  USHORT lShort = 0;
  lCamera.GetShutterTime(lShort);
  EXPECT_EQ(lShort, 0xABCD);
  lCamera.GetLightTime(lShort);
  EXPECT_EQ(lShort, 0x0102);
  bool lOn = false;
  lCamera.GetShutterOn(lOn);
  EXPECT_TRUE(lOn);
  lCamera.GetLightOn(lOn);
  EXPECT_TRUE(lOn);
  EXPECT_FALSE(GeneratorOn(mDevice));
}

TEST_F(DevaelTest, TheConfigurationRegistersGiveModesPatternAndBinning) {
  struct Case {
    UCHAR mConfig;
    UCHAR mTrigger;
    ULONG mMode;
    USHORT mTestPattern;
    USHORT mBinning;
  };
  // The first three rows vary bits 2 and 3 of register 25: both set give mode 4, bit 3 alone mode
  // 2, and bit 2 alone mode 0. The last three vary the pattern bits of register 24, where 0x0C is
  // the test pattern, 0x04 binning in both directions, and 0x08, the region of interest, neither
  // of them.
  const Case lCases[] = {{0x00, 0x0C, 4, 0, 1}, {0x00, 0x08, 2, 0, 1}, {0x00, 0x04, 0, 0, 1},
                         {0x0C, 0x00, 0, 1, 1}, {0x04, 0x00, 0, 0, 2}, {0x08, 0x00, 0, 0, 1}};
  for (const Case& lCase : lCases) {
    // A new model, device, grabber and camera for every row, so nothing read in one row can carry
    // over to the next.
    tbhardware::VidletDevaelMV10Model lModel;
    lModel.Preset(24, lCase.mConfig);
    lModel.Preset(25, lCase.mTrigger);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbDevaelMV10 lCamera(&lGrabber);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // 9 is no mode of the table, so a getter that sets nothing is noticed.
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode) << int(lCase.mTrigger);
    EXPECT_EQ(ParameterOf(lCamera, 17), lCase.mTestPattern) << int(lCase.mConfig);
    EXPECT_EQ(ParameterOf(lCamera, 8), lCase.mBinning) << int(lCase.mConfig);
    EXPECT_EQ(ParameterOf(lCamera, 9), lCase.mBinning) << int(lCase.mConfig);
  }
}

// Breaks the echo of a write in three ways and checks both the result and how far the camera
// object went on sending.
TEST_F(DevaelTest, EchoFailures) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
    size_t mHeard;  // bytes the camera heard
  };
  // Each fault hits the 'W' that opens a write. One byte heard means that the register and the
  // value were not sent after the bad echo.
  const Case lCases[] = {
      {"wrong echo", VidletSerialFault::On(VidletBytes{'W'}).ReplyWith(VidletBytes{'w'}), TB_RESULT_NETWORK_ERROR, 1},
      {"late echo", VidletSerialFault::On(VidletBytes{'W'}).Late(40), TB_RESULT_TIMEOUT, 1},
      {"no echo", VidletSerialFault::On(VidletBytes{'W'}).NoAnswer(), TB_RESULT_TIMEOUT, 1},
  };
  for (const Case& lCase : lCases) {
    tbhardware::VidletDevaelMV10Model lModel;
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbDevaelMV10 lCamera(&lGrabber);
    // Construction has already sent its reads, so they are dropped before counting. The fault is
    // added after it for the same reason: it is meant for ResetCamera.
    lModel.ClearReceived();
    lModel.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.ResetCamera(), lCase.mResult) << lCase.mName << ": " << ErrorText(lCamera);
    EXPECT_EQ(lModel.GetReceived().size(), lCase.mHeard) << lCase.mName;
  }
  // A read answered '?' is no value.
  mCamera.Preset(24, 0x3F);
  // 0x3F is the character '?'. Register 24 is the first one read, so construction already ends
  // with the error.
  TbDevaelMV10 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera");
}

// The reading stops at the first failure and the device's data generator is off again.
TEST_F(DevaelTest, AFailedReadSwitchesTheDataGeneratorOff) {
  // The fault waits for the byte 6, which first occurs as the register number of the fourth read.
  // The bytes received therefore end with 'R', 6, and register 20 is not asked for.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{6}).NoAnswer());
  TbDevaelMV10 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_FALSE(GeneratorOn(mDevice));
  EXPECT_EQ(mCamera.GetReceived(), (Bytes{'R', 24, 'R', 25, 'R', 5, 'R', 6}));
}

// Pins the order of the update's writes, then uses that order to check where a failing update
// stops.
TEST_F(DevaelTest, UpdateWritesInOrderAndStopsAtAFailure) {
  TbDevaelMV10 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetGain(1, 0x2AB), 0u);
  lCamera.SetShutterTime(0x1122);
  lCamera.SetLightTime(0x3344);
  lCamera.SetTriggerTime(0x55667788);
  // Drops the writes made so far, so the next call returns those of the update alone.
  TakeWrites();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // Values over several registers are written from the least significant register down: 6 before 5
  // for the gain, 19 to 16 for the light and shutter times, and 23 to 20 for the trigger time.
  EXPECT_EQ(TakeWrites(), (Bytes{6, 5, 25, 24, 19, 18, 17, 16, 23, 22, 21, 20}));
  // The gain 0x2AB is split into 0xAB in register 6 and 0x02 in register 5.
  EXPECT_EQ(mCamera.Register(6), 0xAB);
  EXPECT_EQ(mCamera.Register(5), 0x02);
  EXPECT_EQ(mCamera.Register(16), 0x11);
  EXPECT_EQ(mCamera.Register(19), 0x44);
  EXPECT_EQ(mCamera.Register(20), 0x55);
  EXPECT_EQ(mCamera.Register(23), 0x88);
  // The fifth write fails: the four before it stay, none after it is made.
  lCamera.SetShutterTime(0x9999);
  // After(4) lets four writes pass, so the fault meets the fifth, register 19. The new shutter
  // time is not reached, and register 16 keeps 0x11 instead of taking 0x99.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{'W'}).After(4).ReplyWith(VidletBytes{'x'}));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(TakeWrites(), (Bytes{6, 5, 25, 24}));
  EXPECT_EQ(mCamera.Register(16), 0x11);
}

// The register has a single pattern for 2x2 binning, so setting X alone also has to show as 2 in Y
// after the update.
TEST_F(DevaelTest, BinningInEitherDirectionBinsBoth) {
  TbDevaelMV10 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetBinningX(2), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(ParameterOf(lCamera, 9), 2);
  EXPECT_EQ(mCamera.Register(24) & 0x0C, 0x04);
}

// Bits 3-2 of register 24 after an update: binning sets 01, the test pattern 11, and a pattern
// neither asks for any more is cleared; a region of interest stays.
TEST_F(DevaelTest, ThePatternBitsFollowBinningAndTheTestPattern) {
  struct Case {
    UCHAR mBits;  // as read from the camera
    USHORT mBinning;
    USHORT mTestPattern;
    UCHAR mWritten;
  };
  // In the first row the camera reports binning, which is then set back to 1, so the bits are
  // cleared. The fifth row keeps the region of interest because nothing else is asked for, while
  // in the sixth the test pattern replaces it.
  const Case lCases[] = {{0x04, 1, 0, 0x00}, {0x0C, 1, 0, 0x00}, {0x00, 1, 1, 0x0C}, {0x04, 1, 1, 0x0C},
                         {0x08, 1, 0, 0x08}, {0x08, 1, 1, 0x0C}, {0x0C, 2, 0, 0x04}, {0x00, 1, 0, 0x00}};
  for (const Case& lCase : lCases) {
    tbhardware::VidletDevaelMV10Model lModel;
    // 0x40 lies outside the pattern bits. Expecting it back in register 24 shows that the update
    // leaves the neighbouring bits alone.
    lModel.Preset(24, static_cast<UCHAR>(0x40 | lCase.mBits));
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbDevaelMV10 lCamera(&lGrabber);
    // Set after construction, these replace the binning and test pattern that were derived from
    // the preset register.
    ASSERT_EQ(lCamera.SetBinningX(lCase.mBinning), 0u);
    ASSERT_EQ(lCamera.SetBinningY(lCase.mBinning), 0u);
    ASSERT_EQ(lCamera.SetTestPattern(lCase.mTestPattern), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(lModel.Register(24), 0x40 | lCase.mWritten)
        << int(lCase.mBits) << " " << lCase.mBinning << " " << lCase.mTestPattern;
  }
}

TEST_F(DevaelTest, TheGeneratorPatternSetsBinningAndTestPattern) {
  TbDevaelMV10 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetGeneratorPattern(1), 0u);
  // Checked without an update in between, because the pattern setter writes the register itself.
  EXPECT_EQ(mCamera.Register(24) & 0x0C, 0x04);
  EXPECT_EQ(ParameterOf(lCamera, 8), 2);
  ASSERT_EQ(lCamera.SetGeneratorPattern(3), 0u);
  // Going from pattern 1 to 3 has to take the binning back to 1 as well as switch the test pattern
  // on, so that the update does not find both requested.
  EXPECT_EQ(ParameterOf(lCamera, 8), 1);
  EXPECT_EQ(ParameterOf(lCamera, 17), 1);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.Register(24) & 0x0C, 0x0C);
  ASSERT_EQ(lCamera.SetGeneratorPattern(0), 0u);
  EXPECT_EQ(ParameterOf(lCamera, 17), 0);
  // 4 is the first value past the four patterns that two bits can hold.
  EXPECT_EQ(lCamera.SetGeneratorPattern(4), TB_RESULT_INVALID_ARGUMENT);
}

TEST_F(DevaelTest, TheRegionOfInterestLowersTheImage) {
  // Registers 26 and 27 give 0x027F = 639 for the width, and 28 and 29 give 0x0300 = 768 for the
  // height.
  mCamera.Preset(26, 0x02);
  mCamera.Preset(27, 0x7F);
  mCamera.Preset(28, 0x03);
  mCamera.Preset(29, 0x00);
  TbDevaelMV10 lCamera(&mGrabber);
  // A width above that of the region, so the test can see it being lowered.
  ASSERT_EQ(lCamera.SetSizeX(1000), 0u);
  ASSERT_EQ(lCamera.SetGeneratorPattern(2), 0u) << ErrorText(lCamera);
  USHORT lValue = 0;
  lCamera.GetSizeX(lValue);
  // The 639 read from the camera is expected to come down to 608, which is 19 x 32, while the
  // height stays at 768.
  EXPECT_EQ(lValue, 608);
  lCamera.GetSizeY(lValue);
  EXPECT_EQ(lValue, 768);
  lCamera.GetOffsetX(lValue);
  // The offset of 1 and the edge-sensitive line valid are the side effects that the note on the
  // property page announces.
  EXPECT_EQ(lValue, 1);
  bool lEdge = false;
  lCamera.GetLineValidEdgeSensitive(lEdge);
  EXPECT_TRUE(lEdge);
}

TEST_F(DevaelTest, ProductTexts) {
  struct Case {
    UCHAR mModel;
    UCHAR mRevision;
    ULONG mResult;
    const char* mText;
  };
  // The two failing rows each change one value, model 27 with a known revision and revision 7 with
  // a known model, so each error text is tied to its own register.
  const Case lCases[] = {{26, 2, 0, "MV10-COLOR-204"},
                         {10, 6, 0, "MV10-BW-285"},
                         {27, 2, TB_RESULT_INVALID_ARGUMENT, "Invalid Camera Model"},
                         {10, 7, TB_RESULT_INVALID_ARGUMENT, "Invalid Hardware Revision"}};
  for (const Case& lCase : lCases) {
    // The constructor does not read registers 1 and 4, so these presets take effect when the
    // product text is asked for.
    mCamera.Preset(1, lCase.mModel);
    mCamera.Preset(4, lCase.mRevision);
    TbDevaelMV10 lCamera(&mGrabber);
    TbString lText;
    EXPECT_EQ(lCamera.GetProductID(lText), lCase.mResult) << lCase.mText;
    if (lCase.mResult == 0) {
      EXPECT_STREQ(lText.c_str_ascii(), lCase.mText);
    } else {
      EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    }
  }
}

// Set by the type it is registered with, a setting reaches the camera.
TEST_F(DevaelTest, SettingsByNameReachTheCamera) {
  TbDevaelMV10 lCamera(&mGrabber);
  // Calling through the base class picks the repository's own setters, so the values have to find
  // their way to the members through OnParameterSet.
  TbParameterRepository& lRepository = lCamera;
  ASSERT_EQ(lRepository.SetParameter(TbString("shutter_time"), USHORT{0x0102}, false), 0u);
  ASSERT_EQ(lRepository.SetParameter(TbString("trigger_time"), ULONG{0x0A0B0C0D}, false), 0u);
  ASSERT_EQ(lRepository.SetParameter(TbString("trigger_cfg_d3"), true, false), 0u);
  // The setter refuses pattern 4, and that refusal has to come back through the repository.
  EXPECT_NE(lRepository.SetParameter(TbString("generator_pattern"), USHORT{4}, false), 0u);
  USHORT lShort = 0;
  ASSERT_EQ(lCamera.GetParameter(TbString("shutter_time"), lShort), 0u);
  EXPECT_EQ(lShort, 0x0102);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // Follows the shutter time 0x0102 from its name to registers 16 and 17, which also shows that
  // the value reached the member the update sends.
  EXPECT_EQ(mCamera.Register(16), 0x01);
  EXPECT_EQ(mCamera.Register(17), 0x02);
  EXPECT_EQ(mCamera.Register(20), 0x0A);
  // Switch D3 is bit 3 of register 25, hence the mask 0x08.
  EXPECT_EQ(mCamera.Register(25) & 0x08, 0x08);
}

TEST_F(DevaelTest, AMulticastSlaveSendsNothingAndLoadsItsPatternOnly) {
  // Set before construction, since the constructor is the first to keep silent on a slave.
  mDevice.SetMulticastSlave(true);
  TbDevaelProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_FALSE(GeneratorOn(mDevice));
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // Pattern 2 would normally read the region from the camera. Here it has to be kept in the object
  // without a byte being sent.
  ASSERT_EQ(lCamera.SetGeneratorPattern(2), 0u);
  USHORT lPattern = 0;
  lCamera.GetGeneratorPattern(lPattern);
  EXPECT_EQ(lPattern, 2);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

class DevaelElementTest : public DevaelTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process number in the file name keeps test processes that run at the same time from
  // sharing a document.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "devael-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(DevaelElementTest, SavesAndLoadsItsElement) {
  TbDevaelMV10 lFirst(&mGrabber);
  lFirst.SetShutterTime(1234);
  lFirst.SetLightOn(true);
  // Needs more than 16 bits: cut to a USHORT it would come back as 4464.
  lFirst.SetTriggerTime(70000);
  lFirst.SetTriggerCfg(5, true);
  lFirst.SetGeneratorPattern(3);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // The second save meets a document that already holds the element and has to succeed too.
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // Clears the pattern that the first camera wrote, along with the other bits of the register.
  // What the second camera reports and writes further down must then come from the document.
  mCamera.Preset(24, 0);
  TbDevaelMV10 lSecond(&mGrabber);
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  USHORT lShort = 0;
  lSecond.GetShutterTime(lShort);
  EXPECT_EQ(lShort, 1234);
  ULONG lLong = 0;
  lSecond.GetTriggerTime(lLong);
  EXPECT_EQ(lLong, 70000u);
  bool lOn = false;
  lSecond.GetTriggerCfg(5, lOn);
  EXPECT_TRUE(lOn);
  lSecond.GetLightOn(lOn);
  EXPECT_TRUE(lOn);
  // The pattern goes to the camera as it is loaded.
  EXPECT_EQ(mCamera.Register(24) & 0x0C, 0x0C);
}

// On a multicast slave a loaded pattern stays in the camera object: the master's camera is
// neither written nor read.
TEST_F(DevaelElementTest, AMulticastSlaveLoadsWithoutTraffic) {
  TbDevaelMV10 lMaster(&mGrabber);
  // Done while the device is not yet a slave, so this pattern does reach the camera. The bytes it
  // causes are cleared before the load is checked.
  lMaster.SetGeneratorPattern(2);
  ASSERT_EQ(lMaster.SaveToXML(mDocument), 0u) << ErrorText(lMaster);
  mDevice.SetMulticastSlave(true);
  TbDevaelProbe lSlave(&mGrabber);
  mCamera.ClearReceived();
  ASSERT_EQ(lSlave.LoadFromXML(mDocument), 0u) << ErrorText(lSlave);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  USHORT lPattern = 0;
  // Silence alone would also fit a load that skipped the pattern, so the value in the object is
  // checked as well.
  lSlave.GetGeneratorPattern(lPattern);
  EXPECT_EQ(lPattern, 2);
}

}  // namespace

namespace {

// The camera's answer delay from a few ms to past the echo's read.
TEST_F(DevaelTest, AnswerDelaySweep) {
  // Delays of 2 and 10 still count as an echo in time, while 40 is too late. The constructor's
  // reads are enough to show it, so the delay is set before the camera is built.
  for (const auto& [lDelay, lResult] : {std::pair<ULONG, ULONG>{2, 0}, {10, 0}, {40, TB_RESULT_TIMEOUT}}) {
    tbhardware::VidletDevaelMV10Model lModel;
    lModel.SetAnswerDelay(lDelay);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbDevaelMV10 lCamera(&lGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult) << lDelay << ": " << ErrorText(lCamera);
  }
}

}  // namespace

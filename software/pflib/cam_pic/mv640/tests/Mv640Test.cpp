// pfcam_mv640 against the MV640 camera model: its commands, the cache of registers and EEPROM
// words, the window, exposure in frame and row times, bit modes, synchronisation, saving the
// settings, the reset, the features it lacks and the library's export set.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ElfExports.h"
#include "PfExportSets.h"
#include "PfSerialCount.h"
#include "PicTestSupport.h"
#include "VidletMV640Camera.h"

namespace {

using tbhardware::VidletMV640Camera;
using tbhardware::VidletSerialFault;
using Strings = std::vector<std::string>;

using Mv640Test = PicLibraryTest<VidletMV640Camera>;

TEST_F(Mv640Test, ControllerRegistersComeFromTheirEepromWordsWithoutTraffic) {
  ASSERT_EQ(Open(), PF_OK);
  const Strings lOpen = TakeCommands();
  EXPECT_EQ(lOpen.front(), "E 00");
  // Opening ends with the words 0x40 to 0x43, one for each controller register; the reads below
  // must be answered from the cache.
  EXPECT_EQ(lOpen.back(), "E 43");
  EXPECT_EQ(pfReadReg(mHandle, 0x80), 0x0002);
  EXPECT_EQ(pfReadReg(mHandle, 0x81), 0x0001);
  // 0x84 and 0x150 lie past the last controller register, so they answer -1 without a command.
  EXPECT_EQ(pfReadReg(mHandle, 0x84), -1);
  EXPECT_EQ(pfReadReg(mHandle, 0x150), -1);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(pfWriteReg(mHandle, 0x82, 7), PF_OK);
  EXPECT_EQ(TakeCommands(), Strings{"S 02 07"});
  EXPECT_EQ(mCamera.GetControl(2), 7);
  EXPECT_EQ(pfReadReg(mHandle, 0x82), 7);
}

TEST_F(Mv640Test, OnlyRegistersWithASlotOfTheirOwnAreCached) {
  ASSERT_EQ(Open(), PF_OK);
  mCamera.SetRegister(0x10, 0x123);
  mCamera.SetRegister(0x44, 0x456);
  TakeCommands();
  EXPECT_EQ(pfReadReg(mHandle, 0x10), 0x123);
  EXPECT_EQ(pfReadReg(mHandle, 0x10), 0x123);
  EXPECT_EQ(pfReadReg(mHandle, 0x44), 0x456);
  EXPECT_EQ(pfReadReg(mHandle, 0x44), 0x456);
  // Two reads of 0x10 send one command and two of 0x44 send two, since caching stops below 0x40.
  EXPECT_EQ(TakeCommands(), (Strings{"G 05C 10", "G 05C 44", "G 05C 44"}));
  // Registers without a slot are refused before anything is sent or stored.
  for (const int lRegister : {0x84, 0xC0, 0x140, -1}) {
    // Less 0x40, 0xC0 would land on slot 0x80, which belongs to EEPROM word 0, and 0x140 on 0x100,
    // past the end of the cache.
    EXPECT_EQ(pfWriteReg(mHandle, lRegister, 0x12), PF_ERR_INVALID_REGISTER) << lRegister;
  }
  EXPECT_EQ(pfReadReg(mHandle, -1), PF_ERR_INVALID_REGISTER);
  EXPECT_TRUE(TakeCommands().empty());
  // EEPROM word 0's slot is untouched by 0xC0.
  EXPECT_EQ(pfReadEeprom(mHandle, 0x00), 0x82);
  EXPECT_EQ(pfReadEeprom(mHandle, 0x01), 0x00);
  EXPECT_EQ(pfReadReg(mHandle, 0x84), -1);
}

TEST_F(Mv640Test, EepromBytesLieInWordsHighByteFirst) {
  ASSERT_EQ(Open(), PF_OK);
  EXPECT_EQ(pfReadEeprom(mHandle, 0x00), 0x82);
  EXPECT_EQ(pfReadEeprom(mHandle, 0x01), 0x00);
  TakeCommands();
  EXPECT_EQ(pfWriteEeprom(mHandle, 0x81, 0x12), PF_OK);
  // Address 0x81 is the low byte of word 0x40, whose high byte stays. No "E 40" is sent because
  // opening has already cached the word.
  EXPECT_EQ(TakeCommands(), Strings{"W 40 0012"});
  EXPECT_EQ(mCamera.GetEepromWord(0x40), 0x0012);
  EXPECT_EQ(pfReadEeprom(mHandle, 0x100), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfWriteEeprom(mHandle, 0x100, 0x34), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfWriteEeprom(mHandle, 0x201, 0x34), PF_ERR_INVALID_VALUE);
  EXPECT_TRUE(TakeCommands().empty());
}

TEST_F(Mv640Test, TheWindowIsCheckedWholeBeforeAnythingIsWritten) {
  ASSERT_EQ(Open(), PF_OK);
  TakeCommands();
  PfWindow lWhole{0, 0, 667, 502};
  EXPECT_EQ(pfSetWOI(mHandle, &lWhole), PF_OK);
  // Position 0, 0 is written as 1, 1. Register 4 takes the width, 667 (0x29B), and register 3
  // takes 503 (0x1F7), one more than the height.
  EXPECT_EQ(TakeCommands(), (Strings{"P 05C 02 0001", "P 05C 01 0001", "P 05C 04 029B", "P 05C 03 01F7"}));
  // The frame time follows the window's height: a refused window leaves it alone.
  PfValue lLongest{};
  ASSERT_EQ(pfGetProperty(mHandle, "MaxExposure", &lLongest), PF_OK);
  // One column too wide, one row too high, a negative x, a negative y, a start past the last
  // column and a width of 0.
  const PfWindow kRefused[] = {{0, 0, 668, 502}, {0, 0, 667, 503}, {-1, 0, 10, 10}, {0, -4, 10, 10}, {667, 0, 1, 1}, {5, 5, 0, 10}};
  for (PfWindow lWindow : kRefused) {
    EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_ERR_INVALID_VALUE) << lWindow.mX << "," << lWindow.mY << "," << lWindow.mWidth;
  }
  EXPECT_TRUE(TakeCommands().empty());
  PfValue lAfter{};
  ASSERT_EQ(pfGetProperty(mHandle, "MaxExposure", &lAfter), PF_OK);
  EXPECT_EQ(lAfter.mValue.mFloat, lLongest.mValue.mFloat);
  PfWindow lRead{};
  EXPECT_EQ(pfReadWOI(mHandle, &lRead), PF_OK);
  EXPECT_EQ(lRead.mWidth, 667);
  EXPECT_EQ(lRead.mHeight, 502);
  // A refused write ends the window there.
  mCamera.AddFault(VidletSerialFault::On("P 05C 01").Times(1).Refuse());
  PfWindow lSmall{8, 4, 64, 32};
  // Register 2 goes out first and is accepted; the refusal of register 1 ends the call, so
  // register 4 keeps 667.
  EXPECT_EQ(pfSetWOI(mHandle, &lSmall), PF_ERR_EEPROM_BUSY);
  EXPECT_EQ(mCamera.GetRegister(0x04), 667);
}

TEST_F(Mv640Test, ExposureCountsFrameTimesThenRowTimes) {
  ASSERT_EQ(Open(), PF_OK);
  const float lRow = pfGetJiffy(mHandle);
  // A row is 671 clock periods, 4 more than the 667 columns; with a clock of 40 in fast mode that
  // is 16.775 microseconds.
  EXPECT_FLOAT_EQ(lRow, 671 * 1e-6f / 40.0f);
  const float lFrame = (502 + 10) * lRow + 1e-6f / 40.0f;
  EXPECT_EQ(pfSetExposureTime(mHandle, 2.5f * lFrame), PF_OK);
  EXPECT_EQ(mCamera.GetRegister(0x08), 2);
  // Half a frame is 256 rows and half a clock; the fraction is dropped.
  EXPECT_EQ(mCamera.GetRegister(0x09), static_cast<USHORT>(0.5f * lFrame / lRow));
  EXPECT_NEAR(pfReadExposureTime(mHandle), 2 * lFrame + mCamera.GetRegister(0x09) * lRow, 1e-7f);
  EXPECT_NEAR(pfCalcReadoutDelay(mHandle, 0, 0), 2 * lFrame, 1e-7f);
  PfValue lBlank = FloatValue(20 * lRow);
  EXPECT_EQ(pfSetProperty(mHandle, "VBlank", &lBlank), PF_OK);
  EXPECT_EQ(mCamera.GetRegister(0x06), 20);
  PfValue lPause = IntValue(300);
  EXPECT_EQ(pfSetProperty(mHandle, "LinePause", &lPause), PF_CORRECTED);
  EXPECT_EQ(mCamera.GetRegister(0x05), 255);
  // The capped pause lengthens each row to 671 + 255 = 926 clocks, so the record must have taken
  // 255 and not 300.
  EXPECT_FLOAT_EQ(pfGetJiffy(mHandle), (671 + 255) * 1e-6f / 40.0f);
  PfValue lSlow = IntValue(0);
  EXPECT_EQ(pfSetProperty(mHandle, "FastMode", &lSlow), PF_OK);
  EXPECT_EQ(mCamera.GetControl(0) & 0x02, 0);
  // Leaving fast mode doubles the clock period and with it the row time, without opening the
  // camera again.
  EXPECT_FLOAT_EQ(pfGetJiffy(mHandle), (671 + 255) * 2e-6f / 40.0f);
}

TEST_F(Mv640Test, APixelClockOfZeroOpensWithoutTiming) {
  std::vector<UCHAR> lHeader = VidletMV640Camera::DefaultHeader();
  // With these two header bytes at 0 the pixel clock is 0. Open still sets mHandle, which the
  // calls below use and the fixture closes.
  lHeader[6] = lHeader[7] = 0;
  mCamera.SetHeader(lHeader);
  ASSERT_EQ(Open(), PF_BAD_HEADER);
  EXPECT_EQ(pfGetJiffy(mHandle), static_cast<float>(PF_ERR_HEADER));
  EXPECT_EQ(pfSetExposureTime(mHandle, 1e-3f), PF_ERR_HEADER);
  PfValue lBlank = FloatValue(1e-3f);
  EXPECT_EQ(pfSetProperty(mHandle, "VBlank", &lBlank), PF_ERR_HEADER);
  EXPECT_EQ(pfGetProperty(mHandle, "VBlank", &lBlank), PF_ERR_HEADER);
  EXPECT_EQ(pfReadReg(mHandle, 0x80), 0x0002);
  // pfInitCom hands out no such handle, and leaves no port open.
  const int lBefore = PfOpenSerialHandles();
  EXPECT_EQ(pfInitCom(Port()), nullptr);
  EXPECT_EQ(PfOpenSerialHandles(), lBefore);
}

TEST_F(Mv640Test, BitModesAndSync) {
  ASSERT_EQ(Open(), PF_OK);
  // The modes are the bits set in 0x80000605; bit 8 is not among them, so mode 8 is refused below.
  for (const int lMode : {10, 9, 2, 0, 31}) {
    EXPECT_EQ(pfSetBitMode(mHandle, lMode), PF_OK) << lMode;
    EXPECT_EQ(pfReadBitMode(mHandle), lMode);
  }
  EXPECT_EQ(pfSetBitMode(mHandle, 8), PF_ERR_INVALID_VALUE);
  PfValue lFlags{};
  ASSERT_EQ(pfGetProperty(mHandle, "BitmodeFlags", &lFlags), PF_OK);
  // Bit 31 makes the int negative, hence the unsigned comparison.
  EXPECT_EQ(static_cast<uint32_t>(lFlags.mValue.mInt), 0x80000605u);
  EXPECT_EQ(pfSetSync(mHandle, 1), PF_OK);
  EXPECT_EQ(pfReadSync(mHandle), 1);
  EXPECT_EQ(mCamera.GetControl(0) & 0x08, 0x08);
  mCamera.AddFault(VidletSerialFault::On("P 05C 07").Times(1).Refuse());
  EXPECT_EQ(pfSetSync(mHandle, 0), PF_ERR_EEPROM_BUSY);
  EXPECT_EQ(mCamera.GetControl(0) & 0x08, 0x08);  // stopped before 0x80
  mCamera.SetRegister(0x07, 9);
  EXPECT_EQ(pfReadSync(mHandle), PF_ERR_UNKNOWN_CASE);
}

std::vector<int>& Progress() {
  // The feedback function gets no context argument, so what it saw is kept in a static list; a
  // test clears it before use.
  static std::vector<int> sSeen;
  return sSeen;
}
int RecordProgress(int aProgress) {
  Progress().push_back(aProgress);
  return 1;  // not looked at
}

TEST_F(Mv640Test, SavingWritesTheListedRegistersAndStopsAtTheFirstFailure) {
  ASSERT_EQ(Open(), PF_OK);
  mCamera.SetRegister(0x3B, 0x1234);
  pfSetFeedback(mHandle, RecordProgress);
  Progress().clear();
  EXPECT_EQ(pfSaveConfig(mHandle), PF_OK);
  EXPECT_EQ(mCamera.GetEepromWord(1), 1);      // register 1
  EXPECT_EQ(mCamera.GetEepromWord(4), 667);    // register 4
  EXPECT_EQ(mCamera.GetEepromWord(58), 0x1234);
  EXPECT_EQ(mCamera.GetEepromWord(0x40), 0x0002);
  // One call for each saved position, block by block as SaveList fills them, then the 3 controller
  // registers and the closing 99: 32 in all.
  ASSERT_EQ(Progress().size(), 10u + 12u + 4u + 1u + 1u + 3u + 1u);
  // Position 11 is not saved, so the eleventh report is for word 12.
  EXPECT_EQ(Progress()[10], 12);
  EXPECT_EQ(Progress().back(), 99);
  // A refused write is the result, and nothing after it is written.
  mCamera.SetRegister(0x3B, 0x4321);
  mCamera.AddFault(VidletSerialFault::On("W 0C").Times(1).Refuse());
  EXPECT_EQ(pfSaveConfig(mHandle), PF_ERR_EEPROM_BUSY);
  EXPECT_EQ(mCamera.GetEepromWord(58), 0x1234);
}

TEST_F(Mv640Test, ResetReloadsTheControllerRegisters) {
  ASSERT_EQ(Open(), PF_OK);
  // 0x22 sets bit 0x20 on top of the stored 0x02; the reset must bring back the EEPROM's value.
  EXPECT_EQ(pfWriteReg(mHandle, 0x80, 0x22), PF_OK);
  mCamera.SetRegister(0x05, 40);
  EXPECT_EQ(pfResetCamera(mHandle), PF_OK);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  EXPECT_EQ(pfReadReg(mHandle, 0x80), 0x0002);  // from word 0x40 again
  EXPECT_EQ(pfReadReg(mHandle, 0x05), 0);
  EXPECT_EQ(pfReadReg(mHandle, 0x03), 503);
}

TEST_F(Mv640Test, FeaturesTheCameraLacksAnswerWithoutTraffic) {
  ASSERT_EQ(Open(), PF_OK);
  TakeCommands();
  EXPECT_EQ(pfSetDAC(mHandle, 1, 2), PF_NOT_SUPPORTED);
  EXPECT_EQ(pfReadDACDefaults(mHandle, 1), PF_ERR_UNSUPPORTED);
  EXPECT_EQ(pfSelectLUT(mHandle, 0), PF_NOT_SUPPORTED);
  int lLow = 5, lHigh = 5;
  float lPercent = 5.0f;
  EXPECT_EQ(pfReadLinLog2(mHandle, &lLow, &lHigh, &lPercent), PF_NOT_SUPPORTED);
  // Both start at 5 and come back as 0: the call clears its outputs even though it is not
  // supported.
  EXPECT_EQ(lLow + lHigh, 0);
  EXPECT_TRUE(TakeCommands().empty());
  PfValue lBits = IntValue(10);
  EXPECT_EQ(pfSetProperty(mHandle, "ADCResolution", &lBits), PF_OK);
  PfValue lRead{};
  EXPECT_EQ(pfGetProperty(mHandle, "ADCResolution", &lRead), PF_OK);
  EXPECT_EQ(lRead.mValue.mInt, 10);
}

TEST(Mv640ExportsTest, ExportsTheSharedNamesAndThoseOfSettings) {
  std::set<std::string> lExpected = kCommon;
  lExpected.insert(kWithDac.begin(), kWithDac.end());
  // Guards the sets themselves: a change in the number of names shows here, before the library is
  // looked at.
  ASSERT_EQ(lExpected.size(), 48u);
  EXPECT_EQ(ReadElfExports(PF_MV640_LIBRARY), lExpected);
  // Bound symbolically, the library's calls to its own exports stay inside it, even where the
  // program or another library, such as the dispatcher, defines the same names.
  EXPECT_TRUE(ElfBindsSymbolically(PF_MV640_LIBRARY));
}

}  // namespace

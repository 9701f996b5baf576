// The camera features on the registers: timing, windows and masks, switches, skim, bit modes,
// LinLog2, look-up tables and the library's own properties.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Mv1024TestSupport.h"
#include "VidletSerialFaults.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletMVD1024Camera;
using tbhardware::VidletSerialFault;

// Calls the library on an opened handle and checks its answers together with what the camera
// double mCamera then holds in registers, DACs, tables and EEPROM. Most features run on the
// default header through a fixture that opens the camera in SetUp. Tests that need another header
// use Mv1024PipedTest directly and set the header before they call Open. Refusals are proved by
// clearing the received bytes first and finding none afterwards. Within a test the steps build on
// the state left by earlier ones, so their order matters.
constexpr float TICK = 25e-9f;  // 40 MHz, one tap

class Mv1024FeaturesTest : public Mv1024PipedTest {
 protected:
  // A fatal failure here makes the framework skip the test body, so the tests can use mHandle
  // without checking it.
  void SetUp() override { ASSERT_EQ(Open(), PF_OK); }
  // Joins three registers, low byte first, straight from the camera. Going past the library's own
  // read keeps a mistake shared by its read and write from cancelling out.
  int Ticks(ULONG aRegister) const {
    return mCamera.GetRegister(aRegister) | (mCamera.GetRegister(aRegister + 1) << 8) | (mCamera.GetRegister(aRegister + 2) << 16);
  }
  // Not masked to ten bits, unlike the library's read, so stray high bits in a corner would show
  // up.
  int Corner(ULONG aRegister) const { return mCamera.GetRegister(aRegister) | (mCamera.GetRegister(aRegister + 1) << 8); }
};

// Follows one sequence of settings in which each call starts from the frame and exposure the last
// one left.
TEST_F(Mv1024FeaturesTest, ExposureAndFrameTimesMakeRoomForEachOther) {
  // Whole sensor, line pause 8: (1024 * (1024 + 8) + 72) ticks of readout.
  const float lReadout = (1024.0f * 1032.0f + 72.0f) * TICK;
  EXPECT_NEAR(pfCalcReadoutDelay(mHandle, 1024, 1024), lReadout, 1e-7);
  // The starting frame is 1 ms, far below the 26.4 ms readout, so the first exposure request is
  // bound to stretch it.
  EXPECT_EQ(Ticks(21), 40000);
  // Longer than the frame allows: the frame grows first, result 1.
  EXPECT_EQ(pfSetExposureTime(mHandle, 0.01f), PF_CORRECTED);
  // 400000 ticks of exposure and 1056840 of readout make 1456840. The margin of 2 covers float
  // rounding and the truncation to whole ticks.
  EXPECT_NEAR(Ticks(21), (0.01f + lReadout) / TICK, 2);
  EXPECT_NEAR(Ticks(15), 0.01f / TICK, 2);
  EXPECT_NEAR(pfReadExposureTime(mHandle), 0.01f, 1e-6);
  // Shorter: only the exposure, result 0; the shortest exposure clamps to 16 ticks silently.
  const int lFrame = Ticks(21);
  // The frame now leaves 10 ms beside the readout, so 1 ms fits and the frame may not move.
  EXPECT_EQ(pfSetExposureTime(mHandle, 0.001f), PF_OK);
  EXPECT_EQ(Ticks(21), lFrame);
  EXPECT_EQ(pfSetExposureTime(mHandle, 1e-9f), PF_OK);
  EXPECT_EQ(Ticks(15), 16);
  // A frame below 256 ticks is clamped, result 1; a frame shorter than exposure + readout
  // shortens the exposure.
  EXPECT_EQ(pfSetFrameTime(mHandle, 1e-7f), PF_CORRECTED);
  // 1e-7 s is only 4 ticks, so the floor applies.
  EXPECT_EQ(Ticks(21), 256);
  // The 256-tick frame has no room again, so this call stretches it and sets up the 10 ms exposure
  // that the next one has to cut.
  EXPECT_EQ(pfSetExposureTime(mHandle, 0.01f), PF_CORRECTED);
  EXPECT_EQ(pfSetFrameTime(mHandle, 0.03f), PF_CORRECTED);
  // 30 ms is 1200000 ticks; less 1056840 of readout that leaves 143160 of the former 400000.
  EXPECT_NEAR(Ticks(15), (0.03f - lReadout) / TICK, 2);
  EXPECT_NEAR(pfReadFrameTime(mHandle), 0.03f, 1e-6);
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "MaxExposure", &lValue), PF_OK);
  // The longest 24-bit frame, about 0.419 s, less the readout of the whole sensor.
  EXPECT_NEAR(lValue.mValue.mFloat, 16777215 * TICK - lReadout, 1e-5);
}

TEST_F(Mv1024FeaturesTest, LinePauseClampsAndKeepsAConstantFrameRateFrame) {
  EXPECT_EQ(pfSetLinePause(mHandle, 300), PF_CORRECTED);
  EXPECT_EQ(mCamera.GetRegister(32), 255);
  EXPECT_EQ(pfReadLinePause(mHandle), 255);
  // Answers PF_OK although the 40000-tick frame is far too short for the readout: with constant
  // frame rate off the frame is not looked at.
  EXPECT_EQ(pfSetLinePause(mHandle, 20), PF_OK);
  EXPECT_EQ(pfSetCFR(mHandle, 1), PF_OK);
  EXPECT_EQ(pfSetLinePause(mHandle, 200), PF_SIDE_EFFECT);  // the 40000-tick frame was too short
  // The room beside the exposure must hold 1024 rows of 1224 ticks and 264 more; 2 ticks are
  // allowed for truncation.
  EXPECT_GE(Ticks(21) - Ticks(15), 1024 * (1024 + 200) + 64 + 200 - 2);
  EXPECT_EQ(mCamera.GetRegister(32), 200);
}

TEST_F(Mv1024FeaturesTest, WindowsAreClampedOntoTheSensor) {
  struct Case {
    const char* mWhat;
    int mX0, mY0, mX1, mY1;
    int mResult;
    int mWritten[4];
  };
  // The first row is widened to 0 and 11 as well, but missing the central columns is the answer
  // that wins. The last row shows two clamped corners meeting in a window one row high.
  const Case lCases[] = {
      {"x 1 width 10", 1, 0, 10, 99, PF_SIDE_EFFECT, {0, 0, 11, 99}},
      {"around the centre", 448, 10, 575, 20, PF_OK, {448, 10, 575, 20}},
      {"wider, corrected", 401, 10, 700, 20, PF_CORRECTED, {400, 10, 703, 20}},
      {"swapped, far corner off the sensor", 1100, 1500, 100, 10, PF_CORRECTED, {100, 10, 1023, 1023}},
      {"both rows off the sensor", 0, 2000, 1023, 2009, PF_CORRECTED, {0, 1023, 1023, 1023}},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(pfSetROI(mHandle, lCase.mX0, lCase.mY0, lCase.mX1, lCase.mY1), lCase.mResult) << lCase.mWhat;
    // Read from the camera, so the rows check what was really written and not just the answer.
    const int lWritten[] = {Corner(24), Corner(26), Corner(28), Corner(30)};
    for (int lAt = 0; lAt < 4; ++lAt) EXPECT_EQ(lWritten[lAt], lCase.mWritten[lAt]) << lCase.mWhat << " corner " << lAt;
  }
  // Negative corners are refused before anything is written.
  mCamera.ClearReceived();
  EXPECT_EQ(pfSetROI(mHandle, -4, 0, 100, 100), PF_ERR_INVALID_VALUE);
  PfWindow lNegative{0, -1, 10, 10};
  EXPECT_EQ(pfSetWOI(mHandle, &lNegative), PF_ERR_INVALID_VALUE);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  // The window of interest: off-centre clears the address preload first, centred sets it.
  PfWindow lWindow{1, 0, 10, 100};
  EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_SIDE_EFFECT);
  EXPECT_EQ(mCamera.GetRegister(13) & 0x20, 0);
  lWindow = PfWindow{0, 0, 1024, 512};
  // Columns 0 to 1023 cover the centre and need no correction, so the answer is plain PF_OK.
  EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_OK);
  EXPECT_EQ(mCamera.GetRegister(13) & 0x20, 0x20);
  PfWindow lRead{};
  EXPECT_EQ(pfReadWOI(mHandle, &lRead), PF_OK);
  EXPECT_EQ(lRead.mWidth, 1024);
  EXPECT_EQ(lRead.mHeight, 512);
  int lX0 = -1, lY0 = -1, lX1 = -1, lY1 = -1;
  EXPECT_EQ(pfReadROI(mHandle, &lX0, &lY0, &lX1, &lY1), PF_OK);
  // Height 512 from row 0 ends at 511, because corners are inclusive.
  EXPECT_EQ(lY1, 511);
}

TEST_F(Mv1024FeaturesTest, WindowMasksAcrossTheFourBanks) {
  // With this bit set beforehand, each mask call has to take it off and put it back; with the bit
  // clear that path would not run.
  EXPECT_EQ(pfWriteReg(mHandle, 12, 0x08), PF_OK);  // multiple windows on
  EXPECT_EQ(pfSetWindowMask(mHandle, 3, 0, 0), PF_OK);
  // Zero for both ends is sent as 0xFFFF, which leaves start 0x3FF and an end that wraps to 0.
  // Mask 3 sits in register 48 + 3 = 51.
  const UCHAR lWhole[] = {0xFF, 0x03, 0x00, 0x00};
  for (ULONG lBank = 1; lBank <= 4; ++lBank) EXPECT_EQ(mCamera.GetBankRegister(lBank, 51), lWhole[lBank - 1]) << lBank;
  // 15 is the last valid mask. Both ends are above 255, so the high-byte banks matter too.
  EXPECT_EQ(pfSetWindowMask(mHandle, 15, 260, 700), PF_OK);
  int lStart = 0, lEnd = 0;
  EXPECT_EQ(pfReadWindowMask(mHandle, 15, &lStart, &lEnd), PF_OK);
  EXPECT_EQ(lStart, 260);
  EXPECT_EQ(lEnd, 700);
  EXPECT_EQ(mCamera.GetRegister(12), 0x08);  // restored after each access
  // A bad mask number changes nothing, the multiple-window bit included.
  mCamera.ClearReceived();
  EXPECT_EQ(pfSetWindowMask(mHandle, 16, 1, 2), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfSetWindowMask(mHandle, -1, 1, 2), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfReadWindowMask(mHandle, 16, &lStart, &lEnd), PF_ERR_INVALID_VALUE);
  // Neither the bit in register 12 nor a bank was touched: the number is checked before the first
  // register access.
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(mCamera.GetRegister(12), 0x08);
}

TEST_F(Mv1024FeaturesTest, SwitchesAndTheirRefusals) {
  struct Case {
    const char* mWhat;
    int (*mSet)(PfHandle, int);
    int (*mRead)(PfHandle);
    ULONG mRegister;
    int mBit;
    int mRefusal;
  };
  // The functions do not agree on the code for a value other than 0 and 1, so each row names its
  // own refusal.
  const Case lCases[] = {
      {"sync", pfSetSync, pfReadSync, 12, 0, PF_ERR_INVALID_VALUE},
      {"constant frame rate", pfSetCFR, pfReadCFR, 12, 1, PF_ERR_INVALID_VALUE},
      {"flip", pfSetFlipImage, pfReadFlipImage, 12, 2, PF_ERR_ARGUMENT},
      {"LVDS clock", pfSetLVDSClkInv, pfReadLVDSClkInv, 6, 1, PF_ERR_INVALID_VALUE},
      {"clock source", pfSetCLKSrc, pfReadCLKSrc, 13, 7, PF_ERR_ARGUMENT},
      {"high gain", pfSetGain, pfReadGain, 7, 7, PF_ERR_INVALID_VALUE},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lCase.mSet(mHandle, 1), PF_OK) << lCase.mWhat;
    // Checks the bit in the camera as well as through the read function, which alone would miss a
    // set and read pair that share a wrong bit.
    EXPECT_NE(mCamera.GetRegister(lCase.mRegister) & (1 << lCase.mBit), 0) << lCase.mWhat;
    EXPECT_EQ(lCase.mRead(mHandle), 1) << lCase.mWhat;
    EXPECT_EQ(lCase.mSet(mHandle, 0), PF_OK) << lCase.mWhat;
    EXPECT_EQ(lCase.mRead(mHandle), 0) << lCase.mWhat;
    EXPECT_EQ(lCase.mSet(mHandle, 2), lCase.mRefusal) << lCase.mWhat;
  }
  // Bits run from 0 to 7 and values are 0 or 1. A bad bit number gives a different code when
  // reading than when writing.
  EXPECT_EQ(pfSetFlag(mHandle, 12, 8, 1), PF_ERR_ARGUMENT);
  EXPECT_EQ(pfSetFlag(mHandle, 12, 1, 2), PF_ERR_ARGUMENT);
  EXPECT_EQ(pfReadFlag(mHandle, 12, 8), PF_ERR_INVALID_VALUE);
}

TEST_F(Mv1024FeaturesTest, SkimAndBitModes) {
  // A bad skim mode changes nothing, DAC 4 included.
  EXPECT_EQ(pfSetDAC(mHandle, 4, 0x1000), PF_OK);
  EXPECT_EQ(pfSetSkim(mHandle, 3), PF_ERR_INVALID_VALUE);
  // The DAC takes the top ten bits of a 16-bit level, so 0x1000 arrives as 0x40; finding it
  // unchanged shows that the refused mode did not touch the DAC.
  EXPECT_EQ(mCamera.GetDacLevel(4), 0x1000 >> 6);
  EXPECT_EQ(pfSetSkim(mHandle, 2), PF_OK);
  // The skim mode sits in bits 5 and 6, so mode 2 reads as 0x40. The same call also moves DAC 4 to
  // level 0x5000.
  EXPECT_EQ(mCamera.GetRegister(7) & 0x60, 0x40);
  EXPECT_EQ(mCamera.GetDacLevel(4), 0x5000 >> 6);
  EXPECT_EQ(pfReadSkim(mHandle), 2);
  EXPECT_EQ(pfSetSkim(mHandle, 0), PF_OK);
  EXPECT_EQ(mCamera.GetDacLevel(4), 0);
  // DAC numbers take three bits and levels sixteen, so 8 and 0x10000 are the first values beyond
  // each range.
  EXPECT_EQ(pfSetDAC(mHandle, 8, 0), PF_ERR_OUT_OF_RANGE);
  EXPECT_EQ(pfSetDAC(mHandle, 1, 0x10000), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfReadDACDefaults(mHandle, 2), 0x200 << 6);
  // An 8-bit camera: modes 0, 9, 12 and 31; 10-bit output is refused.
  EXPECT_EQ(pfSetBitMode(mHandle, 2), PF_ERR_UNSUPPORTED);
  EXPECT_EQ(pfSetADCResolution(mHandle, 10), PF_ERR_UNSUPPORTED);
  EXPECT_EQ(pfSetADCResolution(mHandle, 12), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfSetBitMode(mHandle, 9), PF_OK);
  // Bits 2 and 3 of register 6 carry the mode here: 0x04 for bit mode 9, which also reads as
  // digital gain 2.
  EXPECT_EQ(mCamera.GetRegister(6) & 0x0C, 0x04);
  EXPECT_EQ(pfReadBitMode(mHandle), 9);
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "DigitalGain", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 2);
  // Switching the table on changes the bit mode to 12, and the resolution then reads 12 although
  // setting 12 directly was refused above.
  EXPECT_EQ(pfSetLUT(mHandle, 1), PF_OK);
  EXPECT_EQ(pfReadBitMode(mHandle), 12);
  EXPECT_EQ(pfReadADCResolution(mHandle), 12);
  EXPECT_EQ(pfSetLUT(mHandle, 7), PF_ERR_UNKNOWN_CASE);
  lValue = PfValue{};
  lValue.mType = PF_TYPE_INT;
  lValue.mValue.mInt = 1;
  // Setting the gain goes through the bit mode as well: the table output is left and the
  // resolution reads 8 again.
  EXPECT_EQ(pfSetProperty(mHandle, "DigitalGain", &lValue), PF_OK);
  EXPECT_EQ(pfReadADCResolution(mHandle), 8);
  lValue.mValue.mInt = 3;
  EXPECT_EQ(pfSetProperty(mHandle, "DigitalGain", &lValue), PF_ERR_INVALID_VALUE);
}

TEST_F(Mv1024FeaturesTest, LinLog2SetAndReadBack) {
  const int lExposure = Ticks(15);
  EXPECT_EQ(pfSetLinLog2(mHandle, 0x1234, 0x8765, 40.0f), PF_OK);
  // The mask looks at bits 5 and 7 together: LinLog2 sets bit 5 and has to leave bit 7 clear.
  EXPECT_EQ(mCamera.GetRegister(6) & 0xA0, 0x20);
  int lLow = 0, lHigh = 0;
  float lPercent = 0;
  EXPECT_EQ(pfReadLinLog2(mHandle, &lLow, &lHigh, &lPercent), 0);
  // The lowest six bits do not survive the ten-bit DAC: 0x1234 reads back as 0x1200 and 0x8765 as
  // 0x8740.
  EXPECT_EQ(lLow, 0x1234 & ~63);
  EXPECT_EQ(lHigh, 0x8765 & ~63);
  EXPECT_NEAR(lPercent, 40.0f, 0.2f);
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "Comp", &lValue), PF_OK);
  EXPECT_NEAR(lValue.mValue.mFloat, 40.0f, 0.2f);
  // The LinLog2 share follows the exposure.
  EXPECT_GE(pfSetExposureTime(mHandle, 2 * lExposure * TICK), PF_OK);
  // 40 percent is stored as a LinLog2 time of 60 percent of the exposure. Doubling the exposure
  // has to scale register 18 with it.
  EXPECT_NEAR(Ticks(18), 2 * lExposure * 0.6, 2);
  // Above 100 percent: taken as 100, result 1. Percent 0: plain LinLog with the low level.
  EXPECT_EQ(pfSetLinLog2(mHandle, 0x1000, 0x2000, 150.0f), PF_CORRECTED);
  // 100 percent leaves no LinLog2 time at all.
  EXPECT_EQ(Ticks(18), 0);
  EXPECT_EQ(pfSetLinLog2(mHandle, 0x3000, 0x2000, 0.0f), PF_OK);
  // 0 percent makes the LinLog2 time equal to the whole exposure; bit 7 then replaces bit 5, and
  // DAC 4 gets the low level.
  EXPECT_EQ(Ticks(18), Ticks(15));
  EXPECT_EQ(mCamera.GetRegister(6) & 0xA0, 0x80);
  EXPECT_EQ(mCamera.GetDacLevel(4), 0x3000 >> 6);
  EXPECT_EQ(pfSetLinLog2Ex(mHandle, 0x1000, 0x2000, 0.001f, 25.0f), PF_OK);
  // This variant sets the exposure too: 1 ms is 40000 ticks, and 25 percent leaves 0.75 of them,
  // 30000.
  EXPECT_NEAR(Ticks(18), 0.75 * 0.001 / TICK, 2);
}

TEST_F(Mv1024FeaturesTest, WorkingTableTransfersReportTheirProgress) {
  std::vector<unsigned char> lTable(1024);
  // A falling ramp from 255 to 0, repeated four times, so that neighbouring bytes differ and a
  // shifted address would show.
  for (size_t lAt = 0; lAt < lTable.size(); ++lAt) lTable[lAt] = static_cast<unsigned char>(255 - lAt % 256);
  ProgressLog::Reset();
  pfSetFeedback(mHandle, ProgressLog::Record);
  // Any mode but 0 would do: pfWriteLUT works in mode 0, and only a different one shows that it is
  // put back.
  EXPECT_EQ(pfSetBitMode(mHandle, 9), PF_OK);
  EXPECT_EQ(pfWriteLUT(mHandle, 0x80, lTable.data()), PF_OK);
  std::vector<int> lExpected;
  // A working table reports once per 16 bytes with the count sent so far, which makes 64 reports
  // for 1024 bytes.
  for (int lSent = 16; lSent <= 1024; lSent += 16) lExpected.push_back(lSent);
  EXPECT_EQ(ProgressLog::Seen(), lExpected);
  // 0x80 without its top bit is number 0. Only the first 1024 bytes are compared.
  const std::vector<UCHAR> lCamera = mCamera.GetTable(0);
  EXPECT_TRUE(std::equal(lTable.begin(), lTable.end(), lCamera.begin()));
  EXPECT_EQ(pfReadBitMode(mHandle), 9);  // restored
  // Zero here means that the access opened for the transfer was closed again.
  EXPECT_EQ(mCamera.GetRegister(14), 0);
  std::vector<unsigned char> lRead(1024, 0);
  EXPECT_EQ(pfReadLUT(mHandle, 0x80, lRead.data()), PF_OK);
  EXPECT_EQ(lRead, lTable);
  // A cancel stops the transfer.
  ProgressLog::Reset(64);
  EXPECT_EQ(pfWriteLUT(mHandle, 0x80, lTable.data()), PF_ERR_CANCELLED);
  // The log asks for the cancel at 64, the fourth report, and no later report may follow it.
  EXPECT_EQ(ProgressLog::Seen().back(), 64);
  EXPECT_EQ(mCamera.GetRegister(14), 0);
}

// A working table is reached by its number, whichever table is active; the active one stays.
TEST_F(Mv1024FeaturesTest, WorkingTablesAreReachedByTheirNumber) {
  // Makes table 2 active so that writing number 1 has to leave the active table's contents and
  // selection alone.
  ASSERT_EQ(pfSelectLUT(mHandle, 2), PF_OK);
  std::vector<unsigned char> lTable(1024);
  // As 7 is odd, each run of 256 bytes holds every value once, which a constant or cleared table
  // cannot match.
  for (size_t lAt = 0; lAt < lTable.size(); ++lAt) lTable[lAt] = static_cast<unsigned char>(lAt * 7);
  EXPECT_EQ(pfWriteLUT(mHandle, 0x81, lTable.data()), PF_OK);
  const std::vector<UCHAR> lOne = mCamera.GetTable(1);
  EXPECT_TRUE(std::equal(lTable.begin(), lTable.end(), lOne.begin()));
  const std::vector<UCHAR> lTwo = mCamera.GetTable(2);
  EXPECT_TRUE(std::all_of(lTwo.begin(), lTwo.begin() + 1024, [](UCHAR aByte) { return aByte == 0; }));
  EXPECT_EQ(mCamera.GetActiveTable(), 2u);
  // Filled with 0xEE so that a read that does nothing cannot pass for the written table.
  std::vector<unsigned char> lRead(1024, 0xEE);
  EXPECT_EQ(pfReadLUT(mHandle, 0x81, lRead.data()), PF_OK);
  EXPECT_EQ(lRead, lTable);
  // Reads the active table by its number: all zero, which overwrites the table left in the buffer
  // by the read before.
  EXPECT_EQ(pfReadLUT(mHandle, 0x82, lRead.data()), PF_OK);
  EXPECT_EQ(lRead, std::vector<unsigned char>(1024, 0));
  EXPECT_EQ(mCamera.GetActiveTable(), 2u);
}

TEST_F(Mv1024FeaturesTest, StoredTablesStopAtTheFirstFailedWrite) {
  std::vector<unsigned char> lTable(1024, 0x5C);
  EXPECT_EQ(pfWriteLUT(mHandle, 1, lTable.data()), PF_OK);
  // Table 1 starts at 1024, so this is its last byte; an off-by-one in length or start would miss
  // it.
  EXPECT_EQ(mCamera.GetStoredTableByte(1024 + 1023), 0x5C);
  // Writing is switched off again after a good transfer; the check at the end covers the failed
  // one.
  EXPECT_FALSE(mCamera.IsEepromWritable());
  std::vector<unsigned char> lRead(1024, 0);
  EXPECT_EQ(pfReadLUT(mHandle, 1, lRead.data()), PF_OK);
  EXPECT_EQ(lRead, lTable);
  mCamera.FailEepromWritesFrom(5);
  ProgressLog::Reset();
  pfSetFeedback(mHandle, ProgressLog::Record);
  EXPECT_EQ(pfWriteLUT(mHandle, 0, lTable.data()), PF_ERR_NOT_ACKNOWLEDGED);
  // Five bytes go through and are reported with indexes 0 to 4. The sixth fails, and a failed byte
  // is not reported.
  EXPECT_EQ(ProgressLog::Seen().size(), 5u);
  EXPECT_FALSE(mCamera.IsEepromWritable());
  EXPECT_EQ(mCamera.GetRegister(14), 0);
}

// Tables longer than the 1024 bytes a caller hands over are refused before any transfer.
TEST_F(Mv1024PipedTest, LongTablesAreRefused) {
  std::vector<UCHAR> lHeader = VidletMVD1024Camera::DefaultHeader();
  lHeader[12] = 0x4F;  // four tables of 32768 entries
  mCamera.SetHeader(lHeader);
  ASSERT_EQ(Open(), PF_OK);
  std::vector<unsigned char> lTable(1024, 1);
  // Drops the traffic from opening the camera, so that anything received later would come from the
  // refused calls.
  mCamera.ClearReceived();
  EXPECT_EQ(pfWriteLUT(mHandle, 0x80, lTable.data()), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfReadLUT(mHandle, 0x80, lTable.data()), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfReadLUT(mHandle, 0, lTable.data()), PF_ERR_INVALID_VALUE);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(Mv1024FeaturesTest, ActiveTableAndSelection) {
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "ActiveLUT", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 0);
  EXPECT_EQ(pfSelectLUT(mHandle, 2), PF_OK);
  EXPECT_EQ(pfGetProperty(mHandle, "ActiveLUT", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 2);
  // pfSelectLUT has its own answer for a negative number; the property handler behind "ActiveLUT"
  // gives PF_ERR_INVALID_VALUE.
  EXPECT_EQ(pfSelectLUT(mHandle, -1), PF_NOT_SUPPORTED);
  EXPECT_EQ(pfGetProperty(mHandle, "NumberOfLUTs", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 4);
}

TEST_F(Mv1024PipedTest, CameraWithoutTables) {
  std::vector<UCHAR> lHeader = VidletMVD1024Camera::DefaultHeader();
  // The length and count come from this byte, and zero announces no tables. It has to be in place
  // before Open.
  lHeader[12] = 0x00;
  mCamera.SetHeader(lHeader);
  ASSERT_EQ(Open(), PF_OK);
  PfValue lValue{};
  // A missing feature answers PF_NOT_SUPPORTED for reading and selecting alike.
  EXPECT_EQ(pfGetProperty(mHandle, "ActiveLUT", &lValue), PF_NOT_SUPPORTED);
  EXPECT_EQ(pfSelectLUT(mHandle, 1), PF_NOT_SUPPORTED);
  EXPECT_EQ(pfGetProperty(mHandle, "BitmodeFlags", &lValue), PF_OK);
  // Compared as unsigned because bit 31 is set and the int would be negative.
  EXPECT_EQ(static_cast<uint32_t>(lValue.mValue.mInt), 0x80000001u);
}

TEST_F(Mv1024FeaturesTest, OwnProperties) {
  PfValue lValue{};
  const char* lName = nullptr;
  std::set<std::string> lListed;
  // The limit of 60 names ends the walk even if the enumeration never returned 0.
  for (int lResult = pfGetFirstProperty(mHandle, &lName, &lValue); lResult != 0 && lListed.size() < 60;
       lResult = pfGetNextProperty(mHandle, &lName, &lValue)) {
    lListed.insert(lName);
  }
  // Hidden properties are left out of the list but can still be used by name, as the cases below
  // do with AddrPreload and NV_IVoltageVB1.
  for (const char* lHidden : {"EepromCode", "TypeCode", "Serial", "AddrPreload", "NV_IVoltageVB1"}) EXPECT_EQ(lListed.count(lHidden), 0u) << lHidden;
  EXPECT_EQ(lListed.size(), 14u + 13u) << ::testing::PrintToString(lListed);
  lValue = PfValue{};
  lValue.mType = PF_TYPE_FLOAT;
  // A float is refused for an integer property instead of being converted.
  EXPECT_EQ(pfSetProperty(mHandle, "LinePause", &lValue), PF_ERR_TYPE_MISMATCH);
  struct Case {
    const char* mName;
    int mWrite;
    int mRead;
  };
  // Written and read values differ where the register is narrower. LinePause keeps the low byte of
  // 0x114, which is 20, and is not clamped as in pfSetLinePause. MROI keeps one bit of 5, and
  // IVoltageSkim drops the low six bits of 0x4321.
  const Case lCases[] = {
      {"LinePause", 0x114, 20},    {"TriggerMode", 3 | 0x40 | 0x80, 3 | 0x40 | 0x80}, {"TriggerMode", 1, 1},
      {"MROI", 5, 1},              {"LineHopping", 6, 6},                             {"AddrPreload", 0, 0},
      {"IVoltageSkim", 0x4321, 0x4300}, {"NV_IVoltageVB1", 0x8000, 0x8000},           {"NV_IVoltageOffsetL", 0x0C40, 0x0C40},
  };
  for (const Case& lCase : lCases) {
    lValue = PfValue{};
    lValue.mType = PF_TYPE_ANY;
    lValue.mValue.mInt = lCase.mWrite;
    EXPECT_EQ(pfSetProperty(mHandle, lCase.mName, &lValue), PF_OK) << lCase.mName;
    lValue = PfValue{};
    EXPECT_EQ(pfGetProperty(mHandle, lCase.mName, &lValue), PF_OK) << lCase.mName;
    EXPECT_EQ(lValue.mValue.mInt, lCase.mRead) << lCase.mName;
  }
  EXPECT_FALSE(mCamera.IsEepromWritable());
  // The stored level is a DAC command word, low byte first: 0x2000, DAC 5 as 0x1400 and 0x0C40 >>
  // 6 = 0x31 make 0x3431.
  EXPECT_EQ(mCamera.GetEeprom(41) | (mCamera.GetEeprom(42) << 8), 0x2000 | (5 << 10) | (0x0C40 >> 6));
  // The last TriggerMode case wrote 1; the low four bits must no longer hold the 3 from the case
  // before.
  EXPECT_EQ(mCamera.GetRegister(13) & 0x0F, 1);
  // The window as an array of four.
  int32_t lWindow[4] = {448, 0, 128, 64};
  lValue = PfValue{};
  lValue.mType = PF_TYPE_ARRAY;
  lValue.mValue.mArray = lWindow;
  lValue.mCount = 3;
  // The element count is checked before the array is used: three values are no window.
  EXPECT_EQ(pfSetProperty(mHandle, "WOI", &lValue), PF_ERR_TYPE_MISMATCH);
  lValue.mCount = 4;
  // x 448 with width 128 covers exactly the columns 448 to 575, so nothing is corrected and PF_OK
  // comes back.
  EXPECT_EQ(pfSetProperty(mHandle, "WOI", &lValue), PF_OK);
  lValue = PfValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "WOI", &lValue), PF_OK);
  // Fatal, because the lines below index the returned array.
  ASSERT_EQ(lValue.mCount, 4);
  EXPECT_EQ(lValue.mValue.mArray[0], 448);
  EXPECT_EQ(lValue.mValue.mArray[3], 64);
  EXPECT_EQ(pfGetProperty(mHandle, "NumberOfWOIMasks", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 16);
}

TEST_F(Mv1024PipedTest, FeaturesTheHeaderDoesNotAnnounce) {
  std::vector<UCHAR> lHeader = VidletMVD1024Camera::DefaultHeader();
  lHeader[10] = 0x00;  // no multiple windows, no line hopping
  mCamera.SetHeader(lHeader);
  ASSERT_EQ(Open(), PF_OK);
  PfValue lValue{};
  for (const char* lName : {"MROI", "LineHopping"}) {
    EXPECT_EQ(pfGetProperty(mHandle, lName, &lValue), PF_NOT_SUPPORTED) << lName;
    // The value is left without a type, so a caller cannot take it for a real reading.
    EXPECT_EQ(lValue.mType, PF_TYPE_NONE) << lName;
  }
}

}  // namespace

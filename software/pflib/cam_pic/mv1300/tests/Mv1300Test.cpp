// pfcam_mv1300 against the MV1300 camera model: its commands, the controller registers it keeps,
// exposure in both modes, the window with decimation, synchronisation, the reset, the
// features the camera lacks and the library's export set.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>
#include <vector>

#include "ElfExports.h"
#include "PfExportSets.h"
#include "PfSerialCount.h"
#include "PicTestSupport.h"
#include "VidletMV1300Camera.h"

namespace {

using tbhardware::VidletMV1300Camera;
using tbhardware::VidletSerialFault;
using Strings = std::vector<std::string>;

// Each test opens the library on a camera model and compares two sides: what the library returns,
// and what the model received or now holds. TakeCommands hands over the commands since its last
// call, so tests call it to drop earlier traffic before they expect an exact list.
class Mv1300Test : public PicLibraryTest<VidletMV1300Camera> {
 protected:
  // A pixel clock of 0.1 MHz: one clock tick is 10 us.
  void SlowClock() {
    // Has to run before Open, because the library derives its clock period from the header while
    // opening and keeps it in the record.
    std::vector<UCHAR> lHeader = VidletMV1300Camera::DefaultHeader();
    lHeader[6] = 20;
    lHeader[7] = 0;
    mCamera.SetHeader(lHeader);
  }
};

TEST_F(Mv1300Test, OpensWithItsCommandsAndReadsControllerRegistersWithoutTraffic) {
  ASSERT_EQ(Open(), PF_OK);
  const Strings lOpen = TakeCommands();
  ASSERT_GE(lOpen.size(), 3u);
  // The header is read from EEPROM address 0 first, and Mv13Refresh reads the window last, once
  // the header has proved usable.
  EXPECT_EQ(lOpen[0], "E 00");
  EXPECT_EQ(lOpen.back(), "G 030 0F");  // the window's last byte
  EXPECT_EQ(pfReadReg(mHandle, 0x05), 0);
  EXPECT_EQ(TakeCommands(), Strings{"G 030 05"});
  // Controller registers are what the library wrote, without asking the camera.
  EXPECT_EQ(pfWriteReg(mHandle, 0x82, 0x07), PF_OK);
  // The top bit of the register number is dropped on the wire: 0x82 is sent as 02.
  EXPECT_EQ(TakeCommands(), Strings{"S 02 07"});
  EXPECT_EQ(mCamera.GetControl(0x02), 0x07);
  EXPECT_EQ(pfReadReg(mHandle, 0x82), 0x07);
  // Register 0x90 has not been written, so it shows the zero with which the record was created.
  EXPECT_EQ(pfReadReg(mHandle, 0x90), 0);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(pfWriteReg(mHandle, 0x05, 0x11), PF_OK);
  EXPECT_EQ(TakeCommands(), Strings{"P 030 05 11"});
}

TEST_F(Mv1300Test, EepromAddressesBeyondOneByteAreRefusedInsteadOfAliased) {
  ASSERT_EQ(Open(), PF_OK);
  mCamera.SetEeprom(0x10, 0x5A);
  TakeCommands();
  EXPECT_EQ(pfReadEeprom(mHandle, 0x10), 0x5A);
  EXPECT_EQ(pfReadEeprom(mHandle, 0x110), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(pfWriteEeprom(mHandle, 0xFF, 0x12), PF_OK);
  EXPECT_EQ(pfWriteEeprom(mHandle, 0x100, 0x34), PF_ERR_INVALID_VALUE);
  EXPECT_EQ(TakeCommands(), (Strings{"E 10", "W FF 12"}));
  EXPECT_EQ(mCamera.GetEeprom(0xFF), 0x12);
  // Had 0x100 wrapped round to address 0, the size code 3 there would now be 0x34.
  EXPECT_EQ(mCamera.GetEeprom(0x00), 3);
}

TEST_F(Mv1300Test, CameraExposureCountsThirtyTwoTicksAndShutterModeChoosesTheProperty) {
  SlowClock();
  ASSERT_EQ(Open(), PF_OK);
  // Without line pause or decimation a row is 1664 ticks, here 16.64 ms.
  EXPECT_FLOAT_EQ(pfGetJiffy(mHandle), 1664 * 10e-6f);
  PfValue lValue = FloatValue(1e-3f);
  EXPECT_EQ(pfSetProperty(mHandle, "CameraExposure", &lValue), PF_OK);
  // 1 ms is 100 ticks; less the fixed 16 that leaves 84, which holds two whole steps of 32.
  EXPECT_EQ(mCamera.GetControl(0x02), 2);
  EXPECT_EQ(mCamera.GetControl(0x03), 0);
  // Two steps and the fixed part are 80 ticks, so the time read back is shorter than the 1 ms
  // asked for.
  EXPECT_NEAR(pfReadExposureTime(mHandle), 0.8e-3f, 1e-9f);
  PfValue lMax{};
  ASSERT_EQ(pfGetProperty(mHandle, "MaxExposure", &lMax), PF_OK);
  EXPECT_FLOAT_EQ(lMax.mValue.mFloat, 2097136 * 10e-6f);

  PfValue lSensor = IntValue(1);
  EXPECT_EQ(pfSetProperty(mHandle, "ShutterMode", &lSensor), PF_OK);
  // The two bits move in opposite directions: the sensor's goes on as the controller's goes off.
  EXPECT_EQ(mCamera.GetRegister(0x06) & 1, 1);
  EXPECT_EQ(mCamera.GetControl(0x00) & 0x20, 0);
  TakeCommands();
  // Now the sensor counts rows: 0.1 s is 6 rows of 16.64 ms.
  EXPECT_EQ(pfSetExposureTime(mHandle, 0.1f), PF_OK);
  EXPECT_EQ(mCamera.GetRegister(0x10), 0);
  EXPECT_EQ(mCamera.GetRegister(0x11), 6);
  // pfSetExposureTime and pfReadExposureTime were given no mode; they follow the ShutterMode set
  // above.
  EXPECT_NEAR(pfReadExposureTime(mHandle), 6 * 1664 * 10e-6f, 1e-6f);
  ASSERT_EQ(pfGetProperty(mHandle, "MaxExposure", &lMax), PF_OK);
  // The limit has changed with the mode: now it is the window's 1024 rows times the row time.
  EXPECT_FLOAT_EQ(lMax.mValue.mFloat, 1024.0f * 1664 * 10e-6f);
}

TEST_F(Mv1300Test, APixelClockOfZeroOpensWithoutTiming) {
  std::vector<UCHAR> lHeader = VidletMV1300Camera::DefaultHeader();
  lHeader[6] = lHeader[7] = 0;
  mCamera.SetHeader(lHeader);
  // The result is a remark and not a failure: the handle is valid and has to be usable for
  // registers.
  ASSERT_EQ(Open(), PF_BAD_HEADER);
  // Functions that return a float deliver the error code as a float, so callers have to compare
  // before using the value as a time.
  EXPECT_EQ(pfGetJiffy(mHandle), static_cast<float>(PF_ERR_HEADER));
  EXPECT_EQ(pfReadExposureTime(mHandle), static_cast<float>(PF_ERR_HEADER));
  EXPECT_EQ(pfSetExposureTime(mHandle, 1e-3f), PF_ERR_HEADER);
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "MinExposure", &lValue), PF_ERR_HEADER);
  EXPECT_EQ(pfReadReg(mHandle, 0x05), 0);  // registers still work
}

TEST_F(Mv1300Test, InitComHandsOutOnlyCleanOpensAndClosesTheRest) {
  // The tests compare with the count at the start, so handles held elsewhere in the process do not
  // matter.
  const int lBefore = PfOpenSerialHandles();
  mCamera.SetEeprom(0, 7);  // no size code: the header is unusable
  EXPECT_EQ(pfInitCom(Port()), nullptr);
  // A null result alone would not show a leak; the unchanged count proves that pfInitCom closed
  // the port it had opened.
  EXPECT_EQ(PfOpenSerialHandles(), lBefore);
  mCamera.SetEeprom(0, 3);
  // Opening the same port again also shows that the failed attempt left it free.
  PfHandle lHandle = pfInitCom(Port());
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(PfOpenSerialHandles(), lBefore + 1);
  EXPECT_EQ(pfCloseCamera(lHandle), PF_OK);
  EXPECT_EQ(PfOpenSerialHandles(), lBefore);
}

TEST_F(Mv1300Test, DecimationIsCheckedBeforeItChangesTheWindow) {
  ASSERT_EQ(Open(), PF_OK);
  PfValue lValue = IntValue(2);
  EXPECT_EQ(pfSetProperty(mHandle, "Decimation", &lValue), PF_OK);
  EXPECT_EQ(mCamera.GetRegister(0x07), 0x04);
  // The decimation write clears bit 0 of register 1 for a moment and must leave it set.
  EXPECT_EQ(mCamera.GetRegister(0x01) & 1, 1);
  PfWindow lWindow{8, 4, 64, 32};
  EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_OK);
  // The window is given in decimated pixels and doubled for the sensor: 64 x 32 becomes 128 x 64.
  EXPECT_EQ(mCamera.GetRegister(0x0D), 128);
  EXPECT_EQ(mCamera.GetRegister(0x0F), 64);
  // 8 stands among the refused values although the camera can report it.
  for (const int lRefused : {3, 8, 0}) {
    PfValue lBad = IntValue(lRefused);
    EXPECT_EQ(pfSetProperty(mHandle, "Decimation", &lBad), PF_ERR_INVALID_VALUE) << lRefused;
  }
  PfWindow lRead{};
  EXPECT_EQ(pfReadWOI(mHandle, &lRead), PF_OK);
  // The size still divides by 2. Had a refused value reached the record, 128 and 64 would come
  // back as another size.
  EXPECT_EQ(lRead.mWidth, 64);
  EXPECT_EQ(lRead.mHeight, 32);
  EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_OK);
  // The same holds for writing: the factor is still 2 after three refusals.
  EXPECT_EQ(mCamera.GetRegister(0x0D), 128);
  // 8 reads back, though it cannot be written.
  mCamera.SetRegister(0x07, 0x0C);
  PfValue lRead8{};
  EXPECT_EQ(pfGetProperty(mHandle, "Decimation", &lRead8), PF_OK);
  EXPECT_EQ(lRead8.mValue.mInt, 8);
}

TEST_F(Mv1300Test, WindowAndSyncStopAtTheFirstRefusedWrite) {
  ASSERT_EQ(Open(), PF_OK);
  TakeCommands();
  mCamera.AddFault(VidletSerialFault::On("P 030 0E").Times(1).Refuse());
  PfWindow lWindow{8, 4, 64, 32};
  // The two bytes of a 16-bit write have their results joined by OR, so the refusal is expected in
  // that form.
  EXPECT_EQ(pfSetWOI(mHandle, &lWindow), PF_ERR_EEPROM_BUSY | PF_OK);
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("P 030 06").Times(1).Refuse());
  // Here a single register is written, so the refusal comes back as it is.
  EXPECT_EQ(pfSetSync(mHandle, 1), PF_ERR_EEPROM_BUSY);
  EXPECT_EQ(pfReadSync(mHandle), 0);  // 0x80 was not written after the refusal
  EXPECT_EQ(pfSetSync(mHandle, 1), PF_OK);
  EXPECT_EQ(pfReadSync(mHandle), 1);
  EXPECT_EQ(mCamera.GetControl(0) & 0xB0, 0xB0);
  EXPECT_EQ(pfSetSync(mHandle, 0), PF_OK);
  EXPECT_EQ(pfReadSync(mHandle), 0);
  EXPECT_EQ(mCamera.GetControl(0) & 0xB0, 0x10);
}

TEST_F(Mv1300Test, ResetDecodesTheControllerBlock) {
  ASSERT_EQ(Open(), PF_OK);
  EXPECT_EQ(pfReadReg(mHandle, 0x80), 0);  // nothing known before a reset
  // The value is planted in the model behind the library's back, so 0x24 below can come only from
  // the block printed by the reset.
  mCamera.SetControl(0x00, 0x99);          // the reset restores the power-on block
  EXPECT_EQ(pfResetCamera(mHandle), PF_OK);
  EXPECT_EQ(pfReadReg(mHandle, 0x80), 0x24);
  // 0x82 is the third byte of the block, which shows that decoding goes on beyond the first pair
  // and keeps its order.
  EXPECT_EQ(pfReadReg(mHandle, 0x82), 0x10);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  PfValue lBits{};
  ASSERT_EQ(pfGetProperty(mHandle, "ADCResolution", &lBits), PF_OK);
  // 0x24 has 0x04 in the resolution bits, so the property works after a reset without having been
  // written.
  EXPECT_EQ(lBits.mValue.mInt, 8);
  // A refused reset, and a block line that is none.
  mCamera.AddFault(VidletSerialFault::On("R").Times(1).ReplyWith("R\r01/00\r=>"));
  EXPECT_EQ(pfResetCamera(mHandle), PF_ERR_RETURN_CODE);
  // Both return codes report success this time, but "x" lacks the "=>" that DecodeBlock demands.
  mCamera.AddFault(VidletSerialFault::On("R").Times(1).ReplyWith("R\r00/00\rx\r00/00\rready\r=>"));
  EXPECT_EQ(pfResetCamera(mHandle), PF_ERR_RETURN_CODE);
}

TEST_F(Mv1300Test, LinePauseReadsBackInClockTicksAndLengthensTheRow) {
  SlowClock();
  ASSERT_EQ(Open(), PF_OK);
  PfValue lValue = IntValue(160);
  EXPECT_EQ(pfSetProperty(mHandle, "LinePause", &lValue), PF_OK);
  // 160 ticks are 10 units of 16, with no remainder, so the write is not reported as corrected.
  EXPECT_EQ(mCamera.GetRegister(0x05), 10);
  PfValue lRead{};
  ASSERT_EQ(pfGetProperty(mHandle, "LinePause", &lRead), PF_OK);
  EXPECT_EQ(lRead.mValue.mInt, 160);
  // The pause is added to each row: 1824 ticks, or 18.24 ms.
  EXPECT_FLOAT_EQ(pfGetJiffy(mHandle), (1664 + 160) * 10e-6f);
  PfValue lTooLong = IntValue(0x2000);
  // 0x2000 ticks would be 512 units. The register takes the largest value instead, and the caller
  // is told.
  EXPECT_EQ(pfSetProperty(mHandle, "LinePause", &lTooLong), PF_CORRECTED);
  EXPECT_EQ(mCamera.GetRegister(0x05), 0xFF);
}

TEST_F(Mv1300Test, FeaturesTheCameraLacksAnswerWithoutTraffic) {
  ASSERT_EQ(Open(), PF_OK);
  TakeCommands();
  EXPECT_EQ(pfSetBitMode(mHandle, 8), PF_ERR_UNSUPPORTED);
  EXPECT_EQ(pfReadCLKSrc(mHandle), 0);
  EXPECT_EQ(pfSetGain(mHandle, 1), PF_NOT_SUPPORTED);
  EXPECT_EQ(pfSelectLUT(mHandle, 0), PF_NOT_SUPPORTED);
  // Starting from 5 shows that the function clears its outputs even though it reports an error.
  int lLow = 5, lHigh = 5;
  float lPercent = 5.0f;
  EXPECT_EQ(pfReadLinLog2(mHandle, &lLow, &lHigh, &lPercent), PF_ERR_UNSUPPORTED);
  EXPECT_EQ(lLow + lHigh, 0);
  EXPECT_EQ(pfSetFrameTime(mHandle, 1.0f), PF_CORRECTED);
  EXPECT_EQ(pfCalcReadoutDelay(mHandle, 10, 10), 0.0f);
  EXPECT_TRUE(TakeCommands().empty());
  // Read after the check for silence, because the version is asked over the serial line.
  PfValue lVersion{};
  EXPECT_EQ(pfGetProperty(mHandle, "PICFirmwareVersion", &lVersion), PF_OK);
  EXPECT_FLOAT_EQ(lVersion.mValue.mFloat, 1.20f);
}

TEST(Mv1300ExportsTest, ExportsExactlyTheFortyFiveSharedNames) {
  // Pins the size of the expected set itself, so that a name lost from both the list and the
  // library is still noticed. Comparing whole sets then finds missing and surplus exports alike.
  ASSERT_EQ(kCommon.size(), 45u);
  EXPECT_EQ(ReadElfExports(PF_MV1300_LIBRARY), kCommon);
  // Libraries that export the same names can capture each other's calls when loaded into one
  // process; symbolic binding keeps a library's internal calls within itself.
  EXPECT_TRUE(ElfBindsSymbolically(PF_MV1300_LIBRARY));
}

}  // namespace

// Opening with good and unusable headers, closing, the reset, saving the settings and restoring
// the factory copy, with cancels and failures that leave the EEPROM's writes disabled.
#include <string>

#include "Mv1024TestSupport.h"
#include "VidletSerialFaults.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletMVD1024Camera;
using tbhardware::VidletSerialFault;

TEST_F(Mv1024Test, OpensAndReadsTheCameraDescription) {
  ASSERT_EQ(Open(), PF_OK);
  ASSERT_NE(mHandle, nullptr);
  // The handle points at a word-sized slot that a successful open leaves null, so it can be filled
  // in later without moving the rest of the record.
  EXPECT_EQ(*static_cast<void**>(mHandle), nullptr);  // the first word is left to a dispatcher
  PfValue lValue{};
  ASSERT_EQ(pfGetProperty(mHandle, "Resolution", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mArray[0], 1024);
  EXPECT_EQ(lValue.mValue.mArray[1], 1024);
  ASSERT_EQ(pfGetProperty(mHandle, "BitmodeFlags", &lValue), PF_OK);
  EXPECT_EQ(static_cast<uint32_t>(lValue.mValue.mInt), 0x80001201u);  // 8 bits with tables
  // 1 µs divided by 40 is 25 ns, one period of a 40 MHz clock.
  EXPECT_FLOAT_EQ(pfGetJiffy(mHandle), 1e-6f / 40.0f);
  ASSERT_EQ(pfGetProperty(mHandle, "Serial", &lValue), PF_OK);
  EXPECT_EQ(lValue.mValue.mInt, 12345);
  EXPECT_EQ(pfCloseCamera(mHandle), PF_OK);
  // A new handle on the same port shows that the close released it. Storing it in mHandle replaces
  // the closed handle, so the fixture's destructor closes the live one and not the old one a
  // second time.
  mHandle = pfInitCom(Port());
  EXPECT_NE(mHandle, nullptr);
}

// Headers the library cannot use still give a handle (result 2) with registers and EEPROM.
class Mv1024HeaderTest : public Mv1024Test, public ::testing::WithParamInterface<int> {
 protected:
  // The EEPROM size is fixed when the camera model is built, so case 0 has to choose its 4096
  // bytes here and not in the test body. The other cases keep 2048, which 11 address bits cover
  // exactly (0 to 2047).
  Mv1024HeaderTest() : Mv1024Test(GetParam() == 0 ? 4096 : 2048) { mPiped = true; }
};

TEST_P(Mv1024HeaderTest, UnusableHeadersOpenWithResultTwo) {
  // Each case starts from a usable header and spoils one thing, so a failure points to a single
  // check in the open.
  std::vector<UCHAR> lHeader = VidletMVD1024Camera::DefaultHeader();
  switch (GetParam()) {
    case 0: break;  // 4096 bytes: the header lies beyond the 11 address bits
    case 1: mCamera.SetEeprom(0, 7); break;
    case 2: lHeader[8] = 0x00; break;  // no sensor taps
    case 3: lHeader[6] = lHeader[7] = 0; break;  // no pixel clock
    case 4: lHeader[9] = 0x08; break;  // no camera taps
    case 5: lHeader[29] = 100; mCamera.SetHeader(lHeader, false); break;  // check fails, no old layout
  }
  // Only cases 2 to 4 still have a changed lHeader to store. Case 0 depends on the EEPROM size,
  // case 1 has changed its byte directly, and case 5 has already stored its header with a
  // different second argument.
  if (GetParam() >= 2 && GetParam() <= 4) mCamera.SetHeader(lHeader);
  ASSERT_EQ(Open(), PF_BAD_HEADER);
  ASSERT_NE(mHandle, nullptr);
  PfValue lValue{};
  EXPECT_EQ(pfGetProperty(mHandle, "PixelClock", &lValue), PF_ERR_HEADER);
  EXPECT_EQ(pfGetProperty(mHandle, "FirmwareVersion", &lValue), PF_ERR_HEADER);
  // Functions that return float carry an error as the code converted to float, hence the cast back
  // before comparing.
  EXPECT_EQ(static_cast<int>(pfReadExposureTime(mHandle)), PF_ERR_HEADER);
  EXPECT_EQ(static_cast<int>(pfCalcReadoutDelay(mHandle, 1024, 1024)), PF_ERR_HEADER);
  EXPECT_EQ(pfSetExposureTime(mHandle, 0.001f), PF_ERR_HEADER);
  EXPECT_EQ(pfSetFrameTime(mHandle, 0.01f), PF_ERR_HEADER);
  EXPECT_EQ(pfReadReg(mHandle, 6), 0);
  // The expected byte comes from the model because the stored header differs between the cases.
  EXPECT_EQ(pfReadEeprom(mHandle, 1), mCamera.GetEeprom(1));
  EXPECT_EQ(pfSaveConfig(mHandle), PF_ERR_HEADER);  // no bank base to save to
  EXPECT_EQ(pfCloseCamera(mHandle), PF_OK);
  mHandle = pfInitCom(Port());
  EXPECT_NE(mHandle, nullptr);
}
// Range leaves out its end, so this runs 0 to 5. A new case in the switch needs a higher end here,
// or it is not run.
INSTANTIATE_TEST_SUITE_P(Headers, Mv1024HeaderTest, ::testing::Range(0, 6));

TEST_F(Mv1024Test, FailedOpensGiveTheirErrorAndNoHandle) {
  EXPECT_EQ(pfOpenCamera(0, &mHandle), PF_ERR_PORT);
  EXPECT_EQ(pfInitCom(0), nullptr);
  EXPECT_EQ(pfOpenCameraRaw(-1), nullptr);
  // The fault has no Times limit, so it lasts until ClearFaults and makes both the open and the
  // pfInitCom below fail.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{}).NoAnswer());
  EXPECT_EQ(Open(), PF_ERR_TIMEOUT);
  EXPECT_EQ(mHandle, nullptr);
  EXPECT_EQ(pfInitCom(Port()), nullptr);
  mCamera.ClearFaults();
  EXPECT_EQ(Open(), PF_OK);  // the failed opens closed their ports
}

TEST_F(Mv1024PipedTest, ResetBringsBackTheSavedSettingsAndEmptiesTheCache) {
  ASSERT_EQ(Open(), PF_OK);
  EXPECT_EQ(pfWriteReg(mHandle, 15, 0x99), PF_OK);
  EXPECT_EQ(pfReadReg(mHandle, 15), 0x99);
  EXPECT_EQ(pfResetCamera(mHandle), PF_OK);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  // 0xE8 is the saved setting. A cache entry that outlived the reset would still answer 0x99 here.
  EXPECT_EQ(pfReadReg(mHandle, 15), 0xE8);
  EXPECT_EQ(mCamera.GetRegister(14), 0);
}

TEST_F(Mv1024PipedTest, SaveWritesRegistersBanksAndTheSkimDefault) {
  ASSERT_EQ(Open(), PF_OK);
  ProgressLog::Reset();
  pfSetFeedback(mHandle, ProgressLog::Record);
  EXPECT_EQ(pfWriteReg(mHandle, 7, 0x20), PF_OK);
  EXPECT_EQ(pfWriteReg(mHandle, 33, 0x44), PF_OK);
  // Set in the model directly, without the library seeing it, so the save can only get 0x03 by
  // reading the bank from the camera.
  mCamera.SetBankRegister(4, 63, 0x03);
  EXPECT_EQ(pfSaveConfig(mHandle), PF_OK);
  EXPECT_EQ(mCamera.GetEeprom(2), 0x20);
  // Registers from 12 on are saved from address 53, so register 33 lands at 53 + 33 - 12 = 74.
  EXPECT_EQ(mCamera.GetEeprom(53 + 33 - 12), 0x44);
  // Each bank takes 16 bytes from address 93, and register 63 is the last of its bank: 93 + 4 * 16
  // + 15 = 172.
  EXPECT_EQ(mCamera.GetEeprom(93 + 4 * 16 + 15), 0x03);
  // The word is stored low byte first: 0x40 at address 37 and 0x31 at 38.
  EXPECT_EQ(mCamera.GetEeprom(37) | (mCamera.GetEeprom(38) << 8), 0x3140);
  EXPECT_FALSE(mCamera.IsEepromWritable());
  std::vector<int> lExpected;
  // Gives 0, 2, 4 up to 46 for the first 24 calls; the five numbers below follow. The whole
  // sequence is compared, so an extra, missing or reordered callback fails the test.
  for (int lIndex = 0; lIndex < 24; ++lIndex) lExpected.push_back(lIndex * 2);
  for (int lProgress : {56, 66, 76, 86, 99}) lExpected.push_back(lProgress);
  EXPECT_EQ(ProgressLog::Seen(), lExpected);
}

TEST_F(Mv1024PipedTest, SaveAndRestoreDisableWritesOnEveryWayOut) {
  ASSERT_EQ(Open(), PF_OK);
  pfSetFeedback(mHandle, ProgressLog::Record);
  struct Case {
    const char* mWhat;
    bool mRestore;
    // The callback asks for a cancel from this progress number on; -1 lets the call run through.
    // With 10 the save stops at its sixth callback (0, 2, 4, 6, 8, 10), and 56 is the first number
    // after the run of even ones.
    int mCancelAt;
    // EEPROM address from which writes fail, -1 for none. 93 is where the bank bytes begin, so the
    // registers before them are still saved.
    int mFailFrom;
    bool mSilentSkim;
    int mResult;
  };
  const Case lCases[] = {
      {"save cancelled", false, 10, -1, false, PF_ERR_CANCELLED},
      {"save cancelled in the banks", false, 56, -1, false, PF_ERR_CANCELLED},
      {"save failing in the banks", false, -1, 93, false, PF_ERR_NOT_ACKNOWLEDGED},
      {"save with register 7 silent", false, -1, -1, true, PF_ERR_TIMEOUT},
      {"restore cancelled at once", true, 0, -1, false, PF_ERR_CANCELLED},
      {"restore failing", true, -1, 5, false, PF_ERR_NOT_ACKNOWLEDGED},
  };
  for (const Case& lCase : lCases) {
    ProgressLog::Reset(lCase.mCancelAt);
    mCamera.ClearFaults();
    mCamera.FailEepromWritesFrom(lCase.mFailFrom);
    // A register read sends just the register number, so silence on 0x07 stops the save when it
    // reads register 7.
    if (lCase.mSilentSkim) mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x07}).NoAnswer());
    // Address 512 holds the first byte of the factory copy. It is set to differ from byte 0, and
    // both are set again for each case because a restore overwrites byte 0.
    mCamera.SetEeprom(512, 0x7E);
    mCamera.SetEeprom(0, 6);
    EXPECT_EQ(lCase.mRestore ? pfRestoreDefault(mHandle) : pfSaveConfig(mHandle), lCase.mResult) << lCase.mWhat;
    mCamera.ClearFaults();
    EXPECT_FALSE(mCamera.IsEepromWritable()) << lCase.mWhat;
    // The callback for 0 comes after the first byte is copied, so even an immediate cancel leaves
    // that byte changed.
    if (lCase.mRestore && lCase.mCancelAt == 0) {
      EXPECT_EQ(mCamera.GetEeprom(0), 0x7E) << "one byte copied";
      EXPECT_EQ(ProgressLog::Seen(), std::vector<int>{0});
    }
  }
  mCamera.FailEepromWritesFrom(-1);
}

}  // namespace

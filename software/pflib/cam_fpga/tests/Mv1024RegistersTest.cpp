// The register protocol: the bytes of reads and writes, every acknowledgement case, the cache,
// and the EEPROM behind the registers.
#include <string>

#include "Mv1024TestSupport.h"
#include "VidletSerialFaults.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kMillisecond;

TEST_F(Mv1024Test, WritesSendThreeBytesAndReadsOne) {
  OpenRaw();
  ASSERT_NE(mHandle, nullptr);
  EXPECT_EQ(pfWriteReg(mHandle, 14, 1), PF_OK);
  // A write is 0x40 plus the register, 0x80 plus the low four bits of the value, then 0xC0 plus
  // the high four bits. For 0xA5 to register 6 that gives 0x46, 0x85, 0xCA.
  EXPECT_EQ(TakeSent(), (VidletBytes{0x4E, 0x81, 0xC0}));
  EXPECT_EQ(pfWriteReg(mHandle, 6, 0xA5), PF_OK);
  EXPECT_EQ(TakeSent(), (VidletBytes{0x46, 0x85, 0xCA}));
  EXPECT_EQ(pfReadReg(mHandle, 6), 0xA5);
  EXPECT_EQ(TakeSent(), VidletBytes{0x06});
  EXPECT_EQ(pfWriteReg(mHandle, 14, 0), PF_OK);  // hold off: registers 8 and 9 take DAC words again
  // Drops the bytes of the hold write, so the next check sees the DAC traffic alone.
  TakeSent();
  EXPECT_EQ(pfSetDAC(mHandle, 4, 0x5000), PF_OK);  // the DAC word 0x3140, low byte first
  // 0x5000 >> 6 is 0x140, the low part of the word 0x3140. Register 8 takes 0x40 (0x48, 0x80,
  // 0xC4) and register 9 takes 0x31 (0x49, 0x81, 0xC3).
  EXPECT_EQ(TakeSent(), (VidletBytes{0x48, 0x80, 0xC4, 0x49, 0x81, 0xC3}));
  EXPECT_EQ(mCamera.GetDacLevel(4), 0x5000 >> 6);
}

TEST_F(Mv1024Test, AcknowledgementCases) {
  struct Case {
    const char* mWhat;
    // Preset into register 5, the link status. When a write is answered with 0x18, this value
    // decides the result: 2 means no such register, 1 a serial error, and 0 lets the write count
    // as accepted.
    int mLinkStatus;
    VidletSerialFault mFault;
    int mResult;
    UCHAR mLinkAfter;
  };
  // The third byte of a write of 0xA5 to register 7 is 0xCA.
  const Case lCases[] = {
      {"accepted", 0, VidletSerialFault::On(VidletBytes{0x99}).NoAnswer(), PF_OK, 0},
      {"refused", 0, VidletSerialFault::On(VidletBytes{0xCA}).Refuse().Times(1), PF_ERR_NOT_ACKNOWLEDGED, 0},
      {"attention, no such register", 2, VidletSerialFault::On(VidletBytes{0xCA}).ReplyWith(VidletBytes{0x18}).Times(1),
       PF_ERR_INVALID_REGISTER, 0},
      {"attention, serial error", 1, VidletSerialFault::On(VidletBytes{0xCA}).ReplyWith(VidletBytes{0x18}).Times(1),
       PF_ERR_COMMUNICATION, 0},
      {"attention, status clear", 0, VidletSerialFault::On(VidletBytes{0xCA}).ReplyWith(VidletBytes{0x18}).Times(1), PF_OK, 0},
      {"another byte", 0, VidletSerialFault::On(VidletBytes{0xCA}).ReplyWith(VidletBytes{0x42}).Times(1), PF_ERR_RETURN_CODE, 0},
      {"silence", 0, VidletSerialFault::On(VidletBytes{0x47}).NoAnswer().Times(1), PF_ERR_TIMEOUT, 0},
  };
  OpenRaw();
  // The write sends 0x47, 0x85, 0xCA. The fault of the accepted case waits for 0x99, which is not
  // among them, so it stays idle.
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.SetRegister(5, static_cast<UCHAR>(lCase.mLinkStatus));
    mCamera.AddFault(lCase.mFault);
    TakeSent();
    EXPECT_EQ(pfWriteReg(mHandle, 7, 0xA5), lCase.mResult) << lCase.mWhat;
    EXPECT_EQ(mCamera.GetRegister(5), lCase.mLinkAfter) << lCase.mWhat;
    if (std::string(lCase.mWhat) == "silence") {
      // The write waits for an answer to its first byte before sending the value, and it is not
      // repeated after a timeout.
      EXPECT_EQ(TakeSent(), VidletBytes{0x47});  // no byte after the first
    }
  }
}

TEST_F(Mv1024Test, EndlessAttentionEndsWithoutDescending) {
  OpenRaw();
  for (const UCHAR lStatus : {UCHAR{1}, UCHAR{2}}) {
    mCamera.SetRegister(5, lStatus);
    // Now the write that clears register 5 is answered with 0x18 as well. Handling that like the
    // first attention would read and clear the status again without end.
    mCamera.SetWriteAnswer(0x18);
    TakeSent();
    // Status 2 also ends as a communication error here, unlike in AcknowledgementCases, because
    // the clearing write fails.
    EXPECT_EQ(pfWriteReg(mHandle, 7, 1), PF_ERR_COMMUNICATION) << int(lStatus);
    // The write's first byte, the status read, the clearing write's first byte: nothing more.
    EXPECT_EQ(TakeSent(), (VidletBytes{0x47, 0x05, 0x45})) << int(lStatus);
  }
}

TEST_F(Mv1024Test, SilentCameraTimesOutAfterThreeReadAttempts) {
  OpenRaw();
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x06}).NoAnswer());
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(pfReadReg(mHandle, 6), PF_ERR_TIMEOUT);
  // The three attempts together take at least 300 ms, measured on the virtual clock.
  EXPECT_GE(Clock::Now() - lStart, 300 * kMillisecond);
  EXPECT_EQ(TakeSent(), (VidletBytes{0x06, 0x06, 0x06}));
}

TEST_F(Mv1024Test, CacheAnswersTheTimingRegistersWithoutTraffic) {
  OpenRaw();
  EXPECT_EQ(pfWriteReg(mHandle, 20, 0x12), PF_OK);
  TakeSent();
  EXPECT_EQ(pfReadReg(mHandle, 20), 0x12);
  // Only the low 6 bits reach the camera, and only they pick the cache entry.
  EXPECT_EQ(pfReadReg(mHandle, 20 + 64), 0x12);
  EXPECT_EQ(pfReadReg(mHandle, 16), 0x03);  // read once, then cached
  // Covers all reads since the last TakeSent: both reads of register 20 came from the cache, and
  // only register 16 (0x10) was sent.
  EXPECT_EQ(TakeSent(), VidletBytes{0x10});
  EXPECT_EQ(pfReadReg(mHandle, 16), 0x03);
  EXPECT_EQ(TakeSent(), VidletBytes{});
  EXPECT_EQ(pfReadReg(mHandle, 6 + 64), 0);  // register 6 is never cached
  EXPECT_EQ(pfReadReg(mHandle, 6), 0);
  // 6 + 64 = 70 keeps 6 in its low 6 bits, so both reads send 0x06.
  EXPECT_EQ(TakeSent(), (VidletBytes{0x06, 0x06}));
  // A failing write keeps the cached value.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x54}).Refuse().Times(1));
  EXPECT_EQ(pfWriteReg(mHandle, 20, 0x34), PF_ERR_NOT_ACKNOWLEDGED);
  // Still the value of the last accepted write; storing 0x34 before the acknowledgement would make
  // the cache disagree with the camera.
  EXPECT_EQ(pfReadReg(mHandle, 20), 0x12);
}

TEST_F(Mv1024Test, EepromThroughTheRegisters) {
  OpenRaw();
  mCamera.SetEeprom(2047, 0x5A);
  EXPECT_EQ(pfReadEeprom(mHandle, 2048), PF_ERR_OUT_OF_RANGE);
  EXPECT_EQ(pfWriteEeprom(mHandle, 2048, 1), PF_ERR_OUT_OF_RANGE);
  // The range check comes before any traffic, so an address past 2047 does not disturb the address
  // registers.
  EXPECT_EQ(TakeSent(), VidletBytes{});
  EXPECT_EQ(pfReadEeprom(mHandle, 2047), 0x5A);
  // Address 2047 is 0x7FF. Register 1 takes the low byte 0xFF, register 2 takes 0x17 with the top
  // three address bits in its low bits, register 3 takes 0, and the read of register 0 fetches the
  // byte.
  EXPECT_EQ(TakeSent(), (VidletBytes{0x41, 0x8F, 0xCF, 0x42, 0x87, 0xC1, 0x43, 0x80, 0xC0, 0x00}));
  EXPECT_EQ(pfWriteEeprom(mHandle, 300, 0x11), PF_ERR_NOT_ACKNOWLEDGED);  // writes disabled
  EXPECT_EQ(pfSetEepromWEnable(mHandle), PF_OK);
  EXPECT_TRUE(mCamera.IsEepromWritable());
  EXPECT_EQ(pfWriteEeprom(mHandle, 300, 0x11), PF_OK);
  EXPECT_EQ(mCamera.GetEeprom(300), 0x11);
  EXPECT_EQ(pfSetEepromWDisable(mHandle), PF_OK);
  EXPECT_FALSE(mCamera.IsEepromWritable());
  mCamera.SetEepromStuckBusy(true);
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(pfWriteEeprom(mHandle, 300, 0x22), PF_ERR_EEPROM_BUSY);
  EXPECT_GE(Clock::Now() - lStart, 150 * kMillisecond);
  // Switching the write enable also needs an idle EEPROM, so it gives the same busy error as a
  // write.
  EXPECT_EQ(pfEepromWriteEnable(mHandle, 1), PF_ERR_EEPROM_BUSY);
  EXPECT_EQ(mCamera.GetEeprom(300), 0x11);
}

}  // namespace

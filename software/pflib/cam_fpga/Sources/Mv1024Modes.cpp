// Single-bit switches, skim, bit modes, DAC voltages and the LinLog and LinLog2 responses.
#include <initializer_list>

#include "Mv1024Camera.h"

namespace {

// Setters read a register, change their own bits and write it back, so the neighbouring settings
// in the same byte survive. Register 6 is the busiest: it carries the bit mode field and both
// response bits, and MV_FLAG_LINLOG2 in the record mirrors its bit 0x20. SwitchLinLog2 keeps the
// two in step, and pfSetDAC depends on that to know when it must pause LinLog2. The response
// setters first switch the mode, then write voltages through DAC 4 or bank 0, and pfSetLinLog2 and
// pfSetLinLog2Ex finish with the time in registers 18 to 20.
constexpr int MODE = 6;
constexpr int LINLOG2_ON = 0x20;
constexpr int LINLOG_ON = 0x80;
constexpr int BIT_MODE_FIELD = 0x0C;
constexpr int LINLOG_DAC = 4;

// The cast turns negative values into large ones, so one comparison refuses everything but 0 and
// 1. The refusal code is a parameter because the public setters report a bad value differently.
int SetSwitch(PfHandle aHandle, int aRegister, unsigned aBit, int aValue, int aRefusal) {
  if (static_cast<unsigned>(aValue) >= 2) return aRefusal;
  return pfSetFlag(aHandle, aRegister, aBit, static_cast<unsigned>(aValue));
}

// The mode a bit-mode field stands for on a camera of aDepth bits; -1 for none.
int ModeOfField(int aDepth, int aField) {
  switch (aField) {
    case 0x00: return 0;
    case 0x0C: return 31;
    case 0x04: return aDepth == 8 ? 9 : aDepth == 10 ? 12 : -1;
    // The caller masks with 0x0C, so only 0x08 arrives here. Fields 0x04 and 0x08 swap meaning
    // with the depth: mode 12 is 0x08 on an 8-bit camera and 0x04 on a 10-bit one, matching
    // pfSetBitMode.
    default: return aDepth == 8 ? 12 : aDepth == 10 ? 2 : -1;
  }
}

int SwitchLinLog2(PfHandle aHandle, bool aOn) {
  const int lMode = pfReadReg(aHandle, MODE);
  if (lMode < 0) return lMode;
  // LinLog is cleared in a write of its own before bit 0x20 changes. Switching off from 0xA3
  // writes 0x23, then 0x03.
  int lResult = pfWriteReg(aHandle, MODE, lMode & ~LINLOG_ON);
  if (lResult != PF_OK) return lResult;
  lResult = pfWriteReg(aHandle, MODE, aOn ? (lMode & ~LINLOG_ON) | LINLOG2_ON : lMode & ~(LINLOG_ON | LINLOG2_ON));
  if (lResult != PF_OK) return lResult;
  // The flag changes only after both writes were acknowledged, so a failure leaves it as it was.
  uint32_t& lFlags = MvOf(aHandle).mCommon.mFlags;
  lFlags = aOn ? lFlags | MV_FLAG_LINLOG2 : lFlags & ~MV_FLAG_LINLOG2;
  return PF_OK;
}

int WriteLinLog2Voltages(PfHandle aHandle, int aLow, int aHigh) {
  // Registers 52 and 56 are banked and the voltages belong to bank 0. Both words carry the number
  // of DAC 4.
  int lResult = pfWriteReg(aHandle, 47, 0);
  if (lResult == PF_OK) lResult = MvWrite16(aHandle, 56, static_cast<int>(MvDacWord(LINLOG_DAC, static_cast<unsigned>(aLow))));
  if (lResult == PF_OK) lResult = MvWrite16(aHandle, 52, static_cast<int>(MvDacWord(LINLOG_DAC, static_cast<unsigned>(aHigh))));
  return lResult;
}

// The range checks of the LinLog2 setters: 1 when a value had to be brought into range.
int CheckLinLog2(int& aLow, int& aHigh, float& aPercent) {
  int lResult = PF_OK;
  // The self-comparison catches NaN, which the next line turns into 0, since NaN is not above 100.
  // So 130 becomes 100, while -5 and NaN become 0. The arguments are references, so the callers go
  // on with the corrected values.
  if (aPercent > 100.0f || aPercent < 0.0f || !(aPercent == aPercent)) {
    aPercent = aPercent > 100.0f ? 100.0f : 0.0f;
    lResult = PF_CORRECTED;
  }
  for (int* lLevel : {&aLow, &aHigh}) {
    if (*lLevel > 0xFFFF || *lLevel < 0) {
      *lLevel = *lLevel < 0 ? 0 : 0xFFFF;
      lResult = PF_CORRECTED;
    }
  }
  return lResult;
}

}  // namespace

int pfSetFlag(PfHandle aHandle, int aRegister, unsigned aBit, unsigned aValue) {
  if (aBit >= 8 || aValue > 1) return PF_ERR_ARGUMENT;
  return MvChangeBit(aHandle, aRegister, aBit, aValue != 0);
}

int pfReadFlag(PfHandle aHandle, int aRegister, unsigned aBit) {
  if (aBit >= 8) return PF_ERR_INVALID_VALUE;
  const int lValue = pfReadReg(aHandle, aRegister);
  return lValue < 0 ? lValue : (lValue >> aBit) & 1;
}

int pfSetSync(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, 12, 0, aValue, PF_ERR_INVALID_VALUE); }
int pfReadSync(PfHandle aHandle) { return pfReadFlag(aHandle, 12, 0); }
int pfSetCFR(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, 12, 1, aValue, PF_ERR_INVALID_VALUE); }
int pfReadCFR(PfHandle aHandle) { return pfReadFlag(aHandle, 12, 1); }
int pfSetFlipImage(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, 12, 2, aValue, PF_ERR_ARGUMENT); }
int pfReadFlipImage(PfHandle aHandle) { return pfReadFlag(aHandle, 12, 2); }
int pfSetLVDSClkInv(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, MODE, 1, aValue, PF_ERR_INVALID_VALUE); }
int pfReadLVDSClkInv(PfHandle aHandle) { return pfReadFlag(aHandle, MODE, 1); }
int pfSetCLKSrc(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, 13, 7, aValue, PF_ERR_ARGUMENT); }
int pfReadCLKSrc(PfHandle aHandle) { return pfReadFlag(aHandle, 13, 7); }
// Gain shares register 7 with the two skim bits, which the bit change leaves alone.
int pfSetGain(PfHandle aHandle, int aValue) { return SetSwitch(aHandle, 7, 7, aValue, PF_ERR_INVALID_VALUE); }
int pfReadGain(PfHandle aHandle) { return pfReadFlag(aHandle, 7, 7); }

int pfSetSkim(PfHandle aHandle, int aMode) {
  // The mode is checked before DAC 4 changes.
  if (aMode < 0 || aMode > 2) return PF_ERR_INVALID_VALUE;
  // Both registers are read before anything is written, so a failed read leaves the camera
  // unchanged.
  const int lMode = pfReadReg(aHandle, MODE);
  if (lMode < 0) return lMode;
  const int lSkim = pfReadReg(aHandle, 7);
  if (lSkim < 0) return lSkim;
  // DAC 4 also sets the LinLog level. While either response is on, the level belongs to it and
  // only the skim bits change.
  if ((lMode & (LINLOG2_ON | LINLOG_ON)) == 0) {
    const int lResult = pfSetDAC(aHandle, LINLOG_DAC, aMode == 0 ? 0 : 0x5000);
    if (lResult != PF_OK) return lResult;
  }
  const int lBits[] = {0x00, 0x20, 0x40};
  return pfWriteReg(aHandle, 7, (lSkim & ~0x60) | lBits[aMode]);
}

int pfReadSkim(PfHandle aHandle) {
  const int lSkim = pfReadReg(aHandle, 7);
  // Bit 5 counts 1 and bit 6 counts 2, the reverse of the table in pfSetSkim. Both bits set read
  // as 3, a value pfSetSkim refuses.
  return lSkim < 0 ? lSkim : ((lSkim >> 5) & 1) + 2 * ((lSkim >> 6) & 1);
}

int pfSetBitMode(PfHandle aHandle, int aMode) {
  const int lRegister = pfReadReg(aHandle, MODE);
  if (lRegister < 0) return lRegister;
  const int lDepth = MvOf(aHandle).mMaxBitDepth;
  int lField = 0;
  // Modes 2 and 9 exist at one depth only, and mode 12 has a different field at each. A refusal
  // returns before any write.
  switch (aMode) {
    case 0: lField = 0x00; break;
    case 31: lField = 0x0C; break;
    case 2:
      if (lDepth != 10) return PF_ERR_UNSUPPORTED;
      lField = 0x08;
      break;
    case 9:
      if (lDepth != 8) return PF_ERR_UNSUPPORTED;
      lField = 0x04;
      break;
    case 12:
      if (lDepth != 8 && lDepth != 10) return PF_ERR_UNSUPPORTED;
      lField = lDepth == 8 ? 0x08 : 0x04;
      break;
    default: return PF_ERR_UNSUPPORTED;
  }
  // Only bits 2 and 3 change: mode 12 on a 10-bit camera turns 0x83 into 0x87.
  return pfWriteReg(aHandle, MODE, (lRegister & ~BIT_MODE_FIELD) | lField);
}

int pfReadBitMode(PfHandle aHandle) {
  const int lRegister = pfReadReg(aHandle, MODE);
  if (lRegister < 0) return lRegister;
  const int lMode = ModeOfField(MvOf(aHandle).mMaxBitDepth, lRegister & BIT_MODE_FIELD);
  // A field with no mode at this depth gets a proper error code, as -1 is only an internal marker.
  return lMode < 0 ? PF_ERR_INVALID_VALUE : lMode;
}

int pfSetADCResolution(PfHandle aHandle, int aBits) {
  if (aBits != 8 && aBits != 10) return PF_ERR_INVALID_VALUE;
  // Mode 0 is accepted at any depth, but mode 2 is refused unless the camera has 10 bits.
  return pfSetBitMode(aHandle, aBits == 8 ? 0 : 2);
}

int pfReadADCResolution(PfHandle aHandle) {
  const int lMode = pfReadBitMode(aHandle);
  // Other modes and errors pass through unchanged, so a result of 12 is a mode number, not a
  // resolution.
  return lMode == 0 ? 8 : lMode == 2 ? 10 : lMode;
}

int pfSetLUT(PfHandle aHandle, int aValue) {
  switch (aValue) {
    case 0: return pfSetBitMode(aHandle, 0);
    case 1: return pfSetBitMode(aHandle, 12);
    case 255: return pfSetBitMode(aHandle, 31);
    default: return PF_ERR_UNKNOWN_CASE;
  }
}

int pfSetDAC(PfHandle aHandle, unsigned aDac, unsigned aLevel) {
  // aDac is unsigned, so a negative argument also ends here.
  if (aDac >= 8) return PF_ERR_OUT_OF_RANGE;
  if (aLevel >= 0x10000) return PF_ERR_INVALID_VALUE;
  // LinLog2 is off while the DAC changes.
  const bool lLinLog2 = (MvOf(aHandle).mCommon.mFlags & MV_FLAG_LINLOG2) != 0;
  int lMode = 0;
  if (lLinLog2) {
    lMode = pfReadReg(aHandle, MODE);
    if (lMode < 0) return lMode;
    // Only the register changes; the record's flag stays set because LinLog2 comes back below.
    const int lOff = pfWriteReg(aHandle, MODE, lMode & ~LINLOG2_ON);
    if (lOff != PF_OK) return lOff;
  }
  const unsigned lWord = MvDacWord(aDac, aLevel);
  int lResult = pfWriteReg(aHandle, 8, static_cast<int>(lWord & 0xFF));
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 9, static_cast<int>(lWord >> 8));
  // Restores the saved mode even when a DAC write failed, so that a failure does not leave LinLog2
  // off. The result returned is that of the DAC writes.
  if (lLinLog2) pfWriteReg(aHandle, MODE, lMode);
  return lResult;
}

int pfReadDACDefaults(PfHandle aHandle, int aDac) {
  if (aDac < 0 || aDac >= 8) return PF_ERR_OUT_OF_RANGE;
  const int lWord = MvReadEepromWord(aHandle, 21u + 4u * static_cast<unsigned>(aDac));
  // The level is held in ten bits and scaled back to 16: 0x140 becomes 0x5000. Results are
  // therefore multiples of 64.
  return lWord < 0 ? lWord : (lWord & 0x3FF) << 6;
}

int pfSetLinLog(PfHandle aHandle, int aLevel) {
  // Clears both response bits and the flag, so pfSetDAC below does not toggle LinLog2. Register 6
  // is then read again because this call changed it.
  int lResult = SwitchLinLog2(aHandle, false);
  if (lResult != PF_OK) return lResult;
  const int lMode = pfReadReg(aHandle, MODE);
  if (lMode < 0) return lMode;
  if (aLevel != 0) {
    lResult = pfWriteReg(aHandle, MODE, lMode | LINLOG_ON);
    // The level is cut to 16 bits and not refused: 0x12345 is set as 0x2345.
    return lResult != PF_OK ? lResult : pfSetDAC(aHandle, LINLOG_DAC, static_cast<unsigned>(aLevel) & 0xFFFF);
  }
  const int lSkim = pfReadReg(aHandle, 7);
  if (lSkim < 0) return lSkim;
  // With LinLog off, DAC 4 returns to the level skim needs: 0x5000 while a skim bit is set,
  // otherwise 0, as in pfSetSkim.
  unsigned lLevel = 0x5000;
  if ((lSkim & 0x60) == 0) {
    lLevel = 0;
    if ((lResult = pfWriteReg(aHandle, MODE, lMode & ~(LINLOG_ON | LINLOG2_ON))) != PF_OK) return lResult;
  }
  if ((lResult = pfWriteReg(aHandle, MODE, lMode & ~LINLOG_ON)) != PF_OK) return lResult;
  if ((lResult = pfWriteReg(aHandle, MODE, lMode & ~(LINLOG_ON | LINLOG2_ON))) != PF_OK) return lResult;
  return pfSetDAC(aHandle, LINLOG_DAC, lLevel);
}

int pfReadLinLog(PfHandle aHandle) { return pfReadDACDefaults(aHandle, LINLOG_DAC); }

int pfSetLinLog2(PfHandle aHandle, int aLow, int aHigh, float aPercent) {
  const int lExposure = MvRead24(aHandle, 15);
  if (lExposure < 0) return lExposure;
  int lResult = PF_OK;
  int lLinLog2Time = lExposure;
  // Exactly 0 percent means plain LinLog with aLow as its level; aHigh is unused and the time is
  // the full exposure. A negative percentage takes the other branch and is clamped to 0 there.
  if (aPercent == 0.0f) {
    const int lLinLog = pfSetLinLog(aHandle, aLow);
    if (lLinLog != PF_OK) return lLinLog;
  } else {
    lResult = CheckLinLog2(aLow, aHigh, aPercent);
    int lStep = SwitchLinLog2(aHandle, true);
    if (lStep == PF_OK) lStep = WriteLinLog2Voltages(aHandle, aLow, aHigh);
    if (lStep != PF_OK) return lStep;
    // An exposure of 1000 with 25 percent gives 1000 - 250 = 750.
    lLinLog2Time = lExposure - static_cast<int>(aPercent / 100.0f * static_cast<float>(lExposure));
  }
  const int lWritten = MvWrite24(aHandle, 18, lLinLog2Time);
  // A failed write outranks the notice that values were corrected.
  return lWritten != PF_OK ? lWritten : lResult;
}

int pfSetLinLog2Ex(PfHandle aHandle, int aLow, int aHigh, float aTime, float aPercent) {
  // The clock period is a divisor below, so this check comes before any change to the camera.
  if (!MvTimingUsable(aHandle)) return PF_ERR_HEADER;
  const int lResult = CheckLinLog2(aLow, aHigh, aPercent);
  int lStep = SwitchLinLog2(aHandle, true);
  if (lStep == PF_OK) lStep = WriteLinLog2Voltages(aHandle, aLow, aHigh);
  if (lStep != PF_OK) return lStep;
  // Starts from aTime, not from the exposure register. With a time of 0.01, 50 percent and a
  // period of 5e-8 this gives 100000 ticks.
  double lTicks = (1.0 - aPercent / 100.0) * aTime / MvOf(aHandle).mCommon.mClockPeriod;
  // Written as a negation so that NaN also becomes 0. With the upper limit, the result fits both
  // the cast to int and the three registers.
  if (!(lTicks >= 0)) lTicks = 0;
  if (lTicks > 0xFFFFFF) lTicks = 0xFFFFFF;
  const int lWritten = MvWrite24(aHandle, 18, static_cast<int>(lTicks));
  return lWritten != PF_OK ? lWritten : lResult;
}

int pfReadLinLog2(PfHandle aHandle, int* aLow, int* aHigh, float* aPercent) {
  if (aLow == nullptr || aHigh == nullptr || aPercent == nullptr) return PF_ERR_INVALID_VALUE;
  const int lMode = pfReadReg(aHandle, MODE);
  if (lMode < 0) return lMode;
  const int lResult = (lMode & (LINLOG2_ON | LINLOG_ON)) == (LINLOG2_ON | LINLOG_ON) ? 1 : 0;
  const int lExposure = MvRead24(aHandle, 15);
  if (lExposure < 0) return lExposure;
  const int lLinLog2Time = MvRead24(aHandle, 18);
  if (lLinLog2Time < 0) return lLinLog2Time;
  *aPercent = lExposure > 0 ? static_cast<float>(lExposure - lLinLog2Time) * 100.0f / static_cast<float>(lExposure) : 0.0f;
  // aPercent is already set at this point, while aLow and aHigh are set only after the last read.
  // A failure in between leaves them untouched.
  int lStep = pfWriteReg(aHandle, 47, 0);
  if (lStep != PF_OK) return lStep;
  const int lLow = MvRead16(aHandle, 56);
  if (lLow < 0) return lLow;
  const int lHigh = MvRead16(aHandle, 52);
  if (lHigh < 0) return lHigh;
  *aLow = (lLow & 0x3FF) << 6;
  *aHigh = (lHigh & 0x3FF) << 6;
  return lResult;
}

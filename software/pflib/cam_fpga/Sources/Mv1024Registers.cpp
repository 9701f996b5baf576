// The byte-coded register protocol: reads with a cache for the timing and window registers,
// writes acknowledged byte by byte, and the EEPROM behind registers 0-3.
#include "Mv1024Camera.h"
#include "Win32Clock.h"
#include "pfserial.h"

namespace {

// Register traffic comes down to ReadOnce and WriteOnce, which exchange single bytes over the
// serial link. Negative results are errors, which leaves 0 to 255 free for register values.
// Registers 15 to 32 are remembered in the record after a read or an acknowledged write, until
// MvResetCache forgets them. The EEPROM calls load data and address into registers 0 to 2 and then
// write register 3 to start the operation, so these steps must not be interleaved with other
// EEPROM calls. Before each write and each change of the write enable, BusyWait lets the previous
// operation finish.
constexpr UCHAR ACK = 0x06;
constexpr UCHAR NAK = 0x15;
constexpr UCHAR ATTENTION = 0x18;
constexpr int READ_ATTEMPTS = 3;
constexpr int EEPROM_WRITE_ATTEMPTS = 5;
constexpr int BUSY_READINGS = 15;
constexpr DWORD BUSY_SLEEP_MS = 10;
constexpr int LINK_STATUS = 5;

int ReadOnce(PfHandle aHandle, int aRegister) {
  Mv1024Record& lRecord = MvOf(aHandle);
  // Only the low 6 bits reach the camera, so they also pick the cache entry.
  const int lIndex = aRegister & 0x3F;
  // A filled entry is answered without any serial traffic.
  if (lRecord.mCacheState[lIndex] == MV_CACHE_FILLED) return lRecord.mCache[lIndex];
  const UCHAR lByte = static_cast<UCHAR>(lIndex);
  if (WriteCom(lRecord.mCommon.mSerial, &lByte, 1) != 1) return PF_ERR_TIMEOUT;
  UCHAR lValue = 0;
  const int lCount = ReadComWait(lRecord.mCommon.mSerial, &lValue, 1, MV_READ_WAIT_MS);
  if (lCount == 0) return PF_ERR_TIMEOUT;
  if (lCount != 1) return PF_ERR_COMMUNICATION;
  // Status, EEPROM data and the banked registers change without a write to their own number, so a
  // cached value would be wrong for them.
  if (lRecord.mCacheState[lIndex] != MV_NEVER_CACHED) {
    lRecord.mCache[lIndex] = lValue;
    lRecord.mCacheState[lIndex] = MV_CACHE_FILLED;
  }
  return lValue;
}

// One register write. A camera that asks for its link status (0x18) has register 5 read and
// cleared; the clearing write itself never asks again, so a camera that answers 0x18 to
// everything ends the write with -1023 instead of an endless descent.
int WriteOnce(PfHandle aHandle, int aRegister, int aValue, bool aClearing) {
  Mv1024Record& lRecord = MvOf(aHandle);
  const int lIndex = aRegister & 0x3F;
  // The top two bits tell the bytes apart: 01 for the register, 10 for the low half of the value,
  // 11 for the high half. Writing 0xA5 to register 47 sends 0x6F, 0x85, 0xCA.
  const UCHAR lBytes[3] = {static_cast<UCHAR>(lIndex | 0x40), static_cast<UCHAR>((aValue & 0x0F) | 0x80),
                           static_cast<UCHAR>(((aValue & 0xF0) >> 4) | 0xC0)};
  for (const UCHAR lByte : lBytes) {
    if (WriteCom(lRecord.mCommon.mSerial, &lByte, 1) != 1) return PF_ERR_COMMUNICATION;
    UCHAR lAnswer = 0;
    const int lCount = ReadComWait(lRecord.mCommon.mSerial, &lAnswer, 1, MV_READ_WAIT_MS);
    if (lCount == 0) return PF_ERR_TIMEOUT;
    if (lCount != 1) return PF_ERR_COMMUNICATION;
    if (lAnswer == ACK) continue;
    if (lAnswer == NAK) return PF_ERR_NOT_ACKNOWLEDGED;
    if (lAnswer != ATTENTION) return PF_ERR_RETURN_CODE;
    if (aClearing) return PF_ERR_COMMUNICATION;
    // Bit 1 of the status is reported as an invalid register and bit 0 as a communication error.
    // Either way the write counts as failed even when clearing succeeds, and repeating it is up to
    // the caller. With neither bit set the next byte is sent.
    const int lStatus = pfReadReg(aHandle, LINK_STATUS);
    if (lStatus < 0) return lStatus;
    if ((lStatus & 0x02) != 0) {
      const int lCleared = WriteOnce(aHandle, LINK_STATUS, 2, true);
      return lCleared != PF_OK ? lCleared : PF_ERR_INVALID_REGISTER;
    }
    if ((lStatus & 0x01) != 0) {
      const int lCleared = WriteOnce(aHandle, LINK_STATUS, 1, true);
      return lCleared != PF_OK ? lCleared : PF_ERR_COMMUNICATION;
    }
  }
  // Reached only when all three bytes got through, so a failed write does not put its value in the
  // cache.
  if (lRecord.mCacheState[lIndex] != MV_NEVER_CACHED) {
    lRecord.mCache[lIndex] = static_cast<uint8_t>(aValue);
    lRecord.mCacheState[lIndex] = MV_CACHE_FILLED;
  }
  return PF_OK;
}

// Polls bit 1 of register 4, where WaitForReset looks at bit 0. Fifteen busy readings with 10 ms
// after each allow at least 150 ms.
int BusyWait(PfHandle aHandle) {
  for (int lReading = 0; lReading < BUSY_READINGS; ++lReading) {
    const int lStatus = pfReadReg(aHandle, 4);
    if (lStatus < 0) return lStatus;
    if ((lStatus & 0x02) == 0) return PF_OK;
    Sleep(BUSY_SLEEP_MS);
  }
  return PF_ERR_EEPROM_BUSY;
}

// Used for registers 0 to 2, which only load data and address. The write to register 3 that starts
// the operation is made once.
int WriteWithAttempts(PfHandle aHandle, int aRegister, int aValue) {
  int lResult = PF_OK;
  for (int lAttempt = 0; lAttempt < EEPROM_WRITE_ATTEMPTS; ++lAttempt) {
    lResult = pfWriteReg(aHandle, aRegister, aValue);
    if (lResult == PF_OK) break;
  }
  return lResult;
}

}  // namespace

void MvResetCache(Mv1024Record& aRecord) {
  for (int lRegister = 0; lRegister < MV_REGISTERS; ++lRegister) {
    // The cached range includes the exposure in 15 to 17 and the LinLog2 time in 18 to 20. Both
    // new records and camera resets need this call.
    aRecord.mCacheState[lRegister] = lRegister >= 15 && lRegister <= 32 ? MV_CACHE_EMPTY : MV_NEVER_CACHED;
  }
}

int pfReadReg(PfHandle aHandle, int aRegister) {
  int lResult = PF_ERR_TIMEOUT;
  for (int lAttempt = 0; lAttempt < READ_ATTEMPTS; ++lAttempt) {
    lResult = ReadOnce(aHandle, aRegister);
    // Zero is a valid register value, so only negative results are tried again; the last error is
    // returned.
    if (lResult >= 0) break;
  }
  return lResult;
}

int pfWriteReg(PfHandle aHandle, int aRegister, int aValue) { return WriteOnce(aHandle, aRegister, aValue & 0xFF, false); }

int pfReadEeprom(PfHandle aHandle, unsigned aAddress) {
  if (aAddress >= MV_EEPROM_LIMIT) return PF_ERR_OUT_OF_RANGE;
  int lResult = pfWriteReg(aHandle, 1, static_cast<int>(aAddress & 0xFF));
  // Register 1 takes the low eight address bits and register 2 the upper three, with 0x10 marking
  // a read. Address 0x2A5 is sent as 0xA5 and 0x12.
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 2, static_cast<int>(((aAddress >> 8) & 7) | 0x10));
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 3, 0);
  return lResult != PF_OK ? lResult : pfReadReg(aHandle, 0);
}

int pfWriteEeprom(PfHandle aHandle, unsigned aAddress, unsigned aValue) {
  if (aAddress >= MV_EEPROM_LIMIT) return PF_ERR_OUT_OF_RANGE;
  // Any failure of the wait, even a communication error, is reported as busy.
  if (BusyWait(aHandle) != PF_OK) return PF_ERR_EEPROM_BUSY;
  int lResult = WriteWithAttempts(aHandle, 0, static_cast<int>(aValue & 0xFF));
  if (lResult == PF_OK) lResult = WriteWithAttempts(aHandle, 1, static_cast<int>(aAddress & 0xFF));
  // Here 0x08 marks a write, so address 0x2A5 gives 0x0A. Writes must have been enabled with
  // pfEepromWriteEnable before.
  if (lResult == PF_OK) lResult = WriteWithAttempts(aHandle, 2, static_cast<int>(((aAddress >> 8) & 7) | 0x08));
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 3, 0);
  return lResult;
}

int pfEepromWriteEnable(PfHandle aHandle, int aEnable) {
  // When disabling, this wait lets the last byte written finish first.
  int lResult = BusyWait(aHandle);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 2, aEnable != 0 ? 6 : 0);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 3, 0);
  return lResult;
}

int pfSetEepromWEnable(PfHandle aHandle) { return pfEepromWriteEnable(aHandle, 1); }
int pfSetEepromWDisable(PfHandle aHandle) { return pfEepromWriteEnable(aHandle, 0); }

int MvRead16(PfHandle aHandle, int aRegister) {
  const int lLow = pfReadReg(aHandle, aRegister);
  if (lLow < 0) return lLow;
  const int lHigh = pfReadReg(aHandle, aRegister + 1);
  // The low byte is in the lower register: 0x34 followed by 0x12 gives 0x1234.
  return lHigh < 0 ? lHigh : lLow | (lHigh << 8);
}

int MvRead24(PfHandle aHandle, int aRegister) {
  const int lLow = MvRead16(aHandle, aRegister);
  if (lLow < 0) return lLow;
  const int lHigh = pfReadReg(aHandle, aRegister + 2);
  // Three bytes never reach the sign bit of an int, so a negative result is still an error.
  return lHigh < 0 ? lHigh : lLow | (lHigh << 16);
}

int MvWrite16(PfHandle aHandle, int aRegister, int aValue) {
  const int lResult = pfWriteReg(aHandle, aRegister, aValue & 0xFF);
  // The halves are separate writes; if this one fails, the new low byte stays beside the old high
  // byte.
  return lResult != PF_OK ? lResult : pfWriteReg(aHandle, aRegister + 1, (aValue >> 8) & 0xFF);
}

int MvWrite24(PfHandle aHandle, int aRegister, int aValue) {
  const int lResult = MvWrite16(aHandle, aRegister, aValue);
  // Bits above the 24th are dropped without an error, so callers must limit the value first, as
  // pfSetLinLog2Ex does.
  return lResult != PF_OK ? lResult : pfWriteReg(aHandle, aRegister + 2, (aValue >> 16) & 0xFF);
}

int MvReadEepromWord(PfHandle aHandle, unsigned aAddress) {
  const int lLow = pfReadEeprom(aHandle, aAddress);
  if (lLow < 0) return lLow;
  const int lHigh = pfReadEeprom(aHandle, aAddress + 1);
  return lHigh < 0 ? lHigh : (lLow & 0xFF) | ((lHigh & 0xFF) << 8);
}

int MvWriteEepromWord(PfHandle aHandle, unsigned aAddress, unsigned aWord) {
  const int lResult = pfWriteEeprom(aHandle, aAddress, aWord & 0xFF);
  // A failure here leaves the word half written in the EEPROM.
  return lResult != PF_OK ? lResult : pfWriteEeprom(aHandle, aAddress + 1, (aWord >> 8) & 0xFF);
}

int MvReport(PfHandle aHandle, int aProgress) {
  const PfFeedback lFeedback = MvOf(aHandle).mCommon.mFeedback;
  // A non-zero answer asks the caller to cancel. Without a callback the work goes on.
  return lFeedback != nullptr ? lFeedback(aProgress) : 0;
}

int MvChangeBit(PfHandle aHandle, int aRegister, unsigned aBit, bool aValue) {
  const int lValue = pfReadReg(aHandle, aRegister);
  // Stops before the write, since an error code used as a register value would overwrite all eight
  // bits.
  if (lValue < 0) return lValue;
  const int lChanged = aValue ? lValue | (1 << aBit) : lValue & ~(1 << aBit);
  return pfWriteReg(aHandle, aRegister, lChanged);
}

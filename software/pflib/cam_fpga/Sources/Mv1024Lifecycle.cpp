// Opening, closing and resetting an MV-D1024 camera, saving its settings to the EEPROM and
// restoring the factory copy.
#include <new>

#include "Mv1024Camera.h"
#include "Win32Clock.h"
#include "pfserial.h"

namespace {

// Opening builds a camera handle in stages: a serial connection, a heap record, then the header
// and the camera data read through it; a negative result at any stage takes back what was built.
// pfCloseCamera is the counterpart that closes the connection and frees the record. The save and
// restore calls enable EEPROM writes first and, from then on, leave through EndWrites. A save
// relies on the bank base that ReadCameraData worked out at opening, while a restore copies fixed
// addresses and needs no header.
constexpr int SAVED_REGISTERS[] = {6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                   22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
constexpr int RESET_READINGS = 5;
constexpr DWORD RESET_SLEEP_MS = 200;
constexpr unsigned FACTORY_COPY = 512;

// Registers 6 and 7 go to addresses 1 and 2, and registers 12 to 33 to addresses 53 to 74. The
// formula holds only for SAVED_REGISTERS: register 8 would give 49, which is the default word of
// DAC 7.
unsigned SavedAddressOf(int aRegister) { return aRegister <= 7 ? static_cast<unsigned>(aRegister - 5) : static_cast<unsigned>(53 + aRegister - 12); }

// The cache states have to be set before the first register access, so this is done here for both
// ways of opening. On null the serial handle is still the caller's to close.
Mv1024Record* NewRecord(intptr_t aSerial) {
  Mv1024Record* lRecord = new (std::nothrow) Mv1024Record{};
  if (lRecord == nullptr) return nullptr;
  lRecord->mCommon.mSerial = aSerial;
  lRecord->mCommon.mFeedback = PfBuiltInFeedback;
  MvResetCache(*lRecord);
  return lRecord;
}

// Polls bit 0 of register 4, which is never cached, so each reading comes from the camera. Five
// busy readings with 200 ms after each give about one second before the wait fails.
int WaitForReset(PfHandle aHandle) {
  for (int lReading = 0; lReading < RESET_READINGS; ++lReading) {
    const int lStatus = pfReadReg(aHandle, 4);
    if (lStatus < 0) return lStatus;
    if ((lStatus & 0x01) == 0) return PF_OK;
    Sleep(RESET_SLEEP_MS);
  }
  return PF_ERR_EEPROM_BUSY;
}

// What the open learns beyond the header: the bank base, taps, clock, flags and bit modes.
// PF_BAD_HEADER for a header whose taps or pixel clock give no usable timing.
int ReadCameraData(PfHandle aHandle) {
  Mv1024Record& lRecord = MvOf(aHandle);
  int32_t lType = 0, lFirmware = 0;
  int lResult = PfGetInt(aHandle, "TypeCode", lType);
  if (lResult == PF_OK && lType != 27) lResult = PfGetInt(aHandle, "FirmwareVersion", lFirmware);
  if (lResult != PF_OK) return lResult;
  // Type 27 skips the firmware query above and takes 93 regardless. SaveBanks and the banked
  // voltage properties add their offsets to this base, so a wrong base would shift them all by
  // four bytes.
  lRecord.mBankBase = lType == 27 || lFirmware >= 16 ? 93 : 89;
  int32_t lCameraTaps = 0, lSensorTaps = 0;
  if ((lResult = PfGetInt(aHandle, "CameraTapsBits", lCameraTaps)) != PF_OK) return lResult;
  if ((lResult = PfGetInt(aHandle, "SensorTapsBits", lSensorTaps)) != PF_OK) return lResult;
  // The tap count is the upper half of the byte: 0x24 gives 2 taps.
  lRecord.mCameraTaps = (lCameraTaps >> 4) & 0x0F;
  lRecord.mSensorTaps = (lSensorTaps >> 4) & 0x0F;
  PfValue lClock{};
  if ((lResult = pfGetProperty(aHandle, "PixelClock", &lClock)) != PF_OK) return lResult;
  // No taps or no pixel clock: the readout time and the clock period cannot be computed.
  if (lRecord.mCameraTaps == 0 || lRecord.mSensorTaps == 0 || !(lClock.mValue.mFloat > 0.0f)) {
    // Clearing the flag makes pfSaveConfig refuse this camera.
    lRecord.mCommon.mFlags &= ~PF_FLAG_HEADER_VALID;
    return PF_BAD_HEADER;
  }
  // Two taps and a PixelClock of 40 give 2 * 1e-6 / 40 = 5e-8.
  lRecord.mCommon.mClockPeriod = static_cast<float>(lRecord.mCameraTaps) * 1e-6f / lClock.mValue.mFloat;
  const int lMode = pfReadReg(aHandle, 6);
  if (lMode < 0) return lMode;
  // The camera may already be in LinLog2 when it is opened. pfSetDAC trusts this flag instead of
  // reading the register, so it has to match from the start.
  if ((lMode & 0x20) != 0) lRecord.mCommon.mFlags |= MV_FLAG_LINLOG2;
  int32_t lTables = 0;
  if ((lResult = PfGetInt(aHandle, "LUTFlags", lTables)) != PF_OK) return lResult;
  if (lTables != 0) {
    lRecord.mCommon.mFlags |= MV_FLAG_TABLES;
    lRecord.mTables = (lTables >> 4) & 0x0F;
  }
  if ((lResult = PfGetInt(aHandle, "MaxBitdepth", lRecord.mMaxBitDepth)) != PF_OK) return lResult;
  // Bit n of the mask stands for bit mode n of pfSetBitMode: 0x80000001 is modes 0 and 31, 0x1200
  // adds 9 and 12 when there are tables, and 0x80001005 is modes 0, 2, 12 and 31.
  if (lRecord.mMaxBitDepth == 8) {
    lRecord.mCommon.mBitModeMask = 0x80000001u | ((lRecord.mCommon.mFlags & MV_FLAG_TABLES) != 0 ? 0x1200u : 0u);
  } else if (lRecord.mMaxBitDepth == 10) {
    lRecord.mCommon.mBitModeMask = 0x80001005u;
  }
  return PF_OK;
}

// Ends a save or restore: writes are disabled on every way out, the first failure kept.
int EndWrites(PfHandle aHandle, int aResult) {
  const int lDisabled = pfEepromWriteEnable(aHandle, 0);
  return aResult != PF_OK ? aResult : lDisabled;
}

int SaveBanks(PfHandle aHandle) {
  const Mv1024Record& lRecord = MvOf(aHandle);
  int lProgress = 46;
  for (int lBank = 0; lBank < 5; ++lBank) {
    // Register 47 selects which bank registers 48 to 63 show. Bank 2, register 50 with a base of
    // 93 is stored at 93 + 32 + 2 = 127. Bank 4 stays selected afterwards, so code that uses these
    // registers selects its bank first.
    int lResult = pfWriteReg(aHandle, 47, lBank);
    if (lResult != PF_OK) return lResult;
    for (int lRegister = 48; lRegister < 64; ++lRegister) {
      const int lValue = pfReadReg(aHandle, lRegister);
      if (lValue < 0) return lValue;
      lResult = pfWriteEeprom(aHandle, lRecord.mBankBase + 16u * static_cast<unsigned>(lBank) + static_cast<unsigned>(lRegister - 48),
                              static_cast<unsigned>(lValue));
      if (lResult != PF_OK) return lResult;
    }
    // Continues from the 46 that pfSaveConfig ends on: 56, 66, 76, 86, then 99.
    lProgress = lBank < 4 ? lProgress + 10 : 99;
    if (MvReport(aHandle, lProgress) != 0) return PF_ERR_CANCELLED;
  }
  return PF_OK;
}

}  // namespace

int pfOpenCamera(intptr_t aPort, PfHandle* aHandle) {
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  const intptr_t lSerial = OpenCom(aPort);
  if (lSerial == -1) return PF_ERR_PORT;
  Mv1024Record* lRecord = NewRecord(lSerial);
  if (lRecord == nullptr) {
    CloseCom(lSerial);
    return PF_ERR_MEMORY;
  }
  PfHandle lHandle = lRecord;
  pfWriteReg(lHandle, 14, 0);
  pfWriteReg(lHandle, 14, 0);
  // Clears both link status bits at once, the same bits WriteOnce clears singly. This is the first
  // write whose failure ends the opening.
  int lResult = pfWriteReg(lHandle, 5, 3);
  if (lResult == PF_OK) lResult = PfReadHeader(lHandle, MV_EEPROM_LIMIT);
  if (lResult == PF_OK) lResult = ReadCameraData(lHandle);
  // Only negative results undo the opening. Others are returned along with the handle, and aHandle
  // is left untouched on failure.
  if (lResult < 0) {
    pfCloseCamera(lHandle);
    return lResult;
  }
  *aHandle = lHandle;
  return lResult;
}

PfHandle pfInitCom(intptr_t aPort) {
  PfHandle lHandle = nullptr;
  return pfOpenCamera(aPort, &lHandle) >= 0 ? lHandle : nullptr;
}

// Wraps a serial handle that is already open and reads nothing from the camera, so taps, clock
// period and bank base are not worked out. pfCloseCamera later closes that serial handle too.
PfHandle pfOpenCameraRaw(intptr_t aSerial) { return aSerial == -1 ? nullptr : NewRecord(aSerial); }

int pfCloseCamera(PfHandle aHandle) {
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  // The serial handle lives in the record, so it is closed before the delete. If closing fails,
  // the record is kept and the handle stays valid.
  if (CloseCom(MvOf(aHandle).mCommon.mSerial) == 0) return PF_ERR_ARGUMENT;
  delete &MvOf(aHandle);
  return PF_OK;
}

void pfCloseCom(PfHandle aHandle) { pfCloseCamera(aHandle); }

// Runs the same sequence twice, first with 1 in register 14 and then with 0, waiting after each
// write to register 4. The first failure skips the remaining steps.
int pfResetCamera(PfHandle aHandle) {
  int lResult = pfWriteReg(aHandle, 14, 1);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 4, 0);
  if (lResult == PF_OK) lResult = WaitForReset(aHandle);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 14, 0);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 4, 0);
  if (lResult == PF_OK) lResult = WaitForReset(aHandle);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 14, 0);
  // Done even after a failure, because the reset may have changed registers whose old values are
  // still cached.
  MvResetCache(MvOf(aHandle));
  return lResult;
}

int pfSaveConfig(PfHandle aHandle) {
  // Without a usable header the bank base is unknown; the banks would land on the size code.
  if ((MvOf(aHandle).mCommon.mFlags & PF_FLAG_HEADER_VALID) == 0) return PF_ERR_HEADER;
  const int lEnabled = pfEepromWriteEnable(aHandle, 1);
  // A failed enable may have got partway, so writes are disabled here too.
  if (lEnabled != PF_OK) return EndWrites(aHandle, lEnabled);
  int lIndex = 0;
  for (const int lRegister : SAVED_REGISTERS) {
    const int lValue = pfReadReg(aHandle, lRegister);
    if (lValue < 0) return EndWrites(aHandle, lValue);
    const int lResult = pfWriteEeprom(aHandle, SavedAddressOf(lRegister), static_cast<unsigned>(lValue));
    if (lResult != PF_OK) return EndWrites(aHandle, lResult);
    // The 24 registers report 0 to 46, the last being 23 * 50 / 25. Cancelling keeps the bytes
    // already written.
    if (MvReport(aHandle, (lIndex * 50) / 25) != 0) return EndWrites(aHandle, PF_ERR_CANCELLED);
    ++lIndex;
  }
  int lResult = SaveBanks(aHandle);
  if (lResult != PF_OK) return EndWrites(aHandle, lResult);
  const int lSkim = pfReadReg(aHandle, 7);
  if (lSkim < 0) return EndWrites(aHandle, lSkim);
  // Address 21 + 4 * 4 = 37 holds the default word of DAC 4, which pfReadDACDefaults reads.
  lResult = MvWriteEepromWord(aHandle, 21 + 4 * 4, MvDacWord(4, (lSkim & 0x20) != 0 ? 0x5000 : 0));
  return EndWrites(aHandle, lResult);
}

int pfRestoreDefault(PfHandle aHandle) {
  const int lEnabled = pfEepromWriteEnable(aHandle, 1);
  if (lEnabled != PF_OK) return EndWrites(aHandle, lEnabled);
  // Copies addresses 512 to 1023 onto 0 to 511. Stopping midway leaves a mix of factory and
  // earlier bytes, and the live registers are not reloaded.
  for (unsigned lAddress = 0; lAddress < FACTORY_COPY; ++lAddress) {
    const int lValue = pfReadEeprom(aHandle, FACTORY_COPY + lAddress);
    if (lValue < 0) return EndWrites(aHandle, lValue);
    const int lResult = pfWriteEeprom(aHandle, lAddress, static_cast<unsigned>(lValue));
    if (lResult != PF_OK) return EndWrites(aHandle, lResult);
    if (MvReport(aHandle, static_cast<int>((lAddress * 99) / FACTORY_COPY)) != 0) return EndWrites(aHandle, PF_ERR_CANCELLED);
  }
  return EndWrites(aHandle, PF_OK);
}

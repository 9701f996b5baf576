// Opening, closing, resetting an MV640 camera and saving its settings to the EEPROM.
#include <cstdio>
#include <new>

#include "Mv640Camera.h"
#include "pfserial.h"

namespace {

constexpr int RESET_LINE = 20;
constexpr int SAVE_POSITIONS = 58;
constexpr uint8_t NONE = 0xFF;

// The register saved at each position of the EEPROM's settings (word position + 1).
struct SaveList {
  uint8_t mRegisters[SAVE_POSITIONS];
  // Indices that no line fills stay NONE and are skipped when saving: 10, 23 to 41, 46 to 51 and
  // 53 to 56. A filled index holds the register with the next number (index 42 holds 0x2B, which
  // is 43), except the last, 57, which holds 0x3B, 59.
  constexpr SaveList() : mRegisters() {
    for (uint8_t& lRegister : mRegisters) lRegister = NONE;
    for (int lAt = 0; lAt < 10; ++lAt) mRegisters[lAt] = static_cast<uint8_t>(lAt + 1);
    for (int lAt = 11; lAt < 23; ++lAt) mRegisters[lAt] = static_cast<uint8_t>(lAt + 1);
    for (int lAt = 42; lAt < 46; ++lAt) mRegisters[lAt] = static_cast<uint8_t>(0x2B + lAt - 42);
    mRegisters[52] = 0x35;
    mRegisters[57] = 0x3B;
  }
};
constexpr SaveList kSaveList;

// Ends an opening that got as far as a record; the result passes through, so pfOpenCamera returns
// the cause of the failure.
int Abandon(PfHandle aHandle, int aResult) {
  pfCloseCamera(aHandle);
  return aResult;
}

void Report(PfHandle aHandle, int aProgress) { Mv64Of(aHandle).mCommon.mFeedback(aProgress); }

}  // namespace

int Mv64SetClock(PfHandle aHandle, int aFastMode) {
  PfValue lClock{};
  const int lResult = pfGetProperty(aHandle, "PixelClock", &lClock);
  if (lResult != PF_OK) return lResult;
  float& lPeriod = Mv64Of(aHandle).mCommon.mClockPeriod;
  // A pixel clock of 40 gives 25 ns in fast mode and 50 ns otherwise. Zero or less stores 0 and
  // still returns PF_OK; Mv64Timed then answers false.
  lPeriod = lClock.mValue.mFloat > 0.0f ? (aFastMode != 0 ? 1e-6f : 2e-6f) / lClock.mValue.mFloat : 0.0f;
  return PF_OK;
}

// Both registers are read before the record's fields change, so a failed read leaves the fields
// and the controller registers as they were.
int Mv64Refresh(PfHandle aHandle) {
  Mv640Record& lRecord = Mv64Of(aHandle);
  const int lPause = pfReadReg(aHandle, 0x05);
  if (lPause < 0) return lPause;
  const int lBlank = pfReadReg(aHandle, 0x06);
  if (lBlank < 0) return lBlank;
  lRecord.mLinePause = lPause;
  lRecord.mVerticalBlank = lBlank;
  Mv64ClearCache(lRecord);
  for (int lAt = 0; lAt < MV64_CONTROL_END - MV64_CONTROL; ++lAt) {
    const int lWord = Mv64ReadWord(aHandle, 0x40u + static_cast<unsigned>(lAt));
    // The register stays marked as never cached and pfReadReg answers -1 for it; the other words
    // are still tried.
    if (lWord < 0) continue;
    lRecord.mCache[MV64_CONTROL - 0x40 + lAt] = static_cast<uint16_t>(lWord);
    lRecord.mCacheState[MV64_CONTROL - 0x40 + lAt] = MV64_FILLED;
  }
  return PF_OK;
}

int pfOpenCamera(intptr_t aPort, PfHandle* aHandle) {
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  const intptr_t lSerial = OpenCom(aPort);
  if (lSerial == -1) return PF_ERR_PORT;
  Mv640Record* lRecord = new (std::nothrow) Mv640Record{};
  if (lRecord == nullptr) {
    // pfCloseCamera takes the serial handle from the record, which does not exist here, so the
    // port is closed directly.
    CloseCom(lSerial);
    return PF_ERR_MEMORY;
  }
  lRecord->mCommon.mSerial = lSerial;
  lRecord->mCommon.mFeedback = PfBuiltInFeedback;
  // The zeroed record has every state at 0, which is MV64_FILLED: without this call every slot
  // would pass for a cached 0.
  Mv64ClearCache(*lRecord);
  PfHandle lHandle = lRecord;
  int lResult = PfReadHeader(lHandle, MV64_EEPROM_SIZE);
  if (lResult < 0) return Abandon(lHandle, lResult);
  if (lResult == PF_BAD_HEADER) {
    std::printf("old header\n");
    *aHandle = lHandle;
    return PF_BAD_HEADER;
  }
  PfWindow lWindow{};
  if ((lResult = pfReadWOI(lHandle, &lWindow)) != PF_OK) return Abandon(lHandle, lResult);
  lRecord->mWindowHeight = lWindow.mHeight;
  const int lPause = pfReadReg(lHandle, 0x05);
  if (lPause < 0) return Abandon(lHandle, lPause);
  const int lBlank = pfReadReg(lHandle, 0x06);
  if (lBlank < 0) return Abandon(lHandle, lBlank);
  lRecord->mLinePause = lPause;
  lRecord->mVerticalBlank = lBlank;
  lRecord->mCommon.mResolution[0] = MV64_WIDTH;
  lRecord->mCommon.mResolution[1] = MV64_HEIGHT;
  lRecord->mLastColumn = MV64_WIDTH;
  lRecord->mCommon.mBitModeMask = MV64_BIT_MODES;
  Mv64Refresh(lHandle);
  // Register 0x80 is answered from the slot that Mv64Refresh fills, so the refresh must come
  // first. Bit 0x02 is fast mode; a register that could not be loaded counts as slow.
  const int lControl = pfReadReg(lHandle, 0x80);
  if ((lResult = Mv64SetClock(lHandle, lControl >= 0 ? lControl & 0x02 : 0)) != PF_OK) return Abandon(lHandle, lResult);
  *aHandle = lHandle;
  // Without a pixel clock nothing can be timed: the handle serves registers and EEPROM only.
  return Mv64Timed(lHandle) ? PF_OK : PF_BAD_HEADER;
}

PfHandle pfInitCom(intptr_t aPort) {
  PfHandle lHandle = nullptr;
  const int lResult = pfOpenCamera(aPort, &lHandle);
  if (lResult == PF_OK) return lHandle;
  // A handle opened with a remark is not handed out: closed, so its port is free again.
  if (lResult > 0) pfCloseCamera(lHandle);
  return nullptr;
}

int pfCloseCamera(PfHandle aHandle) {
  if (aHandle == nullptr) return PF_ERR_GENERAL;
  // The record goes only once the port reports itself closed; after a failed close the handle
  // still points to a live record.
  if (CloseCom(Mv64Serial(aHandle)) == 0) return PF_ERR_GENERAL;
  delete &Mv64Of(aHandle);
  return PF_OK;
}

int pfResetCamera(PfHandle aHandle) {
  const intptr_t lSerial = Mv64Serial(aHandle);
  char lLine[PF_PIC_LINE];
  const int lEcho = PfPicSend(lSerial, PF_PIC_MV640, "R", lLine);
  if (lEcho < 0) return lEcho;
  if (lEcho == 0) {
    const int lDrained = PfPicDrain(lSerial, PF_PIC_MV640);
    return lDrained != PF_OK ? lDrained : PF_ERR_RETURN_CODE;
  }
  // The camera lists its registers as "register:value" lines.
  for (;;) {
    const int lRead = PfPicReadLine(lSerial, PF_PIC_MV640, lLine, RESET_LINE);
    if (lRead != PF_OK) return lRead;
    unsigned lRegister = 0, lValue = 0;
    // The first line without two hex numbers ends the list; what follows it is drained below.
    if (std::sscanf(lLine, "%x:%x", &lRegister, &lValue) != 2) break;
  }
  int lResult = PfPicDrain(lSerial, PF_PIC_MV640);
  if (lResult != PF_OK) return lResult;
  PfPicWaitPrompt(lSerial, PF_PIC_MV640);
  // Controller registers written since opening give way to their EEPROM words, and cached sensor
  // values are dropped.
  lResult = Mv64Refresh(aHandle);
  PfPicWaitPrompt(lSerial, PF_PIC_MV640);
  return lResult;
}

int pfSaveConfig(PfHandle aHandle) {
  for (int lAt = 0; lAt < SAVE_POSITIONS; ++lAt) {
    if (kSaveList.mRegisters[lAt] == NONE) continue;
    const int lValue = pfReadReg(aHandle, kSaveList.mRegisters[lAt]);
    if (lValue < 0) return lValue;
    // Index 0 goes to word 1 and index 57 to word 58. Words written before a failure keep their
    // new values.
    const int lResult = Mv64WriteWord(aHandle, static_cast<unsigned>(lAt + 1), static_cast<unsigned>(lValue));
    if (lResult != PF_OK) return lResult;
    Report(aHandle, lAt + 1);
  }
  // Registers 0x80 to 0x82 go to words 0x40 to 0x42, where Mv64Refresh finds them again; 0x83 is
  // not saved.
  for (int lAt = 0; lAt < 3; ++lAt) {
    const int lValue = pfReadReg(aHandle, MV64_CONTROL + lAt);
    if (lValue < 0) return lValue;
    const int lResult = Mv64WriteWord(aHandle, 0x40u + static_cast<unsigned>(lAt), static_cast<unsigned>(lValue));
    if (lResult != PF_OK) return lResult;
    Report(aHandle, 0x50 + lAt);
  }
  Report(aHandle, 99);
  return PF_OK;
}

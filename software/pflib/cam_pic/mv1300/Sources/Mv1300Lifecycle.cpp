// Opening, closing and resetting an MV1300 camera.
#include <cstdio>
#include <cstring>
#include <new>

#include "Mv1300Camera.h"
#include "pfserial.h"

namespace {

// Closes what an open that failed had made.
int Abandon(PfHandle aHandle, int aResult) {
  pfCloseCamera(aHandle);
  return aResult;
}

int HexDigit(char aDigit) {
  if (aDigit >= '0' && aDigit <= '9') return aDigit - '0';
  if (aDigit >= 'A' && aDigit <= 'F') return aDigit - 'A' + 10;
  if (aDigit >= 'a' && aDigit <= 'f') return aDigit - 'a' + 10;
  return -1;
}

// The controller block the camera prints after a reset: "=>" and hexadecimal digit pairs,
// decoded into the data block from its first byte.
int DecodeBlock(Mv1300Record& aRecord, const char* aLine) {
  char lWord[PF_PIC_LINE];
  if (std::sscanf(aLine, "=>%63s", lWord) != 1) return PF_ERR_RETURN_CODE;
  const size_t lPairs = std::strlen(lWord) / 2;
  for (size_t lPair = 0; lPair < lPairs && lPair < sizeof aRecord.mData; ++lPair) {
    const int lHigh = HexDigit(lWord[2 * lPair]);
    const int lLow = HexDigit(lWord[2 * lPair + 1]);
    if (lHigh < 0 || lLow < 0) return PF_ERR_RETURN_CODE;
    aRecord.mData[lPair] = static_cast<uint8_t>((lHigh << 4) | lLow);
  }
  return PF_OK;
}

}  // namespace

void Mv13Refresh(PfHandle aHandle) {
  Mv1300Record& lRecord = Mv13Of(aHandle);
  const int lMode = pfReadReg(aHandle, 0x07);
  if (lMode >= 0) {
    lRecord.mDecimation = 1 << ((lMode >> 2) & 3);
    lRecord.mRowBase = Mv13RowBaseOf(lRecord.mDecimation);
  }
  PfWindow lWindow{};
  pfReadWOI(aHandle, &lWindow);
}

int pfOpenCamera(intptr_t aPort, PfHandle* aHandle) {
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  const intptr_t lSerial = OpenCom(aPort);
  if (lSerial == -1) return PF_ERR_GENERAL;
  Mv1300Record* lRecord = new (std::nothrow) Mv1300Record{};
  if (lRecord == nullptr) {
    CloseCom(lSerial);
    return PF_ERR_GENERAL;
  }
  lRecord->mCommon.mSerial = lSerial;
  lRecord->mCommon.mFeedback = PfBuiltInFeedback;
  // A window read before the decimation is known divides by one, not by zero.
  lRecord->mDecimation = 1;
  lRecord->mRowBase = Mv13RowBaseOf(1);
  PfHandle lHandle = lRecord;
  int lResult = PfReadHeader(lHandle, MV13_EEPROM_SIZE);
  if (lResult < 0) return Abandon(lHandle, lResult);
  if (lResult == PF_BAD_HEADER) {
    *aHandle = lHandle;
    return PF_BAD_HEADER;
  }
  PfValue lClock{};
  if ((lResult = pfGetProperty(lHandle, "PixelClock", &lClock)) != PF_OK) return Abandon(lHandle, lResult);
  lRecord->mWindowHeight = lRecord->mCommon.mResolution[1];
  // Without a pixel clock nothing can be timed: the handle serves registers and EEPROM only.
  if (!(lClock.mValue.mFloat > 0.0f)) {
    *aHandle = lHandle;
    return PF_BAD_HEADER;
  }
  lRecord->mCommon.mClockPeriod = 1e-6f / lClock.mValue.mFloat;
  int32_t lShutter = 0;
  if ((lResult = PfGetInt(lHandle, "ShutterMode", lShutter)) != PF_OK) return Abandon(lHandle, lResult);
  if (lShutter != 0) lRecord->mCommon.mFlags |= MV13_FLAG_SENSOR_EXPOSURE;
  const int lExtension = pfReadReg(lHandle, 0x05);
  if (lExtension < 0) return Abandon(lHandle, lExtension);
  lRecord->mLineExtension = lExtension;
  Mv13Refresh(lHandle);
  *aHandle = lHandle;
  return PF_OK;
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
  if (aHandle == nullptr) return PF_ERR_ARGUMENT;
  if (CloseCom(Mv13Serial(aHandle)) == 0) return PF_ERR_ARGUMENT;
  delete &Mv13Of(aHandle);
  return PF_OK;
}

int pfResetCamera(PfHandle aHandle) {
  const intptr_t lSerial = Mv13Serial(aHandle);
  char lLine[PF_PIC_LINE];
  const int lEcho = PfPicSend(lSerial, PF_PIC_MV1300, "R", lLine);
  if (lEcho < 0) return lEcho;
  if (lEcho == 0) {
    const int lDrained = PfPicDrain(lSerial, PF_PIC_MV1300);
    return lDrained != PF_OK ? lDrained : PF_ERR_RETURN_CODE;
  }
  int lResult = PfPicWaitReturnCode(lSerial, PF_PIC_MV1300, lLine);
  if (lResult == PF_OK) lResult = PfPicWaitReturnCode(lSerial, PF_PIC_MV1300, lLine);
  if (lResult == PF_OK) lResult = DecodeBlock(Mv13Of(aHandle), lLine);
  if (lResult != PF_OK) return lResult;
  if ((lResult = PfPicDrain(lSerial, PF_PIC_MV1300)) != PF_OK) return lResult;
  Mv13Refresh(aHandle);
  PfPicWaitPrompt(lSerial, PF_PIC_MV1300);
  return PF_OK;
}

// The property table of pfcam_mv640: the common entries, then the camera's own.
#include <cstdio>

#include "Mv640Camera.h"

namespace {

constexpr int LINE_PAUSE_LIMIT = 255;

int ReadFirmware(PfHandle aHandle, PfValue* aValue) {
  float lVersion = 0.0f;
  const int lResult = PfPicFirmware(Mv64Serial(aHandle), PF_PIC_MV640, lVersion);
  // Set even when the call fails; 0 stands unless PfPicFirmware filled in a version.
  aValue->mValue.mFloat = lVersion;
  return lResult;
}

int ReadFastMode(PfHandle aHandle, PfValue* aValue) {
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  aValue->mValue.mInt = (lControl >> 1) & 1;
  return PF_OK;
}

int WriteFastMode(PfHandle aHandle, PfValue* aValue) {
  const int lFast = aValue->mValue.mInt != 0 ? 1 : 0;
  // The clock comes first: if PixelClock cannot be read, the camera's bit is left as it is.
  const int lResult = Mv64SetClock(aHandle, lFast);
  if (lResult != PF_OK) return lResult;
  return Mv64ChangeBits(aHandle, 0x80, lFast != 0 ? 0x02 : 0, lFast != 0 ? 0 : 0x02);
}

int ReadVerticalBlank(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  const int lRows = pfReadReg(aHandle, 0x06);
  if (lRows < 0) return lRows;
  aValue->mValue.mFloat = static_cast<float>(lRows) * Mv64RowTime(Mv64Of(aHandle));
  return PF_OK;
}

int WriteVerticalBlank(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  // The cast drops the fraction, so a time worth 20.9 rows is written as 20.
  const int lRows = static_cast<int>(aValue->mValue.mFloat / Mv64RowTime(Mv64Of(aHandle)));
  Mv64Of(aHandle).mVerticalBlank = lRows;
  return pfWriteReg(aHandle, 0x06, lRows);
}

int ReadLinePause(PfHandle aHandle, PfValue* aValue) {
  const int lPause = pfReadReg(aHandle, 0x05);
  if (lPause < 0) return lPause;
  aValue->mValue.mInt = lPause;
  return PF_OK;
}

int WriteLinePause(PfHandle aHandle, PfValue* aValue) {
  Mv640Record& lRecord = Mv64Of(aHandle);
  // A pause of 300 is written as 255 and answered with PF_CORRECTED, so the caller learns that the
  // value was changed. Values up to 255 go out as given.
  if (aValue->mValue.mInt > LINE_PAUSE_LIMIT) {
    const int lResult = pfWriteReg(aHandle, 0x05, LINE_PAUSE_LIMIT);
    if (lResult != PF_OK) return lResult;
    lRecord.mLinePause = LINE_PAUSE_LIMIT;
    return PF_CORRECTED;
  }
  lRecord.mLinePause = aValue->mValue.mInt;
  return pfWriteReg(aHandle, 0x05, aValue->mValue.mInt);
}

int ReadAdcResolution(PfHandle aHandle, PfValue* aValue) {
  const int lControl = pfReadReg(aHandle, 0x80);
  if (lControl < 0) return lControl;
  aValue->mValue.mInt = (lControl & 0x20) != 0 ? 10 : 8;
  return PF_OK;
}

int WriteAdcResolution(PfHandle aHandle, PfValue* aValue) {
  // The resolution is one bit, 0x20 of register 0x80: clear for 8 bits, set for 10. Other values
  // are refused before anything is read or sent.
  if (aValue->mValue.mInt == 8) return Mv64ChangeBits(aHandle, 0x80, 0, 0x20);
  if (aValue->mValue.mInt == 10) return Mv64ChangeBits(aHandle, 0x80, 0x20, 0);
  return PF_ERR_INVALID_VALUE;
}

int ReadSensorExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  const int lRows = pfReadReg(aHandle, 0x09);
  if (lRows < 0) return lRows;
  const int lFrames = pfReadReg(aHandle, 0x08);
  if (lFrames < 0) return lFrames;
  const Mv640Record& lRecord = Mv64Of(aHandle);
  // Register 0x09 counts rows and 0x08 whole frames; WriteSensorExposure splits a time the same
  // way.
  aValue->mValue.mFloat = static_cast<float>(lRows) * Mv64RowTime(lRecord) + static_cast<float>(lFrames) * Mv64FrameTime(lRecord);
  return PF_OK;
}

int WriteSensorExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  const Mv640Record& lRecord = Mv64Of(aHandle);
  const float lTime = aValue->mValue.mFloat;
  const float lFrame = Mv64FrameTime(lRecord);
  // Whole frame times go to register 0x08, and the rest, in whole rows, to 0x09. With a frame of
  // 512 rows and one clock, 2.5 frames give 2 and then 256; a fraction of a row is dropped.
  const int lFrames = static_cast<int>(lTime / lFrame);
  std::printf("n frametimes: %d\n", lFrames);
  const int lResult = pfWriteReg(aHandle, 0x08, lFrames);
  if (lResult != PF_OK) return lResult;
  const int lRows = static_cast<int>((lTime - static_cast<float>(lFrames) * lFrame) / Mv64RowTime(lRecord));
  std::printf("n rowtimes: %d\n", lRows);
  return pfWriteReg(aHandle, 0x09, lRows);
}

// getPropertyList hands out no count, so the row with the null name has to stay last. A null
// function marks a missing direction: PICFirmwareVersion has no write handler.
const PfProperty kProperties[] = {
    PF_COMMON_PROPERTIES,
    {"PICFirmwareVersion", PF_KIND_HANDLER | PF_KIND_HIDDEN, PF_TYPE_FLOAT, 0, ReadFirmware, nullptr},
    {"FastMode", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadFastMode, WriteFastMode},
    {"VBlank", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, ReadVerticalBlank, WriteVerticalBlank},
    {"LinePause", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadLinePause, WriteLinePause},
    {"ADCResolution", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadAdcResolution, WriteAdcResolution},
    {"SensorExposure", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, ReadSensorExposure, WriteSensorExposure},
    {"WOI", PF_KIND_HANDLER, PF_TYPE_ARRAY, 0, PfReadWindowProperty, PfWriteWindowProperty},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

}  // namespace

// One constant table serves every handle, which is why the handle is not looked at.
const PfProperty* getPropertyList(PfHandle) { return kProperties; }

int PfReadMaxExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  const Mv640Record& lRecord = Mv64Of(aHandle);
  // Computed from the record's current row and frame times, so the limit moves with the window
  // height, line pause and clock. No register is read.
  aValue->mValue.mFloat = Mv64RowTime(lRecord) * 502.0f + Mv64FrameTime(lRecord) * 255.0f;
  return PF_OK;
}

int PfReadMinExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv64Timed(aHandle)) return PF_ERR_HEADER;
  // One row is the smallest step of register 0x09: such a time is split into 0 frames and 1 row.
  aValue->mValue.mFloat = Mv64RowTime(Mv64Of(aHandle));
  return PF_OK;
}

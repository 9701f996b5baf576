// The property table of pfcam_mv1300: the common entries, then the camera's own.
#include <cmath>
#include <cstdio>

#include "Mv1300Camera.h"

namespace {

constexpr int LINE_PAUSE_UNIT = 16;     // clock ticks per unit of register 5
constexpr int LINE_PAUSE_LIMIT = 0xFF;  // units register 5 holds
// The longest exposure ReadCameraExposure can report, in clock ticks: a full 16-bit count gives
// 65535 * 32 + 16 = 2097136.
constexpr float CAMERA_EXPOSURE_LIMIT = 2097136.0f;

// Register 5 counts line extension in units of 16 clock ticks; the property shows clock ticks,
// so a multiple of 16 within range reads back as written and the row time follows register 5.
int ReadLinePause(PfHandle aHandle, PfValue* aValue) {
  // The register is read afresh and copied into the record, because Mv13RowTicks works from
  // mLineExtension and not from the camera.
  const int lUnits = pfReadReg(aHandle, 0x05);
  if (lUnits < 0) return lUnits;
  Mv13Of(aHandle).mLineExtension = lUnits;
  aValue->mValue.mInt = lUnits * LINE_PAUSE_UNIT;
  return PF_OK;
}

// Rounds down to whole units and tells the caller with PF_CORRECTED when the value kept differs
// from the one asked for: 170 ticks become 10 units and read back as 160.
int WriteLinePause(PfHandle aHandle, PfValue* aValue) {
  const int lTicks = aValue->mValue.mInt;
  int lUnits = lTicks / LINE_PAUSE_UNIT;
  bool lCorrected = lTicks % LINE_PAUSE_UNIT != 0;
  // The sign is tested on the ticks, not the units, since -5 / 16 is already 0 in integer
  // division. Above the range, 8192 ticks would be 512 units and are held at 255, or 4080 ticks.
  if (lTicks < 0 || lUnits > LINE_PAUSE_LIMIT) {
    lUnits = lTicks < 0 ? 0 : LINE_PAUSE_LIMIT;
    lCorrected = true;
  }
  const int lResult = pfWriteReg(aHandle, 0x05, lUnits);
  if (lResult != PF_OK) return lResult;
  // Stored once the camera has accepted the write, so a refused one leaves the row time as it was.
  Mv13Of(aHandle).mLineExtension = lUnits;
  return lCorrected ? PF_CORRECTED : PF_OK;
}

// Works from the data block without asking the camera. The count lies low byte first in bytes 2
// and 3 and stands for count * 32 + 16 ticks: with a tick of 10 us, a count of 2 is 80 ticks or
// 0.8 ms.
int ReadCameraExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv13Timed(aHandle)) return PF_ERR_HEADER;
  const Mv1300Record& lRecord = Mv13Of(aHandle);
  const int lCount = lRecord.mData[0x02] | (lRecord.mData[0x03] << 8);
  aValue->mValue.mFloat = static_cast<float>(lCount * 32 + 16) * lRecord.mCommon.mClockPeriod;
  return PF_OK;
}

// The inverse of ReadCameraExposure, rounded down to a whole count: 1 ms at 10 us a tick is 100
// ticks, (100 - 16) / 32 gives 2, and 0.8 ms reads back. The rounding is not reported as a
// correction.
int WriteCameraExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv13Timed(aHandle)) return PF_ERR_HEADER;
  const float lTicks = aValue->mValue.mFloat / Mv13Of(aHandle).mCommon.mClockPeriod;
  // Anything shorter than the fixed 16 ticks, a negative time included, becomes count 0.
  const int lCount = lTicks < 16.0f ? 0 : (static_cast<int>(lTicks) - 16) / 32;
  std::printf("writing camera exp: %x\n", lCount);
  // Registers 0x82 and 0x83 are bytes 2 and 3 of the data block, so pfWriteReg also updates what
  // ReadCameraExposure reads. The high byte goes out after the low one has been accepted.
  int lResult = pfWriteReg(aHandle, 0x82, lCount & 0xFF);
  if (lResult == PF_OK) lResult = pfWriteReg(aHandle, 0x83, (lCount >> 8) & 0xFF);
  return lResult;
}

// Seconds per exposure row, with the window read first.
int RowTime(PfHandle aHandle, float& aRow) {
  // Checked before the window is read, so a camera opened without a pixel clock causes no traffic
  // here.
  if (!Mv13Timed(aHandle)) return PF_ERR_HEADER;
  PfWindow lWindow{};
  const int lResult = pfReadWOI(aHandle, &lWindow);
  if (lResult != PF_OK) return lResult;
  const Mv1300Record& lRecord = Mv13Of(aHandle);
  aRow = static_cast<float>(Mv13RowTicks(lRecord)) * lRecord.mCommon.mClockPeriod;
  return PF_OK;
}

// The exposure is a number of rows, so the same register value means another time once decimation
// or line pause has changed the row. Ten bits of the register pair count.
int ReadSensorExposure(PfHandle aHandle, PfValue* aValue) {
  float lRow = 0.0f;
  const int lResult = RowTime(aHandle, lRow);
  if (lResult != PF_OK) return lResult;
  const int lRows = Mv13Read16(aHandle, 0x10);
  if (lRows < 0) return lRows;
  aValue->mValue.mFloat = static_cast<float>(lRows & 0x3FF) * lRow;
  return PF_OK;
}

int WriteSensorExposure(PfHandle aHandle, PfValue* aValue) {
  float lRow = 0.0f;
  const int lResult = RowTime(aHandle, lRow);
  if (lResult != PF_OK) return lResult;
  // Keeps the division below from a row time of zero; written as a negation, it also catches a
  // NaN.
  if (!(lRow > 0.0f)) return PF_ERR_HEADER;
  // The cast drops the fraction: 0.1 s over rows of 16.64 ms is 6.01 and is written as 6.
  return Mv13Write16(aHandle, 0x10, static_cast<int>(aValue->mValue.mFloat / lRow));
}

int ReadShutterMode(PfHandle aHandle, PfValue* aValue) {
  const int lMode = pfReadReg(aHandle, 0x06);
  if (lMode < 0) return lMode;
  aValue->mValue.mInt = lMode & 0x01;
  return PF_OK;
}

// Switches the camera and the library together: bit 0 of register 6, bit 0x20 of controller
// register 0x80 in the opposite sense, and the flag by which PfReadMaxExposure picks its formula.
int WriteShutterMode(PfHandle aHandle, PfValue* aValue) {
  const int lMode = pfReadReg(aHandle, 0x06);
  if (lMode < 0) return lMode;
  const int lControl = pfReadReg(aHandle, 0x80);
  // Any value other than 0 selects the sensor's exposure.
  const bool lSensor = aValue->mValue.mInt != 0;
  pfWriteReg(aHandle, 0x80, lSensor ? lControl & ~0x20 : lControl | 0x20);
  const int lResult = pfWriteReg(aHandle, 0x06, lSensor ? lMode | 0x01 : lMode & ~0x01);
  uint32_t& lFlags = Mv13Of(aHandle).mCommon.mFlags;
  lFlags = lSensor ? lFlags | MV13_FLAG_SENSOR_EXPOSURE : lFlags & ~MV13_FLAG_SENSOR_EXPOSURE;
  return lResult;
}

// Bits 2 and 3 of register 7 hold the exponent: 0x08 gives 2 and so a decimation of 4. The record
// is not updated here; Mv13Refresh does that.
int ReadDecimation(PfHandle aHandle, PfValue* aValue) {
  const int lMode = pfReadReg(aHandle, 0x07);
  if (lMode < 0) return lMode;
  aValue->mValue.mInt = 1 << ((lMode >> 2) & 3);
  return PF_OK;
}

// 8 is what the camera may report, not what it takes. A refused value changes nothing.
int WriteDecimation(PfHandle aHandle, PfValue* aValue) {
  const int lDecimation = aValue->mValue.mInt;
  int lField = 0;
  switch (lDecimation) {
    case 1: lField = 0x00; break;
    case 2: lField = 0x04; break;
    case 4: lField = 0x08; break;
    default: return PF_ERR_INVALID_VALUE;
  }
  Mv1300Record& lRecord = Mv13Of(aHandle);
  // Decimation and row base change as a pair, since Mv13RowTicks builds the row time on the row
  // base.
  lRecord.mDecimation = lDecimation;
  lRecord.mRowBase = Mv13RowBaseOf(lDecimation);
  const int lRun = pfReadReg(aHandle, 0x01);
  if (lRun < 0) return lRun;
  // Register 7 is written while bit 0 of register 1 is cleared. The last write sets that bit
  // whatever it was before, and keeps the other bits as read.
  pfWriteReg(aHandle, 0x01, lRun & ~0x01);
  pfWriteReg(aHandle, 0x07, lField);
  return pfWriteReg(aHandle, 0x01, lRun | 0x01);
}

// Decided from the data block's copy of register 0x80. That copy is 0 after opening, so the answer
// is PF_ERR_UNSUPPORTED until a reset or a write has filled in the two bits.
int ReadAdcResolution(PfHandle aHandle, PfValue* aValue) {
  switch (pfReadReg(aHandle, 0x80) & 0x0C) {
    case 0x04: aValue->mValue.mInt = 8; return PF_OK;
    case 0x08: aValue->mValue.mInt = 10; return PF_OK;
    default: return PF_ERR_UNSUPPORTED;
  }
}

int WriteAdcResolution(PfHandle aHandle, PfValue* aValue) {
  const int lBits = aValue->mValue.mInt;
  if (lBits != 8 && lBits != 10) return PF_NOT_SUPPORTED;
  // Both resolution bits are cleared before one is set, so they are not left set together: 0x24
  // becomes 0x28 for 10 bits.
  return pfWriteReg(aHandle, 0x80, (pfReadReg(aHandle, 0x80) & ~0x0C) | (lBits == 8 ? 0x04 : 0x08));
}

int ReadFirmware(PfHandle aHandle, PfValue* aValue) {
  float lVersion = 0.0f;
  const int lResult = PfPicFirmware(Mv13Serial(aHandle), PF_PIC_MV1300, lVersion);
  aValue->mValue.mFloat = lVersion;
  return lResult;
}

// The entry with a null name ends the table and has to stay last. A null write handler, as for the
// firmware version, marks an entry that has no way to be written.
const PfProperty kProperties[] = {
    PF_COMMON_PROPERTIES,
    {"LinePause", PF_KIND_HANDLER, PF_TYPE_INT16, 0, ReadLinePause, WriteLinePause},
    {"SensorExposure", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, ReadSensorExposure, WriteSensorExposure},
    {"CameraExposure", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, ReadCameraExposure, WriteCameraExposure},
    {"ShutterMode", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadShutterMode, WriteShutterMode},
    {"WOI", PF_KIND_HANDLER, PF_TYPE_ARRAY, 0, PfReadWindowProperty, PfWriteWindowProperty},
    {"Decimation", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadDecimation, WriteDecimation},
    {"ADCResolution", PF_KIND_HANDLER, PF_TYPE_INT, 0, ReadAdcResolution, WriteAdcResolution},
    {"PICFirmwareVersion", PF_KIND_HANDLER | PF_KIND_HIDDEN, PF_TYPE_FLOAT, 0, ReadFirmware, nullptr},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

}  // namespace

const PfProperty* getPropertyList(PfHandle) { return kProperties; }

// In camera mode the limit is a fixed number of ticks. In sensor mode it is one row time per
// window row, so it follows window, decimation and line pause: 1024 rows of 1664 ticks at 10 us
// are about 17 s.
int PfReadMaxExposure(PfHandle aHandle, PfValue* aValue) {
  if (!Mv13Timed(aHandle)) return PF_ERR_HEADER;
  const Mv1300Record& lRecord = Mv13Of(aHandle);
  const float lPeriod = lRecord.mCommon.mClockPeriod;
  aValue->mValue.mFloat = (lRecord.mCommon.mFlags & MV13_FLAG_SENSOR_EXPOSURE) == 0
                              ? lPeriod * CAMERA_EXPOSURE_LIMIT
                              : static_cast<float>(lRecord.mWindowHeight) * static_cast<float>(Mv13RowTicks(lRecord)) * lPeriod;
  return PF_OK;
}

int PfReadMinExposure(PfHandle aHandle, PfValue* aValue) {
  // Tested here because pfGetJiffy returns its error code as a float, which would otherwise pass
  // for an exposure time.
  if (!Mv13Timed(aHandle)) return PF_ERR_HEADER;
  aValue->mValue.mFloat = pfGetJiffy(aHandle);
  return PF_OK;
}

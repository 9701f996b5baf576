// The MV1300 camera record and the helpers that the library's operations share. Internal to
// pfcam_mv1300.
#pragma once

#include <cstdint>

#include "PfCore.h"
#include "PfPicTransport.h"

inline constexpr uint32_t MV13_FLAG_SENSOR_EXPOSURE = 0x01;  // exposure through "SensorExposure"
inline constexpr int MV13_DEVICE = 0x30;
inline constexpr int MV13_CONTROL = 0x80;  // the first controller register
inline constexpr unsigned MV13_EEPROM_SIZE = 256;
inline constexpr int MV13_DATA_SIZE = 256;

struct Mv1300Record {
  PfCommonRecord mCommon;
  uint8_t mData[MV13_DATA_SIZE];  // byte n mirrors controller register 0x80 + n
  int32_t mDecimation;
  int32_t mRowBase;               // clock ticks of a row without line extension
  int32_t mWindowHeight;
  PfWindow mWindow;               // the last window written or read
  int32_t mLineExtension;         // register 5: units of 16 clock ticks
};

inline Mv1300Record& Mv13Of(PfHandle aHandle) { return *static_cast<Mv1300Record*>(aHandle); }
inline intptr_t Mv13Serial(PfHandle aHandle) { return Mv13Of(aHandle).mCommon.mSerial; }

// The row base of a decimation (1, 2, 4 or 8), 0 for any other.
int Mv13RowBaseOf(int aDecimation);
// Clock ticks of one row.
int Mv13RowTicks(const Mv1300Record& aRecord);
// Whether the header gave a clock to time with (-892 from the timing functions if not).
inline bool Mv13Timed(PfHandle aHandle) { return Mv13Of(aHandle).mCommon.mClockPeriod > 0.0f; }
// Two registers, high byte first; a write's result is the OR of both results.
int Mv13Read16(PfHandle aHandle, int aRegister);
int Mv13Write16(PfHandle aHandle, int aRegister, int aValue);
// Register aRegister with the bits of aSet set and those of aClear cleared, read first.
int Mv13ChangeBits(PfHandle aHandle, int aRegister, int aSet, int aClear);
// The decimation, row base and window as the camera has them.
void Mv13Refresh(PfHandle aHandle);

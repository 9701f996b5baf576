// The MV-D1024 camera record and the register, EEPROM and progress helpers that the library's
// operations share. Internal to pfcam_mv1024.
#pragma once

#include <cstdint>

#include "PfCore.h"

inline constexpr uint32_t MV_FLAG_LINLOG2 = 0x20;  // mirrors bit 5 of register 6
inline constexpr uint32_t MV_FLAG_TABLES = 0x40;   // the camera has look-up tables
inline constexpr int MV_REGISTERS = 64;
inline constexpr uint8_t MV_NEVER_CACHED = 0xFF;
inline constexpr uint8_t MV_CACHE_EMPTY = 0x77;
inline constexpr uint8_t MV_CACHE_FILLED = 0;
inline constexpr unsigned MV_EEPROM_LIMIT = 2048;  // the EEPROM commands carry 11 address bits
inline constexpr int MV_READ_WAIT_MS = 100;

struct Mv1024Record {
  PfCommonRecord mCommon;
  uint8_t mCache[MV_REGISTERS];
  uint8_t mCacheState[MV_REGISTERS];
  int32_t mCameraTaps;
  int32_t mSensorTaps;
  int32_t mTables;
  int32_t mMaxBitDepth;
  uint32_t mBankBase;
};

inline Mv1024Record& MvOf(PfHandle aHandle) { return *static_cast<Mv1024Record*>(aHandle); }

// Every register at never-cached but the timing, window and line-pause registers 15-32.
void MvResetCache(Mv1024Record& aRecord);

// Consecutive registers, low byte first; a write stops at its first failing byte.
int MvRead16(PfHandle aHandle, int aRegister);
int MvRead24(PfHandle aHandle, int aRegister);
int MvWrite16(PfHandle aHandle, int aRegister, int aValue);
int MvWrite24(PfHandle aHandle, int aRegister, int aValue);
// Two EEPROM bytes, low first.
int MvReadEepromWord(PfHandle aHandle, unsigned aAddress);
int MvWriteEepromWord(PfHandle aHandle, unsigned aAddress, unsigned aWord);
// The DAC command word that sets aDac to the top 10 bits of a 16-bit level.
inline unsigned MvDacWord(unsigned aDac, unsigned aLevel) { return 0x2000u | ((aDac & 7u) << 10) | ((aLevel >> 6) & 0x3FFu); }
// The progress callback's answer.
int MvReport(PfHandle aHandle, int aProgress);
// Register aRegister with aBit set to aValue (0 or 1), read and written back.
int MvChangeBit(PfHandle aHandle, int aRegister, unsigned aBit, bool aValue);

// Whether the header gave taps and a clock to time with (-892 from the timing functions if not).
bool MvTimingUsable(PfHandle aHandle);
// The readout time of a aWidth x aHeight window with aPause ticks of line pause, in seconds.
float MvReadoutTime(PfHandle aHandle, int aWidth, int aHeight, int aPause);

// The "ActiveLUT" handlers.
int MvReadActiveTable(PfHandle aHandle, PfValue* aValue);
int MvWriteActiveTable(PfHandle aHandle, PfValue* aValue);

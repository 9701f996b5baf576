// The MV640 camera record, its cache of registers and EEPROM words, and the helpers that the
// library's operations share. Internal to pfcam_mv640.
#pragma once

#include <cstdint>

#include "PfCore.h"
#include "PfPicTransport.h"

inline constexpr int MV64_DEVICE = 0x5C;
inline constexpr int MV64_CACHED_SENSOR = 0x40;  // sensor registers below this are cached
inline constexpr int MV64_CONTROL = 0x80;        // controller registers 0x80-0x83
inline constexpr int MV64_CONTROL_END = 0x84;
inline constexpr unsigned MV64_EEPROM_WORDS = 0x80;
inline constexpr unsigned MV64_EEPROM_SIZE = 256;
inline constexpr int MV64_SLOTS = 256;
inline constexpr uint8_t MV64_NEVER_CACHED = 0xFF;
inline constexpr uint8_t MV64_EMPTY = 0x77;
inline constexpr uint8_t MV64_FILLED = 0;
inline constexpr int MV64_WIDTH = 667;
inline constexpr int MV64_HEIGHT = 502;
inline constexpr uint32_t MV64_BIT_MODES = 0x80000605;  // modes 0, 2, 9, 10 and 31

struct Mv640Record {
  PfCommonRecord mCommon;
  uint16_t mCache[MV64_SLOTS];
  uint8_t mCacheState[2 * MV64_SLOTS];
  int32_t mLinePause;      // register 5, clock ticks
  int32_t mVerticalBlank;  // register 6, rows
  int32_t mWindowHeight;
  int32_t mLastColumn;     // the constant 667
};

inline Mv640Record& Mv64Of(PfHandle aHandle) { return *static_cast<Mv640Record*>(aHandle); }
inline intptr_t Mv64Serial(PfHandle aHandle) { return Mv64Of(aHandle).mCommon.mSerial; }

// Cache slots: sensor register r is slot r, controller register r slot r - 0x40, EEPROM word w
// slot w + 0x80.
inline constexpr int MV64_EEPROM_SLOT = 0x80;
// Every slot empty, the controller registers' never cached.
void Mv64ClearCache(Mv640Record& aRecord);
// An EEPROM word: from the cache or the camera (cached on success).
int Mv64ReadWord(PfHandle aHandle, unsigned aWord);
int Mv64WriteWord(PfHandle aHandle, unsigned aWord, unsigned aValue);
// Register aRegister with the bits of aSet set and those of aClear cleared, read first.
int Mv64ChangeBits(PfHandle aHandle, int aRegister, int aSet, int aClear);
// Whether a clock period is known (-892 from the timing functions if not).
inline bool Mv64Timed(PfHandle aHandle) { return Mv64Of(aHandle).mCommon.mClockPeriod > 0.0f; }
float Mv64RowTime(const Mv640Record& aRecord);
float Mv64FrameTime(const Mv640Record& aRecord);
// Line pause and vertical blank from the camera, the cache emptied, the controller registers
// from their EEPROM words.
int Mv64Refresh(PfHandle aHandle);
// The clock period for a fast mode (non-zero) or not; 0 without a pixel clock.
int Mv64SetClock(PfHandle aHandle, int aFastMode);

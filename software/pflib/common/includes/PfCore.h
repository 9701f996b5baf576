// What every camera library shares behind the interface: the common part of the camera record
// (the first member of each library's record), the property table and its engine, and the
// camera description header that the last 32 bytes of the camera's EEPROM hold. Compiled into
// each library with hidden symbols, so each keeps its own cursor and text buffers.
#pragma once

#include <cstdint>

#include "pfcam.h"

// Kinds of property entries (low five bits) and the bit that hides one from iteration.
inline constexpr int PF_KIND_EEPROM = 0;
inline constexpr int PF_KIND_REGISTER = 1;
inline constexpr int PF_KIND_HEADER = 3;
inline constexpr int PF_KIND_HANDLER = 4;
inline constexpr int PF_KIND_HIDDEN = 0x80;

typedef int (*PfHandler)(PfHandle aHandle, PfValue* aValue);

struct PfProperty {
  const char* mName;  // null ends the table
  int32_t mKind;
  int32_t mType;
  intptr_t mSource;   // EEPROM address, register or header field; unused for handlers
  PfHandler mRead;    // the read handler of handler kinds (and of EEPROM arrays)
  PfHandler mWrite;   // null: read-only
};

inline constexpr uint32_t PF_FLAG_HEADER_VALID = 0x10000;
inline constexpr int PF_HEADER_SIZE = 32;

enum PfHeaderLayout : int32_t { PF_LAYOUT_CURRENT = 0, PF_LAYOUT_OLD = 1 };

struct PfCommonRecord {
  void* mReserved;  // left free: the dispatcher keeps the library it opened the camera with here
  intptr_t mSerial;
  uint32_t mFlags;
  uint32_t mBitModeMask;
  PfFeedback mFeedback;
  int32_t mResolution[2];  // sensor width and height, the "Resolution" array
  int32_t mHeaderLayout;
  uint8_t mHeader[PF_HEADER_SIZE];
  float mClockPeriod;
};

inline PfCommonRecord* PfCommonOf(PfHandle aHandle) { return static_cast<PfCommonRecord*>(aHandle); }

// The progress callback that the libraries start with: it never cancels.
int PfBuiltInFeedback(int aProgress);

// CRC-32 of IEEE 802.3 (reflected, 0xEDB88320), continuing from aPrevious as the common
// routine does (0 starts a new check).
uint32_t PfCrc32(uint32_t aPrevious, const uint8_t* aBytes, uint32_t aSize);

// The EEPROM size of a size code (EEPROM byte 0); 0 for a code that is none.
uint32_t PfEepromSize(int aCode);

// Reads the header through the library's pfReadEeprom: 0 valid, 2 unusable (an unknown size
// code, an EEPROM larger than aAddressLimit bytes, a failed check with no old layout), or the
// first read error.
int PfReadHeader(PfHandle aHandle, uint32_t aAddressLimit);

// A header field (0-13) of aType's width through the record's layout, least significant byte
// first; false for a type without a width.
bool PfHeaderField(const PfCommonRecord& aRecord, int aField, int aType, int32_t& aValue);

// The read handlers of the common entries whose values depend on the model; each library
// defines them.
int PfReadMaxExposure(PfHandle aHandle, PfValue* aValue);
int PfReadMinExposure(PfHandle aHandle, PfValue* aValue);

// The common handlers.
int PfReadBitModeFlags(PfHandle aHandle, PfValue* aValue);
int PfReadResolution(PfHandle aHandle, PfValue* aValue);
int PfReadPixelClock(PfHandle aHandle, PfValue* aValue);
int PfReadMaxBitdepth(PfHandle aHandle, PfValue* aValue);

// The seventeen entries every library's table begins with.
#define PF_COMMON_PROPERTIES                                                                      \
  {"EepromCode", PF_KIND_EEPROM | PF_KIND_HIDDEN, PF_TYPE_INT, 0, nullptr, nullptr},              \
  {"FirmwareVersion", PF_KIND_HEADER, PF_TYPE_INT16, 0, nullptr, nullptr},                        \
  {"SensorTapsBits", PF_KIND_HEADER, PF_TYPE_BYTE, 4, nullptr, nullptr},                          \
  {"CameraTapsBits", PF_KIND_HEADER, PF_TYPE_BYTE, 5, nullptr, nullptr},                          \
  {"LUTFlags", PF_KIND_HEADER, PF_TYPE_BYTE, 8, nullptr, nullptr},                                \
  {"TriggerFlags", PF_KIND_HEADER, PF_TYPE_BYTE, 9, nullptr, nullptr},                            \
  {"CharacteristicsFlags", PF_KIND_HEADER, PF_TYPE_BYTE, 7, nullptr, nullptr},                    \
  {"BinningFlags", PF_KIND_HEADER, PF_TYPE_BYTE, 10, nullptr, nullptr},                           \
  {"ROIFlags", PF_KIND_HEADER, PF_TYPE_BYTE, 6, nullptr, nullptr},                                \
  {"BitmodeFlags", PF_KIND_HANDLER, PF_TYPE_INT32, 0, PfReadBitModeFlags, nullptr},               \
  {"TypeCode", PF_KIND_HEADER | PF_KIND_HIDDEN, PF_TYPE_INT16, 11, nullptr, nullptr},             \
  {"Serial", PF_KIND_HEADER | PF_KIND_HIDDEN, PF_TYPE_INT32, 12, nullptr, nullptr},               \
  {"Resolution", PF_KIND_HANDLER, PF_TYPE_ARRAY, 0, PfReadResolution, nullptr},                   \
  {"PixelClock", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, PfReadPixelClock, nullptr},                   \
  {"MaxBitdepth", PF_KIND_HANDLER, PF_TYPE_INT, 0, PfReadMaxBitdepth, nullptr},                   \
  {"MaxExposure", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, PfReadMaxExposure, nullptr},                 \
  {"MinExposure", PF_KIND_HANDLER, PF_TYPE_FLOAT, 0, PfReadMinExposure, nullptr}

inline constexpr int PF_COMMON_PROPERTY_COUNT = 17;

// The "WOI" property: reads into one window record for the whole library (a later read
// overwrites what an earlier one handed out), writes an array of four through pfSetWOI.
int PfReadWindowProperty(PfHandle aHandle, PfValue* aValue);
int PfWriteWindowProperty(PfHandle aHandle, PfValue* aValue);

// A property's integer value through pfGetProperty: 0 with aValue set, or the error.
int PfGetInt(PfHandle aHandle, const char* aName, int32_t& aValue);

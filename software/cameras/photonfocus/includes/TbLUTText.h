// The text form of a look-up table: 1024 hexadecimal codes, 16 to a line, and the grammar that
// reads it back. Reading starts at the text's beginning and takes codes separated by white
// space until something else comes (a letter that is no hexadecimal digit, "0x", a code too
// long for 32 bits); what follows is ignored. The text is a table when exactly 1024 codes were
// read and every code is a byte (leading zeros allowed: "0FF" is 0xFF, "100" is no byte).
#pragma once

#include <array>
#include <string>

#include "Win32Types.h"

namespace tbphotonfocus {

inline constexpr int LUT_CODES = 1024;
using TbLUTTable = std::array<UCHAR, LUT_CODES>;

// "%02X" bytes, a blank between bytes of a line, "\r\n" after every 16th: 64 lines.
std::string FormatLUT(const UCHAR* aData);
// True, with the table in aData, when the text holds one; false leaves aData alone.
bool ParseLUT(const std::string& aText, UCHAR* aData);

}  // namespace tbphotonfocus

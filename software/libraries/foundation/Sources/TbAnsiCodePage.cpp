/*
 * Converts single characters between Windows-1252 and wide code points. Both directions share one
 * table for 0x80 to 0x9F and pass the other Latin-1 values through unchanged.
 */
#include "TbAnsiCodePage.h"

namespace {

// 0x80 to 0x9F; the rest of the page equals Latin-1.
const wchar_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wchar_t TbAnsiToWide(unsigned char aByte) {
  if (aByte >= 0x80 && aByte <= 0x9F) return kHighControls[aByte - 0x80];
  return static_cast<wchar_t>(aByte);
}

char TbWideToAnsi(wchar_t aCharacter) {
  if (aCharacter < 0x80 || (aCharacter >= 0xA0 && aCharacter <= 0xFF)) {
    return static_cast<char>(aCharacter);
  }
  // The index gives the byte: 0x2122 stands at 25, so it becomes 0x99.
  for (int lIndex = 0; lIndex < 32; ++lIndex) {
    if (kHighControls[lIndex] == aCharacter) return static_cast<char>(0x80 + lIndex);
  }
  return '?';
}

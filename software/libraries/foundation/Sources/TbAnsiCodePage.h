// The ANSI code page of the string class: Windows-1252.
#pragma once

#include <cstddef>
#include <string>

// Bytes to code points; the five bytes 1252 leaves unassigned map to the same code point.
wchar_t TbAnsiToWide(unsigned char aByte);
// Code points to bytes; what 1252 cannot carry becomes '?'.
char TbWideToAnsi(wchar_t aCharacter);

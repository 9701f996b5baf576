// The CIS camera's command lines and its answer line: "000000" W or R, the register and the
// value as three decimal digits each, a carriage return; the answer six characters, 'C', then
// the register and its value as numbers of up to three digits.
#pragma once

#include <string>

#include "Win32Types.h"

namespace tbcis {

// "000000W001001\r" for a write, "000000R009000\r" for a read.
std::string CommandOf(char aLetter, USHORT aRegister, USHORT aValue);

// Takes an answer of aSize bytes (no terminator needed) apart as "%6sC%03u%03u": up to six
// characters other than blanks (leading blanks skipped), 'C', then two unsigned numbers of up
// to three digits each, blanks allowed before each; true when all three fields were found.
bool ParseAnswer(const UCHAR* aAnswer, UINT aSize, USHORT& aRegister, USHORT& aValue);

}  // namespace tbcis

// Reads a camera's answer against a scan pattern, as the C library's sscanf reads with the
// same pattern: literal characters must match the answer, "%X" reads a hexadecimal number and
// "%d" a signed decimal one (white space may precede either; a width such as "%04X" bounds the
// digits), "%c" takes one character. Every field must convert and every literal must match;
// what follows the pattern is not looked at. A number beyond the range of LONG does not convert.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

namespace tbcamlib {

bool ScanAnswer(const std::string& aAnswer, const char* aPattern, std::vector<LONG>& aValues);

}  // namespace tbcamlib

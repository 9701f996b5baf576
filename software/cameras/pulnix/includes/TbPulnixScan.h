// Reads a camera answer against a scan pattern: literal characters must match the answer, "%X"
// reads a hexadecimal number and "%d" a signed decimal one (blanks may precede either; a width
// such as "%03X" bounds the digits), "%c" takes one character. Every field must convert and
// every literal must match; what follows the pattern is not looked at.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

namespace tbpulnix {

bool ScanAnswer(const std::string& aAnswer, const char* aPattern, std::vector<LONG>& aValues);

// The TM-6710's configuration reply ":" ACK "RR" <payload> "\r" (aSize bytes, the carriage
// return last): aPayload the text between; false for any other form or an empty payload.
bool ParseConfigReply(const char* aReply, size_t aSize, std::string& aPayload);

}  // namespace tbpulnix

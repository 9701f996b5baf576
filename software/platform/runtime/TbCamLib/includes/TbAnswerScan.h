// Reads a camera's answer against a scan pattern, as the C library's sscanf reads with the
// same pattern: literal characters must match the answer, "%X" reads a hexadecimal number and
// "%d" a signed decimal one (white space may precede either; a width such as "%04X" bounds the
// digits), "%u" an unsigned decimal one of digits only, "%c" takes one character, and "%Ns"
// skips white space and takes 1 to N characters up to the next white space (the width is
// required: a "%s" without one never converts, so no camera text runs past its field). Every
// field must convert and every literal must match; what follows the pattern is not looked at.
// A number beyond the range of LONG does not convert.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

namespace tbcamlib {

bool ScanAnswer(const std::string& aAnswer, const char* aPattern, std::vector<LONG>& aValues);

// The same, with the texts of the "%Ns" fields in aTexts in their order.
bool ScanAnswer(const std::string& aAnswer, const char* aPattern, std::vector<LONG>& aValues,
                std::vector<std::string>& aTexts);

}  // namespace tbcamlib

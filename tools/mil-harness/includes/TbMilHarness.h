// The MIL-style program the harness plays against a device at aAddress ("a.b.c.d") with the
// CV-A33CL camera on its serial port, in the current folder. Every step and every message box
// is told on standard output; the result is the number of checks that failed.
#pragma once

#include <string>

namespace tbmilharness {

int PlayProgram(const std::string& aAddress);

}  // namespace tbmilharness

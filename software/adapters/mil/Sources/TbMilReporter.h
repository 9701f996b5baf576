// The library's messages: each goes to a warning box over the foreground window unless the
// host says messages are off (its inquiry 106 answers 1).
#pragma once

#include <string>

#include "Win32Types.h"

namespace tbmil {

inline constexpr const char* CAPTION = "Vexlor MIL Digitizer";

// Whether the host wants messages shown.
bool HostShowsMessages();
// Shows aMessage (when the host wants messages) and returns aValue.
LONG ReportError(const std::string& aMessage, LONG aValue);

}  // namespace tbmil

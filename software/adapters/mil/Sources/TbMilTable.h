// The table of digitizer identifiers. It holds shared owners: an export that found its
// digitizer keeps it until it returns, even when another thread frees the identifier meanwhile.
#pragma once

#include <memory>

#include "MILDriver.h"

namespace tbmil {

// The digitizer of aDigID; null (and "Invalid device ID!" reported) when there is none.
std::shared_ptr<MILDriver> FindDigitizer(LONG aDigID);

}  // namespace tbmil

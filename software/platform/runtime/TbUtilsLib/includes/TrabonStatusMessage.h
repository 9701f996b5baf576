// The text that tells a user what a result code means.
#pragma once

#include "Win32Types.h"

// Never null; a code above the last defined one gives "Undefined status code".
const char* TrabonStatusMessage(ULONG aCode);

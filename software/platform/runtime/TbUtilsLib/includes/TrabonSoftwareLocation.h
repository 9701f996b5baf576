// The installation root, from the environment variable VEXLOR_ROOT.
#pragma once

#include "Win32Types.h"

// Copies the root with its terminating NUL into aBuffer and gives 0. Unset or empty: 25
// (TB_RESULT_NOT_FOUND). A null buffer or a size of 0: 18. A root that does not fit with its
// NUL: 4 (TB_RESULT_BUFFER_TOO_SMALL). On every failure the buffer is left untouched.
ULONG TrabonSoftwareLocation(char* aBuffer, ULONG aSize);

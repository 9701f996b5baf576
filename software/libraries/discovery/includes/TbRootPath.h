// The installation root, from the environment variable VEXLOR_ROOT.
#pragma once

#include "Win32Types.h"

// Copies the root with its NUL into aBuffer and gives 0. Unset: 25 (TB_RESULT_NOT_FOUND). A
// root longer than aSize - 1 characters (or no buffer): 4 (TB_RESULT_BUFFER_TOO_SMALL), the
// buffer untouched. Nothing is recorded.
ULONG TbGetRootPath(char* aBuffer, ULONG aSize);

/*
 * Keeps the last error per thread, so threads do not overwrite each other's.
 */
#include "Win32Error.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD aError) { tLastError = aError; }

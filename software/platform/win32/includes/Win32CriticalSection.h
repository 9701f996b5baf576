// CRITICAL_SECTION: a re-entrant lock for the threads of one process. No time-outs, so it
// does not go through the clock seam.
#pragma once

#include "Win32Types.h"

struct CRITICAL_SECTION {
  void* LockSemaphore;      // the lock behind it, created by InitializeCriticalSection
  LONG RecursionCount;      // entries of the owner
  DWORD OwningThread;       // the owner's thread id, 0 when free
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION aSection);
void DeleteCriticalSection(LPCRITICAL_SECTION aSection);
void EnterCriticalSection(LPCRITICAL_SECTION aSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION aSection);
// Leaving a section the caller does not own is a fault of the caller; it is ignored rather
// than releasing another thread's lock.
void LeaveCriticalSection(LPCRITICAL_SECTION aSection);

// Interlocked operations of kernel mode: the same full-barrier forms as user mode (one
// definition for both), plus the unsigned counter form of the statistics blocks.
#pragma once

#include "KernelTypes.h"
#include "Win32Interlocked.h"

inline ULONG InterlockedIncrement(volatile ULONG* aValue) {
  return __atomic_add_fetch(aValue, 1, __ATOMIC_SEQ_CST);
}

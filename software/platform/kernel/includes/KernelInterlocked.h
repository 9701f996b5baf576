// Interlocked operations on 32-bit words that plain records hold (counters of statistics
// blocks, reference counts). Full barriers, as in the kit.
#pragma once

#include <atomic>

#include "KernelTypes.h"

// The signed forms are the user API's own: one definition for both modes.
#include "Win32Interlocked.h"

// The unsigned counters of the statistics blocks.
inline ULONG InterlockedIncrement(volatile ULONG* aValue) {
  return std::atomic_ref<ULONG>(*const_cast<ULONG*>(aValue)).fetch_add(1) + 1;
}

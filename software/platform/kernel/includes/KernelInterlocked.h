// Interlocked operations on 32-bit words that plain records hold (counters of statistics
// blocks, reference counts). Full barriers, as in the kit.
#pragma once

#include <atomic>

#include "KernelTypes.h"

inline LONG InterlockedIncrement(volatile LONG* aValue) {
  return std::atomic_ref<LONG>(*const_cast<LONG*>(aValue)).fetch_add(1) + 1;
}
inline LONG InterlockedDecrement(volatile LONG* aValue) {
  return std::atomic_ref<LONG>(*const_cast<LONG*>(aValue)).fetch_sub(1) - 1;
}
inline LONG InterlockedExchange(volatile LONG* aTarget, LONG aValue) {
  return std::atomic_ref<LONG>(*const_cast<LONG*>(aTarget)).exchange(aValue);
}
inline LONG InterlockedExchangeAdd(volatile LONG* aTarget, LONG aValue) {
  return std::atomic_ref<LONG>(*const_cast<LONG*>(aTarget)).fetch_add(aValue);
}
// Stores aExchange when *aTarget equals aComparand; returns the value found.
inline LONG InterlockedCompareExchange(volatile LONG* aTarget, LONG aExchange, LONG aComparand) {
  std::atomic_ref<LONG>(*const_cast<LONG*>(aTarget)).compare_exchange_strong(aComparand, aExchange);
  return aComparand;
}

// The unsigned counters of the statistics blocks.
inline ULONG InterlockedIncrement(volatile ULONG* aValue) {
  return std::atomic_ref<ULONG>(*const_cast<ULONG*>(aValue)).fetch_add(1) + 1;
}

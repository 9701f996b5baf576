// The Interlocked operations of user mode: full-barrier atomic updates of 32-bit values and
// pointers. Each returns what the Windows form returns (the new value for Increment and
// Decrement, the previous value for the others).
#pragma once

#include "Win32Types.h"

inline LONG InterlockedIncrement(volatile LONG* aTarget) {
  return __atomic_add_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* aTarget) {
  return __atomic_sub_fetch(aTarget, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(volatile LONG* aTarget, LONG aValue) {
  return __atomic_exchange_n(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedOr(volatile LONG* aTarget, LONG aValue) {
  return __atomic_fetch_or(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* aTarget, LONG aValue) {
  return __atomic_fetch_add(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* aTarget, LONG aExchange, LONG aComparand) {
  __atomic_compare_exchange_n(aTarget, &aComparand, aExchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return aComparand;
}
// A plain read of a value other threads change with the operations above.
inline LONG ReadAcquire(const volatile LONG* aSource) {
  return __atomic_load_n(aSource, __ATOMIC_ACQUIRE);
}
inline void* InterlockedExchangePointer(void* volatile* aTarget, void* aValue) {
  return __atomic_exchange_n(aTarget, aValue, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* aTarget, void* aExchange,
                                               void* aComparand) {
  __atomic_compare_exchange_n(aTarget, &aComparand, aExchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return aComparand;
}

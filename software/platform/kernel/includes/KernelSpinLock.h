// Executive spin locks. The lock word is a plain ULONG_PTR, as in the kit, so it can sit in
// any record; it holds 0 when free and the holder's thread token when taken.
//
// Rules checked: KeAcquireSpinLock at or below dispatch level (raises to dispatch),
// the AtDpcLevel forms at dispatch level exactly, no recursive acquisition, release only by
// the holder, and the release restores a level not above dispatch.
#pragma once

#include "KernelTypes.h"

using KSPIN_LOCK = ULONG_PTR;
using PKSPIN_LOCK = KSPIN_LOCK*;

void KeInitializeSpinLock(PKSPIN_LOCK aLock);
void KeAcquireSpinLock(PKSPIN_LOCK aLock, PKIRQL aOldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK aLock, KIRQL aNewIrql);
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK aLock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK aLock);

namespace tbkernel {
// True when the calling thread holds aLock (for assertions of callers).
bool IsSpinLockHeldByCaller(const KSPIN_LOCK* aLock);
}  // namespace tbkernel

/*
 * Builds spin locks from a single word that holds 0 when free and the holding thread's token
 * otherwise. Take and Give do the atomic work, and the Ke functions around them check the
 * interrupt level and, in the plain pair, raise and lower it.
 */
#include "KernelSpinLock.h"

#include <atomic>
#include <thread>

#include "KernelIrql.h"

namespace {

// Starts at 1 because 0 stands for both a free lock and a thread without a token.
std::atomic<ULONG_PTR> gNextToken{1};
thread_local ULONG_PTR tToken = 0;

ULONG_PTR CallerToken() {
  if (tToken == 0) tToken = gNextToken.fetch_add(1);
  return tToken;
}

void Take(PKSPIN_LOCK aLock) {
  ULONG_PTR lMe = CallerToken();
  std::atomic_ref<ULONG_PTR> lWord(*aLock);
  if (lWord.load(std::memory_order_relaxed) == lMe) {
    // On a real machine this deadlocks; report it and keep the lock as it is.
    tbkernel::Assert(false, "spin lock acquired again by its holder");
    return;
  }
  for (unsigned lSpins = 0;; ++lSpins) {
    // Reset on each pass, because a failed exchange writes the value it found here; kept, it would
    // let the next try replace another holder's token.
    ULONG_PTR lFree = 0;
    if (lWord.compare_exchange_weak(lFree, lMe, std::memory_order_acquire,
                                    std::memory_order_relaxed)) {
      return;
    }
    // Holders on this machine are threads that may be descheduled: give way after a while.
    if (lSpins > 64) std::this_thread::yield();
  }
}

void Give(PKSPIN_LOCK aLock) {
  std::atomic_ref<ULONG_PTR> lWord(*aLock);
  tbkernel::Assert(lWord.load(std::memory_order_relaxed) == CallerToken(),
                   "spin lock released by a thread that does not hold it");
  // The release store pairs with the acquire in Take, so the next holder sees the writes made
  // under the lock.
  lWord.store(0, std::memory_order_release);
}

}  // namespace

void KeInitializeSpinLock(PKSPIN_LOCK aLock) { *aLock = 0; }

void KeAcquireSpinLock(PKSPIN_LOCK aLock, PKIRQL aOldIrql) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeAcquireSpinLock above DISPATCH_LEVEL");
  KeRaiseIrql(DISPATCH_LEVEL, aOldIrql);
  Take(aLock);
}

void KeReleaseSpinLock(PKSPIN_LOCK aLock, KIRQL aNewIrql) {
  tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "KeReleaseSpinLock not at DISPATCH_LEVEL");
  tbkernel::Assert(aNewIrql <= DISPATCH_LEVEL, "KeReleaseSpinLock to a level above DISPATCH_LEVEL");
  // Given back before the level drops, so the lock is not held below DISPATCH_LEVEL.
  Give(aLock);
  KeLowerIrql(aNewIrql);
}

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK aLock) {
  tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "KeAcquireSpinLockAtDpcLevel not at DISPATCH_LEVEL");
  Take(aLock);
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK aLock) {
  tbkernel::AssertIrqlIs(DISPATCH_LEVEL, "KeReleaseSpinLockFromDpcLevel not at DISPATCH_LEVEL");
  Give(aLock);
}

namespace tbkernel {
bool IsSpinLockHeldByCaller(const KSPIN_LOCK* aLock) {
  return std::atomic_ref<ULONG_PTR>(*const_cast<KSPIN_LOCK*>(aLock)).load() == CallerToken();
}
}  // namespace tbkernel

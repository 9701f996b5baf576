/*
 * Wraps a kernel spin lock and records its state, lock and unlock counts and last tag.
 */
#include "SpinLock.h"

SpinLock::SpinLock()
    : mLock(0), mFlags(0), mLockCount(0), mUnlockCount(0), mLastTag(0), mOldIrql(PASSIVE_LEVEL),
      mAtDispatchLevel(false) {
  KeInitializeSpinLock(&mLock);
}

void SpinLock::Lock(bool aAtDispatchLevel, ULONG aTag) {
  // The old level stays local until the lock is held; a waiter writing mOldIrql earlier would
  // spoil the value its holder needs in Unlock.
  KIRQL lOld = DISPATCH_LEVEL;
  if (aAtDispatchLevel) {
    KeAcquireSpinLockAtDpcLevel(&mLock);
  } else {
    KeAcquireSpinLock(&mLock, &lOld);
  }
  mOldIrql = lOld;
  mAtDispatchLevel = aAtDispatchLevel;
  mFlags |= FLAG_HELD;
  ++mLockCount;
  mLastTag = aTag;
}

void SpinLock::Unlock(ULONG) {
  mFlags &= ~FLAG_HELD;
  ++mUnlockCount;
  if (mAtDispatchLevel) {
    KeReleaseSpinLockFromDpcLevel(&mLock);
  } else {
    KeReleaseSpinLock(&mLock, mOldIrql);
  }
}

/*
 * Keeps a singly linked list of owned items behind a lock with a shared and an exclusive side.
 * Holders of either side run at DISPATCH_LEVEL until Unlock restores the old level. Unlock must
 * get the same side and the level that Lock returned.
 */
#include "LinkedList.h"

#include <thread>

#include "KernelInterlocked.h"
#include "KernelIrql.h"

LinkedListHead::LinkedListHead() { KeInitializeSpinLock(&mSharedLock); }

LinkedListHead::~LinkedListHead() { DeleteAll(); }

void LinkedListHead::TakeExclusiveSide() {
  while (InterlockedCompareExchange(&mExclusive, 1, 0) != 0) std::this_thread::yield();
}

void LinkedListHead::ReleaseExclusiveSide() { InterlockedExchange(&mExclusive, 0); }

KIRQL LinkedListHead::Lock(bool aExclusive) {
  KIRQL lOld;
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  if (aExclusive) {
    TakeExclusiveSide();
    return lOld;
  }
  KeAcquireSpinLockAtDpcLevel(&mSharedLock);
  // The first sharer takes the exclusive side for the whole group, and later ones only count
  // themselves. While it waits it keeps mSharedLock, so other sharers queue behind it.
  if (++mSharedCount == 1) TakeExclusiveSide();
  KeReleaseSpinLockFromDpcLevel(&mSharedLock);
  return lOld;
}

void LinkedListHead::Unlock(bool aExclusive, KIRQL aOldIrql) {
  if (aExclusive) {
    ReleaseExclusiveSide();
  } else {
    KeAcquireSpinLockAtDpcLevel(&mSharedLock);
    if (--mSharedCount == 0) ReleaseExclusiveSide();
    KeReleaseSpinLockFromDpcLevel(&mSharedLock);
  }
  KeLowerIrql(aOldIrql);
}

// Takes no lock itself, so the caller must keep others off the list; the list deletes the item
// later.
void LinkedListHead::InsertHead(LinkedListItem* aItem) {
  aItem->mNext = mFirst;
  mFirst = aItem;
}

void LinkedListHead::DeleteAll() {
  KIRQL lOld = Lock(true);
  LinkedListItem* lItem = mFirst;
  mFirst = nullptr;
  Unlock(true, lOld);
  // Destructors may wait (a connection's mutex, its FIFO): run them outside the lock.
  while (lItem != nullptr) {
    LinkedListItem* lNext = lItem->mNext;
    delete lItem;
    lItem = lNext;
  }
}

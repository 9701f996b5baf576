// The drivers' small linked lists: nodes with a virtual destructor, a head with a
// readers-writer lock usable up to dispatch level, and an iterator that holds the lock for
// its lifetime and can unlink the node it stands on.
//
// The lock: exclusive holders exclude everybody; shared holders run together, the first of
// them taking the exclusive side and the last releasing it. No holder may wait while holding
// it. Lock returns the level to give back to Unlock (each holder restores its own).
#pragma once

#include "KernelSpinLock.h"
#include "KernelTypes.h"

class LinkedListItem {
 public:
  LinkedListItem() = default;
  virtual ~LinkedListItem() = default;
  LinkedListItem(const LinkedListItem&) = delete;
  LinkedListItem& operator=(const LinkedListItem&) = delete;

  LinkedListItem* mNext = nullptr;
};

class LinkedListHead {
 public:
  LinkedListHead();
  virtual ~LinkedListHead();
  LinkedListHead(const LinkedListHead&) = delete;
  LinkedListHead& operator=(const LinkedListHead&) = delete;

  KIRQL Lock(bool aExclusive);
  void Unlock(bool aExclusive, KIRQL aOldIrql);
  void DeleteAll();

  // Under the exclusive lock.
  void InsertHead(LinkedListItem* aItem);

  LinkedListItem* mFirst = nullptr;

 private:
  void TakeExclusiveSide();
  void ReleaseExclusiveSide();

  volatile LONG mExclusive = 0;  // not a KSPIN_LOCK: the last shared holder releases it
  KSPIN_LOCK mSharedLock;
  ULONG mSharedCount = 0;
};

template <typename T>
class LinkedListIterator {
 public:
  LinkedListIterator(LinkedListHead& aHead, bool aExclusive)
      : mHead(aHead),
        mExclusive(aExclusive),
        mOldIrql(aHead.Lock(aExclusive)),
        mLink(&aHead.mFirst) {}
  ~LinkedListIterator() { mHead.Unlock(mExclusive, mOldIrql); }
  LinkedListIterator(const LinkedListIterator&) = delete;
  LinkedListIterator& operator=(const LinkedListIterator&) = delete;

  T* Current() const { return static_cast<T*>(*mLink); }
  void Next() {
    if (*mLink != nullptr) mLink = &(*mLink)->mNext;
  }
  // Unlinks the current node (exclusive iterators only) and returns it; the iterator then
  // stands on the node that followed.
  T* Unlink() {
    LinkedListItem* lItem = *mLink;
    if (lItem != nullptr) {
      *mLink = lItem->mNext;
      lItem->mNext = nullptr;
    }
    return static_cast<T*>(lItem);
  }

 private:
  LinkedListHead& mHead;
  bool mExclusive;
  KIRQL mOldIrql;
  LinkedListItem** mLink;
};

// A spin lock that counts its use and remembers the tag of its last holder, so that a stuck
// or hot lock can be told apart in a dump of the diagnostic blocks.
#pragma once

#include "KernelSpinLock.h"

class SpinLock {
 public:
  SpinLock();

  // aAtDispatchLevel: the caller already runs at dispatch level (the cheaper form).
  void Lock(bool aAtDispatchLevel, ULONG aTag);
  void Unlock(ULONG aTag);

  bool IsHeld() const { return (mFlags & FLAG_HELD) != 0; }
  ULONG GetLockCount() const { return mLockCount; }
  ULONG GetUnlockCount() const { return mUnlockCount; }
  ULONG GetLastTag() const { return mLastTag; }

 private:
  static constexpr ULONG FLAG_HELD = 0x01;

  KSPIN_LOCK mLock;
  ULONG mFlags;
  ULONG mLockCount;
  ULONG mUnlockCount;
  ULONG mLastTag;
  KIRQL mOldIrql;
  bool mAtDispatchLevel;
};

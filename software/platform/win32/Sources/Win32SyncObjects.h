// The objects behind event, semaphore and mutex handles. All state is guarded by SyncLock().
#pragma once

#include <vector>

#include "Win32Handle.h"

namespace tbplatform {

class EventObject : public HandleObject {
 public:
  EventObject(bool aManualReset, bool aSignaled) : mManualReset(aManualReset), mSignaled(aSignaled) {}

  bool IsWaitable() const override { return true; }
  ULONGLONG BeginWait() override;
  void EndWait() override;
  bool IsSignaledFor(DWORD aThreadId, ULONGLONG aMark) const override;
  bool Acquire(DWORD aThreadId, ULONGLONG aMark) override;

  void Set() { mSignaled = true; }
  void Reset() { mSignaled = false; }
  void Pulse();
  int GetWaiters() const { return mWaiters; }

 private:
  bool mManualReset;
  bool mSignaled;
  // A pulse releases only the waits that began before it: each wait remembers the pulse
  // generation it began in. An auto-reset pulse leaves one token for the first such wait.
  ULONGLONG mGeneration = 0;
  int mWaiters = 0;
  bool mPulseToken = false;
};

class SemaphoreObject : public HandleObject {
 public:
  SemaphoreObject(LONG aCount, LONG aMaximum) : mCount(aCount), mMaximum(aMaximum) {}

  bool IsWaitable() const override { return true; }
  bool IsSignaledFor(DWORD, ULONGLONG) const override { return mCount > 0; }
  bool Acquire(DWORD, ULONGLONG) override {
    --mCount;
    return false;
  }

  LONG mCount;
  LONG mMaximum;
};

class MutexObject : public HandleObject, public std::enable_shared_from_this<MutexObject> {
 public:
  bool IsWaitable() const override { return true; }
  bool IsSignaledFor(DWORD aThreadId, ULONGLONG) const override {
    return mOwner == 0 || mOwner == aThreadId;
  }
  bool Acquire(DWORD aThreadId, ULONGLONG) override;

  // False when aThreadId does not own the mutex.
  bool Release(DWORD aThreadId);
  // The owner ended while holding the mutex: the next wait on it reports abandonment.
  void Abandon();

  DWORD mOwner = 0;
  ULONG mRecursion = 0;
  bool mAbandoned = false;
};

// Gives up, as abandoned, every mutex the calling thread still owns; threads call it as
// they end (the thread entry of CreateThread, and a thread-exit hook for other threads).
void AbandonOwnedMutexes();

}  // namespace tbplatform

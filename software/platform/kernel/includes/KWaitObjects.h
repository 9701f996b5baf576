// Kernel events and mutexes, and the kit's classes over them, with the kernel's time-out
// convention: a pointer to a LONGLONG in 100-nanosecond units, negative for a time relative
// to now, 0 to test without waiting, nullptr to wait without a limit. Events are dispatcher
// objects, so KeWaitForSingleObject waits on them too; time runs on the clock seam.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "KNtStatus.h"
#include "KernelWait.h"

enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };

struct KEVENT {
  DISPATCHER_HEADER Header;
};
using PKEVENT = KEVENT*;

void KeInitializeEvent(PKEVENT aEvent, EVENT_TYPE aType, BOOLEAN aState);
// Return the previous state.
LONG KeSetEvent(PKEVENT aEvent, LONG aIncrement, BOOLEAN aWait);
LONG KeResetEvent(PKEVENT aEvent);
void KeClearEvent(PKEVENT aEvent);
LONG KeReadStateEvent(PKEVENT aEvent);

namespace tbkernel {
// Milliseconds as a relative kernel time.
constexpr LONGLONG RelativeMs(LONGLONG aMilliseconds) { return aMilliseconds * -10000; }
}  // namespace tbkernel

// The kit's event class.
class KEvent {
 public:
  explicit KEvent(EVENT_TYPE aType = NotificationEvent, bool aInitialState = false) {
    KeInitializeEvent(&mEvent, aType, aInitialState ? 1 : 0);
  }
  KEvent(const KEvent&) = delete;
  KEvent& operator=(const KEvent&) = delete;

  void Set() { KeSetEvent(&mEvent, 0, 0); }
  void Clear() { KeClearEvent(&mEvent); }
  bool State() { return KeReadStateEvent(&mEvent) != 0; }
  // STATUS_SUCCESS when signalled, STATUS_TIMEOUT otherwise.
  NTSTATUS Wait(const LONGLONG* aTimeout = nullptr);
  PKEVENT Object() { return &mEvent; }

 private:
  KEVENT mEvent;
};

// The kit's mutex: owned by one thread, which may take it again (each Wait needs a Release).
// Waiting with a time-out is a passive-level operation.
class KMutex {
 public:
  KMutex() = default;
  KMutex(const KMutex&) = delete;
  KMutex& operator=(const KMutex&) = delete;

  NTSTATUS Wait(const LONGLONG* aTimeout = nullptr);
  // Releasing a mutex the thread does not own changes nothing and returns false.
  bool Release();

 private:
  std::mutex mLock;
  std::condition_variable mCondition;
  std::thread::id mOwner;
  ULONG mDepth = 0;
};

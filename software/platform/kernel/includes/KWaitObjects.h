// Kernel events and mutexes with the kernel's time-out convention: a wait takes a pointer to
// a LONGLONG in 100-nanosecond units, negative for a time relative to now, 0 to test without
// waiting, nullptr to wait without a limit. Time runs on the clock seam, so tests can run a
// 30 s wait on a virtual clock.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "KNtStatus.h"
#include "Win32Clock.h"

enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };

namespace tbkernel {
// The seam's deadline for a kernel time-out (see above); kForever for nullptr. A positive
// (absolute) time is not used by the drivers and counts as "now".
tbplatform::Nanoseconds DeadlineFromKernelTimeout(const LONGLONG* aTimeout);
// Milliseconds as a relative kernel time.
constexpr LONGLONG RelativeMs(LONGLONG aMilliseconds) { return aMilliseconds * -10000; }
}  // namespace tbkernel

class KEvent {
 public:
  // A notification event stays set until cleared and releases every waiter; a
  // synchronization event releases one waiter and clears itself.
  explicit KEvent(EVENT_TYPE aType = NotificationEvent, bool aInitialState = false)
      : mType(aType), mSignaled(aInitialState) {}
  KEvent(const KEvent&) = delete;
  KEvent& operator=(const KEvent&) = delete;

  void Set();
  void Clear();
  bool State() const;
  // STATUS_SUCCESS when signalled, STATUS_TIMEOUT otherwise.
  NTSTATUS Wait(const LONGLONG* aTimeout = nullptr);

 private:
  EVENT_TYPE mType;
  mutable std::mutex mLock;
  std::condition_variable mCondition;
  bool mSignaled;
};

// A kernel mutex: owned by one thread, which may take it again (each Wait needs a Release).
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

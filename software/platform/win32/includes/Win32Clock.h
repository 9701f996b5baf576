// The clock seam: every Sleep, tick count, timed wait and deadline of the tree reads time here.
//
// Real mode uses the monotonic system clock. The two virtual modes let tests run a 10 s serial
// time-out or a 60 s request time-out without waiting for it:
//  - Virtual: time moves only when a test calls Advance.
//  - VirtualAuto: a timed wait that has made no progress for a short real grace period moves
//    time on to the earliest pending deadline, so waiters time out in the order of their
//    deadlines. Work that really happens on other threads within the grace is seen first, and
//    time does not jump while another thread of the process (one not itself waiting on this
//    clock) is running or waiting to be scheduled, so a busy machine cannot time out a wait
//    whose work is merely late; a thread runnable for a whole second no longer holds it back.
// Waits without a time limit are plain blocking waits in every mode.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "Win32Types.h"

// The Windows forms, routed through the seam.
void Sleep(DWORD aMilliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();

namespace tbplatform {

using Nanoseconds = std::int64_t;
inline constexpr Nanoseconds kMicrosecond = 1000;
inline constexpr Nanoseconds kMillisecond = 1000 * kMicrosecond;
inline constexpr Nanoseconds kSecond = 1000 * kMillisecond;
inline constexpr Nanoseconds kForever = INT64_MAX;

enum class ClockMode { Real, Virtual, VirtualAuto };

class Clock {
 public:
  // Monotonic time in nanoseconds since an arbitrary start.
  static Nanoseconds Now();
  // The same time as of the system's last clock tick: a few nanoseconds to read where Now()
  // takes tens, at most one tick (a few ms) behind it in real mode; equal to Now() in the
  // virtual modes. For deadlines restarted at a high rate that need no finer resolution.
  static Nanoseconds CoarseNow();

  // A deadline aTimeout from now; INFINITE milliseconds give kForever.
  static Nanoseconds DeadlineAfterMs(DWORD aTimeoutMs);
  static Nanoseconds DeadlineAfter(Nanoseconds aTimeout);

  static void SleepFor(Nanoseconds aDuration);

  // Waits on aCondition (aLock held by the caller) until aReady() holds or the seam's time
  // reaches aDeadline. Returns aReady() as last evaluated. Whoever makes aReady() true must
  // notify aCondition; in virtual modes the waiter also polls, so Advance needs no notify.
  static bool WaitUntil(std::condition_variable& aCondition, std::unique_lock<std::mutex>& aLock,
                        Nanoseconds aDeadline, const std::function<bool()>& aReady);

  // Waits until aReady() holds, for what another thread makes true without notifying anybody:
  // looks again every millisecond and gives up (false) after aRealBound of real time in every
  // mode, a guard that turns a hang into a failure and never stands for a time-out of the
  // system's own. Meanwhile the caller counts as waiting on the virtual clock: it neither holds
  // VirtualAuto back nor gives it a deadline to jump to.
  static bool PollUntil(const std::function<bool()>& aReady, Nanoseconds aRealBound);

  static void SetMode(ClockMode aMode);
  static ClockMode GetMode();
  // Moves virtual time forward; ignored in real mode.
  static void Advance(Nanoseconds aDuration);
  // VirtualAuto: the real time a timed wait makes no progress before time jumps (default 10 ms).
  static void SetAutoGrace(Nanoseconds aGrace);
};

// Switches the process to a virtual clock for the life of the object (tests).
class VirtualClockScope {
 public:
  explicit VirtualClockScope(ClockMode aMode = ClockMode::VirtualAuto);
  ~VirtualClockScope();
  VirtualClockScope(const VirtualClockScope&) = delete;
  VirtualClockScope& operator=(const VirtualClockScope&) = delete;

 private:
  ClockMode mPrevious;
};

}  // namespace tbplatform

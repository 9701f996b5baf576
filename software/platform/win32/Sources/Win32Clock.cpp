#include "Win32Clock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tbplatform {
namespace {

std::atomic<ClockMode> gMode{ClockMode::Real};
// Virtual time starts well away from 0 so that "deadline 0" never looks like the present.
constexpr Nanoseconds kVirtualStart = 1000 * kSecond;
std::atomic<Nanoseconds> gVirtualNow{kVirtualStart};
std::atomic<Nanoseconds> gAutoGrace{10 * kMillisecond};

// Deadlines of the timed waits in progress, for VirtualAuto's jump, and the threads making
// them (a thread waiting on the virtual clock is idle, whatever the system says of it).
std::mutex gDeadlineLock;
std::multiset<Nanoseconds> gDeadlines;
std::multiset<long> gWaiters;

// A thread still runnable after this much real time does not hold time back any longer: a
// thread that spins by design would otherwise stop virtual time for good.
constexpr Nanoseconds kRunnableLimit = 1000 * kMillisecond;

constexpr auto kVirtualPoll = std::chrono::milliseconds(1);

Nanoseconds RealNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long CurrentThreadId() {
#ifdef __linux__
  return static_cast<long>(syscall(SYS_gettid));
#else
  return 0;
#endif
}

// The calling thread among the waiters for its life; with a deadline, that too.
class WaiterRegistration {
 public:
  WaiterRegistration() {
    std::lock_guard<std::mutex> lHold(gDeadlineLock);
    mWaiter = gWaiters.insert(CurrentThreadId());
  }
  explicit WaiterRegistration(Nanoseconds aDeadline) : mHasDeadline(true) {
    std::lock_guard<std::mutex> lHold(gDeadlineLock);
    mPosition = gDeadlines.insert(aDeadline);
    mWaiter = gWaiters.insert(CurrentThreadId());
  }
  ~WaiterRegistration() {
    std::lock_guard<std::mutex> lHold(gDeadlineLock);
    if (mHasDeadline) gDeadlines.erase(mPosition);
    gWaiters.erase(mWaiter);
  }
  WaiterRegistration(const WaiterRegistration&) = delete;
  WaiterRegistration& operator=(const WaiterRegistration&) = delete;

 private:
  bool mHasDeadline = false;
  std::multiset<Nanoseconds>::iterator mPosition;
  std::multiset<long>::iterator mWaiter;
};

// Whether a thread of the process that is not waiting on the virtual clock is running or
// ready to run. On a busy machine a thread about to end a wait may go unscheduled for longer
// than the grace; jumping past its work would time out a wait it was about to satisfy.
bool OtherThreadRunnable(long aSelf) {
#ifdef __linux__
  DIR* lTasks = opendir("/proc/self/task");
  if (lTasks == nullptr) return false;
  bool lRunnable = false;
  while (!lRunnable) {
    const dirent* lEntry = readdir(lTasks);
    if (lEntry == nullptr) break;
    if (lEntry->d_name[0] < '0' || lEntry->d_name[0] > '9') continue;
    const long lTask = std::strtol(lEntry->d_name, nullptr, 10);
    if (lTask == aSelf) continue;
    {
      std::lock_guard<std::mutex> lHold(gDeadlineLock);
      if (gWaiters.count(lTask) != 0) continue;
    }
    char lPath[64];
    std::snprintf(lPath, sizeof(lPath), "/proc/self/task/%ld/stat", lTask);
    const int lFile = open(lPath, O_RDONLY | O_CLOEXEC);
    if (lFile < 0) continue;  // the thread has ended
    char lStat[512];
    const ssize_t lSize = read(lFile, lStat, sizeof(lStat) - 1);
    close(lFile);
    if (lSize <= 0) continue;
    lStat[lSize] = '\0';
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last.
    const char* lClose = std::strrchr(lStat, ')');
    if (lClose == nullptr || lClose[1] == '\0') continue;
    const char lState = lClose[2];
    lRunnable = lState == 'R' || lState == 'D';
  }
  closedir(lTasks);
  return lRunnable;
#else
  (void)aSelf;
  return false;
#endif
}

// Moves virtual time to the earliest pending deadline, never backwards.
void JumpToEarliestDeadline() {
  Nanoseconds lTarget;
  {
    std::lock_guard<std::mutex> lHold(gDeadlineLock);
    if (gDeadlines.empty()) return;
    lTarget = *gDeadlines.begin();
  }
  Nanoseconds lNow = gVirtualNow.load();
  while (lNow < lTarget && !gVirtualNow.compare_exchange_weak(lNow, lTarget)) {
  }
}

bool VirtualWaitUntil(std::condition_variable& aCondition, std::unique_lock<std::mutex>& aLock,
                      Nanoseconds aDeadline, const std::function<bool()>& aReady) {
  WaiterRegistration lRegistration(aDeadline);
  const long lSelf = CurrentThreadId();
  Nanoseconds lQuietSince = RealNow();
  for (;;) {
    if (aReady()) return true;
    if (gVirtualNow.load() >= aDeadline) return aReady();
    if (aCondition.wait_for(aLock, kVirtualPoll) == std::cv_status::no_timeout) {
      // Woken: somebody made progress, so the quiet period starts again.
      lQuietSince = RealNow();
      continue;
    }
    if (gMode.load() != ClockMode::VirtualAuto) continue;
    const Nanoseconds lQuiet = RealNow() - lQuietSince;
    if (lQuiet < gAutoGrace.load()) continue;
    // The poll may have timed out just as the work it waits for ended: time must not move then.
    if (aReady()) return true;
    if (lQuiet < kRunnableLimit) {
      // Looked at without the caller's lock: a thread blocked on it is about to make progress,
      // yet would look idle.
      aLock.unlock();
      const bool lBusy = OtherThreadRunnable(lSelf);
      aLock.lock();
      // A condition may take what it finds (a semaphore's count): once it holds, the wait
      // has its result and must not ask again.
      if (aReady()) return true;
      if (lBusy) continue;
    }
    JumpToEarliestDeadline();
    lQuietSince = RealNow();
  }
}

}  // namespace

Nanoseconds Clock::Now() {
  return gMode.load() == ClockMode::Real ? RealNow() : gVirtualNow.load();
}

Nanoseconds Clock::CoarseNow() {
  if (gMode.load() != ClockMode::Real) return gVirtualNow.load();
#ifdef CLOCK_MONOTONIC_COARSE
  // The monotonic clock's value at its last tick: the epoch of steady_clock, without reading
  // the clock source.
  timespec lNow;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &lNow) == 0) return lNow.tv_sec * kSecond + lNow.tv_nsec;
#endif
  return RealNow();
}

Nanoseconds Clock::DeadlineAfter(Nanoseconds aTimeout) {
  if (aTimeout >= kForever) return kForever;
  Nanoseconds lNow = Now();
  return aTimeout > kForever - lNow ? kForever : lNow + aTimeout;
}

Nanoseconds Clock::DeadlineAfterMs(DWORD aTimeoutMs) {
  if (aTimeoutMs == INFINITE) return kForever;
  return DeadlineAfter(static_cast<Nanoseconds>(aTimeoutMs) * kMillisecond);
}

void Clock::SleepFor(Nanoseconds aDuration) {
  if (aDuration <= 0) {
    std::this_thread::yield();
    return;
  }
  if (gMode.load() == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(aDuration));
    return;
  }
  std::mutex lLock;
  std::condition_variable lCondition;
  std::unique_lock<std::mutex> lHold(lLock);
  WaitUntil(lCondition, lHold, DeadlineAfter(aDuration), [] { return false; });
}

bool Clock::WaitUntil(std::condition_variable& aCondition, std::unique_lock<std::mutex>& aLock,
                      Nanoseconds aDeadline, const std::function<bool()>& aReady) {
  if (aDeadline == kForever) {
    aCondition.wait(aLock, aReady);
    return true;
  }
  if (gMode.load() != ClockMode::Real) {
    return VirtualWaitUntil(aCondition, aLock, aDeadline, aReady);
  }
  // steady_clock shares RealNow's epoch, so the deadline converts directly.
  auto lDeadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(aDeadline));
  return aCondition.wait_until(aLock, lDeadline, aReady);
}

bool Clock::PollUntil(const std::function<bool()>& aReady, Nanoseconds aRealBound) {
  if (aReady()) return true;
  const Nanoseconds lGiveUp = aRealBound > kForever - RealNow() ? kForever : RealNow() + aRealBound;
  // A waiter without a deadline: VirtualAuto neither waits for this thread nor jumps for it.
  WaiterRegistration lRegistration;
  for (;;) {
    std::this_thread::sleep_for(kVirtualPoll);
    if (aReady()) return true;
    if (RealNow() >= lGiveUp) return false;
  }
}

void Clock::SetMode(ClockMode aMode) { gMode.store(aMode); }

ClockMode Clock::GetMode() { return gMode.load(); }

void Clock::Advance(Nanoseconds aDuration) {
  if (gMode.load() == ClockMode::Real || aDuration <= 0) return;
  gVirtualNow.fetch_add(aDuration);
}

void Clock::SetAutoGrace(Nanoseconds aGrace) { gAutoGrace.store(aGrace); }

VirtualClockScope::VirtualClockScope(ClockMode aMode) : mPrevious(Clock::GetMode()) {
  Clock::SetMode(aMode);
}

VirtualClockScope::~VirtualClockScope() { Clock::SetMode(mPrevious); }

}  // namespace tbplatform

void Sleep(DWORD aMilliseconds) {
  if (aMilliseconds == INFINITE) {
    std::mutex lLock;
    std::condition_variable lCondition;
    std::unique_lock<std::mutex> lHold(lLock);
    lCondition.wait(lHold, [] { return false; });
  }
  tbplatform::Clock::SleepFor(static_cast<tbplatform::Nanoseconds>(aMilliseconds) *
                              tbplatform::kMillisecond);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() {
  return static_cast<ULONGLONG>(tbplatform::Clock::Now() / tbplatform::kMillisecond);
}

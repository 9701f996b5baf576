/*
 * Waits until a socket is readable or a deadline on the Clock passes. In real mode it sleeps in
 * poll and rechecks the clock after each timeout; otherwise Clock::WaitUntil drives the wait and
 * the socket is only probed without blocking.
 */
#include "TbSocketWait.h"

#include <poll.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace {

int PollOnce(int aSocket, int aMilliseconds) {
  pollfd lEntry{aSocket, POLLIN, 0};
  for (;;) {
    int lResult = poll(&lEntry, 1, aMilliseconds);
    if (lResult < 0 && errno == EINTR) continue;
    // poll reports an invalid descriptor as a ready entry, so it is turned into a failure here.
    if (lResult > 0 && (lEntry.revents & POLLNVAL) != 0) {
      errno = EBADF;
      return -1;
    }
    return lResult > 0 ? 1 : lResult;
  }
}

}  // namespace

int TbWaitReadable(int aSocket, tbplatform::Nanoseconds aDeadline) {
  using tbplatform::Clock;
  if (Clock::GetMode() == tbplatform::ClockMode::Real) {
    for (;;) {
      tbplatform::Nanoseconds lLeft = aDeadline - Clock::Now();
      if (lLeft <= 0) return PollOnce(aSocket, 0);
      // Rounded up, so the wait never ends a little before its deadline.
      tbplatform::Nanoseconds lMilliseconds =
          (lLeft + tbplatform::kMillisecond - 1) / tbplatform::kMillisecond;
      // A wait too long for an int is cut, and the loop then continues with the rest.
      int lResult = PollOnce(aSocket, lMilliseconds > INT_MAX ? INT_MAX : static_cast<int>(lMilliseconds));
      if (lResult != 0) return lResult;
    }
  }
  // Nothing else can notify these locals; WaitUntil merely needs a lock and a condition.
  std::mutex lLock;
  std::condition_variable lCondition;
  std::unique_lock<std::mutex> lHold(lLock);
  int lResult = 0;
  Clock::WaitUntil(lCondition, lHold, aDeadline, [&] {
    lResult = PollOnce(aSocket, 0);
    return lResult != 0;
  });
  return lResult;
}

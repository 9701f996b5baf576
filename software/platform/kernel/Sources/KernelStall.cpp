/*
 * Stalls the caller by yielding until the real clock reaches the end time; in other clock modes it
 * advances the clock instead.
 */
#include "KernelStall.h"

#include <thread>

#include "Win32Clock.h"

void KeStallExecutionProcessor(ULONG aMicroseconds) {
  using tbplatform::Clock;
  tbplatform::Nanoseconds lDuration = static_cast<tbplatform::Nanoseconds>(aMicroseconds) * 1000;
  if (Clock::GetMode() != tbplatform::ClockMode::Real) {
    Clock::Advance(lDuration);
    return;
  }
  tbplatform::Nanoseconds lEnd = Clock::Now() + lDuration;
  while (Clock::Now() < lEnd) std::this_thread::yield();
}

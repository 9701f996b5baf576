/*
 * Derives the kernel's time values from the platform clock, which counts nanoseconds, while system
 * and interrupt time count units of 100 ns.
 */
#include "KernelTime.h"

#include "Win32Clock.h"

namespace {
// The tick of a uniprocessor kit machine: 15.625 ms.
constexpr ULONG kTimeIncrement = 156250;
constexpr LONGLONG kPerformanceFrequency = 1000000000;  // the seam counts nanoseconds
}  // namespace

namespace tbkernel {
// The division drops the remainder: 250 ns become 2 units, which convert back to 200 ns.
LONGLONG SystemTimeFromSeam(LONGLONG aNanoseconds) { return aNanoseconds / 100; }
LONGLONG SeamFromSystemTime(LONGLONG aSystemTime) { return aSystemTime * 100; }
}  // namespace tbkernel

void KeQuerySystemTime(PLARGE_INTEGER aCurrentTime) {
  aCurrentTime->QuadPart = tbkernel::SystemTimeFromSeam(tbplatform::Clock::Now());
}

void KeQueryTickCount(PLARGE_INTEGER aTickCount) {
  // One second is 10,000,000 units, and divided by 156250 that makes 64 ticks.
  aTickCount->QuadPart = tbkernel::SystemTimeFromSeam(tbplatform::Clock::Now()) / kTimeIncrement;
}

ULONGLONG KeQueryInterruptTime() {
  return static_cast<ULONGLONG>(tbplatform::Clock::CoarseNow() / 100);  // as SystemTimeFromSeam
}

ULONG KeQueryTimeIncrement() { return kTimeIncrement; }

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER aFrequency) {
  if (aFrequency != nullptr) aFrequency->QuadPart = kPerformanceFrequency;
  LARGE_INTEGER lNow;
  lNow.QuadPart = tbplatform::Clock::Now();
  return lNow;
}

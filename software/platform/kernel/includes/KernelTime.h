// System time, tick count and performance counter, all read from the clock seam of the
// user-mode layer, so that a virtual clock moves driver time-outs as well. System time counts
// 100-ns units; it is monotonic here (deadlines are built on it).
#pragma once

#include "KernelTypes.h"

void KeQuerySystemTime(PLARGE_INTEGER aCurrentTime);
// Ticks of KeQueryTimeIncrement() 100-ns units each.
void KeQueryTickCount(PLARGE_INTEGER aTickCount);
ULONG KeQueryTimeIncrement();
// Interrupt time in 100-ns units on the base of the system time, as of the last clock tick:
// cheap enough to read for every received packet.
ULONGLONG KeQueryInterruptTime();
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER aFrequency);

namespace tbkernel {
// Clock-seam nanoseconds for a system time, and back.
LONGLONG SystemTimeFromSeam(LONGLONG aNanoseconds);
LONGLONG SeamFromSystemTime(LONGLONG aSystemTime);
}  // namespace tbkernel

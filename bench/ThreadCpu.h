// The CPU time of the calling thread alone, for benches that measure one thread of several.
#pragma once

#include <time.h>

inline double ThreadCpuSeconds() {
  timespec lNow{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &lNow);
  return static_cast<double>(lNow.tv_sec) + static_cast<double>(lNow.tv_nsec) / 1e9;
}

/*
 * Expiry is an absolute system time in 100-ns units; reaching it exactly already counts as
 * expired.
 */
#include "Timeout.h"

#include "KernelTime.h"

void Timeout::Start() {
  LARGE_INTEGER lNow;
  KeQuerySystemTime(&lNow);
  mExpiry = lNow.QuadPart + mDuration;
}

bool Timeout::IsExpired() const {
  LARGE_INTEGER lNow;
  KeQuerySystemTime(&lNow);
  return lNow.QuadPart >= mExpiry;
}

// A deadline on the system clock (100-ns units). Never started, it counts as expired.
#pragma once

#include "KernelTypes.h"

class Timeout {
 public:
  Timeout() = default;
  virtual ~Timeout() = default;

  void Set_ms(ULONG aMilliseconds) { mDuration = static_cast<LONGLONG>(aMilliseconds) * 10000; }
  void Set_us(ULONG aMicroseconds) { mDuration = static_cast<LONGLONG>(aMicroseconds) * 10; }
  void Start();
  bool IsExpired() const;

  LONGLONG GetDuration() const { return mDuration; }

 private:
  LONGLONG mExpiry = 0;
  LONGLONG mDuration = 0;
};

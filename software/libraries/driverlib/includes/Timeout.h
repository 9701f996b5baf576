// A deadline on the system clock (100-ns units), read at the resolution of its clock tick:
// the receive path restarts its packet timer for every packet, and the finer system time
// would cost more to read than the rest of a packet's bookkeeping. Never started, it counts
// as expired.
#pragma once

#include "KernelTime.h"
#include "KernelTypes.h"

class Timeout {
 public:
  Timeout() = default;
  virtual ~Timeout() = default;

  void Set_ms(ULONG aMilliseconds) { mDuration = static_cast<LONGLONG>(aMilliseconds) * 10000; }
  void Set_us(ULONG aMicroseconds) { mDuration = static_cast<LONGLONG>(aMicroseconds) * 10; }
  void Start() { mExpiry = static_cast<LONGLONG>(KeQueryInterruptTime()) + mDuration; }
  bool IsExpired() const { return static_cast<LONGLONG>(KeQueryInterruptTime()) >= mExpiry; }
  // The time (100-ns units) until the deadline; 0 or less once it has passed.
  LONGLONG Remaining() const { return mExpiry - static_cast<LONGLONG>(KeQueryInterruptTime()); }

  LONGLONG GetDuration() const { return mDuration; }

 private:
  LONGLONG mExpiry = 0;
  LONGLONG mDuration = 0;
};

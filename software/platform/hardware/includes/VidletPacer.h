// The link's pace at a set bandwidth: when each packet may go. A sleep that overslept leaves
// the schedule behind the clock; up to a catch-up margin the next packets make up for it
// (else every oversleep would lower the rate: by a third or more on a busy machine, where
// sleeps of a millisecond take one and a half), beyond it the schedule starts again from now,
// so a sender that was held up for long does not burst.
#pragma once

#include "Win32Clock.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletPacer {
 public:
  static constexpr tbplatform::Nanoseconds CATCH_UP = 2 * tbplatform::kMillisecond;

  // Bytes per second; 0: no pace.
  void SetBandwidth(ULONGLONG aBytesPerSecond) { mBandwidth = aBytesPerSecond; }
  // Books aBytes at aNow; the time to wait before they go (0: now). Waits only when more
  // than a millisecond ahead: the clock's sleeps are coarse.
  tbplatform::Nanoseconds Reserve(tbplatform::Nanoseconds aNow, ULONG aBytes) {
    if (mBandwidth == 0) return 0;
    if (mNextSend + CATCH_UP < aNow) mNextSend = aNow;
    mNextSend += static_cast<tbplatform::Nanoseconds>(aBytes * 1000000000ull / mBandwidth);
    return mNextSend - aNow > tbplatform::kMillisecond ? mNextSend - aNow : 0;
  }

 private:
  ULONGLONG mBandwidth = 0;
  tbplatform::Nanoseconds mNextSend = 0;
};

}  // namespace tbhardware

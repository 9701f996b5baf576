// The device's pace: the set bandwidth holds over time although sleeps overshoot, and a long
// stall is not made up in one burst.
#include <gtest/gtest.h>

#include "VidletPacer.h"

namespace {

using tbhardware::VidletPacer;
using tbplatform::kMicrosecond;
using tbplatform::kMillisecond;
using tbplatform::Nanoseconds;

// A sender that sleeps whenever the pacer says so and wakes aOversleep late each time.
Nanoseconds TimeToSend(VidletPacer& aPacer, ULONG aPackets, ULONG aBytes, Nanoseconds aOversleep) {
  Nanoseconds lNow = 0;
  for (ULONG i = 0; i < aPackets; ++i) {
    const Nanoseconds lWait = aPacer.Reserve(lNow, aBytes);
    if (lWait > 0) lNow += lWait + aOversleep;
  }
  return lNow;
}

TEST(VidletPacer, TheRateHoldsWhenSleepsOvershootWithinTheCatchUp) {
  // 1000 packets of 1000 bytes at 1 MB/s: a second. Each sleep (a millisecond and a bit) wakes
  // up to 1.5 ms late; the seconds lost are made up by the packets after each.
  for (const Nanoseconds lOversleep : {Nanoseconds{0}, 200 * kMicrosecond, 1500 * kMicrosecond}) {
    VidletPacer lPacer;
    lPacer.SetBandwidth(1000000);
    const Nanoseconds lTook = TimeToSend(lPacer, 1000, 1000, lOversleep);
    EXPECT_GE(lTook, 990 * kMillisecond) << lOversleep;
    EXPECT_LE(lTook, 1000 * kMillisecond + 2 * lOversleep + VidletPacer::CATCH_UP) << lOversleep;
  }
}

TEST(VidletPacer, AStallLongerThanTheCatchUpStartsTheScheduleAgain) {
  VidletPacer lPacer;
  lPacer.SetBandwidth(1000000);  // a byte a microsecond
  EXPECT_EQ(lPacer.Reserve(0, 500), 0);
  EXPECT_EQ(lPacer.Reserve(0, 1000), 1500 * kMicrosecond);
  // Woken 10 ms late: the packets after go at the set rate from now, not at once.
  const Nanoseconds lLate = 1500 * kMicrosecond + 10 * kMillisecond;
  EXPECT_EQ(lPacer.Reserve(lLate, 1000), 0);
  EXPECT_EQ(lPacer.Reserve(lLate, 1000), 2 * kMillisecond);
  // No bandwidth, no waiting.
  VidletPacer lFree;
  EXPECT_EQ(lFree.Reserve(0, 1000000), 0);
}

}  // namespace

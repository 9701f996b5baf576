/*
 * Spreads the idle time of one second evenly over the packets that the bandwidth allows, and
 * refuses a zero packet size or a bandwidth below one packet per second.
 */
#include "InterPacketDelay.h"

namespace {
constexpr ULONGLONG kSecondNs = 1000000000ull;
constexpr ULONGLONG kHeaderBytes = 52;
}  // namespace

bool ComputeInterPacketDelay(ULONG aBandwidth, ULONG aPacketSize, ULONG* aDelayNs) {
  if (aPacketSize == 0) return false;
  const ULONGLONG lPerSecond = aBandwidth / aPacketSize;
  if (lPerSecond == 0) return false;
  // With packet size 1000 and bandwidth 100000000, each packet takes 1052 * 828 / 100 = 8710 ns;
  // 100000 of them leave 129000000 ns, a delay of 1290 ns each.
  const ULONGLONG lWireNs = (aPacketSize + kHeaderBytes) * 828 / 100;
  const ULONGLONG lBusy = lPerSecond * lWireNs;
  *aDelayNs = lBusy < kSecondNs ? static_cast<ULONG>((kSecondNs - lBusy) / lPerSecond) : 0;
  return true;
}

/*
 * Derives the first packet, packet and request timeouts, in milliseconds, from image size, packet
 * size, link and the maximum time allowed.
 */
#include "TbTimeoutCalculation.h"

#include <cmath>
#include <limits>

namespace {

ULONG Truncated(double aValue) {
  // Written as a negation so that NaN gives 0 as well as negative values. Too large a value is
  // capped, since converting it would be undefined.
  if (!(aValue > 0)) return 0;
  if (aValue >= static_cast<double>(std::numeric_limits<ULONG>::max())) return std::numeric_limits<ULONG>::max();
  return static_cast<ULONG>(aValue);
}

}  // namespace

TbTimeoutResults TbCalculateTimeouts(const TbTimeoutInputs& aInputs) {
  const double lRate = aInputs.mLinkType == 0 ? 100000000.0 : 10000000.0;
  ULONG lPackets = 0;
  if (aInputs.mPacketSize != 0) {
    // A partly filled packet counts in full: 10000 bytes in packets of 1500 make 7.
    lPackets = aInputs.mImageSize / aInputs.mPacketSize + (aInputs.mImageSize % aInputs.mPacketSize != 0 ? 1 : 0);
  }
  const double lTransfer = aInputs.mImageSize / lRate * 1000.0;
  TbTimeoutResults lResults;
  // An image of 1000000 bytes takes 10 ms at the faster rate, so a maximum of 500 leaves 490.
  lResults.mFirstPacket = Truncated(static_cast<double>(aInputs.mMaximumTime) - lTransfer);
  double lPacket = lPackets != 0 ? std::trunc(static_cast<double>(aInputs.mMaximumTime) / lPackets)
                                 : static_cast<double>(aInputs.mMaximumTime);
  if (aInputs.mLineScan) {
    const ULONG lLineBytes = aInputs.mImageSize / (aInputs.mLines == 0 ? 1 : aInputs.mLines);
    // A packet holding two lines doubles the timeout.
    if (lLineBytes != 0) lPacket = std::trunc(lPacket * (static_cast<double>(aInputs.mPacketSize) / lLineBytes));
  }
  lResults.mPacket = Truncated(lPacket);
  if (aInputs.mLinkType == 1) lResults.mPacket = Truncated(static_cast<double>(lResults.mPacket) * 10);
  if (lResults.mPacket < kMinimumPacketTimeout) lResults.mPacket = kMinimumPacketTimeout;
  lResults.mRequest = aInputs.mMaximumTime;
  return lResults;
}

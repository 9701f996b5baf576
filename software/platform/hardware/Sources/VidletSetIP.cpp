#include "VidletSetIP.h"

#include <cstring>

#include "TbDiscoveryPackets.h"

namespace tbhardware {

namespace {

ULONG LoadAddress(const UCHAR aOctets[4]) {
  ULONG lAddress = 0;
  for (int lIndex = 0; lIndex < 4; ++lIndex) {
    lAddress |= static_cast<ULONG>(aOctets[lIndex]) << (8 * lIndex);
  }
  return lAddress;
}

}  // namespace

bool ReadSetIPAnswer(const UCHAR* aData, ULONG aSize, const UCHAR aDeviceMAC[6],
                     VidletNewAddress& aNew) {
  // The wire format is the PC's own (one reader for both sides); the device adds whether the
  // answer is its own and carries an address at all.
  TbSetIPAnswer lAnswer;
  if (!TbReadSetIPAnswer(aData, aSize, lAnswer)) return false;
  if (std::memcmp(lAnswer.mDeviceMAC, aDeviceMAC, 6) != 0) return false;
  VidletNewAddress lNew;
  lNew.mAddress = LoadAddress(lAnswer.mAddress);
  if (lNew.mAddress == 0) return false;
  lNew.mHasSubnetMask = lAnswer.mHasSubnetMask;
  if (lAnswer.mHasSubnetMask) lNew.mSubnetMask = LoadAddress(lAnswer.mSubnetMask);
  aNew = lNew;
  return true;
}

}  // namespace tbhardware

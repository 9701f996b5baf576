#include "VidletSetIP.h"

#include <cstring>

#include "TbByteOrder.h"
#include "TbDiscoveryPackets.h"

namespace tbhardware {

bool ReadSetIPAnswer(const UCHAR* aData, ULONG aSize, const UCHAR aDeviceMAC[6],
                     VidletNewAddress& aNew) {
  // The wire format is the PC's own (one reader for both sides); the device adds whether the
  // answer is its own and carries an address at all.
  TbSetIPAnswer lAnswer;
  if (!TbReadSetIPAnswer(aData, aSize, lAnswer)) return false;
  if (std::memcmp(lAnswer.mDeviceMAC, aDeviceMAC, 6) != 0) return false;
  VidletNewAddress lNew;
  lNew.mAddress = TbGetLE32(lAnswer.mAddress);
  if (lNew.mAddress == 0) return false;
  lNew.mHasSubnetMask = lAnswer.mHasSubnetMask;
  if (lAnswer.mHasSubnetMask) lNew.mSubnetMask = TbGetLE32(lAnswer.mSubnetMask);
  // No address a device can be reached at alone: a group (224 to 239), loopback (127) or
  // broadcast address, the network's own included. Taken, it would answer nobody again.
  const UCHAR lFirst = lAnswer.mAddress[0];
  const ULONG lHostBits = lNew.mHasSubnetMask ? ~lNew.mSubnetMask : 0;
  if ((lFirst >= 224 && lFirst <= 239) || lFirst == 127 || lNew.mAddress == 0xFFFFFFFFu ||
      (lHostBits != 0 && (lNew.mAddress & lHostBits) == lHostBits)) {
    return false;
  }
  aNew = lNew;
  return true;
}

}  // namespace tbhardware

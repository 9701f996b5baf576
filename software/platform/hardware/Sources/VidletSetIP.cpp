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
  aNew = lNew;
  return true;
}

}  // namespace tbhardware

// What a Vidlet does with the set-IP answer: a BOOTP reply, broadcast to UDP port 68, whose
// hardware address is the device's own carries the address the device takes.
#pragma once

#include "Win32Types.h"

namespace tbhardware {

struct VidletNewAddress {
  ULONG mAddress = 0;  // the protocol's address layout (first number in the lowest byte)
  bool mHasSubnetMask = false;
  ULONG mSubnetMask = 0;
};

// Reads a datagram of aSize bytes that arrived on port 68. True when it is a BOOTP reply for
// an Ethernet address equal to aDeviceMAC that carries a non-zero address.
bool ReadSetIPAnswer(const UCHAR* aData, ULONG aSize, const UCHAR aDeviceMAC[6],
                     VidletNewAddress& aNew);

}  // namespace tbhardware

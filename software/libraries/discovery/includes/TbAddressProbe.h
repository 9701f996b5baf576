// Whether some host already uses an address on an adapter's link, asked the way a host checks
// an address before taking it: an ARP probe (sender address 0.0.0.0) on the adapter's
// interface. The dialogs propose an address for a device only when nothing answers there, so
// a proposal never hands a device the address of a gateway or of another host.
#pragma once

#include <cstddef>
#include <functional>

#include "TbAdapterID.h"
#include "TbString.h"
#include "Win32Types.h"

enum class TbProbeResult {
  Silent,    // nothing answered within the wait
  Answered,  // a host holds the address
  Unknown,   // no probe could be made (no such interface, no permission for a raw socket)
};

// Whether an ARP packet (the payload after the Ethernet header, aLength bytes) says that its
// sender holds aIP: a reply from it, or another host's request or announcement from it.
bool TbArpClaimsAddress(const UCHAR* aPacket, size_t aLength, const UCHAR aIP[4]);

// aIP in network order (first number first); the wait runs on the clock seam.
TbProbeResult TbProbeAddress(const TbAdapterID& aAdapter, const UCHAR aIP[4], ULONG aWaitMs);

using TbAddressProbe = std::function<TbProbeResult(const TbAdapterID& aAdapter, const UCHAR aIP[4])>;
// Replaces the probe the dialogs use (an empty one restores the ARP probe); returns the
// previous one.
TbAddressProbe TbSetAddressProbe(TbAddressProbe aProbe);

// "[a.b.c.<aLast>]" from the first three numbers of aNetwork when the probe on aAdapter finds
// the address unused; empty when a host answers or the probe cannot tell.
TbString TbProposeUnusedAddress(const TbAdapterID& aAdapter, const UCHAR aNetwork[4], UCHAR aLast);

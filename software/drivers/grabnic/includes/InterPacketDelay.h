// The adapter's inter-packet delay that keeps a sender of aPacketSize-byte packets at
// aBandwidth bytes per second: the wire time of a packet with its 52 header bytes is
// (size + 52) x 8.28 ns, and the delay fills the rest of each packet's share of a second.
// Computed in 64 bits: packets per second times wire time passes 2^32 at Gigabit rates.
#pragma once

#include "Win32Types.h"

// False when there is no packet size or less than one packet per second.
bool ComputeInterPacketDelay(ULONG aBandwidth, ULONG aPacketSize, ULONG* aDelayNs);

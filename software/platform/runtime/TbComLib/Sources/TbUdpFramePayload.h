// The UDP payload of an IPv4 frame as the packet ring hands it over (from its Ethernet header).
#pragma once

#include <cstddef>

#include "Win32Types.h"

// Null when the frame is not a whole IPv4 UDP datagram; else its payload and, in
// *aPayloadLength, the payload's length as the UDP header gives it (never past the frame).
const UCHAR* TbUdpFramePayload(const UCHAR* aFrame, std::size_t aLength, ULONG* aPayloadLength);

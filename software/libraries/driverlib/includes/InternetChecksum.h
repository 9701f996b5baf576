// The Internet checksum (IP header, ICMP, IGMP): the ones'-complement sum of big-endian 16-bit
// words with every carry folded back, complemented. An odd final byte is the high byte of a
// word whose low byte is zero.
#pragma once

#include "Win32Types.h"

USHORT TbInternetChecksum(const UCHAR* aBytes, ULONG aLength);

/*
 * Steps through the Ethernet, IPv4 and UDP headers of a raw frame, checking each length field
 * against the bytes around it before using it.
 */
#include "TbUdpFramePayload.h"

namespace {
constexpr ULONG kEthernetHeader = 14;
constexpr ULONG kUdpHeader = 8;
}  // namespace

const UCHAR* TbUdpFramePayload(const UCHAR* aFrame, std::size_t aLength, ULONG* aPayloadLength) {
  if (aLength < kEthernetHeader + 20 + kUdpHeader) return nullptr;
  const UCHAR* lIp = aFrame + kEthernetHeader;
  const ULONG lIpHeader = (lIp[0] & 0x0F) * 4u;
  const ULONG lIpLength = (static_cast<ULONG>(lIp[2]) << 8) | lIp[3];
  // The header's length counts, not the frame's, so Ethernet padding stays out: 60 bytes with IP
  // length 30 give 30 - 20 - 8 = 2.
  if ((lIp[0] >> 4) != 4 || lIpHeader < 20 || lIpLength > aLength - kEthernetHeader ||
      lIpLength < lIpHeader + kUdpHeader) {
    return nullptr;
  }
  const UCHAR* lUdp = lIp + lIpHeader;
  const ULONG lUdpLength = (static_cast<ULONG>(lUdp[4]) << 8) | lUdp[5];
  if (lUdpLength < kUdpHeader || lUdpLength > lIpLength - lIpHeader) return nullptr;
  *aPayloadLength = lUdpLength - kUdpHeader;
  return lUdp + kUdpHeader;
}

/*
 * Checks received ICMP messages and builds error messages and echo replies on top of the IP frame
 * class. Both Init methods have AddressReplyTo write the Ethernet and IP headers with sender and
 * receiver swapped, then fill the ICMP part and compute its checksum last. A received packet that
 * is not ICMP, or is shorter than the ICMP header, is invalidated.
 */
#include "ICMP.h"

#include <algorithm>

#include "InternetChecksum.h"
#include "TbByteOrder.h"

namespace {
constexpr ULONG kErrorQuote = IP_HEADER_SIZE + 8;  // the offending header and 8 data bytes
}

ICMP::ICMP(const IP& aPacket) : IP(aPacket) {
  if (mVerify && mFrame != nullptr) Verify();
}

bool ICMP::Verify() {
  bool lValid = GetIPProtocol() == IP_PROTOCOL_ICMP && GetIPDataSize() >= ICMP_HEADER_SIZE;
  if (!lValid) Invalidate();
  return lValid;
}

void ICMP::AddressReplyTo(const IP& aPacket, ULONG aDataSize) {
  IP::Init(aPacket.GetEthDstAddress(), aPacket.GetEthSrcAddress(), aPacket.GetIPDstAddress(),
           aPacket.GetIPSrcAddress(), IP_PROTOCOL_ICMP, aDataSize, IP_DEFAULT_TTL, nullptr, 0);
}

void ICMP::Init(UCHAR aType, UCHAR aCode, const IP& aOffending) {
  AddressReplyTo(aOffending, ICMP_HEADER_SIZE + kErrorQuote);
  UCHAR* lMessage = GetIPData();
  std::memset(lMessage, 0, ICMP_HEADER_SIZE + kErrorQuote);
  lMessage[0] = aType;
  lMessage[1] = aCode;
  // Quote what the offending frame really holds, never more than was received.
  ULONG lAvailable = aOffending.GetFrameLength() > ETH_HEADER_SIZE ? aOffending.GetFrameLength() - ETH_HEADER_SIZE : 0;
  std::memcpy(lMessage + ICMP_HEADER_SIZE, aOffending.GetFrame() + ETH_HEADER_SIZE,
              std::min(kErrorQuote, lAvailable));
  ComputeCheckSum();
}

void ICMP::Init(const ICMP& aRequest) {
  ULONG lSize = aRequest.GetIPDataSize();
  // In a frame being built mLength is the buffer's capacity, so a request too large for it is
  // refused before a byte is written.
  if (ETH_HEADER_SIZE + IP_HEADER_SIZE + lSize > mLength) {
    Invalidate();
    return;
  }
  AddressReplyTo(aRequest, lSize);
  UCHAR* lMessage = GetIPData();
  std::memmove(lMessage, aRequest.GetIPData(), lSize);
  lMessage[0] = ICMP_ECHO_REPLY;
  lMessage[1] = 0;
  ComputeCheckSum();
}

void ICMP::ComputeCheckSum() {
  UCHAR* lMessage = GetIPData();
  // The checksum field must be zero while the sum runs over it.
  lMessage[2] = 0;
  lMessage[3] = 0;
  TbPutBE16(lMessage + 2, TbInternetChecksum(lMessage, GetIPDataSize()));
}

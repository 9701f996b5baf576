/*
 * Builds and reads UDP datagrams in place, inside the frame that the IP base class manages. A view
 * of a received packet can check itself on construction and becomes invalid when its lengths do
 * not add up; the getters do no such check, so validity comes first. When building, the IP header
 * is written before any UDP field, because GetIPData() locates them all.
 */
#include "UDP.h"

#include "TbByteOrder.h"

UDP::UDP(const IP& aPacket) : IP(aPacket) {
  if (mVerify && mFrame != nullptr) Verify();
}

// The order of the tests matters: the length at offset 4 is read only once the IP data is known to
// hold a whole UDP header.
bool UDP::Verify() {
  // The IP view has already bounded the IP data by the received bytes; the UDP length must
  // lie within that data and leave at least one byte.
  bool lValid = GetIPProtocol() == IP_PROTOCOL_UDP && GetIPDataSize() >= UDP_HEADER_SIZE &&
                TbGetBE16(GetIPData() + 4) <= GetIPDataSize() && GetUDPDataSize() > 0;
  if (!lValid) Invalidate();
  return lValid;
}

void UDP::Init(const EthAddress& aSourceMac, const IPAddress& aSourceIp, USHORT aSourcePort,
               USHORT aDestinationPort, ULONG aDataSize) {
  Init(aSourceMac, Ethernet::BROADCAST, aSourceIp, BROADCAST_IP, aSourcePort, aDestinationPort, aDataSize);
}

void UDP::Init(const EthAddress& aSourceMac, const EthAddress& aDestinationMac, const IPAddress& aSourceIp,
               const IPAddress& aDestinationIp, USHORT aSourcePort, USHORT aDestinationPort,
               ULONG aDataSize) {
  IP::Init(aSourceMac, aDestinationMac, aSourceIp, aDestinationIp, IP_PROTOCOL_UDP,
           aDataSize + UDP_HEADER_SIZE, IP_DEFAULT_TTL, nullptr, 0);
  UCHAR* lUdp = GetIPData();
  TbPutBE16(lUdp, aSourcePort);
  TbPutBE16(lUdp + 2, aDestinationPort);
  TbPutBE16(lUdp + 4, static_cast<USHORT>(aDataSize + UDP_HEADER_SIZE));
  // A checksum of 0 tells an IPv4 receiver that none was computed.
  TbPutBE16(lUdp + 6, 0);
}

void UDP::InitConstFields() {
  IP::InitConstFields(0, IP_DEFAULT_TTL, IP_PROTOCOL_UDP);
  TbPutBE16(GetIPData() + 6, 0);
}

void UDP::SetUdpDataSize(ULONG aSize) {
  TbPutBE16(GetIPData() + 4, static_cast<USHORT>(aSize + UDP_HEADER_SIZE));
  SetIpDataSize(aSize, UDP_HEADER_SIZE);
}

void UDP::SetUdpSrcPort(USHORT aPort) { TbPutBE16(GetIPData(), aPort); }

void UDP::SetUdpDstPort(USHORT aPort) { TbPutBE16(GetIPData() + 2, aPort); }

// The length field counts the 8 header bytes too: 20 gives 12 data bytes, while 8 or less gives 0
// instead of wrapping around.
ULONG UDP::GetUDPDataSize() const {
  ULONG lLength = TbGetBE16(GetIPData() + 4);
  return lLength > UDP_HEADER_SIZE ? lLength - UDP_HEADER_SIZE : 0;
}

USHORT UDP::GetUDPSrcPort() const { return TbGetBE16(GetIPData()); }

USHORT UDP::GetUDPDstPort() const { return TbGetBE16(GetIPData() + 2); }

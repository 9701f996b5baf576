// The UDP header at the IP data. The drivers send without a UDP checksum.
#pragma once

#include "IP.h"

// Source port, destination port, length and checksum, 16 bits each; a UDP header has no options,
// so the size is fixed.
inline constexpr ULONG UDP_HEADER_SIZE = 8;

class UDP : public IP {
 public:
  UDP() = default;
  UDP(UCHAR* aFrame, ULONG aCapacity) : IP(aFrame, aCapacity) {}
  explicit UDP(const IP& aPacket);

  void Init(const EthAddress& aSourceMac, const IPAddress& aSourceIp, USHORT aSourcePort,
            USHORT aDestinationPort, ULONG aDataSize);
  void Init(const EthAddress& aSourceMac, const EthAddress& aDestinationMac, const IPAddress& aSourceIp,
            const IPAddress& aDestinationIp, USHORT aSourcePort, USHORT aDestinationPort, ULONG aDataSize);
  void InitConstFields();
  void SetUdpDataSize(ULONG aSize);
  void SetUdpSrcPort(USHORT aPort);
  void SetUdpDstPort(USHORT aPort);

  // Moves with GetIPData, so only the 8 bytes after the IP header are counted here.
  UCHAR* GetUDPData() const { return GetIPData() + UDP_HEADER_SIZE; }
  ULONG GetUDPDataSize() const;
  // Counts the IP header size as well; for the UDP header alone use UDP_HEADER_SIZE.
  ULONG GetUDPHeaderSize() const { return GetIPHeaderSize() + UDP_HEADER_SIZE; }
  USHORT GetUDPSrcPort() const;
  USHORT GetUDPDstPort() const;

 protected:
  bool Verify();
};

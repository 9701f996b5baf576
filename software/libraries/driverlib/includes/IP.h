// The IPv4 header at frame offset 14. A received header must be exactly 20 bytes (no
// options), carry a correct header checksum, be no fragment, and fit in the received bytes.
#pragma once

#include <atomic>

#include "Ethernet.h"

inline constexpr ULONG IP_HEADER_SIZE = 20;
inline constexpr UCHAR IP_PROTOCOL_ICMP = 1;
inline constexpr UCHAR IP_PROTOCOL_IGMP = 2;
inline constexpr UCHAR IP_PROTOCOL_UDP = 17;
inline constexpr UCHAR IP_DEFAULT_TTL = 128;
inline constexpr UCHAR IP_OPT_ROUTER_ALERT[4] = {0x94, 0x04, 0x00, 0x00};

class IP : public Ethernet {
 public:
  struct IPAddress {
    UCHAR mBytes[4];  // wire order, first octet first
    ULONG AsULONG() const {
      ULONG lValue;
      std::memcpy(&lValue, mBytes, 4);
      return lValue;
    }
    bool operator==(const IPAddress& aOther) const { return std::memcmp(mBytes, aOther.mBytes, 4) == 0; }
  };
  static_assert(sizeof(IPAddress) == 4);
  static constexpr IPAddress BROADCAST_IP{{255, 255, 255, 255}};

  IP() = default;
  // Building over a transmit buffer of aCapacity bytes.
  IP(UCHAR* aFrame, ULONG aCapacity);
  // Parsing a received frame of aLength bytes (verifies).
  IP(const UCHAR* aFrame, ULONG aLength);
  // The IP view of a frame; verifies when the frame view was made for parsing.
  explicit IP(const Ethernet& aFrame);
  ULONG GetSize() const override;

  void Init(const EthAddress& aSourceMac, const IPAddress& aSourceIp, UCHAR aProtocol, ULONG aDataSize);
  void Init(const EthAddress& aSourceMac, const EthAddress& aDestinationMac, const IPAddress& aSourceIp,
            const IPAddress& aDestinationIp, UCHAR aProtocol, ULONG aDataSize, UCHAR aTimeToLive,
            const UCHAR* aOptions, ULONG aOptionLength);
  void InitConstFields(UCHAR aOptionLength, UCHAR aTimeToLive, UCHAR aProtocol);
  void SetIpDataSize(ULONG a, ULONG b);
  void SetIpSequence();
  void SetIpSrcAddress(const IPAddress& aAddress);
  void SetIpDstAddress(const IPAddress& aAddress);
  void ComputeIpCheckSum();

  UCHAR* GetIPData() const;
  ULONG GetIPDataSize() const;
  ULONG GetIPHeaderSize() const;  // Ethernet and IP headers together
  UCHAR GetIPProtocol() const;
  IPAddress GetIPSrcAddress() const;
  IPAddress GetIPDstAddress() const;
  USHORT GetIPIdentification() const;

  // The driver-wide identification counter; the senders of every thread take from it.
  static std::atomic<USHORT> sSequence;

 protected:
  bool Verify();
  ULONG GetIPLength() const;
};

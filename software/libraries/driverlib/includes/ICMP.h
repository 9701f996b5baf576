// ICMP messages at the IP data: the error message back to a sender, and the echo reply.
#pragma once

#include "IP.h"

inline constexpr ULONG ICMP_HEADER_SIZE = 8;
inline constexpr UCHAR ICMP_ECHO_REPLY = 0;
inline constexpr UCHAR ICMP_DESTINATION_UNREACHABLE = 3;
inline constexpr UCHAR ICMP_PORT_UNREACHABLE = 3;
inline constexpr UCHAR ICMP_ECHO_REQUEST = 8;

class ICMP : public IP {
 public:
  ICMP() = default;
  ICMP(UCHAR* aFrame, ULONG aCapacity) : IP(aFrame, aCapacity) {}
  explicit ICMP(const IP& aPacket);

  // An error message about aOffending, carrying its IP header and first 8 data bytes.
  void Init(UCHAR aType, UCHAR aCode, const IP& aOffending);
  // The echo reply to aRequest. When the reply does not fit in the buffer this view becomes
  // invalid and nothing is to be sent.
  void Init(const ICMP& aRequest);
  void ComputeCheckSum();

  UCHAR GetICMPType() const { return GetIPData()[0]; }
  UCHAR GetICMPCode() const { return GetIPData()[1]; }

 protected:
  bool Verify();
  void AddressReplyTo(const IP& aPacket, ULONG aDataSize);
};

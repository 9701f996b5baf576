// IGMP version 2 messages of the device's multicast groups 224.64.x.y.
#pragma once

#include "IP.h"

inline constexpr ULONG IGMP_MESSAGE_SIZE = 8;
inline constexpr UCHAR IGMP_MEMBERSHIP_REPORT = 0x16;
inline constexpr UCHAR IGMP_LEAVE_GROUP = 0x17;

class IGMP : public IP {
 public:
  IGMP() = default;
  IGMP(UCHAR* aFrame, ULONG aCapacity) : IP(aFrame, aCapacity) {}
  explicit IGMP(const IP& aPacket);

  // aGroup = x + 256 × y of the group 224.64.x.y. Only reports and leaves are built.
  void Init(UCHAR aType, const EthAddress& aSourceMac, const IPAddress& aSourceIp, ULONG aGroup);

  UCHAR GetIGMPType() const { return GetIPData()[0]; }
  IPAddress GetIGMPGroup() const;

 protected:
  bool Verify();
};

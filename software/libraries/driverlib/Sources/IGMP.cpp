/*
 * Builds and reads IGMP group messages. Init derives the multicast group from a number, has
 * IP::Init write the headers with the router alert option, then fills the message behind them and
 * sums it. A received packet of another protocol or with too little data is invalidated.
 */
#include "IGMP.h"

#include "InternetChecksum.h"
#include "TbByteOrder.h"

IGMP::IGMP(const IP& aPacket) : IP(aPacket) {
  if (mVerify && mFrame != nullptr) Verify();
}

bool IGMP::Verify() {
  bool lValid = GetIPProtocol() == IP_PROTOCOL_IGMP && GetIPDataSize() >= IGMP_MESSAGE_SIZE;
  if (!lValid) Invalidate();
  return lValid;
}

void IGMP::Init(UCHAR aType, const EthAddress& aSourceMac, const IPAddress& aSourceIp, ULONG aGroup) {
  UCHAR lX = static_cast<UCHAR>(aGroup & 0xFF);
  UCHAR lY = static_cast<UCHAR>((aGroup >> 8) & 0xFF);
  IPAddress lGroup{{224, 64, lX, lY}};
  EthAddress lDestinationMac{{0x01, 0x00, 0x5E, 0x40, lX, lY}};
  IPAddress lDestinationIp = lGroup;
  // A leave is sent to the all-routers address, while the message body still names the group being
  // left.
  if (aType == IGMP_LEAVE_GROUP) {
    lDestinationMac = EthAddress{{0x01, 0x00, 0x5E, 0x00, 0x00, 0x02}};
    lDestinationIp = IPAddress{{224, 0, 0, 2}};
  }
  IP::Init(aSourceMac, lDestinationMac, aSourceIp, lDestinationIp, IP_PROTOCOL_IGMP, IGMP_MESSAGE_SIZE, 1,
           IP_OPT_ROUTER_ALERT, sizeof(IP_OPT_ROUTER_ALERT));
  UCHAR* lMessage = GetIPData();
  lMessage[0] = aType;
  lMessage[1] = 0;
  lMessage[2] = 0;
  lMessage[3] = 0;
  std::memcpy(lMessage + 4, lGroup.mBytes, 4);
  TbPutBE16(lMessage + 2, TbInternetChecksum(lMessage, IGMP_MESSAGE_SIZE));
}

IP::IPAddress IGMP::GetIGMPGroup() const {
  IPAddress lGroup;
  std::memcpy(lGroup.mBytes, GetIPData() + 4, 4);
  return lGroup;
}

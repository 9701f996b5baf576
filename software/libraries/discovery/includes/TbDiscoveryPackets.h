// The wire side of discovery: the identify request the PC broadcasts to the device's command
// port, the answer a device sends back, and the BOOTP reply that gives a device its address.
//
// Discovery messages are little-endian; the BOOTP reply lays its addresses out in network
// order. Every reader takes the received length and refuses what is too short.
#pragma once

#include "TbAdapterID.h"
#include "TbDeviceFinder.h"
#include "TbIdentifyAnswerLayout.h"
#include "Win32Types.h"

inline constexpr USHORT TB_DEVICE_COMMAND_PORT = 20200;
inline constexpr USHORT TB_BOOTP_CLIENT_PORT = 68;

// The request is a bare command header.
inline constexpr ULONG TB_DISCOVERY_REQUEST_SIZE = TbIdentifyField::HEADER_SIZE;
// Answers are read into a zeroed buffer of this size; longer ones are cut.
inline constexpr ULONG TB_DISCOVERY_ANSWER_SIZE = TbIdentifyField::SIZE;
// The drivers hand over whole frames: Ethernet, IP and UDP headers before the answer.
inline constexpr ULONG TB_DRIVER_FRAME_HEADER_SIZE = 42;
inline constexpr ULONG TB_DRIVER_DETECT_BUFFER_SIZE = 104;
inline constexpr ULONG TB_SET_IP_ANSWER_SIZE = 300;

// What the finder takes from an answer (its layout: TbIdentifyAnswerLayout.h): the shortest
// answer that carries every always-taken field, and the lengths beyond which the optional
// groups are taken.
namespace TbDiscoveryAnswer {
inline constexpr ULONG MINIMUM_SIZE = TbIdentifyField::MULTICAST;
inline constexpr ULONG GROUP_AFTER = TbIdentifyField::MULTICAST;
inline constexpr ULONG NAME_AFTER = TbIdentifyField::NAME;
// The smallest length field an answer may carry.
inline constexpr USHORT MINIMUM_LENGTH = 16;
}  // namespace TbDiscoveryAnswer

// 09 01 01 00 00 00 00 00 00 00: an action command (identify) with request identifier 1.
void TbBuildDiscoveryRequest(UCHAR aRequest[TB_DISCOVERY_REQUEST_SIZE]);

// Fills the device fields of aEntry (not the mode and adapter) from an answer of aLength bytes.
// False, with aEntry unchanged, when the answer fails its checks or is shorter than the fields
// that are always taken. An answer longer than 62 bytes is read as its first 62.
bool TbReadDiscoveryAnswer(const UCHAR* aAnswer, ULONG aLength,
                           TbDeviceFinder::DeviceEntry& aEntry);

// What a set-IP answer carries. Addresses are octets in network order; zeros mean none.
struct TbSetIPAnswer {
  UCHAR mDeviceMAC[6];
  UCHAR mAddress[4];      // yiaddr: the address to take
  UCHAR mHostAddress[4];  // siaddr: the sending adapter's own address
  UCHAR mGateway[4];      // giaddr
  bool mHasSubnetMask;
  UCHAR mSubnetMask[4];
};

// The 300-byte BOOTP reply: op 2, Ethernet, xid from bytes 2 to 5 of the MAC, the subnet mask
// option (1, 4, mask) straight at the vendor area when there is one, no DHCP magic cookie.
void TbBuildSetIPAnswer(const TbSetIPAnswer& aAnswer, UCHAR aPacket[TB_SET_IP_ANSWER_SIZE]);

// The device's side: reads a BOOTP reply for an Ethernet address. False when shorter than the
// fixed BOOTP header (236 bytes) or not a reply for a 6-byte hardware address. The subnet mask
// is taken when the vendor area begins with the mask option.
bool TbReadSetIPAnswer(const UCHAR* aPacket, ULONG aLength, TbSetIPAnswer& aAnswer);
inline constexpr ULONG TB_BOOTP_FIXED_SIZE = 236;

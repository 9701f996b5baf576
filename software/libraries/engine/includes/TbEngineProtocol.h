// The device side of the command protocol: the request sizes it accepts and the fixed answers.
// The ports, packet types, common actions and the command header are shared with the PC side
// (TbCommandHeader.h).
//
// Every multi-byte field is little-endian; an IP address in a 32-bit field keeps its first
// number in the lowest-addressed byte. Received bytes are read field by field with the length
// that arrived; nothing is cast over them.
#pragma once

#include "TbByteOrder.h"
#include "TbCommandHeader.h"
#include "TbIdentifyAnswerLayout.h"
#include "Win32Types.h"

// Request sizes the command port accepts.
inline constexpr ULONG TB_CMD_WRITE_MAX_SIZE = 42;          // at most 32 bytes of values
inline constexpr ULONG TB_CMD_REGISTER_WRITE_MIN_SIZE = 14;
inline constexpr ULONG TB_CMD_CONFIG_WRITE_MIN_SIZE = 12;
// A read answer holds at most this many bytes of values; longer requests are clipped to it.
inline constexpr ULONG TB_CMD_READ_MAX_VALUES = 64;

inline constexpr ULONG TB_IDENTIFY_ANSWER_SIZE = TbIdentifyField::SIZE;
inline constexpr ULONG TB_IDENTIFY_ANSWER_LENGTH = TbIdentifyField::LENGTH_VALUE;
inline constexpr ULONG TB_IDENTIFY_NAME_SIZE = TbIdentifyField::NAME_SIZE;
inline constexpr ULONG TB_IRQ_PACKET_MIN_SIZE = 14;
inline constexpr ULONG TB_IRQ_ACK_SIZE = 14;

// The identify answer begins with this header.
static_assert(Hdr_Command::OFFSET_REQUEST_ID == TbIdentifyField::REQUEST_ID &&
              Hdr_Command::OFFSET_LENGTH == TbIdentifyField::LENGTH &&
              Hdr_Command::OFFSET_ACTION == TbIdentifyField::ACTION &&
              Hdr_Command::SIZE == TbIdentifyField::HEADER_SIZE &&
              TB_CMD_ACTION == TbIdentifyField::TYPE_ACTION);

// What an identify answer tells about the device.
struct TbIdentifyAnswer {
  USHORT mRequestID = 0;
  UCHAR mDeviceID = 255;
  UCHAR mModuleID = 255;
  UCHAR mSubID = 0;
  UCHAR mVendorID = 0;
  UCHAR mVersionMinor = 1;
  UCHAR mVersionMajor = 2;
  UCHAR mEthernet[TbIdentifyField::ETHERNET_SIZE] = {};
  UCHAR mIP[TbIdentifyField::IP_SIZE] = {};                // first number first
  UCHAR mMulticast[TbIdentifyField::MULTICAST_SIZE] = {};  // x, y of 224.64.x.y; 0, 0 = none
  UCHAR mChannelsMinusOne = 1;  // two channels
  UCHAR mTransmissionMode = 0;  // unicast
  char mName[TB_IDENTIFY_NAME_SIZE] = {};  // NUL-padded; all 32 may be used
};

// The 62-byte answer to an identify action.
void TbWriteIdentifyAnswer(const TbIdentifyAnswer& aAnswer, UCHAR aOut[TB_IDENTIFY_ANSWER_SIZE]);

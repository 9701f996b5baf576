// The device side of the command protocol: the three UDP ports, the 10-byte command header,
// the packet types and actions, and the fixed answers.
//
// Every multi-byte field is little-endian; an IP address in a 32-bit field keeps its first
// number in the lowest-addressed byte. Received bytes are read field by field with the length
// that arrived; nothing is cast over them.
#pragma once

#include "TbByteOrder.h"
#include "TbIdentifyAnswerLayout.h"
#include "Win32Types.h"

inline constexpr USHORT TB_ENGINE_CMD_PORT = 20200;
inline constexpr USHORT TB_ENGINE_IRQ_PORT = 20201;
inline constexpr USHORT TB_ENGINE_DATA_PORT = 20202;

// Packet types (the header's first byte).
inline constexpr UCHAR TB_CMD_REGISTER_READ = 4;
inline constexpr UCHAR TB_CMD_REGISTER_WRITE = 5;
inline constexpr UCHAR TB_CMD_CONFIG_READ = 6;
inline constexpr UCHAR TB_CMD_CONFIG_WRITE = 7;
inline constexpr UCHAR TB_CMD_ACTION = 9;
inline constexpr UCHAR TB_CMD_IRQ_ACK = 11;

// Requests on the command port carry this flags byte; answers carry 0.
inline constexpr UCHAR TB_CMD_FLAGS_REQUEST = 1;

// Action codes (the 16-bit word at offset 6 of an action).
inline constexpr USHORT TB_ACTION_IDENTIFY = 0;
inline constexpr USHORT TB_ACTION_TRIGGER = 0x1C;
inline constexpr USHORT TB_ACTION_MODULE_RESET = 0x2004;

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

// The command header: the first 10 bytes of every command, action, answer and interrupt
// packet. Register and configuration commands carry a 32-bit byte address at offset 6;
// actions carry their code there and a reserved word at offset 8.
struct Hdr_Command {
  static constexpr ULONG OFFSET_TYPE = 0;
  static constexpr ULONG OFFSET_FLAGS = 1;
  static constexpr ULONG OFFSET_REQUEST_ID = 2;
  static constexpr ULONG OFFSET_LENGTH = 4;
  static constexpr ULONG OFFSET_ADDRESS = 6;
  static constexpr ULONG OFFSET_ACTION = 6;
  static constexpr ULONG OFFSET_RESERVED = 8;
  static constexpr ULONG SIZE = 10;

  UCHAR mType = 0;
  UCHAR mFlags = 0;
  USHORT mRequestID = 0;
  USHORT mLength = 0;
  // For actions: the action code in the low half, the reserved word in the high half.
  ULONG mAddress = 0;

  USHORT GetAction() const { return static_cast<USHORT>(mAddress & 0xFFFF); }
  void SetAction(USHORT aAction, USHORT aReserved = 0) {
    mAddress = static_cast<ULONG>(aAction) | (static_cast<ULONG>(aReserved) << 16);
  }
};
static_assert(Hdr_Command::OFFSET_ADDRESS + 4 == Hdr_Command::SIZE);
static_assert(Hdr_Command::OFFSET_RESERVED + 2 == Hdr_Command::SIZE);
// The identify answer begins with this header.
static_assert(Hdr_Command::OFFSET_REQUEST_ID == TbIdentifyField::REQUEST_ID &&
              Hdr_Command::OFFSET_LENGTH == TbIdentifyField::LENGTH &&
              Hdr_Command::OFFSET_ACTION == TbIdentifyField::ACTION &&
              Hdr_Command::SIZE == TbIdentifyField::HEADER_SIZE &&
              TB_CMD_ACTION == TbIdentifyField::TYPE_ACTION);

// Reads the header of a packet of aSize bytes; false, with aHeader unchanged, when the packet
// is shorter than the header.
bool TbReadCommandHeader(const UCHAR* aData, ULONG aSize, Hdr_Command& aHeader);
// Writes the 10 header bytes.
void TbWriteCommandHeader(const Hdr_Command& aHeader, UCHAR aOut[Hdr_Command::SIZE]);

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

// The protocol's names for the shared little-endian field helpers.
inline USHORT TbLoad16(const UCHAR* aData) { return TbGetLE16(aData); }
inline ULONG TbLoad32(const UCHAR* aData) { return TbGetLE32(aData); }
inline void TbStore16(UCHAR* aData, USHORT aValue) { TbPutLE16(aData, aValue); }
inline void TbStore32(UCHAR* aData, ULONG aValue) { TbPutLE32(aData, aValue); }

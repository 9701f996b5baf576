// The device command protocol as both ends speak it: the three UDP ports, the packet types,
// the action codes every peer knows, and the 10-byte command header in front of every command,
// action, answer and interrupt packet. The device side (engine) and the PC side
// (communication library) read and write the header with these same functions.
//
// Every multi-byte field is little-endian; an IP address in a 32-bit field keeps its first
// number in the lowest-addressed byte. Received bytes are read field by field with the length
// that arrived; nothing is cast over them.
#pragma once

#include "TbByteOrder.h"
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

// The trigger action's word: bit 31 streams, bit 30 records instead of sending, bit 29 sends
// recorded images, bits 0 to 7 count images; no image asked ends a stream or recording.
inline constexpr ULONG TB_TRIGGER_CONTINUOUS = 0x80000000u;
inline constexpr ULONG TB_TRIGGER_RECORD = 0x40000000u;
inline constexpr ULONG TB_TRIGGER_PLAYBACK = 0x20000000u;
inline constexpr ULONG TB_TRIGGER_COUNT_MASK = 0xFFu;
// The grabber module's register holding the number of images recorded.
inline constexpr ULONG TB_REGISTER_RECORDED = 0x28;

// The command header. Register and configuration commands carry a 32-bit byte address at
// offset 6; actions carry their code there and a reserved word at offset 8.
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

// Reads the header of a packet of aSize bytes; false, with aHeader unchanged, when the packet
// is shorter than the header.
inline bool TbReadCommandHeader(const UCHAR* aData, ULONG aSize, Hdr_Command& aHeader) {
  if (aData == nullptr || aSize < Hdr_Command::SIZE) return false;
  aHeader.mType = aData[Hdr_Command::OFFSET_TYPE];
  aHeader.mFlags = aData[Hdr_Command::OFFSET_FLAGS];
  aHeader.mRequestID = TbGetLE16(aData + Hdr_Command::OFFSET_REQUEST_ID);
  aHeader.mLength = TbGetLE16(aData + Hdr_Command::OFFSET_LENGTH);
  aHeader.mAddress = TbGetLE32(aData + Hdr_Command::OFFSET_ADDRESS);
  return true;
}

// Writes the 10 header bytes.
inline void TbWriteCommandHeader(const Hdr_Command& aHeader, UCHAR aOut[Hdr_Command::SIZE]) {
  aOut[Hdr_Command::OFFSET_TYPE] = aHeader.mType;
  aOut[Hdr_Command::OFFSET_FLAGS] = aHeader.mFlags;
  TbPutLE16(aOut + Hdr_Command::OFFSET_REQUEST_ID, aHeader.mRequestID);
  TbPutLE16(aOut + Hdr_Command::OFFSET_LENGTH, aHeader.mLength);
  TbPutLE32(aOut + Hdr_Command::OFFSET_ADDRESS, aHeader.mAddress);
}

// The protocol's names for the shared little-endian field helpers.
inline USHORT TbLoad16(const UCHAR* aData) { return TbGetLE16(aData); }
inline ULONG TbLoad32(const UCHAR* aData) { return TbGetLE32(aData); }
inline void TbStore16(UCHAR* aData, USHORT aValue) { TbPutLE16(aData, aValue); }
inline void TbStore32(UCHAR* aData, ULONG aValue) { TbPutLE32(aData, aValue); }

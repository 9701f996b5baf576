// The JAI CV-S3200/3300's binary command protocol on the device's camera serial port (port 1,
// 8N1 9600): 19-byte frames STX, command code, 14 payload bytes, ETX and a CRC-16/ARC over the
// code, the payload and the ETX, high byte first. Every exchange opens with ENQ, answered ACK;
// the frame is acknowledged with ACK and followed by the camera's reply frame (code 0xA0),
// which the PC acknowledges with ACK.
//
// The command object only returns result codes and records nothing. Every answer is read
// until it is whole (a reply that comes in pieces or somewhat late is still taken), and each
// reply frame, of a write too, must carry the reply code and a valid CRC; the ACK that closes
// an exchange goes out before the reply is judged, as the camera expects it.
#pragma once

#include <cstddef>

#include "TbCameraSilence.h"
#include "Win32Types.h"

class TbDevice;

// One frame as it goes on the wire.
struct TbJAICVS3200Command {
  static constexpr UCHAR STX = 0x02;
  static constexpr UCHAR ETX = 0x03;
  static constexpr UCHAR CODE_WRITE = 0x20;
  static constexpr UCHAR CODE_READ = 0x30;
  static constexpr UCHAR CODE_REPLY = 0xA0;
  static constexpr UINT SIZE = 19;
  static constexpr UINT PAYLOAD_SIZE = 14;

  explicit TbJAICVS3200Command(UCHAR aCode);
  TbJAICVS3200Command(const TbJAICVS3200Command& aOther);
  TbJAICVS3200Command& operator=(const TbJAICVS3200Command& aOther);

  UCHAR mData[SIZE];
  UCHAR* mPayload;  // byte 2 of mData
};
static_assert(sizeof(TbJAICVS3200Command::mData) == 19);

// The CRC-16/ARC of aBytes[aFirst] up to, not including, aBytes[aEnd].
USHORT ComputeCRC(const UCHAR* aBytes, UINT aFirst, UINT aEnd);
// Stores the frame's CRC at bytes 17 and 18.
void SetCRC(TbJAICVS3200Command& aCommand);
// Whether bytes 17 and 18 hold the frame's CRC; the record then holds the computed CRC.
bool CheckCRC(TbJAICVS3200Command& aCommand);

class TbJAICVS3200Protocol {
 public:
  static constexpr UCHAR ENQ = 0x05;
  static constexpr UCHAR ACK = 0x06;
  // How often the white-balance level is written before the camera counts as not taking it.
  static constexpr int WHITE_BALANCE_ROUNDS = 5;

  // Configures port 1 and empties its answer queue; a broken port shows in later exchanges.
  explicit TbJAICVS3200Protocol(TbDevice* aDevice);
  ~TbJAICVS3200Protocol();
  TbJAICVS3200Protocol(const TbJAICVS3200Protocol&) = delete;
  TbJAICVS3200Protocol& operator=(const TbJAICVS3200Protocol&) = delete;

  ULONG SendWriteCommand(TbJAICVS3200Command& aCommand) const;
  // On success aCommand holds the camera's reply.
  ULONG SendReadCommand(TbJAICVS3200Command& aCommand) const;

  ULONG WriteShutterSpeed(ULONG aValue) const;
  ULONG ReadShutterSpeed(ULONG& aValue) const;
  ULONG WriteSensitivity(ULONG aValue) const;
  ULONG ReadSensitivity(ULONG& aValue) const;
  ULONG WriteAGC(ULONG aValue) const;
  ULONG ReadAGC(ULONG& aValue) const;
  ULONG WriteGain(USHORT aValue) const;
  ULONG ReadGain(USHORT& aValue) const;
  ULONG WriteMirror(bool aValue) const;
  ULONG ReadMirror(bool& aValue) const;
  ULONG WriteGammaCorrection(ULONG aValue) const;
  ULONG ReadGammaCorrection(ULONG& aValue) const;
  ULONG WriteIrisLevel(ULONG aValue) const;
  ULONG ReadIrisLevel(UCHAR& aValue) const;
  ULONG WriteLuminance(ULONG aValue) const;
  ULONG ReadLuminance(UCHAR& aValue) const;
  ULONG WriteWhiteBalanceMode(ULONG aValue) const;
  ULONG ReadWhiteBalanceMode(ULONG& aValue) const;
  // Writes the level until the camera reports it: a camera that already holds it gets only
  // the read; one that still reports another level after WHITE_BALANCE_ROUNDS writes gives 19.
  ULONG WriteWhiteBalance(ULONG aLevel) const;
  ULONG ReadWhiteBalance(UCHAR& aValue) const;
  ULONG WriteBLC(ULONG aValue) const;
  ULONG ReadBLC(ULONG& aValue) const;

  // Within a sequence of it (the constructor's reading), a camera that answered nothing makes
  // every later exchange give 30 at once, sending nothing.
  const tbcamlib::TbCameraSilence& Silence() const { return mSilence; }

 private:
  // ENQ, its ACK, the frame, its ACK, the reply frame into aCommand, and the closing ACK.
  ULONG Exchange(TbJAICVS3200Command& aCommand) const;
  // Reads exactly aSize bytes, joined over reads within the answer time.
  ULONG ReceiveExactly(UCHAR* aBuffer, UINT aSize) const;
  ULONG ReceiveAck() const;
  ULONG SendByte(UCHAR aByte) const;
  ULONG Write(const UCHAR* aAddress, size_t aAddressSize, USHORT aValue, bool aWide) const;
  ULONG Read(const UCHAR* aAddress, size_t aAddressSize, size_t aValueAt, UCHAR& aValue) const;

  TbDevice* mDevice;
  tbcamlib::TbCameraSilence mSilence;
};

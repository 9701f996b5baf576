/*
 * Reads and writes the camera's settings over a serial port, using fixed-size frames guarded by a
 * CRC. A setting's method puts a feature address, and for a write also a value, into a frame,
 * completes it with SetCRC and passes it to Exchange. Exchange runs the handshake and leaves the
 * camera's reply in the same frame, from which the read methods pick their value. The outcome of
 * each receive is noted in mSilence, which lets a later exchange give up before it sends a byte.
 */
#include "TbJAICVS3200Protocol.h"

#include <cassert>
#include <cstring>

#include "TbChecksum.h"
#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG PORT = 1;
// How long an ACK or a reply frame may take to come whole.
constexpr DWORD ANSWER_WAIT_MS = 450;

// Feature addresses: the first payload bytes of a frame.
constexpr UCHAR ADDRESS_SHUTTER[] = {0x02, 0x01};
constexpr UCHAR ADDRESS_SENSITIVITY[] = {0x42, 0x00};
constexpr UCHAR ADDRESS_AGC[] = {0x02, 0x02, 0x01};
constexpr UCHAR ADDRESS_GAIN[] = {0x02, 0x02, 0x02, 0x03};
constexpr UCHAR ADDRESS_MIRROR[] = {0x07};
constexpr UCHAR ADDRESS_GAMMA[] = {0x05};
constexpr UCHAR ADDRESS_IRIS[] = {0x02, 0x04};
constexpr UCHAR ADDRESS_LUMINANCE[] = {0x41};
constexpr UCHAR ADDRESS_WB_MODE[] = {0x01, 0x01};
constexpr UCHAR ADDRESS_WB_LEVEL[] = {0x01, 0x02};
// The level's write carries one more address byte; the read's reply has the level there too.
constexpr UCHAR ADDRESS_WB_LEVEL_WRITE[] = {0x01, 0x02, 0x00};
constexpr UCHAR ADDRESS_BLC[] = {0x02, 0x03, 0x01};

}  // namespace

// A new frame is zero apart from its start, code and end bytes, so payload bytes the caller leaves
// alone go out as 0. The payload is bytes 2 to 15; the CRC in bytes 17 and 18 stays 0 until SetCRC
// runs.
TbJAICVS3200Command::TbJAICVS3200Command(UCHAR aCode) : mData{}, mPayload(mData + 2) {
  mData[0] = STX;
  mData[1] = aCode;
  mData[16] = ETX;
}

// mPayload has to point into this object's own mData. A default copy would take the other frame's
// pointer, and payload writes would then land in that frame.
TbJAICVS3200Command::TbJAICVS3200Command(const TbJAICVS3200Command& aOther) : mPayload(mData + 2) {
  std::memcpy(mData, aOther.mData, SIZE);
}

// Only the bytes are copied; mPayload already points into this frame and must keep doing so.
TbJAICVS3200Command& TbJAICVS3200Command::operator=(const TbJAICVS3200Command& aOther) {
  std::memcpy(mData, aOther.mData, SIZE);
  return *this;
}

// aEnd is one past the last byte, so 1 and 17 cover 16 bytes. An empty or reversed range gives 0
// instead of letting the unsigned length wrap.
USHORT ComputeCRC(const UCHAR* aBytes, UINT aFirst, UINT aEnd) {
  return aEnd > aFirst ? TbCrc16Arc(aBytes + aFirst, aEnd - aFirst) : 0;
}

// The CRC covers the code, payload and ETX but not STX, and is stored high byte first: 0x12AB puts
// 0x12 in byte 17 and 0xAB in byte 18. It must be the last step, since a later change to those
// bytes makes it stale.
void SetCRC(TbJAICVS3200Command& aCommand) {
  const USHORT lCrc = ComputeCRC(aCommand.mData, 1, 17);
  aCommand.mData[17] = static_cast<UCHAR>(lCrc >> 8);
  aCommand.mData[18] = static_cast<UCHAR>(lCrc & 0xFF);
}

bool CheckCRC(TbJAICVS3200Command& aCommand) {
  // SetCRC overwrites both bytes, so the received pair is kept here to compare with the computed
  // one.
  const UCHAR lHigh = aCommand.mData[17];
  const UCHAR lLow = aCommand.mData[18];
  SetCRC(aCommand);
  return aCommand.mData[17] == lHigh && aCommand.mData[18] == lLow;
}

// aDevice is used at once, so it must not be null, and it must stay alive for as long as exchanges
// are made through it.
TbJAICVS3200Protocol::TbJAICVS3200Protocol(TbDevice* aDevice) : mDevice(aDevice) {
  mDevice->ConfigPort(PORT, "8N1-9600");
  mDevice->ResetAnswerQueue(PORT);
}

TbJAICVS3200Protocol::~TbJAICVS3200Protocol() = default;

ULONG TbJAICVS3200Protocol::SendByte(UCHAR aByte) const { return mDevice->SendCommand(PORT, &aByte, 1, 0); }

ULONG TbJAICVS3200Protocol::ReceiveExactly(UCHAR* aBuffer, UINT aSize) const {
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswerWithin(*mDevice, PORT, aBuffer, aSize, tbcamlib::CountOf(aSize), ANSWER_WAIT_MS);
  // Noted ahead of both returns, so failures count too; Exchange asks mSilence before it sends.
  mSilence.Note(lAnswer);
  // A device failure keeps its own code, while an answer that is not whole counts as a timeout.
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lAnswer.mDeviceCode;
  return lAnswer.IsWhole() ? TB_RESULT_OK : TB_RESULT_TIMEOUT;
}

ULONG TbJAICVS3200Protocol::ReceiveAck() const {
  UCHAR lByte = 0;
  const ULONG lResult = ReceiveExactly(&lByte, 1);
  if (lResult != TB_RESULT_OK) return lResult;
  return lByte == ACK ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

// A step runs only if the one before it succeeded. The two ACKs and the reply each get their own
// 450 ms, so one exchange can spend up to about 1350 ms waiting. The reply overwrites aCommand, so
// a frame has to be built again before it is sent again.
ULONG TbJAICVS3200Protocol::Exchange(TbJAICVS3200Command& aCommand) const {
  if (mSilence.IsSilent()) return TB_RESULT_TIMEOUT;
  ULONG lResult = SendByte(ENQ);
  if (lResult == TB_RESULT_OK) lResult = ReceiveAck();
  if (lResult == TB_RESULT_OK) lResult = mDevice->SendCommand(PORT, aCommand.mData, TbJAICVS3200Command::SIZE, 0);
  if (lResult == TB_RESULT_OK) lResult = ReceiveAck();
  if (lResult == TB_RESULT_OK) lResult = ReceiveExactly(aCommand.mData, TbJAICVS3200Command::SIZE);
  if (lResult != TB_RESULT_OK) return lResult;
  // The camera waits for the ACK whatever its reply held.
  if ((lResult = SendByte(ACK)) != TB_RESULT_OK) return lResult;
  if (aCommand.mData[0] != TbJAICVS3200Command::STX || aCommand.mData[1] != TbJAICVS3200Command::CODE_REPLY ||
      aCommand.mData[16] != TbJAICVS3200Command::ETX || !CheckCRC(aCommand)) {
    return TB_RESULT_NETWORK_ERROR;
  }
  return TB_RESULT_OK;
}

ULONG TbJAICVS3200Protocol::SendWriteCommand(TbJAICVS3200Command& aCommand) const {
  assert(aCommand.mData[1] == 0x20 && "aCommand.mData[ 1 ] == 0x20");
  return Exchange(aCommand);
}

ULONG TbJAICVS3200Protocol::SendReadCommand(TbJAICVS3200Command& aCommand) const {
  assert(aCommand.mData[1] == 0x30 && "aCommand.mData[ 1 ] == 0x30");
  return Exchange(aCommand);
}

// The value directly follows the address: a shutter value of 5 gives the payload 02 01 05, and a
// wide gain of 0x0123 gives 02 02 02 03 01 23. Address and value together must fit into the 14
// payload bytes before ETX.
ULONG TbJAICVS3200Protocol::Write(const UCHAR* aAddress, size_t aAddressSize, USHORT aValue, bool aWide) const {
  TbJAICVS3200Command lCommand(TbJAICVS3200Command::CODE_WRITE);
  std::memcpy(lCommand.mPayload, aAddress, aAddressSize);
  if (aWide) {
    lCommand.mPayload[aAddressSize] = static_cast<UCHAR>(aValue >> 8);
    lCommand.mPayload[aAddressSize + 1] = static_cast<UCHAR>(aValue & 0xFF);
  } else {
    lCommand.mPayload[aAddressSize] = static_cast<UCHAR>(aValue & 0xFF);
  }
  SetCRC(lCommand);
  return SendWriteCommand(lCommand);
}

// aValueAt counts from the start of the reply's payload, not from the end of the address. On
// failure aValue keeps what it held.
ULONG TbJAICVS3200Protocol::Read(const UCHAR* aAddress, size_t aAddressSize, size_t aValueAt, UCHAR& aValue) const {
  TbJAICVS3200Command lCommand(TbJAICVS3200Command::CODE_READ);
  std::memcpy(lCommand.mPayload, aAddress, aAddressSize);
  SetCRC(lCommand);
  const ULONG lResult = SendReadCommand(lCommand);
  if (lResult == TB_RESULT_OK) aValue = lCommand.mPayload[aValueAt];
  return lResult;
}

namespace {

template <typename T, size_t N>
constexpr size_t Size(const T (&)[N]) {
  return N;
}

}  // namespace

// Only the low byte is sent, so 0x105 would go out as 0x05; callers must keep values within 0 to
// 255.
#define TB_S3200_WRITE(aName, aAddress) \
  ULONG TbJAICVS3200Protocol::aName(ULONG aValue) const { \
    return Write(aAddress, Size(aAddress), static_cast<USHORT>(aValue & 0xFF), false); \
  }
// The value's index equals the address size: AGC has three address bytes, so its value is payload
// byte 3. The local byte lets one macro serve both ULONG and UCHAR results.
#define TB_S3200_READ(aName, aAddress, aType) \
  ULONG TbJAICVS3200Protocol::aName(aType& aValue) const { \
    UCHAR lByte = 0; \
    const ULONG lResult = Read(aAddress, Size(aAddress), Size(aAddress), lByte); \
    if (lResult == TB_RESULT_OK) aValue = lByte; \
    return lResult; \
  }

TB_S3200_WRITE(WriteShutterSpeed, ADDRESS_SHUTTER)
TB_S3200_READ(ReadShutterSpeed, ADDRESS_SHUTTER, ULONG)
TB_S3200_WRITE(WriteSensitivity, ADDRESS_SENSITIVITY)
TB_S3200_READ(ReadSensitivity, ADDRESS_SENSITIVITY, ULONG)
TB_S3200_WRITE(WriteAGC, ADDRESS_AGC)
TB_S3200_READ(ReadAGC, ADDRESS_AGC, ULONG)
TB_S3200_WRITE(WriteGammaCorrection, ADDRESS_GAMMA)
TB_S3200_READ(ReadGammaCorrection, ADDRESS_GAMMA, ULONG)
TB_S3200_WRITE(WriteIrisLevel, ADDRESS_IRIS)
TB_S3200_READ(ReadIrisLevel, ADDRESS_IRIS, UCHAR)
TB_S3200_WRITE(WriteLuminance, ADDRESS_LUMINANCE)
TB_S3200_READ(ReadLuminance, ADDRESS_LUMINANCE, UCHAR)
TB_S3200_WRITE(WriteWhiteBalanceMode, ADDRESS_WB_MODE)
TB_S3200_READ(ReadWhiteBalanceMode, ADDRESS_WB_MODE, ULONG)
TB_S3200_WRITE(WriteBLC, ADDRESS_BLC)
TB_S3200_READ(ReadBLC, ADDRESS_BLC, ULONG)

ULONG TbJAICVS3200Protocol::WriteGain(USHORT aValue) const {
  return Write(ADDRESS_GAIN, Size(ADDRESS_GAIN), aValue, true);
}

// Read returns a single byte, so the two-byte gain is fetched here. It follows the four address
// bytes, high byte first: 0x01 and 0x23 give 0x0123, or 291.
ULONG TbJAICVS3200Protocol::ReadGain(USHORT& aValue) const {
  TbJAICVS3200Command lCommand(TbJAICVS3200Command::CODE_READ);
  std::memcpy(lCommand.mPayload, ADDRESS_GAIN, Size(ADDRESS_GAIN));
  SetCRC(lCommand);
  const ULONG lResult = SendReadCommand(lCommand);
  if (lResult == TB_RESULT_OK) aValue = static_cast<USHORT>((lCommand.mPayload[4] << 8) | lCommand.mPayload[5]);
  return lResult;
}

ULONG TbJAICVS3200Protocol::WriteMirror(bool aValue) const {
  return Write(ADDRESS_MIRROR, Size(ADDRESS_MIRROR), aValue ? 1 : 0, false);
}

ULONG TbJAICVS3200Protocol::ReadMirror(bool& aValue) const {
  UCHAR lByte = 0;
  const ULONG lResult = Read(ADDRESS_MIRROR, Size(ADDRESS_MIRROR), Size(ADDRESS_MIRROR), lByte);
  if (lResult == TB_RESULT_OK) aValue = lByte != 0;
  return lResult;
}

// The address has two bytes, yet the level is taken from payload byte 3, past the extra byte, and
// not from byte 2 as the read macro would do.
ULONG TbJAICVS3200Protocol::ReadWhiteBalance(UCHAR& aValue) const {
  return Read(ADDRESS_WB_LEVEL, Size(ADDRESS_WB_LEVEL), Size(ADDRESS_WB_LEVEL_WRITE), aValue);
}

// Reading first means a level already held costs no write, and each write is checked by the next
// round's read. If the level never matches, WHITE_BALANCE_ROUNDS writes and one read more than
// that are made before the error.
ULONG TbJAICVS3200Protocol::WriteWhiteBalance(ULONG aLevel) const {
  const UCHAR lLevel = static_cast<UCHAR>(aLevel & 0xFF);
  for (int lRound = 0;; ++lRound) {
    UCHAR lHeld = 0;
    ULONG lResult = ReadWhiteBalance(lHeld);
    if (lResult != TB_RESULT_OK) return lResult;
    if (lHeld == lLevel) return TB_RESULT_OK;
    // A camera that takes every write but keeps another level would hold the caller forever.
    if (lRound == WHITE_BALANCE_ROUNDS) return TB_RESULT_NETWORK_ERROR;
    lResult = Write(ADDRESS_WB_LEVEL_WRITE, Size(ADDRESS_WB_LEVEL_WRITE), lLevel, false);
    if (lResult != TB_RESULT_OK) return lResult;
  }
}

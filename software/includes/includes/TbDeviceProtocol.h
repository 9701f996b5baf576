// The payloads of what the communication library and the device speak beyond the command
// protocol (docs/device-protocol.md): device description, hardware blocks, the serial ports,
// the I2C bus, the flash save and the interrupt packets. The command header in front of each
// action stays the command protocol's own.
//
// Every reader takes the bytes after the header with their length, reads them field by field
// and refuses short or inconsistent input; every writer fills a buffer whose size the caller
// gives and tells how many bytes it wrote (0 when they do not fit).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "TbByteOrder.h"
#include "Win32Types.h"

// Action codes.
inline constexpr USHORT TB_ACTION_DESCRIBE = 0x3000;
inline constexpr USHORT TB_ACTION_BLOCK_LOAD = 0x3001;
inline constexpr USHORT TB_ACTION_BLOCK_SAVE = 0x3002;
inline constexpr USHORT TB_ACTION_SERIAL_LINE = 0x3010;
inline constexpr USHORT TB_ACTION_SERIAL_WRITE = 0x3011;
inline constexpr USHORT TB_ACTION_SERIAL_READ = 0x3012;
inline constexpr USHORT TB_ACTION_SERIAL_RESET = 0x3013;
inline constexpr USHORT TB_ACTION_SERIAL_OFFSETS = 0x3014;
inline constexpr USHORT TB_ACTION_I2C_TRANSFER = 0x3020;
inline constexpr USHORT TB_ACTION_FLASH_SAVE = 0x3030;
inline constexpr USHORT TB_ACTION_TAKE_MASTER = 0x3040;
inline constexpr USHORT TB_ACTION_RELEASE_MASTER = 0x3041;

// Capability bits of the describe answer.
inline constexpr ULONG TB_CAPABILITY_SERIAL_1 = 0x01;
inline constexpr ULONG TB_CAPABILITY_SERIAL_2 = 0x02;
inline constexpr ULONG TB_CAPABILITY_I2C = 0x04;
inline constexpr ULONG TB_CAPABILITY_FLASH = 0x08;
inline constexpr ULONG TB_CAPABILITY_GPIO_INTERRUPTS = 0x10;

inline constexpr ULONG TB_PROTOCOL_MAX_BLOCKS = 64;
// Data channels a device may describe: as many as its identify answer can name (channels
// minus 1 in one byte), and at least one.
inline constexpr ULONG TB_PROTOCOL_MAX_CHANNELS = 256;
inline constexpr ULONG TB_PROTOCOL_MAX_SERIAL = 1024;  // bytes per serial request
inline constexpr ULONG TB_PROTOCOL_MAX_TEXT = 1024;    // bytes of a text value
inline constexpr ULONG TB_PROTOCOL_MAX_I2C = 32;       // bytes per I2C direction
inline constexpr ULONG TB_PROTOCOL_NAME_SIZE = 32;
// Room for any action packet of this protocol, header included.
inline constexpr ULONG TB_PROTOCOL_MAX_PACKET = 4096;

// Interrupt packets on the interrupt port.
inline constexpr UCHAR TB_IRQ_TYPE_INTERRUPT = 10;
inline constexpr UCHAR TB_IRQ_TYPE_ACK = 11;
inline constexpr ULONG TB_IRQ_SIZE = 14;            // subscription and acknowledgement
inline constexpr ULONG TB_IRQ_INTERRUPT_SIZE = 18;  // an interrupt: the device time follows
inline constexpr USHORT TB_IRQ_SOURCE_SUBSCRIBE = 0;
inline constexpr USHORT TB_IRQ_SOURCE_GPIO = 1;

// Kinds of a block value.
inline constexpr UCHAR TB_VALUE_INTEGER = 0;
inline constexpr UCHAR TB_VALUE_REAL = 1;
inline constexpr UCHAR TB_VALUE_TEXT = 2;

namespace tbprotocol {

// Sequential writer over a caller's buffer; Ok() turns false once anything did not fit.
class Writer {
 public:
  Writer(UCHAR* aBuffer, ULONG aCapacity) : mBuffer(aBuffer), mCapacity(aCapacity) {}
  void U8(UCHAR aValue) {
    if (Room(1)) mBuffer[mSize++] = aValue;
  }
  void U16(USHORT aValue) {
    if (Room(2)) TbPutLE16(mBuffer + mSize, aValue), mSize += 2;
  }
  void U32(ULONG aValue) {
    if (Room(4)) TbPutLE32(mBuffer + mSize, aValue), mSize += 4;
  }
  void U64(ULONGLONG aValue) {
    U32(static_cast<ULONG>(aValue));
    U32(static_cast<ULONG>(aValue >> 32));
  }
  void Bytes(const void* aData, ULONG aCount) {
    if (aCount == 0 || !Room(aCount)) return;
    std::memcpy(mBuffer + mSize, aData, aCount);
    mSize += aCount;
  }
  bool Ok() const { return mOk; }
  // The bytes written, or 0 when something did not fit.
  ULONG Size() const { return mOk ? mSize : 0; }

 private:
  bool Room(ULONG aCount) {
    if (!mOk || aCount > mCapacity - mSize) return mOk = false;
    return true;
  }
  UCHAR* mBuffer;
  ULONG mCapacity;
  ULONG mSize = 0;
  bool mOk = true;
};

// Sequential reader; every read past the end fails and leaves Ok() false.
class Reader {
 public:
  Reader(const UCHAR* aData, ULONG aSize) : mData(aData), mSize(aData != nullptr ? aSize : 0) {}
  bool U8(UCHAR& aValue) {
    if (!Has(1)) return false;
    aValue = mData[mPosition++];
    return true;
  }
  bool U16(USHORT& aValue) {
    if (!Has(2)) return false;
    aValue = TbGetLE16(mData + mPosition);
    mPosition += 2;
    return true;
  }
  bool U32(ULONG& aValue) {
    if (!Has(4)) return false;
    aValue = TbGetLE32(mData + mPosition);
    mPosition += 4;
    return true;
  }
  bool U64(ULONGLONG& aValue) {
    ULONG lLow = 0, lHigh = 0;
    if (!U32(lLow) || !U32(lHigh)) return false;
    aValue = static_cast<ULONGLONG>(lHigh) << 32 | lLow;
    return true;
  }
  // aCount bytes in place; null when they are not there.
  const UCHAR* Bytes(ULONG aCount) {
    if (!Has(aCount)) return nullptr;
    const UCHAR* lStart = mData + mPosition;
    mPosition += aCount;
    return lStart;
  }
  bool Ok() const { return mOk; }
  ULONG Remaining() const { return mSize - mPosition; }

 private:
  bool Has(ULONG aCount) {
    if (!mOk || aCount > mSize - mPosition) return mOk = false;
    return true;
  }
  const UCHAR* mData;
  ULONG mSize;
  ULONG mPosition = 0;
  bool mOk = true;
};

struct Description {
  ULONG mCapabilities = 0;
  USHORT mChannelCount = 0;
  std::vector<ULONG> mBlockTypes;
};

inline ULONG WriteDescription(UCHAR* aOut, ULONG aCapacity, const Description& aValue) {
  if (aValue.mBlockTypes.size() > TB_PROTOCOL_MAX_BLOCKS || aValue.mChannelCount == 0 ||
      aValue.mChannelCount > TB_PROTOCOL_MAX_CHANNELS) {
    return 0;
  }
  Writer lOut(aOut, aCapacity);
  lOut.U32(aValue.mCapabilities);
  lOut.U16(aValue.mChannelCount);
  lOut.U16(static_cast<USHORT>(aValue.mBlockTypes.size()));
  for (ULONG lType : aValue.mBlockTypes) lOut.U32(lType);
  return lOut.Size();
}

inline bool ReadDescription(const UCHAR* aData, ULONG aSize, Description& aValue) {
  Reader lIn(aData, aSize);
  Description lValue;
  USHORT lCount = 0;
  if (!lIn.U32(lValue.mCapabilities) || !lIn.U16(lValue.mChannelCount) || !lIn.U16(lCount) ||
      lValue.mChannelCount == 0 || lValue.mChannelCount > TB_PROTOCOL_MAX_CHANNELS ||
      lCount > TB_PROTOCOL_MAX_BLOCKS) {
    return false;
  }
  lValue.mBlockTypes.resize(lCount);
  for (ULONG& lType : lValue.mBlockTypes) {
    if (!lIn.U32(lType)) return false;
  }
  aValue = std::move(lValue);
  return true;
}

// One parameter value of a hardware block.
struct BlockValue {
  UCHAR mIdentifier = 0;
  UCHAR mKind = TB_VALUE_INTEGER;
  LONGLONG mInteger = 0;
  double mReal = 0.0;
  std::string mText;
};

// u32 type code, u16 count, the values: the block save request and the block load answer.
inline ULONG WriteBlock(UCHAR* aOut, ULONG aCapacity, ULONG aType,
                        const std::vector<BlockValue>& aValues) {
  if (aValues.size() > 0xFFFF) return 0;
  Writer lOut(aOut, aCapacity);
  lOut.U32(aType);
  lOut.U16(static_cast<USHORT>(aValues.size()));
  for (const BlockValue& lValue : aValues) {
    lOut.U8(lValue.mIdentifier);
    lOut.U8(lValue.mKind);
    if (lValue.mKind == TB_VALUE_INTEGER) {
      lOut.U64(static_cast<ULONGLONG>(lValue.mInteger));
    } else if (lValue.mKind == TB_VALUE_REAL) {
      ULONGLONG lBits = 0;
      static_assert(sizeof(lBits) == sizeof(lValue.mReal));
      std::memcpy(&lBits, &lValue.mReal, sizeof(lBits));
      lOut.U64(lBits);
    } else if (lValue.mKind == TB_VALUE_TEXT && lValue.mText.size() <= TB_PROTOCOL_MAX_TEXT) {
      lOut.U16(static_cast<USHORT>(lValue.mText.size()));
      lOut.Bytes(lValue.mText.data(), static_cast<ULONG>(lValue.mText.size()));
    } else {
      return 0;
    }
  }
  return lOut.Size();
}

inline bool ReadBlock(const UCHAR* aData, ULONG aSize, ULONG& aType,
                      std::vector<BlockValue>& aValues) {
  Reader lIn(aData, aSize);
  ULONG lType = 0;
  USHORT lCount = 0;
  if (!lIn.U32(lType) || !lIn.U16(lCount)) return false;
  // Each value takes at least 4 bytes: a count the packet cannot hold is refused up front.
  if (lCount > lIn.Remaining() / 4) return false;
  std::vector<BlockValue> lValues(lCount);
  for (BlockValue& lValue : lValues) {
    if (!lIn.U8(lValue.mIdentifier) || !lIn.U8(lValue.mKind)) return false;
    ULONGLONG lBits = 0;
    USHORT lLength = 0;
    switch (lValue.mKind) {
      case TB_VALUE_INTEGER:
        if (!lIn.U64(lBits)) return false;
        lValue.mInteger = static_cast<LONGLONG>(lBits);
        break;
      case TB_VALUE_REAL:
        if (!lIn.U64(lBits)) return false;
        std::memcpy(&lValue.mReal, &lBits, sizeof(lBits));
        break;
      case TB_VALUE_TEXT: {
        if (!lIn.U16(lLength) || lLength > TB_PROTOCOL_MAX_TEXT) return false;
        const UCHAR* lText = lIn.Bytes(lLength);
        if (lText == nullptr) return false;
        lValue.mText.assign(reinterpret_cast<const char*>(lText), lLength);
        break;
      }
      default:
        return false;
    }
  }
  aType = lType;
  aValues = std::move(lValues);
  return true;
}

struct SerialLine {
  UCHAR mPort = 0;
  UCHAR mDataBits = 8;
  UCHAR mParity = 'N';
  UCHAR mStopBits = 1;
  ULONG mBaudRate = 9600;
};

inline bool IsValidSerialLine(const SerialLine& aLine) {
  const bool lParity = aLine.mParity == 'N' || aLine.mParity == 'E' || aLine.mParity == 'O' ||
                       aLine.mParity == 'M' || aLine.mParity == 'S';
  return aLine.mDataBits >= 5 && aLine.mDataBits <= 8 && lParity &&
         (aLine.mStopBits == 1 || aLine.mStopBits == 2) && aLine.mBaudRate > 0;
}

// "8N1-9600": data bits, parity letter, stop bits, a dash, the baud rate; false for any
// other text or values out of range.
inline bool ParseSerialLine(const char* aText, SerialLine& aLine) {
  if (aText == nullptr) return false;
  SerialLine lLine = aLine;
  if (aText[0] < '5' || aText[0] > '8' || aText[1] == '\0' || aText[2] < '1' || aText[2] > '2' ||
      aText[3] != '-') {
    return false;
  }
  lLine.mDataBits = static_cast<UCHAR>(aText[0] - '0');
  lLine.mParity = static_cast<UCHAR>(aText[1]);
  lLine.mStopBits = static_cast<UCHAR>(aText[2] - '0');
  ULONGLONG lBaud = 0;
  const char* lDigit = aText + 4;
  if (*lDigit == '\0') return false;
  for (; *lDigit != '\0'; ++lDigit) {
    if (*lDigit < '0' || *lDigit > '9') return false;
    lBaud = lBaud * 10 + static_cast<ULONG>(*lDigit - '0');
    if (lBaud > 0xFFFFFFFFull) return false;
  }
  lLine.mBaudRate = static_cast<ULONG>(lBaud);
  if (!IsValidSerialLine(lLine)) return false;
  aLine = lLine;
  return true;
}

inline ULONG WriteSerialLine(UCHAR* aOut, ULONG aCapacity, const SerialLine& aLine) {
  Writer lOut(aOut, aCapacity);
  lOut.U8(aLine.mPort);
  lOut.U8(aLine.mDataBits);
  lOut.U8(aLine.mParity);
  lOut.U8(aLine.mStopBits);
  lOut.U32(aLine.mBaudRate);
  return lOut.Size();
}

inline bool ReadSerialLine(const UCHAR* aData, ULONG aSize, SerialLine& aLine) {
  Reader lIn(aData, aSize);
  SerialLine lLine;
  if (!lIn.U8(lLine.mPort) || !lIn.U8(lLine.mDataBits) || !lIn.U8(lLine.mParity) ||
      !lIn.U8(lLine.mStopBits) || !lIn.U32(lLine.mBaudRate)) {
    return false;
  }
  aLine = lLine;
  return true;
}

// Serial write request; serial read answer (mPort unused there).
struct SerialData {
  UCHAR mPort = 0;
  ULONG mOffset = 0;
  const UCHAR* mBytes = nullptr;  // in the packet
  USHORT mCount = 0;
};

inline ULONG WriteSerialWrite(UCHAR* aOut, ULONG aCapacity, const SerialData& aData) {
  if (aData.mCount == 0 || aData.mCount > TB_PROTOCOL_MAX_SERIAL) return 0;
  Writer lOut(aOut, aCapacity);
  lOut.U8(aData.mPort);
  lOut.U8(0);
  lOut.U16(aData.mCount);
  lOut.U32(aData.mOffset);
  lOut.Bytes(aData.mBytes, aData.mCount);
  return lOut.Size();
}

inline bool ReadSerialWrite(const UCHAR* aData, ULONG aSize, SerialData& aValue) {
  Reader lIn(aData, aSize);
  SerialData lValue;
  UCHAR lReserved = 0;
  if (!lIn.U8(lValue.mPort) || !lIn.U8(lReserved) || !lIn.U16(lValue.mCount) ||
      !lIn.U32(lValue.mOffset) || lValue.mCount == 0 || lValue.mCount > TB_PROTOCOL_MAX_SERIAL) {
    return false;
  }
  lValue.mBytes = lIn.Bytes(lValue.mCount);
  if (lValue.mBytes == nullptr) return false;
  aValue = lValue;
  return true;
}

struct SerialReadRequest {
  UCHAR mPort = 0;
  USHORT mCapacity = 0;
  ULONG mOffset = 0;
};

inline ULONG WriteSerialReadRequest(UCHAR* aOut, ULONG aCapacity, const SerialReadRequest& aValue) {
  Writer lOut(aOut, aCapacity);
  lOut.U8(aValue.mPort);
  lOut.U8(0);
  lOut.U16(aValue.mCapacity);
  lOut.U32(aValue.mOffset);
  return lOut.Size();
}

inline bool ReadSerialReadRequest(const UCHAR* aData, ULONG aSize, SerialReadRequest& aValue) {
  Reader lIn(aData, aSize);
  SerialReadRequest lValue;
  UCHAR lReserved = 0;
  if (!lIn.U8(lValue.mPort) || !lIn.U8(lReserved) || !lIn.U16(lValue.mCapacity) ||
      !lIn.U32(lValue.mOffset) || lValue.mCapacity == 0 ||
      lValue.mCapacity > TB_PROTOCOL_MAX_SERIAL) {
    return false;
  }
  aValue = lValue;
  return true;
}

inline ULONG WriteSerialReadAnswer(UCHAR* aOut, ULONG aCapacity, const SerialData& aData) {
  if (aData.mCount > TB_PROTOCOL_MAX_SERIAL) return 0;
  Writer lOut(aOut, aCapacity);
  lOut.U32(aData.mOffset);
  lOut.U16(aData.mCount);
  lOut.Bytes(aData.mBytes, aData.mCount);
  return lOut.Size();
}

inline bool ReadSerialReadAnswer(const UCHAR* aData, ULONG aSize, SerialData& aValue) {
  Reader lIn(aData, aSize);
  SerialData lValue;
  if (!lIn.U32(lValue.mOffset) || !lIn.U16(lValue.mCount) ||
      lValue.mCount > TB_PROTOCOL_MAX_SERIAL) {
    return false;
  }
  lValue.mBytes = lIn.Bytes(lValue.mCount);
  if (lValue.mBytes == nullptr && lValue.mCount != 0) return false;
  aValue = lValue;
  return true;
}

// Serial reset and serial offsets answer: where a port's two streams stand on the device.
struct SerialOffsets {
  ULONG mRead = 0;   // the next byte to arrive from the camera
  ULONG mWrite = 0;  // the next byte the device takes from the PC
};

inline ULONG WriteSerialOffsets(UCHAR* aOut, ULONG aCapacity, const SerialOffsets& aValue) {
  Writer lOut(aOut, aCapacity);
  lOut.U32(aValue.mRead);
  lOut.U32(aValue.mWrite);
  return lOut.Size();
}

inline bool ReadSerialOffsets(const UCHAR* aData, ULONG aSize, SerialOffsets& aValue) {
  Reader lIn(aData, aSize);
  SerialOffsets lValue;
  if (!lIn.U32(lValue.mRead) || !lIn.U32(lValue.mWrite)) return false;
  aValue = lValue;
  return true;
}

struct I2CTransfer {
  UCHAR mChip = 0;
  UCHAR mWriteCount = 0;
  UCHAR mReadCount = 0;
  const UCHAR* mWriteBytes = nullptr;  // in the packet
};

inline ULONG WriteI2CTransfer(UCHAR* aOut, ULONG aCapacity, const I2CTransfer& aValue) {
  if (aValue.mWriteCount > TB_PROTOCOL_MAX_I2C || aValue.mReadCount > TB_PROTOCOL_MAX_I2C ||
      aValue.mChip > 0x7F) {
    return 0;
  }
  Writer lOut(aOut, aCapacity);
  lOut.U8(aValue.mChip);
  lOut.U8(aValue.mWriteCount);
  lOut.U8(aValue.mReadCount);
  lOut.U8(0);
  lOut.Bytes(aValue.mWriteBytes, aValue.mWriteCount);
  return lOut.Size();
}

inline bool ReadI2CTransfer(const UCHAR* aData, ULONG aSize, I2CTransfer& aValue) {
  Reader lIn(aData, aSize);
  I2CTransfer lValue;
  UCHAR lReserved = 0;
  if (!lIn.U8(lValue.mChip) || !lIn.U8(lValue.mWriteCount) || !lIn.U8(lValue.mReadCount) ||
      !lIn.U8(lReserved) || lValue.mChip > 0x7F || lValue.mWriteCount > TB_PROTOCOL_MAX_I2C ||
      lValue.mReadCount > TB_PROTOCOL_MAX_I2C) {
    return false;
  }
  lValue.mWriteBytes = lIn.Bytes(lValue.mWriteCount);
  if (lValue.mWriteBytes == nullptr && lValue.mWriteCount != 0) return false;
  aValue = lValue;
  return true;
}

struct FlashSave {
  ULONG mAddress = 0;  // first number in the lowest byte
  char mName[TB_PROTOCOL_NAME_SIZE] = {};
  ULONG mConfiguration = 0;
  ULONG mState = 0;
};

inline ULONG WriteFlashSave(UCHAR* aOut, ULONG aCapacity, const FlashSave& aValue) {
  Writer lOut(aOut, aCapacity);
  lOut.U32(aValue.mAddress);
  lOut.Bytes(aValue.mName, TB_PROTOCOL_NAME_SIZE);
  lOut.U32(aValue.mConfiguration);
  lOut.U32(aValue.mState);
  return lOut.Size();
}

inline bool ReadFlashSave(const UCHAR* aData, ULONG aSize, FlashSave& aValue) {
  Reader lIn(aData, aSize);
  FlashSave lValue;
  const UCHAR* lName = nullptr;
  if (!lIn.U32(lValue.mAddress) || (lName = lIn.Bytes(TB_PROTOCOL_NAME_SIZE)) == nullptr ||
      !lIn.U32(lValue.mConfiguration) || !lIn.U32(lValue.mState)) {
    return false;
  }
  std::memcpy(lValue.mName, lName, TB_PROTOCOL_NAME_SIZE);
  aValue = lValue;
  return true;
}

// GPIO status word: bits 24 to 27 the input whose interrupt fired, bits 16 to 23 the input
// state.
inline ULONG MakeGpioStatus(ULONG aInput, ULONG aInputState) {
  return (aInput & 0xF) << 24 | (aInputState & 0xFF) << 16;
}

// The interrupt port's packets as bytes, to name the offsets that their writer and reader and
// the engine's acknowledgement share; never cast over received bytes. The first ten bytes are
// a command header whose action word carries the source.
struct InterruptPacketLayout {
  UCHAR mType;
  UCHAR mFlags;
  UCHAR mRequestID[2];
  UCHAR mLength[2];
  UCHAR mSource[2];
  UCHAR mReserved[2];
  UCHAR mStatus[4];
  UCHAR mTime[4];  // interrupts only: the device time in microseconds
};

namespace InterruptField {
inline constexpr ULONG TYPE = offsetof(InterruptPacketLayout, mType);
inline constexpr ULONG FLAGS = offsetof(InterruptPacketLayout, mFlags);
inline constexpr ULONG REQUEST_ID = offsetof(InterruptPacketLayout, mRequestID);
inline constexpr ULONG LENGTH = offsetof(InterruptPacketLayout, mLength);
inline constexpr ULONG SOURCE = offsetof(InterruptPacketLayout, mSource);
inline constexpr ULONG RESERVED = offsetof(InterruptPacketLayout, mReserved);
inline constexpr ULONG STATUS = offsetof(InterruptPacketLayout, mStatus);
inline constexpr ULONG TIME = offsetof(InterruptPacketLayout, mTime);
}  // namespace InterruptField
static_assert(sizeof(InterruptPacketLayout) == TB_IRQ_INTERRUPT_SIZE);
static_assert(InterruptField::TIME == TB_IRQ_SIZE);
static_assert(InterruptField::SOURCE == 6 && InterruptField::STATUS == 10);

// The packets of the interrupt port: subscription and acknowledgement (14 bytes) and the
// interrupt (18 bytes, the device time in microseconds at 14).
struct InterruptPacket {
  UCHAR mType = TB_IRQ_TYPE_INTERRUPT;
  UCHAR mFlags = 0;
  USHORT mRequestID = 0;
  USHORT mSource = 0;
  ULONG mStatus = 0;
  ULONG mTime = 0;
};

// Writes 18 bytes for an interrupt, else 14; gives the size.
inline ULONG WriteInterruptPacket(UCHAR aOut[TB_IRQ_INTERRUPT_SIZE], const InterruptPacket& aValue) {
  const ULONG lSize = aValue.mType == TB_IRQ_TYPE_INTERRUPT && aValue.mFlags == 0
                          ? TB_IRQ_INTERRUPT_SIZE
                          : TB_IRQ_SIZE;
  namespace F = InterruptField;
  aOut[F::TYPE] = aValue.mType;
  aOut[F::FLAGS] = aValue.mFlags;
  TbPutLE16(aOut + F::REQUEST_ID, aValue.mRequestID);
  TbPutLE16(aOut + F::LENGTH, static_cast<USHORT>(lSize));
  TbPutLE16(aOut + F::SOURCE, aValue.mSource);
  TbPutLE16(aOut + F::RESERVED, 0);
  TbPutLE32(aOut + F::STATUS, aValue.mStatus);
  if (lSize == TB_IRQ_INTERRUPT_SIZE) TbPutLE32(aOut + F::TIME, aValue.mTime);
  return lSize;
}

// False for fewer than 14 bytes; the time is read when the packet holds it.
inline bool ReadInterruptPacket(const UCHAR* aData, ULONG aSize, InterruptPacket& aValue) {
  if (aData == nullptr || aSize < TB_IRQ_SIZE) return false;
  namespace F = InterruptField;
  aValue.mType = aData[F::TYPE];
  aValue.mFlags = aData[F::FLAGS];
  aValue.mRequestID = TbGetLE16(aData + F::REQUEST_ID);
  aValue.mSource = TbGetLE16(aData + F::SOURCE);
  aValue.mStatus = TbGetLE32(aData + F::STATUS);
  aValue.mTime = aSize >= TB_IRQ_INTERRUPT_SIZE ? TbGetLE32(aData + F::TIME) : 0;
  return true;
}

}  // namespace tbprotocol

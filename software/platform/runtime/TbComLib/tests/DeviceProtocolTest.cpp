// The payload formats of docs/device-protocol.md: byte-exact against static packets, and every
// reader refuses short or inconsistent input.
#include <gtest/gtest.h>

#include <vector>

#include "TbDeviceProtocol.h"

namespace {

using namespace tbprotocol;
using Bytes = std::vector<UCHAR>;

TEST(DeviceProtocol, SerialWriteIsByteExactAndRefusesShortInput) {
  const UCHAR lData[3] = {'a', 'b', 'c'};
  SerialData lWrite;
  lWrite.mPort = 1;
  lWrite.mOffset = 0x01020304;
  lWrite.mBytes = lData;
  lWrite.mCount = 3;
  UCHAR lOut[32];
  const ULONG lSize = WriteSerialWrite(lOut, sizeof(lOut), lWrite);
  // Numbers go low byte first: the count 3 is at bytes 2 and 3, and the offset 0x01020304 follows
  // as 4, 3, 2, 1. The data starts at byte 8, which makes 11 bytes.
  const Bytes kExpected = {1, 0, 3, 0, 4, 3, 2, 1, 'a', 'b', 'c'};
  ASSERT_EQ(Bytes(lOut, lOut + lSize), kExpected);
  SerialData lRead;
  ASSERT_TRUE(ReadSerialWrite(lOut, lSize, lRead));
  EXPECT_EQ(lRead.mOffset, 0x01020304u);
  EXPECT_EQ(Bytes(lRead.mBytes, lRead.mBytes + lRead.mCount), Bytes({'a', 'b', 'c'}));
  // Tries every cut from 0 to 10 bytes. From 8 on the header is complete, but the count of 3
  // promises more data than is there.
  for (ULONG lShort = 0; lShort < lSize; ++lShort) {
    EXPECT_FALSE(ReadSerialWrite(lOut, lShort, lRead)) << lShort;
  }
  // A count of 0 or above 1024 is no write.
  lOut[2] = 0;
  EXPECT_FALSE(ReadSerialWrite(lOut, lSize, lRead));
  EXPECT_EQ(WriteSerialWrite(lOut, 4, lWrite), 0u);  // does not fit
}

TEST(DeviceProtocol, BlockValuesRoundTripAndBadCountsAreRefused) {
  std::vector<BlockValue> lValues(3);
  // mKind is left at its default here, which the byte check below shows to be TB_VALUE_INTEGER.
  lValues[0].mIdentifier = 4;
  lValues[0].mInteger = -5;
  lValues[1].mIdentifier = 7;
  lValues[1].mKind = TB_VALUE_REAL;
  lValues[1].mReal = 1.5;
  lValues[2].mIdentifier = 8;
  lValues[2].mKind = TB_VALUE_TEXT;
  lValues[2].mText = "Q4=I7\r\n";
  UCHAR lOut[128];
  const ULONG lSize = WriteBlock(lOut, sizeof(lOut), 0x1000, lValues);
  // Four bytes of type, two of count, two numbers of 2 + 8, and a text with two bytes of length
  // and its 7 characters without a terminator: 37 in all.
  ASSERT_EQ(lSize, 4u + 2 + (2 + 8) * 2 + (2 + 2 + 7));
  EXPECT_EQ(Bytes(lOut, lOut + 8), Bytes({0x00, 0x10, 0, 0, 3, 0, 4, TB_VALUE_INTEGER}));
  ULONG lType = 0;
  std::vector<BlockValue> lRead;
  ASSERT_TRUE(ReadBlock(lOut, lSize, lType, lRead));
  EXPECT_EQ(lType, 0x1000u);
  ASSERT_EQ(lRead.size(), 3u);
  EXPECT_EQ(lRead[0].mInteger, -5);
  EXPECT_EQ(lRead[1].mReal, 1.5);
  EXPECT_EQ(lRead[2].mText, "Q4=I7\r\n");
  for (ULONG lShort = 0; lShort < lSize; ++lShort) {
    EXPECT_FALSE(ReadBlock(lOut, lShort, lType, lRead)) << lShort;
  }
  lOut[4] = 0xFF;  // more values than the packet holds
  lOut[5] = 0xFF;
  EXPECT_FALSE(ReadBlock(lOut, lSize, lType, lRead));
  // Puts the count back to 3, so that the next refusal can only come from the kind byte of the
  // first value.
  lOut[4] = 3;
  lOut[5] = 0;
  lOut[7] = 9;  // unknown kind
  EXPECT_FALSE(ReadBlock(lOut, lSize, lType, lRead));
}

// A describe answer is taken only within its record's limits: 1 to 256 channels (what the
// identify answer can name) and at most 64 blocks; beyond them the answer is refused whole.
TEST(DeviceProtocol, DescriptionsBeyondTheRecordsLimitsAreRefused) {
  struct Case {
    USHORT mChannels;
    USHORT mBlocks;
    // One expectation serves both directions: the reader and the writer must draw the same limits.
    bool mTaken;
  } const kCases[] = {{1, 0, true},     {256, 64, true},  {0, 1, false},
                      {257, 1, false},  {65535, 1, false}, {2, 65, false}};
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(testing::Message() << lCase.mChannels << " channels, " << lCase.mBlocks << " blocks");
    // Both counts go low byte first. 257 channels become 1, 1, so a reader that looked only at the
    // low byte would take them for one channel.
    std::vector<UCHAR> lAnswer = {0x1F, 0, 0, 0, static_cast<UCHAR>(lCase.mChannels),
                                  static_cast<UCHAR>(lCase.mChannels >> 8), static_cast<UCHAR>(lCase.mBlocks),
                                  static_cast<UCHAR>(lCase.mBlocks >> 8)};
    // Adds four bytes for each promised block, so the answer is never short: with 65 blocks it has
    // 8 + 65 * 4 = 268 bytes and is refused for the limit alone.
    for (USHORT i = 0; i < lCase.mBlocks; ++i) lAnswer.insert(lAnswer.end(), {static_cast<UCHAR>(i), 0x10, 0, 0});
    tbprotocol::Description lRead;
    EXPECT_EQ(tbprotocol::ReadDescription(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lRead), lCase.mTaken);
    tbprotocol::Description lWritten;
    lWritten.mChannelCount = lCase.mChannels;
    lWritten.mBlockTypes.assign(lCase.mBlocks, 0x1000);
    UCHAR lOut[TB_PROTOCOL_MAX_PACKET];
    EXPECT_EQ(tbprotocol::WriteDescription(lOut, sizeof(lOut), lWritten) != 0, lCase.mTaken);
  }
}

TEST(DeviceProtocol, LineTextsAndInterruptPackets) {
  SerialLine lLine;
  ASSERT_TRUE(ParseSerialLine("7O2-115200", lLine));
  EXPECT_EQ(lLine.mDataBits, 7);
  EXPECT_EQ(lLine.mParity, 'O');
  EXPECT_EQ(lLine.mStopBits, 2);
  EXPECT_EQ(lLine.mBaudRate, 115200u);
  // Each text breaks one rule: no speed, three stop bits, a speed beyond 32 bits, a blank for the
  // dash, four data bits.
  for (const char* lBad : {"8N1-0", "8N3-9600", "8N1-99999999999", "8N1 9600", "4N1-9600"}) {
    EXPECT_FALSE(ParseSerialLine(lBad, lLine)) << lBad;
  }
  InterruptPacket lInterrupt;
  lInterrupt.mRequestID = 0x0102;
  lInterrupt.mSource = TB_IRQ_SOURCE_GPIO;
  lInterrupt.mStatus = MakeGpioStatus(2, 0x06);
  lInterrupt.mTime = 0xAABBCCDD;
  UCHAR lOut[TB_IRQ_INTERRUPT_SIZE];
  ASSERT_EQ(WriteInterruptPacket(lOut, lInterrupt), TB_IRQ_INTERRUPT_SIZE);
  // The request 0x0102 goes out as 2, 1, but the two bytes before it and the 18, the packet's full
  // size, also start with the low byte. The GPIO status ends in 6, 2, and the time fills the last
  // four bytes.
  const Bytes kExpected = {10, 0, 2, 1, 18, 0, 1, 0, 0, 0, 0, 0, 6, 2, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(Bytes(lOut, lOut + sizeof(lOut)), kExpected);
  InterruptPacket lRead;
  EXPECT_FALSE(ReadInterruptPacket(lOut, 13, lRead));
  // 14 is the full 18 bytes without the time. The buffer still holds the time behind them, so a
  // result of 0 shows that the reader keeps to the size it is given.
  ASSERT_TRUE(ReadInterruptPacket(lOut, 14, lRead));
  EXPECT_EQ(lRead.mTime, 0u);  // an acknowledgement carries no time
}

}  // namespace

/*
 * Pins the byte layout of the stream records by comparing written bytes and parsed fields with
 * literal values. Multi-byte fields are little-endian, and each reader refuses input that is one
 * byte short. The defaults of a receiver setting are checked as well, including the parts that
 * SetDefault must leave alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TbStreamRecords.h"

TEST(StreamRecordsTest, DataHeaderIsTenLittleEndianBytesAndShortInputIsRefused) {
  // The bytes 0x34, 0x12 read as packet ID 0x1234 and 0x20, 0x00 as length 32. The eleventh byte,
  // 0xAA, lies behind the header and must not disturb the read.
  const UCHAR lBytes[] = {1, 0x03, 0x34, 0x12, 0x20, 0x00, 0x78, 0x56, 0x34, 0x12, 0xAA};
  Hdr_Data lHeader{};
  ASSERT_TRUE(TbReadDataHeader(lBytes, sizeof(lBytes), lHeader));
  EXPECT_EQ(lHeader.mType, 1);
  EXPECT_EQ(lHeader.mFlags, FLAG_DATA_ERROR | FLAG_DATA_LAST);
  EXPECT_EQ(lHeader.mPacketID, 0x1234);
  EXPECT_EQ(lHeader.mLength, 32);
  EXPECT_EQ(lHeader.mBlockID, 0x12345678u);
  UCHAR lWritten[HDR_DATA_SIZE];
  TbWriteDataHeader(lWritten, lHeader);
  EXPECT_TRUE(std::equal(lWritten, lWritten + HDR_DATA_SIZE, lBytes));
  EXPECT_FALSE(TbReadDataHeader(lBytes, 9, lHeader));
}

TEST(StreamRecordsTest, TrailerAndResendRequestLayouts) {
  UCHAR lBytes[IMAGE_TRAILER_SIZE];
  TbWriteImageTrailer(lBytes, TbMakeImageTrailer(0x04, 7, 0xBEEF, 0x01020304));
  EXPECT_EQ(lBytes[0], 0x04);
  EXPECT_EQ(lBytes[4], 7);
  EXPECT_EQ(lBytes[6], 0xEF);
  EXPECT_EQ(lBytes[7], 0xBE);
  EXPECT_EQ(lBytes[12], 0x04);
  EXPECT_EQ(lBytes[16], 0x00);
  EXPECT_EQ(lBytes[18], 0xFF);
  ImageTrailer lTrailer{};
  ASSERT_TRUE(TbReadImageTrailer(lBytes, sizeof(lBytes), lTrailer));
  EXPECT_TRUE(TbImageTrailerMarkersIntact(lTrailer));
  // Byte 31 is the last marker byte. The reader checks just the size, so it still succeeds; damage
  // shows only through TbImageTrailerMarkersIntact.
  lBytes[31] = 0;
  ASSERT_TRUE(TbReadImageTrailer(lBytes, sizeof(lBytes), lTrailer));
  EXPECT_FALSE(TbImageTrailerMarkersIntact(lTrailer));
  EXPECT_FALSE(TbReadImageTrailer(lBytes, 31, lTrailer));

  UCHAR lRequest[RESEND_REQUEST_SIZE];
  // The check word is 1440 * 5 + 100 = 7300, or 0x1C84, which appears as 0x84, 0x1C from byte 14
  // on.
  TbWriteResendRequest(lRequest, ResendRequest{0xFFFF, 5, 100, 1440 * 5 + 100});
  const std::vector<UCHAR> lExpected = {9, 1, 0xFF, 0xFF, 0, 0, 29, 0, 5, 0,
                                        100, 0, 0, 0, 0x84, 0x1C, 0, 0};
  EXPECT_EQ(std::vector<UCHAR>(lRequest, lRequest + RESEND_REQUEST_SIZE), lExpected);
  ResendRequest lRead{};
  ASSERT_TRUE(TbReadResendRequest(lRequest, RESEND_REQUEST_SIZE, lRead));
  EXPECT_EQ(lRead.mPacketID, 5);
  EXPECT_EQ(lRead.mBlockID, 100u);
  EXPECT_FALSE(TbReadResendRequest(lRequest, 17, lRead));
}

TEST(StreamRecordsTest, SetDefaultKeepsTheSyncSlotAndTheCopyProgram) {
  DataReceiverSetting lSetting{};
  // Sets slot 3, one flag inside FLAGS_MASK and the top bit outside it. SetDefault replaces the
  // masked flags with 0x3C and leaves the other two as they are.
  lSetting.mFlags = (3u << DataReceiverSetting::SYNC_SLOT_SHIFT) | 0x01 | 0x80000000u;
  lSetting.mSyncGroup = 0x35;
  lSetting.mMaxPendingResends = 7;
  lSetting.mCopyOpCount = 2;
  lSetting.mCopyOps[0] = DataCopyOp{0, 3};
  lSetting.SetDefault();
  EXPECT_EQ(lSetting.GetSyncSlot(), 3u);
  EXPECT_EQ(lSetting.mFlags & DataReceiverSetting::FLAGS_MASK, 0x3Cu);
  EXPECT_EQ(lSetting.mFlags & 0x80000000u, 0x80000000u);
  // Only the low four bits hold the group: 0x35 becomes 0x30, and GetSyncGroup returns 0.
  EXPECT_EQ(lSetting.mSyncGroup, 0x30u);
  EXPECT_EQ(lSetting.GetSyncGroup(), 0u);
  EXPECT_EQ(lSetting.mMaxPendingResends, 512u);
  EXPECT_EQ(lSetting.mCopyOpCount, 0u);
  // The count drops to 0, which disables the copy program, but its entries are not wiped.
  EXPECT_EQ(lSetting.mCopyOps[0].mOperand, 3u);
}

TEST(StreamRecordsTest, ReadData3InputNeedsItsWhole288Bytes) {
  std::vector<UCHAR> lInput(288, 0);
  lInput[0] = 2;
  // The channel starts at byte 0 and the setting at byte 16, with its flags first.
  lInput[16] = DataReceiverSetting::FLAG_RESEND_MISSING;
  IoctlReadData3Input lRecord{};
  EXPECT_FALSE(TbReadReadData3Input(lInput.data(), 287, lRecord));
  ASSERT_TRUE(TbReadReadData3Input(lInput.data(), 288, lRecord));
  EXPECT_EQ(lRecord.mChannel, 2u);
  EXPECT_TRUE(lRecord.mSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_MISSING));
}

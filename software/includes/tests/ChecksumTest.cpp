// The check values against published check values and a camera frame of known CRC.
#include <gtest/gtest.h>

#include <vector>

#include "TbChecksum.h"

namespace {

constexpr UCHAR kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(ChecksumTest, KnownValues) {
  EXPECT_EQ(TbCrc16Arc(kDigits, 9), 0xBB3D);
  EXPECT_EQ(TbCrc16Arc(kDigits, 0), 0);
  // A gain write frame of a binary camera: command, 14 payload bytes and ETX.
  const UCHAR lFrame[] = {0x20, 0x02, 0x02, 0x02, 0x03, 0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0x03};
  EXPECT_EQ(TbCrc16Arc(lFrame, sizeof lFrame), 0xF51E);
  // Running on from a partial value is the same as one run.
  EXPECT_EQ(TbCrc16Arc(kDigits + 4, 5, TbCrc16Arc(kDigits, 4)), 0xBB3D);

  EXPECT_EQ(TbXorBcc(kDigits, 9), 0x31);
  const UCHAR lCommand[] = {0x13, 0x82, 0x41, 0x00};
  EXPECT_EQ(TbXorBcc(lCommand, 4), 0x13 ^ 0x82 ^ 0x41);
  EXPECT_EQ(TbXorBcc(lCommand, 4, 0xFF), static_cast<UCHAR>(0xFF ^ 0x13 ^ 0x82 ^ 0x41));

  // Address, group, letter and data of four camera commands: a status query, an apply, an
  // exposure index and a gain.
  const UCHAR lStatus[] = {0x01, 0x63, 'c'};
  const UCHAR lApply[] = {0x01, 0x63, 'T', '0'};
  const UCHAR lExposure[] = {0x01, 0x63, 'E', '2', ',', '5'};
  const UCHAR lGain[] = {0x01, 0x63, 'B', '1', ',', '1', '0', '0'};
  EXPECT_EQ(TbXorBcc4High(lStatus, sizeof lStatus), 0x81);
  EXPECT_EQ(TbXorBcc4High(lApply, sizeof lApply), 0x86);
  EXPECT_EQ(TbXorBcc4High(lExposure, sizeof lExposure), 0x8C);
  EXPECT_EQ(TbXorBcc4High(lGain, sizeof lGain), 0x8C);

  EXPECT_EQ(TbSum8(kDigits, 9), static_cast<UCHAR>(0x1DD));
  EXPECT_EQ(TbSum16(kDigits, 9), 0x1DD);
  EXPECT_EQ(static_cast<UCHAR>(TbSum8(kDigits, 9) + TbComplementSum8(kDigits, 9)), 0);
  const std::vector<UCHAR> lLarge(300, 0xFF);
  EXPECT_EQ(TbSum16(lLarge.data(), 300), static_cast<USHORT>(300 * 0xFF));
  EXPECT_EQ(TbComplementSum8(lLarge.data(), 0), 0);
  static_assert(TbCrc16Arc(kDigits, 9) == 0xBB3D, "usable where constants are needed");
}

// A flipped bit anywhere changes the CRC and the BCC; swapped bytes change only the CRC.
TEST(ChecksumTest, DetectsWhatEachIsMeantFor) {
  std::vector<UCHAR> lBytes(kDigits, kDigits + 9);
  for (size_t lAt = 0; lAt < lBytes.size(); ++lAt) {
    for (int lBit = 0; lBit < 8; ++lBit) {
      std::vector<UCHAR> lBroken = lBytes;
      lBroken[lAt] = static_cast<UCHAR>(lBroken[lAt] ^ (1 << lBit));
      EXPECT_NE(TbCrc16Arc(lBroken.data(), 9), 0xBB3D) << lAt << ":" << lBit;
      EXPECT_NE(TbXorBcc(lBroken.data(), 9), 0x31) << lAt << ":" << lBit;
    }
  }
  std::swap(lBytes[0], lBytes[1]);
  EXPECT_NE(TbCrc16Arc(lBytes.data(), 9), 0xBB3D);
  EXPECT_EQ(TbXorBcc(lBytes.data(), 9), 0x31);
  EXPECT_EQ(TbSum8(lBytes.data(), 9), static_cast<UCHAR>(0x1DD));
}

}  // namespace

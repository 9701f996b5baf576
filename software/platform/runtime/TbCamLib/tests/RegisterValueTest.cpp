// Values over consecutive camera registers, in both byte orders.
#include <gtest/gtest.h>

#include "TbRegisterValue.h"

namespace {

using tbcamlib::ByteOrder;

// Each row is checked both ways, split into bytes and joined again. Whole four-byte arrays are
// compared, so the places beyond the count must be 0.
TEST(RegisterValueTest, SplitsAndJoinsInBothOrders) {
  struct Case {
    ULONG mValue;
    UINT mCount;
    ByteOrder mOrder;
    std::array<UCHAR, 4> mBytes;
  };
  // With the high byte first 0x2AB becomes 02 AB; with the low byte first 0x1234 becomes 34 12.
  const Case lCases[] = {
      {0x2AB, 2, ByteOrder::HighFirst, {0x02, 0xAB, 0, 0}},
      {0x1234, 2, ByteOrder::LowFirst, {0x34, 0x12, 0, 0}},
      {0x12345678, 4, ByteOrder::HighFirst, {0x12, 0x34, 0x56, 0x78}},
      {0x12345678, 4, ByteOrder::LowFirst, {0x78, 0x56, 0x34, 0x12}},
      {0xA9, 1, ByteOrder::LowFirst, {0xA9, 0, 0, 0}},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(tbcamlib::RegisterBytesOf(lCase.mValue, lCase.mCount, lCase.mOrder), lCase.mBytes) << lCase.mValue;
    EXPECT_EQ(tbcamlib::RegisterValueOf(lCase.mBytes.data(), lCase.mCount, lCase.mOrder), lCase.mValue)
        << lCase.mValue;
  }
  // Bits beyond the registers are not carried.
  EXPECT_EQ(tbcamlib::RegisterBytesOf(0x12345, 2, ByteOrder::HighFirst), (std::array<UCHAR, 4>{0x23, 0x45, 0, 0}));
}

}  // namespace

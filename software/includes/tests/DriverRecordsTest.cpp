/*
 * Checks how the driver protocol's fixed data is laid out and read: control codes and statuses bit
 * by bit, a connect record of varying length, and the five time-out words. The record and time-out
 * tests pass the same buffer with different lengths, so the length decides which trailing fields
 * count as supplied. The time-out rules are tried first word by word, then as a whole request in
 * which good and bad words are mixed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbDriverTimeouts.h"

TEST(DriverControlTest, CodesAndStatuses) {
  // The function number starts at bit 2 of a code: 0x222018 has 0x2018 in its low half, and 0x2018
  // / 4 is function 0x806.
  EXPECT_EQ(IOCTL_CONNECT, 0x222018u);
  EXPECT_EQ(IOCTL_READ_DATA3, 0x222028u);
  EXPECT_EQ(IOCTL_DEVICE_INFO, 0x222054u);
  EXPECT_EQ(IOCTL_DUMP_REGISTERS, 0x222088u);
  EXPECT_EQ(TbControlFunction(IOCTL_READ_DATA), 0x80Fu);
  // The low 16 bits hold the error number and the top two bits the severity, 0 for success and 3
  // for an error.
  EXPECT_EQ(TB_STATUS_LINK_DOWN & 0xFFFFu, 0x16u);
  EXPECT_EQ(TB_STATUS_SUCCESS >> 30, 0u);
  EXPECT_EQ(TB_STATUS_TIMEOUT >> 30, 3u);
}

TEST(DriverRecordsTest, ConnectInputLengths) {
  std::vector<UCHAR> lBytes(40, 0);
  lBytes[6] = IOCTL_CONNECT_ETH_GIVEN;
  lBytes[12] = 0x34;  // group 0x1234
  lBytes[13] = 0x12;
  lBytes[16] = 0;     // explicit "do not join"
  lBytes[30] = 0xAA;  // beyond the record: ignored

  IoctlConnectInput lRecord;
  // The group fills bytes 12 and 13, so 13 bytes cut it in half and the record is refused.
  EXPECT_FALSE(TbReadConnectInput(lBytes.data(), 13, lRecord));

  // Byte 16 is 0 in the buffer, but a length of 14 puts it outside the record, so the default of 1
  // must win.
  ASSERT_TRUE(TbReadConnectInput(lBytes.data(), 14, lRecord));
  EXPECT_EQ(lRecord.mMulticastGroup, 0x1234);
  EXPECT_EQ(lRecord.mJoinGroup, 1);  // not supplied: join

  ASSERT_TRUE(TbReadConnectInput(lBytes.data(), 17, lRecord));
  EXPECT_EQ(lRecord.mJoinGroup, 0);

  ASSERT_TRUE(TbReadConnectInput(lBytes.data(), 40, lRecord));
  EXPECT_EQ(lRecord.mEthAddressState, IOCTL_CONNECT_ETH_GIVEN);
  EXPECT_EQ(lRecord.mJoinGroup, 0);
}

TEST(DriverTimeoutsTest, WordRules) {
  struct Case {
    int mWord;
    LONG mValue;
    ULONG mStatus;
    ULONG mResult;  // the time-out afterwards, starting from 77
  };
  // Limits and defaults differ by word: 0 is refused for word 0 but taken for word 1, and the
  // default is 1000 for word 0 but 60000 for word 3. The cases sit on the edges, such as 5000 and
  // 5001 for word 4.
  const Case lCases[] = {
      {0, 0, TB_STATUS_INVALID_ARGUMENT, 77},
      {0, IOCTL_TIMEOUT_DEFAULT, TB_STATUS_SUCCESS, 1000},
      {0, IOCTL_TIMEOUT_MAXIMUM, TB_STATUS_SUCCESS, 32767},
      {0, 32768, TB_STATUS_INTERNAL_ERROR, 77},
      {0, IOCTL_TIMEOUT_UNCHANGED, TB_STATUS_SUCCESS, 77},
      {0, IOCTL_TIMEOUT_INVALID, TB_STATUS_INVALID_ARGUMENT, 77},
      {1, 0, TB_STATUS_SUCCESS, 0},
      {1, 600000000, TB_STATUS_SUCCESS, 600000000},
      {2, 60000001, TB_STATUS_INTERNAL_ERROR, 77},
      {2, IOCTL_TIMEOUT_MAXIMUM, TB_STATUS_SUCCESS, 600000000},
      {3, IOCTL_TIMEOUT_DEFAULT, TB_STATUS_SUCCESS, 60000},
      {3, -5, TB_STATUS_INTERNAL_ERROR, 77},  // other negatives compare as huge unsigned
      {4, IOCTL_TIMEOUT_MAXIMUM, TB_STATUS_INVALID_ARGUMENT, 77},
      {4, 5000, TB_STATUS_SUCCESS, 5000},
      {4, 5001, TB_STATUS_INTERNAL_ERROR, 77},
  };
  for (const Case& lCase : lCases) {
    // 77 differs from every value a case sets, so a refused word that still changed the time-out
    // would show.
    ULONG lTimeout = 77;
    EXPECT_EQ(TbApplyTimeoutWord(lCase.mWord, lCase.mValue, lTimeout), lCase.mStatus)
        << lCase.mWord << " " << lCase.mValue;
    EXPECT_EQ(lTimeout, lCase.mResult) << lCase.mWord << " " << lCase.mValue;
  }
}

TEST(DriverTimeoutsTest, RequestAppliesValidWordsAndReportsLastFailure) {
  ULONG lTimeouts[TB_TIMEOUT_WORD_COUNT] = {1, 2, 3, 4, 5};
  // Word 0 fails as an invalid argument and word 3 as an internal error; the later one is
  // reported, and 250 and 900 are still applied.
  IoctlSetTimeoutInput lInput = {0, 250, IOCTL_TIMEOUT_UNCHANGED, -7, 900};
  EXPECT_EQ(TbApplyTimeouts(&lInput, sizeof(lInput), lTimeouts), TB_STATUS_INTERNAL_ERROR);
  const ULONG lExpected[TB_TIMEOUT_WORD_COUNT] = {1, 250, 3, 4, 900};
  EXPECT_EQ(std::memcmp(lTimeouts, lExpected, sizeof(lExpected)), 0);

  // 16 bytes: the interrupt word is not supplied and stays.
  IoctlSetTimeoutInput lShort = {10, 0, 0, 100, 1};
  EXPECT_EQ(TbApplyTimeouts(&lShort, 16, lTimeouts), TB_STATUS_SUCCESS);
  EXPECT_EQ(lTimeouts[4], 900u);
  // One byte less cuts the fourth word, and the request is refused as a whole.
  EXPECT_EQ(TbApplyTimeouts(&lShort, 15, lTimeouts), TB_STATUS_INVALID_ARGUMENT);
}

/*
 * Checks the table of control requests against the function numbers it should cover and against
 * the lookup by code. One pass over the table gathers the functions and the filter's codes into
 * sets, which are then compared with lists written out here. A request added to the table
 * therefore needs its number, and its filter mark if it has one, entered here too.
 */
#include <gtest/gtest.h>

#include <set>

#include "TbDriverRequests.h"

TEST(DriverRequestsTest, EveryAssignedFunctionOnceAndTheFilterSubset) {
  std::set<ULONG> lFunctions;
  std::set<ULONG> lFilter;
  for (const TbControlRequest& lRequest : TB_CONTROL_REQUESTS) {
    // The mask leaves out the function and method bits, so device type 0x22 and zero access bits
    // must remain.
    EXPECT_EQ(lRequest.mCode & 0xFFFFC000u, 0x220000u) << lRequest.mName;
    // The insertion reports false for a function number already seen, which exposes duplicates.
    EXPECT_TRUE(lFunctions.insert(TbControlFunction(lRequest.mCode)).second) << lRequest.mName;
    // Comparing addresses proves that the lookup returns this very entry, not another with the
    // same code.
    EXPECT_EQ(TbFindControlRequest(lRequest.mCode), &lRequest);
    if (lRequest.mFilter) lFilter.insert(lRequest.mCode);
  }
  // 0x800 to 0x825 without 0x80E, 0x816 to 0x818, 0x823 and 0x824.
  std::set<ULONG> lAssigned;
  for (ULONG lFunction = 0x800; lFunction <= 0x825; ++lFunction) {
    if (lFunction == 0x80E || (lFunction >= 0x816 && lFunction <= 0x818) || lFunction == 0x823 ||
        lFunction == 0x824) {
      EXPECT_EQ(TbFindControlRequest(TbControlCode(lFunction)), nullptr) << std::hex << lFunction;
      continue;
    }
    lAssigned.insert(lFunction);
  }
  EXPECT_EQ(lFunctions, lAssigned);
  // 0x2038 / 4 is 0x80E, one of the gaps.
  EXPECT_EQ(TbFindControlRequest(0x222038), nullptr);
  // Only IOCTL_READ_DATA is out-direct.
  EXPECT_EQ(TbFindControlRequest(0x22203C), nullptr);
  EXPECT_EQ(lFilter, (std::set<ULONG>{IOCTL_RESET_DRIVER, IOCTL_CONNECT, IOCTL_DETECT,
                                      IOCTL_DETECT_FLUSH, IOCTL_SET_TIMEOUT, IOCTL_READ_DATA3,
                                      IOCTL_PACKET_DATA, IOCTL_READ_DATA, IOCTL_OUTPUT_CHANNEL,
                                      IOCTL_DEVICE_INFO, IOCTL_READ_DATA2, IOCTL_RECEIVER_ABORT}));
  EXPECT_EQ(TbFindControlRequest(IOCTL_RECEIVE_FROM)->mMinimumOutput, 17u);
  EXPECT_TRUE(TbFindControlRequest(IOCTL_PACKET_DATA)->mNoOutput);
}

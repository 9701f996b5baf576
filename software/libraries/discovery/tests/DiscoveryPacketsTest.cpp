/*
 * Pins the byte layout of the discovery and set-IP messages without any network. Discovery answers
 * start from one full sample, which the tests shorten or change byte by byte to show which fields
 * depend on the length and which values cause refusal. Set-IP messages are compared with bytes
 * laid out by hand and then read back, so the builder and the reader are checked against the same
 * offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TbDiscoveryPackets.h"

namespace {

// A device answer as a Vidlet sends it: module 5, sub-module 2, MAC 00:0C:8D:00:12:34,
// IP 192.168.1.20, group 224.64.3.4, 2 channels, round robin, named "Cam-A".
std::vector<UCHAR> SampleAnswer() {
  // The head fills bytes 0 to 29. Bytes 26 and 27 are the last two octets of the group, byte 28
  // holds 1 and is read as 2 channels, and byte 29 is the mode. The name field runs from byte 30
  // to 61.
  std::vector<UCHAR> lAnswer(62, 0);
  const UCHAR lHead[] = {9, 1, 1, 0, 20, 0, 0, 0, 0, 0, 7, 5, 2, 18, 3, 2,
                         0x00, 0x0C, 0x8D, 0x00, 0x12, 0x34, 192, 168, 1, 20, 3, 4, 1, 3};
  std::memcpy(lAnswer.data(), lHead, sizeof(lHead));
  std::memcpy(lAnswer.data() + 30, "Cam-A", 5);
  return lAnswer;
}

}  // namespace

TEST(DiscoveryPacketsTest, RequestBytes) {
  UCHAR lRequest[TB_DISCOVERY_REQUEST_SIZE];
  // Filling with 0xEE first shows that the builder writes the zero bytes itself and does not rely
  // on a cleared buffer.
  std::memset(lRequest, 0xEE, sizeof(lRequest));
  TbBuildDiscoveryRequest(lRequest);
  const UCHAR lExpected[] = {0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(lRequest, lExpected, sizeof(lExpected)), 0);
}

TEST(DiscoveryPacketsTest, WholeAnswerGivesEveryField) {
  std::vector<UCHAR> lAnswer = SampleAnswer();
  TbDeviceFinder::DeviceEntry lEntry;
  ASSERT_TRUE(TbReadDiscoveryAnswer(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lEntry));
  EXPECT_EQ(lEntry.mDeviceID, 7);
  EXPECT_EQ(lEntry.mModuleID, 5);
  EXPECT_EQ(lEntry.mSubID, 2);
  EXPECT_EQ(lEntry.mVendorID, 18);
  EXPECT_EQ(lEntry.mSoftVerMin, 3);
  EXPECT_EQ(lEntry.mSoftVerMaj, 2);
  EXPECT_STREQ(lEntry.mAddressMAC.c_str_ascii(), "00-0C-8D-00-12-34");
  EXPECT_STREQ(lEntry.mAddressIP.c_str_ascii(), "[192.168.1.20]");
  EXPECT_STREQ(lEntry.mMulticastAddress.c_str_ascii(), "[224.64.3.4]");
  EXPECT_EQ(lEntry.mChannelCount, 2);
  EXPECT_EQ(lEntry.mTransmissionMode, 3u);
  EXPECT_STREQ(lEntry.mName.c_str_ascii(), "Cam-A");
  // Mode and adapter are the search's, not the answer's.
  EXPECT_EQ(lEntry.mAccessMode, TbDeviceFinder::MODE_UDP);
  EXPECT_FALSE(lEntry.mAdapterID.IsValid());
}

TEST(DiscoveryPacketsTest, OptionalGroupsByLength) {
  struct Case {
    ULONG mLength;
    const char* mGroup;
    UCHAR mChannels;
    ULONG mMode;
    const char* mName;
  };
  const Case lCases[] = {
      {26, "", 1, 0, ""},                   // fields 26 on absent
      {27, "[224.64.3.0]", 1, 1, ""},       // bytes past the length read as zero; a group
      {30, "[224.64.3.4]", 2, 1, ""},       // with no stated mode is multicast
      {31, "[224.64.3.4]", 2, 3, "C"},      // mode byte and the name's received part
      {35, "[224.64.3.4]", 2, 3, "Cam-A"},
      {62, "[224.64.3.4]", 2, 3, "Cam-A"},
      {100, "[224.64.3.4]", 2, 3, "Cam-A"},  // cut to 62
  };
  std::vector<UCHAR> lAnswer = SampleAnswer();
  // The buffer is as long as the largest length in the table, so no row claims more bytes than
  // really exist.
  lAnswer.resize(100, 0x41);
  for (const Case& lCase : lCases) {
    TbDeviceFinder::DeviceEntry lEntry;
    ASSERT_TRUE(TbReadDiscoveryAnswer(lAnswer.data(), lCase.mLength, lEntry)) << lCase.mLength;
    EXPECT_STREQ(lEntry.mMulticastAddress.c_str_ascii(), lCase.mGroup) << lCase.mLength;
    EXPECT_EQ(lEntry.mChannelCount, lCase.mChannels) << lCase.mLength;
    EXPECT_EQ(lEntry.mTransmissionMode, lCase.mMode) << lCase.mLength;
    EXPECT_STREQ(lEntry.mName.c_str_ascii(), lCase.mName) << lCase.mLength;
  }
}

TEST(DiscoveryPacketsTest, GroupWithModeZeroNoAddressAndFullName) {
  std::vector<UCHAR> lAnswer = SampleAnswer();
  lAnswer[26] = 1;
  lAnswer[27] = 2;
  lAnswer[29] = 0;
  std::memset(lAnswer.data() + 22, 0, 4);
  std::memset(lAnswer.data() + 30, 'N', 32);  // no terminating NUL: all 32 taken
  TbDeviceFinder::DeviceEntry lEntry;
  ASSERT_TRUE(TbReadDiscoveryAnswer(lAnswer.data(), 62, lEntry));
  EXPECT_STREQ(lEntry.mMulticastAddress.c_str_ascii(), "[224.64.1.2]");
  EXPECT_EQ(lEntry.mTransmissionMode, 1u);
  EXPECT_TRUE(lEntry.mAddressIP.empty());
  // The field is bytes 30 to 61, so a name without a NUL must stop at 62 - 30 = 32 characters.
  EXPECT_EQ(lEntry.mName.size(), 32u);
}

TEST(DiscoveryPacketsTest, RefusedAnswersLeaveTheEntry) {
  struct Case {
    ULONG mOffset;
    UCHAR mValue;
    ULONG mLength;
  };
  // Each row spoils one thing in a good answer. The last two write the 9 that byte 0 already
  // holds, so only their length is wrong: 26 bytes are needed to reach the end of the IP address,
  // and 25 is one short.
  const Case lCases[] = {
      {0, 8, 62},    // not an action answer
      {2, 2, 62},    // another request identifier
      {3, 1, 62},
      {4, 15, 62},   // length below 16
      {6, 1, 62},    // status not 0
      {7, 1, 62},
      {0, 9, 25},    // too short for the fields that are always taken
      {0, 9, 0},
  };
  for (const Case& lCase : lCases) {
    std::vector<UCHAR> lAnswer = SampleAnswer();
    lAnswer[lCase.mOffset] = lCase.mValue;
    TbDeviceFinder::DeviceEntry lEntry;
    // The 99 is a marker: a refused answer must not have changed the entry, even in part.
    lEntry.mModuleID = 99;
    EXPECT_FALSE(TbReadDiscoveryAnswer(lAnswer.data(), lCase.mLength, lEntry))
        << lCase.mOffset << " " << lCase.mLength;
    EXPECT_EQ(lEntry.mModuleID, 99);
  }
  TbDeviceFinder::DeviceEntry lEntry;
  EXPECT_FALSE(TbReadDiscoveryAnswer(nullptr, 62, lEntry));
}

TEST(SetIPAnswerTest, BytesWithoutAndWithMask) {
  // The members are, in order, device MAC, new address, host address, gateway, the mask flag and
  // the mask.
  TbSetIPAnswer lAnswer{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, {192, 168, 1, 44},
                        {192, 168, 1, 1}, {0, 0, 0, 0}, false, {}};
  UCHAR lPacket[TB_SET_IP_ANSWER_SIZE];
  std::memset(lPacket, 0xEE, sizeof(lPacket));
  TbBuildSetIPAnswer(lAnswer, lPacket);

  UCHAR lExpected[TB_SET_IP_ANSWER_SIZE] = {};
  // Bytes 4 to 7 repeat the last four MAC bytes. The new address is at 16, the host address at 20,
  // the gateway at 24 and the full MAC at 28; everything after byte 33 must be zero while no mask
  // is given.
  const UCHAR lHead[] = {2, 1, 6, 0, 0x22, 0x33, 0x44, 0x55, 0, 0, 0, 0, 0, 0, 0, 0,
                         192, 168, 1, 44, 192, 168, 1, 1, 0, 0, 0, 0,
                         0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(lExpected, lHead, sizeof(lHead));
  EXPECT_EQ(std::memcmp(lPacket, lExpected, sizeof(lExpected)), 0);

  lAnswer.mHasSubnetMask = true;
  const UCHAR lMask[4] = {255, 255, 255, 0};
  std::memcpy(lAnswer.mSubnetMask, lMask, 4);
  const UCHAR lGateway[4] = {192, 168, 1, 254};
  std::memcpy(lAnswer.mGateway, lGateway, 4);
  TbBuildSetIPAnswer(lAnswer, lPacket);
  // The mask is a BOOTP vendor entry: tag 1, length 4, then the four octets at 238 to 241.
  lExpected[236] = 1;
  lExpected[237] = 4;
  std::memcpy(lExpected + 238, lMask, 4);
  std::memcpy(lExpected + 24, lGateway, 4);
  EXPECT_EQ(std::memcmp(lPacket, lExpected, sizeof(lExpected)), 0);

  TbSetIPAnswer lRead{};
  // Reading the built message back must return every member that was put in.
  ASSERT_TRUE(TbReadSetIPAnswer(lPacket, TB_SET_IP_ANSWER_SIZE, lRead));
  EXPECT_EQ(std::memcmp(lRead.mDeviceMAC, lAnswer.mDeviceMAC, 6), 0);
  EXPECT_EQ(std::memcmp(lRead.mAddress, lAnswer.mAddress, 4), 0);
  EXPECT_EQ(std::memcmp(lRead.mHostAddress, lAnswer.mHostAddress, 4), 0);
  EXPECT_EQ(std::memcmp(lRead.mGateway, lGateway, 4), 0);
  EXPECT_TRUE(lRead.mHasSubnetMask);
  EXPECT_EQ(std::memcmp(lRead.mSubnetMask, lMask, 4), 0);
}

TEST(SetIPAnswerTest, ReaderRefusesShortAndForeignMessages) {
  TbSetIPAnswer lAnswer{{1, 2, 3, 4, 5, 6}, {10, 0, 0, 9}, {}, {}, false, {}};
  UCHAR lPacket[TB_SET_IP_ANSWER_SIZE];
  TbBuildSetIPAnswer(lAnswer, lPacket);
  TbSetIPAnswer lRead{};
  // The fixed part alone is a complete message that simply has no mask; one byte less is refused.
  EXPECT_TRUE(TbReadSetIPAnswer(lPacket, TB_BOOTP_FIXED_SIZE, lRead));  // no vendor area
  EXPECT_FALSE(lRead.mHasSubnetMask);
  EXPECT_FALSE(TbReadSetIPAnswer(lPacket, TB_BOOTP_FIXED_SIZE - 1, lRead));
  lPacket[0] = 1;  // a request, not a reply
  EXPECT_FALSE(TbReadSetIPAnswer(lPacket, TB_SET_IP_ANSWER_SIZE, lRead));
  // The reply code is put back first, so the next refusal can only come from byte 2, the hardware
  // address length, which must be 6.
  lPacket[0] = 2;
  lPacket[2] = 8;
  EXPECT_FALSE(TbReadSetIPAnswer(lPacket, TB_SET_IP_ANSWER_SIZE, lRead));
}

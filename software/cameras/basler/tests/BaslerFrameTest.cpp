// The frames byte for byte and their check, without a camera.
#include <gtest/gtest.h>

#include <vector>

#include "TbBaslerCam.h"
#include "TbResultCodes.h"

namespace {

using Bytes = std::vector<UCHAR>;

// Builds write frames and read requests from an ID and a size and compares them with bytes worked
// out by hand. For timer 1 = 1000 the data is 0xE8 0x03 0x00, low byte first, and the check is
// 0xA6 ^ 0x03 ^ 0xE8 ^ 0x03 ^ 0x00 = 0x4E.
TEST(BaslerFrameTest, FramesAreByteExact) {
  const struct {
    const char* mName;
    // The frame is held by value. The data pointers given to WriteFrame come from temporary
    // vectors and are gone once the table is built.
    Bytes mFrame;
    Bytes mExpected;
  } lCases[] = {
      {"video mode DUAL_10_BIT", TbBaslerCam::WriteFrame(0xC0, Bytes{3}.data(), 1), {0x02, 0xC0, 0x01, 0x03, 0xC2, 0x03}},
      {"no test image", TbBaslerCam::WriteFrame(0xA1, Bytes{0}.data(), 1), {0x02, 0xA1, 0x01, 0x00, 0xA0, 0x03}},
      {"reset 1999", TbBaslerCam::WriteFrame(0x42, Bytes{0xCF, 0x07}.data(), 2),
       {0x02, 0x42, 0x02, 0xCF, 0x07, 0x88, 0x03}},
      {"timer 1 = 1000", TbBaslerCam::WriteFrame(0xA6, Bytes{0xE8, 0x03, 0x00}.data(), 3),
       {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03}},
      {"AOI height 1040 (1042 on the wire)", TbBaslerCam::WriteFrame(0xAA, Bytes{0x12, 0x04}.data(), 2),
       {0x02, 0xAA, 0x02, 0x12, 0x04, 0xBE, 0x03}},
      {"read timer 1", TbBaslerCam::ReadRequest(0xA6, 3), {0x02, 0xA6, 0x83, 0x25, 0x03}},
      {"read vendor", TbBaslerCam::ReadRequest(0x01, 16), {0x02, 0x01, 0x90, 0x91, 0x03}},
  };
  for (const auto& lCase : lCases) EXPECT_EQ(lCase.mFrame, lCase.mExpected) << lCase.mName;
}

// A reply is checked for STX, ETX, its length and its check; its ID and read flag are taken as
// they come, and with the read flag the check covers the ID and length byte only.
TEST(BaslerFrameTest, RepliesAreCheckedWhole) {
  // The check 0x4F is right for ID 0xA7 and wrong for 0xA6, which is why the same byte passes in
  // one row and fails in another. With the read flag 0xA6 ^ 0x83 = 0x25 passes, while 0xCE, which
  // takes in the data as well, is refused.
  const struct {
    const char* mName;
    Bytes mReply;
    UCHAR mSize;
    ULONG mResult;
  } lCases[] = {
      {"good", {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03}, 3, TB_RESULT_OK},
      {"another ID", {0x02, 0xA7, 0x03, 0xE8, 0x03, 0x00, 0x4F, 0x03}, 3, TB_RESULT_OK},
      {"read flag", {0x02, 0xA6, 0x83, 0xE8, 0x03, 0x00, 0x25, 0x03}, 3, TB_RESULT_OK},
      {"read flag, data in the check", {0x02, 0xA6, 0x83, 0xE8, 0x03, 0x00, 0xCE, 0x03}, 3, TB_RESULT_INVALID_ARGUMENT},
      {"bad check", {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4F, 0x03}, 3, TB_RESULT_INVALID_ARGUMENT},
      {"bad end", {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x04}, 3, TB_RESULT_INVALID_ARGUMENT},
      {"bad start", {0x12, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03}, 3, TB_RESULT_INVALID_ARGUMENT},
      {"length byte says 2", {0x02, 0xA6, 0x02, 0xE8, 0x03, 0x00, 0x4D, 0x03}, 3, TB_RESULT_INVALID_ARGUMENT},
  };
  for (const auto& lCase : lCases) {
    TbBaslerCam::Header lHeader{};
    TbBaslerCam::Footer lFooter{};
    UCHAR lData[3] = {};
    // ParseFrame only splits the bytes into header, data and footer, so it succeeds even for the
    // bad rows. The verdict on their contents comes from VerifyCommand.
    ASSERT_TRUE(TbBaslerCam::ParseFrame(lCase.mReply, lCase.mSize, lHeader, lFooter, lData)) << lCase.mName;
    EXPECT_EQ(TbBaslerCam::VerifyCommand(lHeader, lFooter, lData, lCase.mSize), lCase.mResult) << lCase.mName;
  }
  TbBaslerCam::Header lHeader{};
  TbBaslerCam::Footer lFooter{};
  UCHAR lData[3] = {};
  // The size has to fit exactly: three data bytes need 3 + 3 + 2 = 8 bytes in all. Seven are
  // refused, and so are nine, where a stray 0x06 follows a good frame.
  EXPECT_FALSE(TbBaslerCam::ParseFrame({0x02, 0xA6, 0x03, 0xE8, 0x03, 0x4E, 0x03}, 3, lHeader, lFooter, lData));
  EXPECT_FALSE(TbBaslerCam::ParseFrame({0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03, 0x06}, 3, lHeader, lFooter, lData));
}

TEST(BaslerFrameTest, ReadChecksOfTheEnumerations) {
  // Counts in an int, because a UCHAR wraps from 255 to 0 and the loop would not end.
  for (int lValue = 0; lValue < 256; ++lValue) {
    const UCHAR lByte = static_cast<UCHAR>(lValue);
    EXPECT_EQ(TbBaslerCam::IsVideoDataOutputMode(lByte), lValue <= 3 || (lValue >= 8 && lValue <= 12)) << lValue;
    EXPECT_EQ(TbBaslerCam::IsExposureTimeControlMode(lByte),
              lValue == 0 || lValue == 2 || lValue == 4 || lValue == 5 || lValue == 6)
        << lValue;
  }
}

}  // namespace

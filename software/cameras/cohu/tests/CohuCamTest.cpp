// The Cohu protocol on the wire against the camera models: frames and check values, the answers
// a query takes or refuses, the parsing of each answer, and the window commands of both
// dialects.
#include <gtest/gtest.h>

#include "CohuCam.h"
#include "CohuTestSupport.h"
#include "TbResultCodes.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;

using Cohu7700CamTest = CohuTest<true>;
using Cohu7800CamTest = CohuTest<false>;

// Pins the bytes of whole frames. The check value is the XOR of address, group, letter and data
// with the top bit set: 01, 63, 54 and 30 give 06, sent as 86. A query without data follows the
// same rule: 01, 63 and 63 give 01, sent as 81.
TEST_F(Cohu7800CamTest, FramesAndCheckValues) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), false);
  EXPECT_TRUE(lCohu.IsPortReady());
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  const auto lStart = Clock::Now();
  ASSERT_EQ(lCohu.ApplyChanges(), 0u);
  // The call itself must last through the 200 ms that the camera is given after a command.
  EXPECT_GE(Clock::Now() - lStart, 200 * kMillisecond);
  EXPECT_EQ(mCamera.GetReceived(), (std::vector<UCHAR>{0x02, 0x01, 0x63, 0x54, 0x30, 0x86, 0x03}));
  mCamera.ClearReceived();
  ASSERT_EQ(lCohu.SetExposureTime(5), 0u);
  EXPECT_EQ(mCamera.GetReceived(), (std::vector<UCHAR>{0x02, 0x01, 0x63, 0x45, 0x32, 0x2C, 0x35, 0x8C, 0x03}));
  mCamera.ClearReceived();
  // 100 lies above the 7800's gain limit of 8, yet it is sent: the protocol class leaves that
  // range to the camera class and the page.
  ASSERT_EQ(lCohu.SetGain(100), 0u);
  EXPECT_EQ(mCamera.GetReceived(),
            (std::vector<UCHAR>{0x02, 0x01, 0x63, 0x42, 0x31, 0x2C, 0x31, 0x30, 0x30, 0x8C, 0x03}));
  mCamera.ClearReceived();
  bool lContinuous = false;
  ASSERT_EQ(lCohu.GetContinuous(lContinuous), 0u);
  EXPECT_TRUE(lContinuous);
  EXPECT_EQ(mCamera.GetFrames().front(), (VidletBytes{0x02, 0x01, 0x63, 0x63, 0x81, 0x03}));
  EXPECT_EQ(mCamera.GetState().mGain, 100);
}

// Feeds the gain query one scripted answer after another. Refused are a frame too short to be
// complete, an answer to another letter and data without its comma; the good answer at the end
// shows that earlier refusals leave nothing behind.
TEST_F(Cohu7800CamTest, AnswersTakenOrRefused) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), false);
  struct Case {
    VidletBytes mAnswer;
    ULONG mResult;
  };
  const Case lCases[] = {
      {VidletCohuCamera::FrameOf('b', "7,3"), 0},
      {{0x02, 0x01, 0x63, 0x03}, TB_RESULT_UNKNOWN_ERROR},
      {VidletCohuCamera::FrameOf('c', "7,3"), TB_RESULT_UNKNOWN_ERROR},
      {VidletCohuCamera::FrameOf('b', "73"), TB_RESULT_UNKNOWN_ERROR},
      {VidletCohuCamera::FrameOf('b', "1,5"), 0},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(OnLetter('b').ReplyWith(lCase.mAnswer));
    // 99 appears in none of the answers, so finding it afterwards proves that a failed query left
    // the output alone.
    USHORT lGain = 99;
    EXPECT_EQ(lCohu.GetGain(lGain), lCase.mResult) << lCase.mAnswer.size();
    if (lCase.mResult != 0) {
      EXPECT_EQ(lGain, 99);
    }
    // Bytes left over from a refused answer would otherwise be read as the start of the next one.
    mDevice.ResetAnswerQueue(1);
  }
  // A broken check value: 18, the output kept.
  mCamera.ClearFaults();
  mCamera.AddFault(OnLetter('b').BreakChecksum(2));
  USHORT lGain = 99;
  EXPECT_EQ(lCohu.GetGain(lGain), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lGain, 99);
  // 128 bytes without an ETX: 19, and nothing more is read.
  mCamera.ClearFaults();
  mCamera.AddFault(OnLetter('b').ReplyWith(VidletBytes(130, 'x')));
  EXPECT_EQ(lCohu.GetGain(lGain), TB_RESULT_NETWORK_ERROR);
  char lRest[8];
  UINT lSize = sizeof lRest;
  // The read took 128 of the 130 bytes, its full capacity, so 2 must still be waiting.
  ASSERT_EQ(mDevice.ReceiveAnswer(1, lRest, &lSize, 0, 0), 0u);
  EXPECT_EQ(lSize, 2u);
  // A camera that has not answered.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  EXPECT_EQ(lCohu.GetGain(lGain), TB_RESULT_TIMEOUT);
  mDevice.SetSerialFailure(true);
  // The expected code is taken from the device itself, which shows that a send failure is handed
  // on unchanged.
  const ULONG lDeviceCode = mDevice.SendCommand(1, "x", 1, 0);
  EXPECT_EQ(lCohu.ResetCamera(), lDeviceCode);
}

TEST_F(Cohu7700CamTest, ParsingEachAnswer) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), true);
  // Each answer starts from a clean slate: old faults and queued bytes go before the new reply is
  // set up.
  auto lAnswer = [&](char aLetter, const std::string& aData) {
    mCamera.ClearFaults();
    mDevice.ResetAnswerQueue(1);
    mCamera.AddFault(OnLetter(aLetter).ReplyWith(VidletCohuCamera::FrameOf(aLetter, aData)));
  };
  UCHAR lIndex = 99;
  // The first field has to be 002, as the refusal of 003 below shows. One character after the
  // comma is skipped, and the rest is the index; with nothing there the index is 0.
  lAnswer('e', "002,x12");
  EXPECT_EQ(lCohu.GetExposureTime(lIndex), 0u);
  EXPECT_EQ(lIndex, 12);
  lAnswer('e', "003,x12");
  EXPECT_EQ(lCohu.GetExposureTime(lIndex), TB_RESULT_UNKNOWN_ERROR);
  lAnswer('e', "002,");
  EXPECT_EQ(lCohu.GetExposureTime(lIndex), 0u);
  EXPECT_EQ(lIndex, 0);
  USHORT lGain = 0;
  USHORT lOffset = 0;
  // Offset comes first and gain second. Leading zeros do not make the numbers octal: 045 is 45.
  lAnswer('b', "0123,045");
  EXPECT_EQ(lCohu.GetOffset(lOffset), 0u);
  EXPECT_EQ(lCohu.GetGain(lGain), 0u);
  EXPECT_EQ(lOffset, 123);
  EXPECT_EQ(lGain, 45);
  // The 7700's gain and offset keep all their bits.
  lAnswer('b', "1023,300");
  EXPECT_EQ(lCohu.GetGain(lGain), 0u);
  EXPECT_EQ(lGain, 300);
  EXPECT_EQ(lCohu.GetOffset(lOffset), 0u);
  EXPECT_EQ(lOffset, 1023);
  bool lContinuous = true;
  // The 7700's answer needs three fields here, so two are refused.
  lAnswer('c', "1,0");
  EXPECT_EQ(lCohu.GetContinuous(lContinuous), TB_RESULT_UNKNOWN_ERROR);
  lAnswer('c', "1,0,0");
  EXPECT_EQ(lCohu.GetContinuous(lContinuous), 0u);
  EXPECT_FALSE(lContinuous);
  TbString lID;
  lAnswer('r', "7712-3000");
  EXPECT_EQ(lCohu.GetProductID(lID), TB_RESULT_UNKNOWN_ERROR);
  // The version is the text after the v; an answer without one is refused.
  lAnswer('r', "7712v2.10");
  EXPECT_EQ(lCohu.GetProductID(lID), 0u);
  EXPECT_EQ(std::string(lID.c_str_ascii()), "2.10");
  // The first line is the offset plus one; a last line of 0 is line 1004.
  struct Window {
    const char* mData;
    ULONG mResult;
    USHORT mOffsetY, mHeight;
  };
  // The height is the last line minus the first: 110 - 11 = 99, and 1004 - 11 = 993 when the last
  // line is 0. A first line of 0, a first line beyond the last and a missing field are refused
  // with the outputs kept at 7. The horizontal values stay at 7 throughout, as this dialect
  // windows lines only.
  for (const Window& lCase : {Window{"11,110", 0, 10, 99}, Window{"11,0", 0, 10, 993}, Window{"0,110", 34, 7, 7},
                              Window{"120,110", 34, 7, 7}, Window{"11", 34, 7, 7}}) {
    lAnswer('f', lCase.mData);
    USHORT lX = 7;
    USHORT lY = 7;
    USHORT lW = 7;
    USHORT lH = 7;
    EXPECT_EQ(lCohu.GetWindowing(lX, lY, lW, lH), lCase.mResult) << lCase.mData;
    EXPECT_EQ(lY, lCase.mOffsetY) << lCase.mData;
    EXPECT_EQ(lH, lCase.mHeight) << lCase.mData;
    EXPECT_EQ(lX, 7);
    EXPECT_EQ(lW, 7);
  }
}

TEST_F(Cohu7800CamTest, ParsingWindowsAndTrigger) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), false);
  auto lAnswer = [&](char aLetter, const std::string& aData) {
    mCamera.ClearFaults();
    mDevice.ResetAnswerQueue(1);
    mCamera.AddFault(OnLetter(aLetter).ReplyWith(VidletCohuCamera::FrameOf(aLetter, aData)));
  };
  USHORT lX = 0, lY = 0, lW = 0, lH = 0;
  // The 7800 sends first and last column, then first and last line, counted from 0 with both ends
  // included: 647 - 8 + 1 = 640 and 483 - 4 + 1 = 480.
  lAnswer('f', "8,647,4,483");
  ASSERT_EQ(lCohu.GetWindowing(lX, lY, lW, lH), 0u);
  EXPECT_EQ(lX, 8);
  EXPECT_EQ(lY, 4);
  EXPECT_EQ(lW, 640);
  EXPECT_EQ(lH, 480);
  // Swapped columns, swapped lines and a missing field; the width of 640 from the good answer must
  // survive each of them.
  for (const char* lBad : {"647,8,4,483", "8,647,483,4", "8,647,4"}) {
    lAnswer('f', lBad);
    EXPECT_EQ(lCohu.GetWindowing(lX, lY, lW, lH), TB_RESULT_UNKNOWN_ERROR) << lBad;
    EXPECT_EQ(lW, 640);
  }
  bool lFirst = false;
  bool lSecond = false;
  lAnswer('c', "1,1,0,0");
  ASSERT_EQ(lCohu.GetTrigger(lFirst, lSecond), 0u);
  EXPECT_TRUE(lFirst);
  EXPECT_TRUE(lSecond);
  // An 8-bit gain in the 7800 dialect.
  USHORT lGain = 0;
  lAnswer('b', "5,300");
  ASSERT_EQ(lCohu.GetGain(lGain), 0u);
  // 300 is cut to its low byte, 44.
  EXPECT_EQ(lGain, 300 & 0xFF);
}

// The camera's answer delay from a few ms to past the command's wait and the answer's read.
TEST_F(Cohu7800CamTest, AnswerDelaySweep) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), false);
  for (ULONG lDelay : {1UL, 50UL, 180UL, 250UL, 600UL}) {
    mDevice.ResetAnswerQueue(1);
    mCamera.SetAnswerDelay(lDelay);
    USHORT lGain = 0;
    const ULONG lResult = lCohu.GetGain(lGain);
    // At 250 ms the answer comes after the command's 200 ms wait and is still taken, so the read
    // adds waiting time of its own; 600 ms is beyond both.
    if (lDelay <= 250) {
      EXPECT_EQ(lResult, 0u) << lDelay;
      EXPECT_EQ(lGain, 4) << lDelay;
    } else {
      EXPECT_EQ(lResult, TB_RESULT_TIMEOUT) << lDelay;
    }
    // Let a late answer pass before the next case.
    Sleep(1000);
  }
}

TEST_F(Cohu7700CamTest, WindowCommands) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), true);
  ASSERT_EQ(lCohu.SetWindowing(0, 10, 1004, 100), 0u);
  ASSERT_EQ(lCohu.SetGain(5), 0u);
  ASSERT_EQ(lCohu.SetOffset(5), 0u);
  ASSERT_EQ(lCohu.SetGain(300), 0u);
  EXPECT_EQ(TakeFrames(), (Commands{"F0,11", "F1,110", "B1,005", "B0,0005", "B1,300"}));
  EXPECT_EQ(mCamera.GetState().mGain, 300);
}

TEST_F(Cohu7800CamTest, WindowCommands) {
  CohuCam lCohu(mDevice, TbString("8N1-9600"), false);
  // The full 1280 by 1024 picture only switches windowing off with F4,0. A smaller window sends
  // its four edges first and F4,1 last, with 8 + 640 - 1 = 647 and 4 + 480 - 1 = 483. Gain and
  // offset are not padded.
  ASSERT_EQ(lCohu.SetWindowing(0, 0, 1280, 1024), 0u);
  ASSERT_EQ(lCohu.SetWindowing(8, 4, 640, 480), 0u);
  ASSERT_EQ(lCohu.SetGain(5), 0u);
  ASSERT_EQ(lCohu.SetOffset(5), 0u);
  EXPECT_EQ(TakeFrames(), (Commands{"F4,0", "F0,8", "F1,647", "F2,4", "F3,483", "F4,1", "B1,5", "B0,5"}));
  USHORT lX = 0, lY = 0, lW = 0, lH = 0;
  // Reading the window back closes the circle: the edges sent as 8 and 647 have to return as a
  // width of 640.
  ASSERT_EQ(lCohu.GetWindowing(lX, lY, lW, lH), 0u);
  EXPECT_EQ(lW, 640);
  EXPECT_TRUE(mCamera.GetState().mWindowing);
}

}  // namespace

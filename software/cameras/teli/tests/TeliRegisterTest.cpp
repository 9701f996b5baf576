// The register read and write on the wire: the frames, the answers each accepts or refuses, the
// waits of both camera families, and a camera that stays silent.
#include <gtest/gtest.h>

#include "TbResultCodes.h"
#include "TbTeliRegister.h"
#include "TeliTestSupport.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbteli::ReadRegister;
using tbteli::WriteRegister;

class TeliRegisterTest : public TeliTest<VidletTeliCamera::Model::CS6910CL> {};

TEST_F(TeliRegisterTest, FramesByteForByte) {
  const auto lRead = tbteli::ReadFrame(0x6D);
  EXPECT_EQ(VidletBytes(lRead.begin(), lRead.end()), (VidletBytes{0x02, 0x36, 0x44, 0x52, 0x51, 0x03}));
  const auto lWrite = tbteli::WriteFrame(0x70, 0x9A);
  EXPECT_EQ(VidletBytes(lWrite.begin(), lWrite.end()), (VidletBytes{0x02, 0x37, 0x30, 0x39, 0x41, 0x03}));
  ASSERT_EQ(WriteRegister(mDevice, 0x70, 0x9A, tbteli::WAITS_CS6910CL), 0u);
  EXPECT_EQ(mCamera.GetReceived(), (std::vector<UCHAR>{0x02, 0x37, 0x30, 0x39, 0x41, 0x03}));
  EXPECT_EQ(mCamera.Register(0x70), 0x9A);
}

TEST_F(TeliRegisterTest, ReadAnswers) {
  struct Case {
    VidletBytes mAnswer;
    ULONG mResult;
    UCHAR mValue;
  };
  const Case lCases[] = {
      {{0x02, 0x31, 0x46, 0x03}, 0, 0x1F},
      // Either framing byte is enough.
      {{0x00, 0x31, 0x46, 0x03}, 0, 0x1F},
      {{0x02, 0x31, 0x46, 0x00}, 0, 0x1F},
      {{0x00, 0x31, 0x46, 0x00}, TB_RESULT_NETWORK_ERROR, 0x55},
      {{0x02, 0x31, 0x03}, TB_RESULT_NETWORK_ERROR, 0x55},
      {{0x02, 0x5A, 0x5A, 0x03}, TB_RESULT_NETWORK_ERROR, 0x55},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(OnRead(0x63).ReplyWith(lCase.mAnswer));
    UCHAR lValue = 0x55;
    EXPECT_EQ(ReadRegister(mDevice, 0x63, lValue, tbteli::WAITS_CS6910CL), lCase.mResult) << lCase.mAnswer.size();
    EXPECT_EQ(lValue, lCase.mValue);
    mDevice.ResetAnswerQueue(1);
  }
}

// Only the acknowledgement is success: a refusal is framed alike.
TEST_F(TeliRegisterTest, WriteAnswers) {
  const std::pair<VidletBytes, ULONG> lCases[] = {
      {{0x02, 0x06, 0x03}, 0},
      {{0x00, 0x06, 0x03}, 0},
      {{0x02, 0x06, 0x00}, 0},
      {{0x02, 0x15, 0x03}, TB_RESULT_NETWORK_ERROR},
      {{0x00, 0x15, 0x00}, TB_RESULT_NETWORK_ERROR},
      {{0x00, 0x06, 0x00}, TB_RESULT_NETWORK_ERROR},
      {{0x02, 0x06}, TB_RESULT_NETWORK_ERROR},
  };
  for (const auto& [lAnswer, lResult] : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(OnWrite(0x63).ReplyWith(lAnswer));
    EXPECT_EQ(WriteRegister(mDevice, 0x63, 4, tbteli::WAITS_CS6910CL), lResult) << int{lAnswer[1]};
    mDevice.ResetAnswerQueue(1);
  }
  // The model's own refusal: a register the camera does not have.
  mCamera.ClearFaults();
  EXPECT_EQ(WriteRegister(mDevice, 0x99, 1, tbteli::WAITS_CS6910CL), TB_RESULT_NETWORK_ERROR);
}

// An answer in pieces is joined within the polls; one whose rest comes after them is short.
TEST_F(TeliRegisterTest, SplitAnswers) {
  mCamera.AddFault(OnRead(0x63).Split({2}, 40).Times(1));
  UCHAR lValue = 0;
  EXPECT_EQ(ReadRegister(mDevice, 0x63, lValue, tbteli::WAITS_CS6910CL), 0u);
  EXPECT_EQ(lValue, 7);
  mCamera.AddFault(OnRead(0x63).Split({2}, 400).Times(1));
  lValue = 0;
  EXPECT_EQ(ReadRegister(mDevice, 0x63, lValue, tbteli::WAITS_CS6910CL), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lValue, 0);
}

TEST_F(TeliRegisterTest, WaitsAndSilence) {
  struct Case {
    tbteli::TbTeliWaits mWaits;
    tbplatform::Nanoseconds mBeforeAnswer;
  };
  for (const Case& lCase : {Case{tbteli::WAITS_CS6910CL, 50 * kMillisecond}, Case{tbteli::WAITS_CSB, 50 * kMillisecond}}) {
    UCHAR lValue = 0;
    auto lStart = Clock::Now();
    ASSERT_EQ(ReadRegister(mDevice, 0x63, lValue, lCase.mWaits), 0u);
    EXPECT_EQ(lValue, 7);
    EXPECT_GE(Clock::Now() - lStart, lCase.mBeforeAnswer);
    EXPECT_LT(Clock::Now() - lStart, 150 * kMillisecond);

    mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
    lStart = Clock::Now();
    EXPECT_EQ(ReadRegister(mDevice, 0x63, lValue, lCase.mWaits), TB_RESULT_TIMEOUT);
    // The waits around the send and ten polls of 25 ms.
    EXPECT_GE(Clock::Now() - lStart, lCase.mBeforeAnswer + 250 * kMillisecond);
    EXPECT_LT(Clock::Now() - lStart, lCase.mBeforeAnswer + 400 * kMillisecond);
    EXPECT_EQ(WriteRegister(mDevice, 0x63, 4, lCase.mWaits), TB_RESULT_TIMEOUT);
    mCamera.ClearFaults();
  }
  // A device whose link broke.
  mDevice.SetSerialFailure(true);
  const ULONG lDeviceCode = mDevice.SendCommand(1, "x", 1, 0);
  ASSERT_NE(lDeviceCode, 0u);
  UCHAR lValue = 0;
  EXPECT_EQ(ReadRegister(mDevice, 0x63, lValue, tbteli::WAITS_CSB), lDeviceCode);
  EXPECT_EQ(WriteRegister(mDevice, 0x63, 4, tbteli::WAITS_CSB), lDeviceCode);
}

// The camera's answer delay from a few ms to past the polls.
TEST_F(TeliRegisterTest, AnswerDelaySweep) {
  for (ULONG lDelay : {1UL, 20UL, 60UL, 200UL, 280UL, 400UL}) {
    mDevice.ResetAnswerQueue(1);
    mCamera.SetAnswerDelay(lDelay);
    UCHAR lValue = 0;
    const ULONG lResult = ReadRegister(mDevice, 0x64, lValue, tbteli::WAITS_CS6910CL);
    if (lDelay <= 200) {
      EXPECT_EQ(lResult, 0u) << lDelay;
      EXPECT_EQ(lValue, 4) << lDelay;
    } else if (lDelay >= 400) {
      EXPECT_EQ(lResult, TB_RESULT_TIMEOUT) << lDelay;
    }
    // Let a late answer pass before the next case.
    Sleep(500);
  }
}

}  // namespace

// The one answer reader: answers split at every byte, late by a sweep of delays, overlong and
// never ended, each rule, all on the virtual clock against a port that hands out what has
// arrived as a UART does.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbErrorInterface.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

using tbcamlib::AnswerEnd;
using tbcamlib::AnswerResult;
using tbcamlib::AnswerRule;
using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbplatform::Nanoseconds;

// Port 1 of a device whose bytes arrive at set times; a read looks every 5 ms for up to 20 ms
// and goes on while more arrives, as the device does.
class TimedPortDevice : public TbDevice {
 public:
  void Arrive(Nanoseconds aAfter, const std::string& aBytes) {
    for (char lByte : aBytes) mPending.push_back({mStart + aAfter, static_cast<UCHAR>(lByte)});
  }
  void Fail(ULONG aCode) { mFailure = aCode; }
  int Reads() const { return mReads; }

  ULONG ReceiveAnswer(ULONG, void* aBuffer, UINT* aSize, ULONG, UCHAR) override {
    ++mReads;
    const UINT lCapacity = *aSize;
    *aSize = 0;
    if (mFailure != TB_RESULT_OK) return mFailure;
    const Nanoseconds lDeadline = Clock::Now() + 20 * kMillisecond;
    size_t lBefore = Arrived();
    for (;;) {
      const size_t lAfter = Arrived();
      if (lAfter >= lCapacity || (lAfter > 0 && lAfter == lBefore) || Clock::Now() >= lDeadline) break;
      lBefore = lAfter;
      Clock::SleepFor(5 * kMillisecond);
    }
    UINT lCount = 0;
    auto* lOut = static_cast<UCHAR*>(aBuffer);
    while (lCount < lCapacity && !mPending.empty() && mPending.front().mAt <= Clock::Now()) {
      lOut[lCount++] = mPending.front().mByte;
      mPending.pop_front();
    }
    *aSize = lCount;
    return lCount == 0 ? TB_RESULT_TIMEOUT : TB_RESULT_OK;
  }

 private:
  struct Byte {
    Nanoseconds mAt;
    UCHAR mByte;
  };
  size_t Arrived() const {
    size_t lCount = 0;
    while (lCount < mPending.size() && mPending[lCount].mAt <= Clock::Now()) ++lCount;
    return lCount;
  }

  Nanoseconds mStart = Clock::Now();
  std::deque<Byte> mPending;
  ULONG mFailure = TB_RESULT_OK;
  int mReads = 0;
};

class AnswerReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * kMillisecond); }

  std::string Text(const UCHAR* aBuffer, const AnswerResult& aResult) {
    return std::string(reinterpret_cast<const char*>(aBuffer), aResult.mSize);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

struct RuleCase {
  const char* mName;
  AnswerRule mRule;
  std::string mAnswer;
};

std::vector<RuleCase> RuleCases() {
  return {
      {"line end", tbcamlib::TerminatedBy("\r\n"), "GA=123\r\n"},
      {"token or refusal", tbcamlib::TerminatedByAny({"COMPLETE", "NAK"}), "XX=1 COMPLETE"},
      {"count", tbcamlib::CountOf(5), ":o\x06\r\x01"},
      {"length field", tbcamlib::LengthField(1, 4), std::string("\x02\x03\x11\x22\x33\xAB\x03", 7)},
  };
}

// Every rule, the answer cut at every byte with the second piece late by more and less than
// one read: the answer is read whole, and not a byte beyond it.
TEST_F(AnswerReaderTest, AnswerSplitAtEveryByteIsReadWhole) {
  for (const RuleCase& lCase : RuleCases()) {
    for (size_t lCut = 1; lCut < lCase.mAnswer.size(); ++lCut) {
      for (int lGapMs : {0, 5, 15, 25, 40, 60, 150}) {
        SCOPED_TRACE(std::string(lCase.mName) + " cut " + std::to_string(lCut) + " gap " + std::to_string(lGapMs));
        TimedPortDevice lDevice;
        lDevice.Arrive(2 * kMillisecond, lCase.mAnswer.substr(0, lCut));
        lDevice.Arrive((2 + lGapMs) * kMillisecond, lCase.mAnswer.substr(lCut));
        lDevice.Arrive((3 + lGapMs) * kMillisecond, "next");
        UCHAR lBuffer[64] = {};
        const AnswerResult lResult = tbcamlib::ReadAnswerWithin(lDevice, 1, lBuffer, sizeof lBuffer, lCase.mRule, 500);
        ASSERT_EQ(lResult.mEnd, AnswerEnd::Whole);
        EXPECT_EQ(Text(lBuffer, lResult), lCase.mAnswer);
      }
    }
  }
}

// One deadline for the whole answer: an answer that begins before it is read, one that comes
// later is a time-out with nothing, reached at the deadline and not long after.
TEST_F(AnswerReaderTest, LateAnswerSweepAgainstOneDeadline) {
  struct Case {
    int mDelayMs;
    bool mWhole;
  };
  for (const Case& lCase : {Case{0, true}, Case{5, true}, Case{40, true}, Case{95, true}, Case{99, true},
                            Case{130, false}, Case{400, false}, Case{-1, false}}) {
    SCOPED_TRACE(lCase.mDelayMs);
    TimedPortDevice lDevice;
    if (lCase.mDelayMs >= 0) lDevice.Arrive(lCase.mDelayMs * kMillisecond, "OK\r");
    UCHAR lBuffer[16] = {};
    const Nanoseconds lStart = Clock::Now();
    const AnswerResult lResult = tbcamlib::ReadAnswerWithin(lDevice, 1, lBuffer, sizeof lBuffer,
                                                            tbcamlib::TerminatedBy("\r"), 100);
    if (lCase.mWhole) {
      EXPECT_EQ(lResult.mEnd, AnswerEnd::Whole);
      EXPECT_EQ(Text(lBuffer, lResult), "OK\r");
    } else {
      EXPECT_TRUE(lResult.IsSilent());
      EXPECT_GE(Clock::Now() - lStart, 100 * kMillisecond);
      EXPECT_LT(Clock::Now() - lStart, 140 * kMillisecond);
    }
  }
}

// The ways an answer fails to be whole: each ends with what came.
TEST_F(AnswerReaderTest, AnswerThatIsNeverWhole) {
  struct Case {
    const char* mName;
    std::string mBytes;
    AnswerRule mRule;
    UINT mCapacity;
    AnswerEnd mEnd;
    UINT mSize;
  };
  const std::vector<Case> lCases = {
      {"never terminated", "GA=123", tbcamlib::TerminatedBy("\r\n"), 64, AnswerEnd::TimedOut, 6},
      {"garbled terminator", "GA=123\r\x8A", tbcamlib::TerminatedBy("\r\n"), 64, AnswerEnd::TimedOut, 8},
      {"overlong", std::string(40, 'x'), tbcamlib::TerminatedBy("\r"), 16, AnswerEnd::Overlong, 16},
      {"short count", ":o", tbcamlib::CountOf(3), 16, AnswerEnd::TimedOut, 2},
      {"short length field", std::string("\x02\x05\x01", 3), tbcamlib::LengthField(1, 2), 16, AnswerEnd::TimedOut, 3},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    TimedPortDevice lDevice;
    lDevice.Arrive(3 * kMillisecond, lCase.mBytes);
    UCHAR lBuffer[64] = {};
    const AnswerResult lResult = tbcamlib::ReadAnswerWithin(lDevice, 1, lBuffer, lCase.mCapacity, lCase.mRule, 200);
    EXPECT_EQ(lResult.mEnd, lCase.mEnd);
    EXPECT_EQ(lResult.mSize, lCase.mSize);
    EXPECT_FALSE(lResult.IsSilent());
  }
}

// A report whose rule is met before its tail has come is taken with the tail, however late in
// the read the rule was met; without the wish the reader stops at the rule.
TEST_F(AnswerReaderTest, ReportIsTakenWithItsTail) {
  for (bool lUntilQuiet : {false, true}) {
    for (int lTailMs : {1, 10, 19, 24}) {
      SCOPED_TRACE(std::to_string(lUntilQuiet) + " tail " + std::to_string(lTailMs));
      TimedPortDevice lDevice;
      lDevice.Arrive(1 * kMillisecond, "A=1\rB=2\r");
      lDevice.Arrive((1 + lTailMs) * kMillisecond, ">OK\r");
      AnswerRule lRule = tbcamlib::TerminatedBy("B=2\r");
      lRule.mUntilQuiet = lUntilQuiet;
      UCHAR lBuffer[32] = {};
      const AnswerResult lResult = tbcamlib::ReadAnswerWithin(lDevice, 1, lBuffer, sizeof lBuffer, lRule, 500);
      ASSERT_EQ(lResult.mEnd, AnswerEnd::Whole);
      EXPECT_EQ(Text(lBuffer, lResult), lUntilQuiet ? "A=1\rB=2\r>OK\r" : "A=1\rB=2\r");
    }
  }
}

// A deadline already past still reads once; a device failure ends the read at once with its
// code.
TEST_F(AnswerReaderTest, SingleReadAndDeviceFailure) {
  TimedPortDevice lDevice;
  lDevice.Arrive(0, "ab");
  UCHAR lBuffer[8] = {};
  AnswerResult lResult = tbcamlib::ReadAnswerWithin(lDevice, 1, lBuffer, sizeof lBuffer, tbcamlib::CountOf(2), 0);
  EXPECT_EQ(lResult.mEnd, AnswerEnd::Whole);
  EXPECT_EQ(lDevice.Reads(), 1);

  TimedPortDevice lBroken;
  lBroken.Fail(TB_RESULT_INTERNAL_ERROR);
  lResult = tbcamlib::ReadAnswerWithin(lBroken, 1, lBuffer, sizeof lBuffer, tbcamlib::CountOf(2), 1000);
  EXPECT_EQ(lResult.mEnd, AnswerEnd::DeviceFailed);
  EXPECT_EQ(lResult.mDeviceCode, TB_RESULT_INTERNAL_ERROR);
  EXPECT_EQ(lBroken.Reads(), 1);
}

// The joined short read keeps what came and gives 30 only for nothing; the device's error is
// copied, and a device that recorded none still leaves a failure.
TEST_F(AnswerReaderTest, JoinedReadAndCopiedError) {
  TimedPortDevice lDevice;
  lDevice.Arrive(1 * kMillisecond, ":");
  lDevice.Arrive(30 * kMillisecond, "o");
  UCHAR lBuffer[4] = {};
  UINT lReceived = 0;
  EXPECT_EQ(tbcamlib::ReceiveJoined(lDevice, 1, lBuffer, 2, lReceived, 100), TB_RESULT_OK);
  EXPECT_EQ(lReceived, 2u);
  EXPECT_EQ(std::memcmp(lBuffer, ":o", 2), 0);
  EXPECT_EQ(tbcamlib::ReceiveJoined(lDevice, 1, lBuffer, 2, lReceived, 100), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lReceived, 0u);

  TbErrorInterface lCamera;
  EXPECT_EQ(tbcamlib::CopyDeviceError(lCamera, lDevice, TB_RESULT_TIMEOUT), TB_RESULT_TIMEOUT);
  TbErrorInfo lInfo;
  lCamera.GetErrorInfo(&lInfo);
  EXPECT_EQ(lInfo.mCode, TB_RESULT_TIMEOUT);
}

}  // namespace

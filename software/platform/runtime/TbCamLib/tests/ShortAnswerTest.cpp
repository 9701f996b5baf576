// The short exchanges: the first chunk after a few polls, one wait and one read after a
// command, and the "OK" test, on the virtual clock against a port whose answer arrives at a set
// time after the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TbDevice.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "Win32Clock.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbplatform::Nanoseconds;

// Port 1 of a device: the answer arrives aDelay after the last command (whole, or in two
// pieces), and a read hands out what has arrived.
class AnsweringDevice : public TbDevice {
 public:
  void Answer(std::string aFirst, Nanoseconds aDelay, std::string aSecond = {}, Nanoseconds aGap = 0) {
    mFirst = std::move(aFirst);
    mSecond = std::move(aSecond);
    mDelay = aDelay;
    mGap = aGap;
  }
  void Fail(ULONG aSendCode, ULONG aReceiveCode) {
    mSendFailure = aSendCode;
    mReceiveFailure = aReceiveCode;
  }
  std::string Sent() const { return mSent; }
  int Reads() const { return mReads; }

  ULONG SendCommand(ULONG, const void* aData, UINT aSize, ULONG) override {
    if (mSendFailure != TB_RESULT_OK) return mSendFailure;
    mSent.append(static_cast<const char*>(aData), aSize);
    mSentAt = Clock::Now();
    mTaken = 0;
    return TB_RESULT_OK;
  }
  ULONG ReceiveAnswer(ULONG, void* aBuffer, UINT* aSize, ULONG, UCHAR) override {
    ++mReads;
    const UINT lCapacity = *aSize;
    *aSize = 0;
    if (mReceiveFailure != TB_RESULT_OK) return mReceiveFailure;
    // Nothing yet: the device looks for 20 ms before it gives up.
    std::string lNew = Arrived();
    if (lNew.empty()) {
      Clock::SleepFor(20 * kMillisecond);
      lNew = Arrived();
    }
    if (lNew.empty()) return TB_RESULT_TIMEOUT;
    const size_t lCount = std::min<size_t>(lCapacity, lNew.size());
    lNew.copy(static_cast<char*>(aBuffer), lCount);
    mTaken += lCount;
    *aSize = static_cast<UINT>(lCount);
    return TB_RESULT_OK;
  }

 private:
  std::string Arrived() const {
    std::string lArrived;
    if (Clock::Now() >= mSentAt + mDelay) lArrived += mFirst;
    if (Clock::Now() >= mSentAt + mDelay + mGap) lArrived += mSecond;
    return lArrived.substr(std::min(mTaken, lArrived.size()));
  }

  std::string mFirst;
  std::string mSecond;
  Nanoseconds mDelay = 0;
  Nanoseconds mGap = 0;
  Nanoseconds mSentAt = 0;
  size_t mTaken = 0;
  std::string mSent;
  ULONG mSendFailure = TB_RESULT_OK;
  ULONG mReceiveFailure = TB_RESULT_OK;
  int mReads = 0;
};

class ShortAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * kMillisecond); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

// Ten polls of 25 ms: an answer that begins within them is taken (its first chunk only), one
// that begins later is nothing (30), and its bytes are left for whoever reads next.
TEST_F(ShortAnswerTest, PollFirstChunkWithinItsPolls) {
  struct Case {
    int mDelayMs;
    ULONG mCode;
    std::string mChunk;
  };
  for (const Case& lCase : {Case{1, TB_RESULT_OK, "OK\r"}, Case{120, TB_RESULT_OK, "OK\r"},
                            Case{240, TB_RESULT_OK, "OK\r"}, Case{300, TB_RESULT_TIMEOUT, ""},
                            Case{1000, TB_RESULT_TIMEOUT, ""}}) {
    SCOPED_TRACE(lCase.mDelayMs);
    AnsweringDevice lDevice;
    lDevice.Answer("OK\r", lCase.mDelayMs * kMillisecond, "tail", 200 * kMillisecond);
    ASSERT_EQ(lDevice.SendCommand(1, "z\r", 2, 0), 0u);
    UCHAR lBuffer[64] = {};
    UINT lReceived = 99;
    EXPECT_EQ(tbcamlib::PollFirstChunk(lDevice, 1, lBuffer, sizeof lBuffer, 10, 25, lReceived), lCase.mCode);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lBuffer), lReceived), lCase.mChunk);
  }
}

TEST_F(ShortAnswerTest, DeviceFailuresComeBackAsTheirCodes) {
  AnsweringDevice lDevice;
  lDevice.Fail(TB_RESULT_OK, 17);
  UCHAR lBuffer[8] = {};
  UINT lReceived = 0;
  EXPECT_EQ(tbcamlib::PollFirstChunk(lDevice, 1, lBuffer, sizeof lBuffer, 10, 25, lReceived), 17u);
  EXPECT_EQ(tbcamlib::SendWaitReceive(lDevice, 1, "v0\r", 3, 50, lBuffer, sizeof lBuffer, lReceived), 17u);
  EXPECT_EQ(lDevice.Sent(), "v0\r");
  AnsweringDevice lBroken;
  lBroken.Fail(21, TB_RESULT_OK);
  EXPECT_EQ(tbcamlib::SendWaitReceive(lBroken, 1, "v0\r", 3, 50, lBuffer, sizeof lBuffer, lReceived), 21u);
  EXPECT_EQ(lBroken.Reads(), 0);
}

// One wait of 50 ms, then one look: what came by then is the answer, nothing is 0 bytes.
TEST_F(ShortAnswerTest, SendWaitReceiveLooksOnceAfterItsWait) {
  struct Case {
    int mDelayMs;
    std::string mAnswer;
  };
  for (const Case& lCase : {Case{2, "t1 OK\r"}, Case{45, "t1 OK\r"}, Case{90, ""}}) {
    SCOPED_TRACE(lCase.mDelayMs);
    AnsweringDevice lDevice;
    lDevice.Answer("t1 OK\r", lCase.mDelayMs * kMillisecond);
    UCHAR lBuffer[64] = {};
    UINT lReceived = 99;
    const Nanoseconds lStart = Clock::Now();
    EXPECT_EQ(tbcamlib::SendWaitReceive(lDevice, 1, "t1\r", 3, 50, lBuffer, sizeof lBuffer, lReceived), 0u);
    EXPECT_GE(Clock::Now() - lStart, 50 * kMillisecond);
    EXPECT_EQ(lDevice.Sent(), "t1\r");
    EXPECT_EQ(lDevice.Reads(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lBuffer), lReceived), lCase.mAnswer);
  }
}

// An answer cut in two: the first chunk alone is taken by default, the whole answer with the
// rule that looks for its end, in both exchanges.
TEST_F(ShortAnswerTest, SplitAnswerIsGatheredByTheRule) {
  for (const bool lPolled : {true, false}) {
    SCOPED_TRACE(lPolled);
    for (const bool lRuled : {false, true}) {
      AnsweringDevice lDevice;
      lDevice.Answer("g5 O", 30 * kMillisecond, "K\r", 3 * kMillisecond);
      UCHAR lBuffer[64] = {};
      UINT lReceived = 0;
      const tbcamlib::AnswerRule lRule = lRuled ? tbcamlib::TerminatedBy("OK") : tbcamlib::FirstChunk();
      ULONG lCode = 0;
      if (lPolled) {
        ASSERT_EQ(lDevice.SendCommand(1, "g5\r", 3, 0), 0u);
        Clock::SleepFor(31 * kMillisecond);
        lCode = tbcamlib::PollFirstChunk(lDevice, 1, lBuffer, sizeof lBuffer, 10, 25, lReceived, lRule);
      } else {
        lCode = tbcamlib::SendWaitReceive(lDevice, 1, "g5\r", 3, 31, lBuffer, sizeof lBuffer, lReceived, lRule);
      }
      EXPECT_EQ(lCode, 0u);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(lBuffer), lReceived), lRuled ? "g5 OK" : "g5 O");
    }
  }
}

TEST_F(ShortAnswerTest, ContainsOK) {
  struct Case {
    std::string mText;
    bool mOK;
  };
  for (const Case& lCase : {Case{"OK", true}, Case{"r240 OK\r\n", true}, Case{">OK", true}, Case{"", false},
                            Case{"O", false}, Case{"K O", false}, Case{"ok\r", false}, Case{std::string("\0OK", 3), true}}) {
    SCOPED_TRACE(lCase.mText);
    EXPECT_EQ(tbcamlib::ContainsOK(reinterpret_cast<const UCHAR*>(lCase.mText.data()),
                                   static_cast<UINT>(lCase.mText.size())),
              lCase.mOK);
  }
}

}  // namespace

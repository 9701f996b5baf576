// Faults scripted into a camera: what the camera takes, what it answers and when.
#include <gtest/gtest.h>

#include <string>

#include "VidletSerialLine.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletLineOf;
using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kMillisecond;

// Answers "OK <command>\r\n" to every line, refuses with "NAK\r\n", and keeps what it took.
class TbLineCamera : public tbhardware::VidletFramedPeer {
 public:
  TbLineCamera() : VidletFramedPeer(std::make_unique<tbhardware::VidletTerminatedFramer>(VidletBytes{'\r', '\n'})) {}
  std::vector<std::string> mTaken;

 protected:
  void OnFrame(const VidletBytes& aFrame, tbhardware::VidletReply& aReply) override {
    const std::string lCommand(aFrame.begin(), aFrame.end() - 2);
    mTaken.push_back(lCommand);
    const std::string lAnswer = "OK " + lCommand + "\r\n";
    aReply.push_back({VidletBytes(lAnswer.begin(), lAnswer.end()), 2});
  }
  VidletBytes RefusalOf(const VidletBytes&) const override { return {'N', 'A', 'K', '\r', '\n'}; }
};

class SerialFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mLine.SetPeer(&mCamera);
    mLine.Configure(VidletLineOf("8N1-1000000"));  // 10 µs a byte, so the delays stand out
  }
  // Sends one command and gives what has arrived aAfterMs later.
  std::string Exchange(const std::string& aCommand, ULONG aAfterMs = 10) {
    mLine.Reset();
    const std::string lLine = aCommand + "\r\n";
    mLine.Write(reinterpret_cast<const UCHAR*>(lLine.data()), static_cast<ULONG>(lLine.size()));
    Clock::Advance(aAfterMs * kMillisecond);
    const VidletBytes lBytes = mLine.PeekArrived(1024);
    return std::string(lBytes.begin(), lBytes.end());
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  TbLineCamera mCamera;
  tbhardware::VidletSerialLine mLine;
};

TEST_F(SerialFaultsTest, EachFaultChangesWhatTheCameraTakesOrAnswers) {
  const struct Case {
    VidletSerialFault mFault;
    std::string mAnswer;
    bool mTaken;
  } lCases[] = {
      {VidletSerialFault::On("GA").NoAnswer(), "", false},
      {VidletSerialFault::On("GA").ReplyWith("garbage"), "garbage", false},
      {VidletSerialFault::On("GA").Refuse(), "NAK\r\n", false},
      {VidletSerialFault::On("GA").BreakChecksum(), std::string("OK GA=1\r") + static_cast<char>(~'\n'), true},
      {VidletSerialFault::On("GA").BreakChecksum(3), std::string("OK GA=") + static_cast<char>(~'1') + "\r\n", true},
      {VidletSerialFault::On("BL").NoAnswer(), "OK GA=1\r\n", true},  // another command is not hit
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.mTaken.clear();
    mCamera.AddFault(lCase.mFault);
    EXPECT_EQ(Exchange("GA=1"), lCase.mAnswer) << lCase.mAnswer;
    EXPECT_EQ(mCamera.mTaken.size(), lCase.mTaken ? 1u : 0u) << lCase.mAnswer;
  }
  // Every frame is on record, heard or not.
  EXPECT_EQ(mCamera.GetFrameTexts(2).size(), std::size(lCases));
}

// Counted faults: the answer only on the third attempt; a refusal of the second and third only.
TEST_F(SerialFaultsTest, CountedFaultsHitTheirAttemptsOnly) {
  mCamera.AddFault(VidletSerialFault::On("BA?").AnswerOnAttempt(3));
  EXPECT_EQ(Exchange("BA?"), "");
  EXPECT_EQ(Exchange("BA?"), "");
  EXPECT_EQ(Exchange("BA?"), "OK BA?\r\n");
  EXPECT_EQ(Exchange("BA?"), "OK BA?\r\n");
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("").Refuse().After(1).Times(2));
  mCamera.AddFault(VidletSerialFault::On("").ReplyWith("second"));  // waits behind the first
  EXPECT_EQ(Exchange("X"), "second");
  EXPECT_EQ(Exchange("X"), "NAK\r\n");
  EXPECT_EQ(Exchange("X"), "NAK\r\n");
  EXPECT_EQ(Exchange("X"), "second");
  // A count is of hits: a fault kept from a frame by an earlier one still has its hit to come.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("Y").NoAnswer().Times(1));
  mCamera.AddFault(VidletSerialFault::On("Y").ReplyWith("once").Times(1));
  EXPECT_EQ(Exchange("Y"), "");
  EXPECT_EQ(Exchange("Y"), "once");
  EXPECT_EQ(Exchange("Y"), "OK Y\r\n");
}

// A split answer comes in its chunks with the gap between them; a late one after its delay.
TEST_F(SerialFaultsTest, SplitAndLateAnswersTakeTheirTime) {
  mCamera.AddFault(VidletSerialFault::On("S").Split({2, 3}, 15).Times(1));
  // The command's 3 bytes take 30 µs, the answer starts 2 ms later: "OK" by 3 ms.
  EXPECT_EQ(Exchange("S", 3), "OK");
  Clock::Advance(14 * kMillisecond);
  EXPECT_EQ(mLine.CountArrived(), 2u);
  Clock::Advance(kMillisecond);
  EXPECT_EQ(mLine.CountArrived(), 5u);
  Clock::Advance(16 * kMillisecond);
  EXPECT_EQ(mLine.CountArrived(), 6u);  // "OK S\r\n" whole

  mCamera.AddFault(VidletSerialFault::On("L").Late(50));
  EXPECT_EQ(Exchange("L", 51), "");
  Clock::Advance(2 * kMillisecond);
  const VidletBytes lBytes = mLine.PeekArrived(1024);
  EXPECT_EQ(std::string(lBytes.begin(), lBytes.end()), "OK L\r\n");
}

}  // namespace

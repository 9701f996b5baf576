// The three transactions of the Silicon Imaging cameras on the virtual clock: how long each
// waits, what silence, a long answer, an answer in pieces and a refused send give.
#include "SiliconImagingTestSupport.h"
#include "TbSI1280.h"
#include "TbSICommand.h"
#include "VidletSI1280Model.h"

namespace {

using tbhardware::VidletSerialFault;
using tbhardware::VidletSiliconImagingCamera;
using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbplatform::kSecond;

class SITransactionTest : public SiliconImagingTest<tbhardware::VidletSI1280Model> {
 protected:
  void SetUp() override {
    SiliconImagingTest::SetUp();
    ASSERT_EQ(tbsi::SetupPort(mCamera, mDevice), 0u);
  }
  ULONG Timed(const std::function<ULONG()>& aCall, tbplatform::Nanoseconds& aTook) {
    const tbplatform::Nanoseconds lStart = Clock::Now();
    const ULONG lResult = aCall();
    aTook = Clock::Now() - lStart;
    return lResult;
  }
  TbSI1280 mCamera{&mGrabber, true};
};

// Silence: the lenient transaction takes it, the strict one gives 19, both after about 250 ms.
TEST_F(SITransactionTest, SilenceIsLenientOrStrict) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Silent);
  tbplatform::Nanoseconds lTook = 0;
  EXPECT_EQ(Timed([&] { return tbsi::SendLenient(mCamera, mDevice, "c\r", 2); }, lTook), 0u);
  EXPECT_GE(lTook, 250 * kMillisecond);
  EXPECT_LT(lTook, 400 * kMillisecond);
  EXPECT_EQ(Timed([&] { return tbsi::SendStrict(mCamera, mDevice, "c\r", 2); }, lTook), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(mCamera), "Invalid response from camera");
  EXPECT_GE(lTook, 250 * kMillisecond);
  EXPECT_LT(lTook, 400 * kMillisecond);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"c", "c"}));
  // Any answer at all is enough for the strict one.
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Prompt);
  mCamera.ClearErrorInfo();
  EXPECT_EQ(tbsi::SendStrict(mCamera, mDevice, "f\r", 2), 0u);
  mPeer.AddFault(VidletSerialFault::On("xyz").Refuse());
  EXPECT_EQ(tbsi::SendStrict(mCamera, mDevice, "xyz\r", 4), 0u);
}

// The blank-line transaction: a whole answer, and one dribbled over reads, end the wait; the
// blank line may stand anywhere in the answer.
TEST_F(SITransactionTest, BlankLineEndsTheWait) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::BlankLine);
  tbplatform::Nanoseconds lTook = 0;
  EXPECT_EQ(Timed([&] { return tbsi::SendBlankLine(mDevice, "ly1284\r", 7); }, lTook), 0u);
  EXPECT_LT(lTook, 1 * kSecond);
  EXPECT_EQ(mPeer.Register(1), 0x284);
  for (const ULONG lGap : {5u, 15u, 45u, 400u}) {
    mPeer.ClearFaults();
    mPeer.AddFault(VidletSerialFault::On("ly1").Split({2, 6, 7}, lGap));
    EXPECT_EQ(Timed([&] { return tbsi::SendBlankLine(mDevice, "ly1100\r", 7); }, lTook), 0u) << lGap;
    EXPECT_LT(lTook, 3 * lGap * kMillisecond + kSecond) << lGap;
  }
  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On("ly2").ReplyWith("ok\r\n\r\ntrailing text"));
  EXPECT_EQ(tbsi::SendBlankLine(mDevice, "ly2100\r", 7), 0u);
}

// Silence, an answer without a blank line, and 255 bytes of one without it all end with 30
// after 10 to 11 s, the text standing in the device; the camera's record is untouched.
TEST_F(SITransactionTest, NoBlankLineTimesOutInTheDevice) {
  struct Case {
    const char* mName;
    std::function<void()> mArrange;
  };
  const Case lCases[] = {
      {"silent", [&] { mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Silent); }},
      {"prompt only", [&] { mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Prompt); }},
      {"255 bytes", [&] { mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Endless); }},
  };
  for (const Case& lCase : lCases) {
    lCase.mArrange();
    mDevice.ClearErrorInfo();
    tbplatform::Nanoseconds lTook = 0;
    EXPECT_EQ(Timed([&] { return tbsi::SendBlankLine(mDevice, "c\r", 2); }, lTook), TB_RESULT_TIMEOUT) << lCase.mName;
    EXPECT_GE(lTook, 10 * kSecond) << lCase.mName;
    EXPECT_LT(lTook, 11 * kSecond) << lCase.mName;
    EXPECT_EQ(ErrorText(mDevice), "Timeout while waiting for response from camera!") << lCase.mName;
    EXPECT_EQ(mCamera.GetErrorInfo(nullptr), 0u) << lCase.mName;
  }
}

// A refused send: every transaction gives the device's code; the lenient and strict ones copy
// it into the camera, the blank-line one leaves the camera alone.
TEST_F(SITransactionTest, RefusedSendGivesTheDevicesCode) {
  mDevice.SetSerialFailure(true);
  ULONG lResult = tbsi::SendBlankLine(mDevice, "c\r", 2);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, mDevice.GetErrorInfo(nullptr));
  EXPECT_EQ(mCamera.GetErrorInfo(nullptr), 0u);
  lResult = tbsi::SendLenient(mCamera, mDevice, "c\r", 2);
  EXPECT_EQ(lResult, mDevice.GetErrorInfo(nullptr));
  EXPECT_EQ(mCamera.GetErrorInfo(nullptr), lResult);
  mCamera.ClearErrorInfo();
  lResult = tbsi::SendStrict(mCamera, mDevice, "c\r", 2);
  EXPECT_EQ(lResult, mDevice.GetErrorInfo(nullptr));
  EXPECT_EQ(mCamera.GetErrorInfo(nullptr), lResult);
  EXPECT_TRUE(mPeer.GetCommands().empty());
}

// A port that cannot be set up stops the update before any command.
TEST_F(SITransactionTest, PortThatCannotBeSetUpSendsNothing) {
  mDevice.SetSerialFailure(true);
  EXPECT_NE(tbsi::SetupPort(mCamera, mDevice), 0u);
  EXPECT_EQ(mCamera.GetErrorInfo(nullptr), mDevice.GetErrorInfo(nullptr));
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// The camera's answer delay swept from a few ms to past the lenient wait: the SI1280's update
// always succeeds and the camera ends with every register written.
TEST_F(SITransactionTest, AnswerDelaySweep) {
  for (const ULONG lDelay : {2u, 20u, 100u, 240u, 600u}) {
    mPeer.SetAnswerDelay(lDelay);
    mPeer.ClearReceived();
    EXPECT_EQ(mCamera.LocalUpdate(false), 0u) << lDelay;
    EXPECT_EQ(mPeer.GetCommands().size(), 13u) << lDelay;
    EXPECT_EQ(mPeer.Mode(), 'c') << lDelay;
  }
}

// The blank-line wait against the camera's answer delay, from a few ms to past the 10 s: within
// it the answer is taken, past it the transaction gives 30.
TEST_F(SITransactionTest, BlankLineDelaySweep) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::BlankLine);
  const std::pair<ULONG, ULONG> lCases[] = {{2, 0}, {60, 0}, {2000, 0}, {9500, 0}, {10500, TB_RESULT_TIMEOUT}};
  for (const auto& [lDelay, lExpected] : lCases) {
    mPeer.SetAnswerDelay(lDelay);
    EXPECT_EQ(tbsi::SendBlankLine(mDevice, "ly1100\r", 7), lExpected) << lDelay;
  }
}

}  // namespace

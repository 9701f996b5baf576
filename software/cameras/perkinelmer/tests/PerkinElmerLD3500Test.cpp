// The LD3500 against its model: the reading at construction and where it stops, the update's
// two set commands, the answer forms, the reset, the pixel types, the slave.
#include <gtest/gtest.h>

#include <string>

#include "PerkinElmerTestSupport.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// Repeats the driver's code, which sits in an unnamed namespace and cannot be reached from here.
constexpr ULONG PROTOCOL_ERROR = 33;

TEST_F(PerkinElmerTest, ConstructionReadsModeGainAndOffset) {
  mCamera.PresetControlMode('S');
  // Gain and offset get different values, so a mix-up of the two readings would show.
  mCamera.Preset("G", 5);
  mCamera.Preset("OS", 3);
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeCommands(), (Commands{"G EM", "G G", "G OS"}));
  EXPECT_EQ(ModeOf(lCamera), 2u);
  EXPECT_EQ(GainOf(lCamera), 5);
  EXPECT_EQ(OffsetOf(lCamera), 3);
}

// The list of commands sent shows where the reading stopped. "mode X" is a well-formed answer with
// an unknown letter and gives the network error; an answer that is refused or missing gives the
// protocol's 33.
TEST_F(PerkinElmerTest, ConstructionStopsAtTheFirstFailure) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mError;
    const char* mText;
    Commands mCommands;
  };
  const Case lCases[] = {
      {"mode X", VidletSerialFault::On("G EM").ReplyWith("G EM\rValue: X\rOK.\r"), TB_RESULT_NETWORK_ERROR,
       "Invalid synchronization mode from camera", {"G EM"}},
      {"gain refused", VidletSerialFault::On("G G").Refuse(), PROTOCOL_ERROR, "Invalid response from camera",
       {"G EM", "G G"}},
      {"offset silent", VidletSerialFault::On("G OS").NoAnswer(), PROTOCOL_ERROR, "Invalid response from camera",
       {"G EM", "G G", "G OS"}},
  };
  for (const Case& lCase : lCases) {
    // The model is shared by the rounds, and the fault of the last one would otherwise still be in
    // force.
    mCamera.ClearFaults();
    mCamera.AddFault(lCase.mFault);
    TbPerkinElmerLD3500 lCamera(&mGrabber, false, true);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mName;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText) << lCase.mName;
    EXPECT_EQ(TakeCommands(), lCase.mCommands) << lCase.mName;
  }
}

// A number keeps its low eight bits: 263 is gain 7.
TEST_F(PerkinElmerTest, AReadNumberKeepsItsLowByte) {
  mCamera.AddFault(VidletSerialFault::On("G G").ReplyWith("G G\rValue: 263\rOK.\r"));
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(GainOf(lCamera), 7);
}

TEST_F(PerkinElmerTest, UpdateSendsControlModeThenGain) {
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  // Forgets the three get commands of the construction, so only the update's bytes are compared.
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 5), 0u);
  // Set to show that it stays behind: the camera's own offset must still be 0 after the update.
  ASSERT_EQ(lCamera.SetOffset(1, 4), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const std::string lSent = "S EM S\rS G 5\r";
  EXPECT_EQ(mCamera.GetReceived(), std::vector<UCHAR>(lSent.begin(), lSent.end()));
  EXPECT_EQ(mCamera.ControlMode(), 'S');
  EXPECT_EQ(mCamera.Value("G"), 5);
  EXPECT_EQ(mCamera.Value("OS"), 0);
}

// The echo is not compared; the status word must be "OK." exactly.
TEST_F(PerkinElmerTest, AnswersToASet) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  };
  // As long as the most the driver reads at once. "S " and the token make 513 bytes, more than
  // fit. "S EM M\r" has 7, and with the token's remaining 504 fills the 511 exactly. Both words
  // also exceed the 15 characters of the driver's text fields.
  const std::string lToken(511, 'x');
  const Case lCases[] = {
      {"OK.", VidletSerialFault::On("S EM").ReplyWith("S EM M\rOK.\r"), 0},
      {"other echo", VidletSerialFault::On("S EM").ReplyWith("S XY Q\rOK.\r"), 0},
      {"OK without point", VidletSerialFault::On("S EM").ReplyWith("S EM M\rOK\r"), PROTOCOL_ERROR},
      {"refused", VidletSerialFault::On("S EM").Refuse(), PROTOCOL_ERROR},
      {"silence", VidletSerialFault::On("S EM").NoAnswer(), PROTOCOL_ERROR},
      {"late within the wait", VidletSerialFault::On("S EM").Late(10), 0},
      {"late past the wait", VidletSerialFault::On("S EM").Late(80), PROTOCOL_ERROR},
      {"511-byte name", VidletSerialFault::On("S EM").ReplyWith("S " + lToken), PROTOCOL_ERROR},
      {"511-byte status", VidletSerialFault::On("S EM").ReplyWith("S EM M\r" + lToken.substr(7)), PROTOCOL_ERROR},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    // A late answer of the case before has crossed the line and is dropped.
    Sleep(600);
    mDevice.ResetAnswerQueue(1);
    // Constructed before the fault is added, so the reading at construction meets a healthy camera
    // and only the set command is disturbed.
    TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << lCase.mName;
    mCamera.ClearReceived();
    mCamera.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.LocalUpdate(false), lCase.mResult) << lCase.mName;
    if (lCase.mResult != 0) {
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera") << lCase.mName;
      // One command only: after a failed control mode the gain is not sent.
      EXPECT_EQ(TakeCommands(), (Commands{"S EM M"})) << lCase.mName;
    }
  }
}

TEST_F(PerkinElmerTest, AnswerDelaySwept) {
  struct Case {
    ULONG mDelayMs;
    bool mAnswered;
  };
  // The driver looks once, 25 ms after its command. Delays of 1, 5 and 15 ms have an answer begun
  // by then; 60 and 300 ms do not, and the construction fails at its first reading.
  for (const Case& lCase : {Case{1, true}, Case{5, true}, Case{15, true}, Case{60, false}, Case{300, false}}) {
    // Outlasts the longest delay of 300 ms, so an answer still on its way has arrived and can be
    // dropped before the next camera is constructed.
    Sleep(600);
    mDevice.ResetAnswerQueue(1);
    mCamera.SetAnswerDelay(lCase.mDelayMs);
    TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr) == 0, lCase.mAnswered) << lCase.mDelayMs;
  }
}

TEST_F(PerkinElmerTest, ModesTheCameraLacksAreNotSent) {
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  mCamera.ClearReceived();
  // Opens mode 3 in the limits, so that the setter lets it through and the update's own check is
  // the one tested.
  lCamera.GetLimits().mSupportedSyncModes[3] = 1;
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid synchronization mode to send to camera");
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(PerkinElmerTest, ResetSendsRAlsoOnASlave) {
  for (bool lSlave : {false, true}) {
    mDevice.SetMulticastSlave(lSlave);
    TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
    // Away from a slave the construction has sent its get commands; they are cleared so that both
    // rounds compare the reset alone.
    mCamera.ClearReceived();
    EXPECT_EQ(lCamera.ResetCamera(), 0u);
    const std::string lSent = "R\r";
    EXPECT_EQ(mCamera.GetReceived(), std::vector<UCHAR>(lSent.begin(), lSent.end())) << lSlave;
  }
  // One reset from each round; the model keeps counting across the cameras.
  EXPECT_EQ(mCamera.CountResets(), 2);
  // The device is still a slave from the last round, so the construction sends nothing and the
  // reset is the first command to meet the failure.
  mDevice.SetSerialFailure(true);
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  EXPECT_EQ(lCamera.ResetCamera(), PROTOCOL_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error resetting the camera");
}

// Sending and answering fail with the same code 33, so the text is what tells the two apart.
TEST_F(PerkinElmerTest, ADeviceFailureIsASendError) {
  mDevice.SetSerialFailure(true);
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), PROTOCOL_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error sending data to the camera");
}

TEST_F(PerkinElmerTest, PixelTypesByModel) {
  struct Case {
    bool m8Bit;
    std::vector<LONGLONG> mTypes;
  };
  for (const Case& lCase : {Case{true, {0x10001}}, Case{false, {0x10002, 0x110002, 0x410002}}}) {
    // The second flag is the opposite of the first, as in the two registered models.
    TbPerkinElmerLD3500 lCamera(&mGrabber, lCase.m8Bit, !lCase.m8Bit);
    std::vector<LONGLONG> lTypes;
    // Collects the identifiers in list order, so the comparison also fixes the order in which the
    // types are offered.
    for (ULONG lAt = 0; lAt < lCamera.GetLimits().GetPixelTypeCount(); ++lAt) {
      lTypes.push_back(lCamera.GetLimits().GetPixelTypeID(lAt));
    }
    EXPECT_EQ(lTypes, lCase.mTypes) << lCase.m8Bit;
  }
}

TEST_F(PerkinElmerTest, SlaveReadsAndSendsNothing) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-9600");
  // Constructed after the device has become a slave, because the constructor asks for that before
  // it touches the port.
  TbPerkinElmerLD3500 lCamera(&mGrabber, true, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

// The TI-MC285SPD against its model: the read-back at construction and its answer forms, the
// update's seven lines and the answers to a write, the synchronisation mode, the setters and
// the by-name access, the XML element, the slave.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>

#include "TITestSupport.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Clock.h"

namespace {

// Drives the camera class against a model that records the lines it hears and answers as a test
// tells it to. Constructing a camera sends "mode?" and fills the settings, so tests that count the
// lines of an update call TakeLines first to drop that request. Settings are changed by name or
// through the base's setters and go out with LocalUpdate or UpdateToCamera. Faults and queued
// answers belong to the fixture and outlast one camera, which is why the loops that use them clear
// them between cases.
TEST_F(TITest, ConstructionReadsTheCameraBack) {
  // The arguments go in the order sh, ga, av, bn, fa, vi, ss; the 1 for vi comes back as
  // synchronisation mode 2 below.
  PresetAll(5, 20, 1, 0, 2, 1, 0);
  TbTIMP285 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeLines(), (Commands{"mode?"}));
  EXPECT_EQ(ByName(lCamera, "ShutterSpeedControl"), 5);
  EXPECT_EQ(GainOf(lCamera), 20);
  EXPECT_EQ(ByName(lCamera, "AveragingMode"), 1);
  EXPECT_EQ(ByName(lCamera, "BinningMode"), 0);
  EXPECT_EQ(ByName(lCamera, "FanControl"), 2);
  EXPECT_EQ(ModeOf(lCamera), 2u);
  EXPECT_EQ(ByName(lCamera, "ShutterSelection"), 0);
}

// Each case replaces the answer to "mode?" and checks what the new camera holds. A bad value costs
// just its own setting: sh 200 leaves the shutter speed at 0 while fan 3 is taken, and vi 2 is
// reported as an error with speed 5 and fan 2 kept. With six numbers instead of seven, nothing is
// taken.
TEST_F(TITest, ReadBackAnswers) {
  struct Case {
    const char* mName;
    std::string mAnswer;
    ULONG mError;
    const char* mText;
    USHORT mShutter;
    USHORT mFan;
    ULONG mMode;
  };
  // A missing or garbled OK line does not fail the reading, unlike the answer to a write: the
  // seven numbers are what counts.
  const Case lCases[] = {
      {"full", "sh,5\r\nga,20\r\nav,1\r\nbn,0\r\nfa,2\r\nvi,1\r\nss,0\r\nOK\r\n", 0, "", 5, 2, 2},
      {"vi 2", "sh,5\r\nga,20\r\nav,1\r\nbn,0\r\nfa,2\r\nvi,2\r\nss,1\r\nOK\r\n", TB_RESULT_NETWORK_ERROR,
       "Invalid synchronization mode from camera", 5, 2, 0},
      {"no OK line", "sh,5\r\nga,20\r\nav,1\r\nbn,0\r\nfa,2\r\nvi,0\r\nss,0\r\n", 0, "", 5, 2, 0},
      {"garbled OK", "sh,5\r\nga,20\r\nav,1\r\nbn,0\r\nfa,2\r\nvi,0\r\nss,0\r\nO?\r\n", 0, "", 5, 2, 0},
      // The shutter speed is refused on its own; the rest is taken and the reading succeeds.
      {"sh 200", "sh,200\r\nga,20\r\nav,1\r\nbn,0\r\nfa,3\r\nvi,1\r\nss,0\r\nOK\r\n", 0, "", 0, 3, 2},
      {"six numbers", "sh,5\r\nga,20\r\nav,1\r\nbn,0\r\nfa,2\r\nvi,1\r\nOK\r\n", TB_RESULT_NETWORK_ERROR,
       "Error communicating with camera", 0, 0, 0},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("mode?").ReplyWith(lCase.mAnswer));
    TbTIMP285 lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mName;
    if (lCase.mError != 0) {
      EXPECT_EQ(ErrorText(lCamera), lCase.mText) << lCase.mName;
    }
    EXPECT_EQ(ByName(lCamera, "ShutterSpeedControl"), lCase.mShutter) << lCase.mName;
    EXPECT_EQ(ByName(lCamera, "FanControl"), lCase.mFan) << lCase.mName;
    EXPECT_EQ(ModeOf(lCamera), lCase.mMode) << lCase.mName;
  }
}

// Without an answer the constructor records an error and does not ask again, so one "mode?" is
// heard.
TEST_F(TITest, SilentCameraLeavesTheReadBackFailed) {
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  TbTIMP285 lCamera(&mGrabber);
  EXPECT_NE(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(TakeLines(), (Commands{"mode?"}));
}

TEST_F(TITest, UpdateSendsTheSevenLinesInOrder) {
  TbTIMP285Probe lCamera(&mGrabber);
  TakeLines();
  ASSERT_EQ(lCamera.SetParameter(TbString("ShutterSpeedControl"), USHORT{5}), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 200), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("AveragingMode"), USHORT{3}), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("BinningMode"), USHORT{3}), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("FanControl"), USHORT{1}), 0u);
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("ShutterSelection"), USHORT{1}), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // Compared as raw bytes, so a missing or doubled line end shows as well. Mode 2 leaves as vi,1.
  const std::string lSent = "sh,5\r\nga,200\r\nav,3\r\nbn,3\r\nfa,1\r\nvi,1\r\nss,1\r\n";
  EXPECT_EQ(mCamera.GetReceived(), std::vector<UCHAR>(lSent.begin(), lSent.end()));
  // The model's own values prove that it understood the lines, not just that they were sent.
  const std::pair<const char*, long> lHeld[] = {{"sh", 5}, {"ga", 200}, {"av", 3}, {"bn", 3},
                                                {"fa", 1}, {"vi", 1},   {"ss", 1}};
  for (const auto& [lName, lValue] : lHeld) EXPECT_EQ(mCamera.Value(lName), lValue) << lName;
}

// Only "OK\r\n" in the first four bytes takes a line; any other answer stops the update there.
TEST_F(TITest, AnswersToAWrite) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  };
  // The fault sits on av, the third of the seven lines, so a failing case shows both that the two
  // lines before it went out and that nothing followed.
  const Case lCases[] = {
      {"OK", VidletSerialFault::On("av,").ReplyWith("OK\r\n"), 0},
      {"OK without line end", VidletSerialFault::On("av,").ReplyWith("OK"), TB_RESULT_NETWORK_ERROR},
      {"NOK", VidletSerialFault::On("av,").Refuse(), TB_RESULT_NETWORK_ERROR},
      {"silence", VidletSerialFault::On("av,").NoAnswer(), TB_RESULT_NETWORK_ERROR},
      {"late within the wait", VidletSerialFault::On("av,").Late(40), 0},
      {"late past the wait", VidletSerialFault::On("av,").Late(120), TB_RESULT_NETWORK_ERROR},
      {"split", VidletSerialFault::On("av,").Split({2}, 30), 0},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    // A late answer of the case before has crossed the line and is dropped.
    Sleep(300);
    mDevice.ResetAnswerQueue(1);
    TbTIMP285 lCamera(&mGrabber);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << lCase.mName;
    // Drops the "mode?" of the construction, leaving just the update's lines to count.
    TakeLines();
    mCamera.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.LocalUpdate(false), lCase.mResult) << lCase.mName << ErrorText(lCamera);
    const Commands lLines = TakeLines();
    if (lCase.mResult == 0) {
      EXPECT_EQ(lLines.size(), 7u) << lCase.mName;
    } else {
      EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera") << lCase.mName;
      EXPECT_EQ(lLines, (Commands{"sh,0", "ga,0", "av,0"})) << lCase.mName;
    }
  }
}

// Modes 0 and 2 become vi 0 and 1; any other mode stops the update after the five lines before
// it, which stay applied.
TEST_F(TITest, SynchronisationModeToVi) {
  struct Case {
    ULONG mMode;
    ULONG mResult;
    const char* mLast;
  };
  for (const Case& lCase : {Case{0, 0, "ss,0"}, Case{2, 0, "ss,0"}, Case{1, TB_RESULT_NETWORK_ERROR, "fa,0"},
                            Case{3, TB_RESULT_NETWORK_ERROR, "fa,0"}, Case{4, TB_RESULT_NETWORK_ERROR, "fa,0"}}) {
    TbTIMP285 lCamera(&mGrabber);
    TakeLines();
    // A mode the camera lacks, stored by a host whose limits allow it.
    lCamera.GetLimits().mSupportedSyncModes[lCase.mMode] = 1;
    // Setting succeeds for each mode because the limits allow it; the refusal of 1, 3 and 4 comes
    // from the update.
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    EXPECT_EQ(lCamera.LocalUpdate(false), lCase.mResult) << lCase.mMode;
    const Commands lLines = TakeLines();
    ASSERT_FALSE(lLines.empty());
    EXPECT_EQ(lLines.back(), lCase.mLast) << lCase.mMode;
    if (lCase.mResult == 0) {
      // Index 5 is the sixth line, after sh, ga, av, bn and fa.
      EXPECT_EQ(lLines[5], lCase.mMode == 2 ? "vi,1" : "vi,0");
    } else {
      EXPECT_EQ(lLines.size(), 5u);
      EXPECT_EQ(ErrorText(lCamera), "Invalid synchronization mode to send to camera");
    }
  }
}

// The wait for an answer is long enough for 60 ms and too short for 100 ms, for the read-back and
// the update alike. It starts anew with each line, since seven answers of 60 ms still make a good
// update.
TEST_F(TITest, AnswerDelaySwept) {
  struct Case {
    ULONG mDelayMs;
    bool mAnswered;
  };
  for (const Case& lCase : {Case{2, true}, Case{10, true}, Case{40, true}, Case{60, true}, Case{100, false},
                            Case{300, false}}) {
    mCamera.SetAnswerDelay(lCase.mDelayMs);
    TbTIMP285 lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr) == 0, lCase.mAnswered) << lCase.mDelayMs;
    EXPECT_EQ(lCamera.LocalUpdate(false) == 0, lCase.mAnswered) << lCase.mDelayMs;
    // An answer that came too late could otherwise be taken for the reply to the next case's first
    // line.
    mDevice.ResetAnswerQueue(1);
  }
}

// Each pair is the last accepted value and the one after it. The good value is set first, so the
// final check tells a refused value from one that was stored or reset to 0.
TEST_F(TITest, SettersRefuseOutOfRangeAndKeepTheValue) {
  struct Case {
    const char* mName;
    USHORT mGood;
    USHORT mBad;
    const char* mText;
  };
  TbTIMP285 lCamera(&mGrabber);
  for (const Case& lCase : {Case{"ShutterSelection", 1, 2, "Invalid shutter selection"},
                            Case{"ShutterSpeedControl", 127, 128, "Invalid Shutter Speed Control"},
                            Case{"BinningMode", 3, 4, "Invalid binning mode"},
                            Case{"AveragingMode", 3, 4, "Invalid averaging mode"},
                            Case{"FanControl", 3, 4, "Invalid fan control mode"}}) {
    ASSERT_EQ(lCamera.SetParameter(TbString(lCase.mName), lCase.mGood), 0u) << lCase.mName;
    EXPECT_EQ(lCamera.SetParameter(TbString(lCase.mName), lCase.mBad), TB_RESULT_INVALID_ARGUMENT) << lCase.mName;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    EXPECT_EQ(ByName(lCamera, lCase.mName), lCase.mGood) << lCase.mName;
  }
}

// The five settings are unsigned shorts in the repository, and a host that sets one as a byte
// reaches the member the update sends.
TEST_F(TITest, ByteSetOfASettingReachesTheCamera) {
  TbTIMP285 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetParameterType(TbString("BinningMode")), TB_PARAMETER_USHORT);
  // Called through the base type, as a host does, to show that the byte overloads are overrides
  // and not just found by name on the camera class.
  TbCameraLink& lHost = lCamera;
  ASSERT_EQ(lHost.SetParameter(TbString("BinningMode"), UCHAR{2}), 0u);
  UCHAR lByte = 0;
  ASSERT_EQ(lHost.GetParameter(TbString("BinningMode"), lByte), 0u);
  EXPECT_EQ(lByte, 2);
  // The byte path keeps the range check of the unsigned short one, and the refused 4 leaves the 2
  // that the update then sends.
  EXPECT_EQ(lHost.SetParameter(TbString("BinningMode"), UCHAR{4}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.Value("bn"), 2);
}

// Gives each test a fresh document to save to and load from; the process id in the file name keeps
// test processes running at once apart.
class TIElementTest : public TITest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "ti-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Saves one camera's settings, loads them into a second, then spoils the stored binning mode and
// loads a third. Loading goes by InternalLoad's order, so shutter selection 1 and speed 77 are set
// before binning 4 is refused, and averaging stays 0 although the document holds 3.
TEST_F(TIElementTest, RoundTripAndARefusedBinning) {
  TbTIMP285 lFirst(&mGrabber);
  lFirst.SetParameter(TbString("ShutterSelection"), USHORT{1});
  lFirst.SetParameter(TbString("ShutterSpeedControl"), USHORT{77});
  lFirst.SetParameter(TbString("BinningMode"), USHORT{2});
  lFirst.SetParameter(TbString("AveragingMode"), USHORT{3});
  lFirst.SetParameter(TbString("FanControl"), USHORT{1});
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // A second save replaces the element rather than adding one.
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  TbTIMP285 lSecond(&mGrabber);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  for (const auto& [lName, lValue] : {std::pair{"ShutterSelection", 1}, std::pair{"ShutterSpeedControl", 77},
                                      std::pair{"BinningMode", 2}, std::pair{"AveragingMode", 3},
                                      std::pair{"FanControl", 1}}) {
    EXPECT_EQ(ByName(lSecond, lName), lValue) << lName;
  }

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("TI_MC285SPD"), 0u);
  ASSERT_EQ(mDocument.GotoElement("BinningMode"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement(TbString("BinningMode"), INT{4}), 0u);
  // Leaves the two levels entered above, so that the third load starts from where the second did.
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  TbTIMP285 lThird(&mGrabber);
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lThird), "Invalid binning mode");
  EXPECT_EQ(ByName(lThird, "ShutterSelection"), 1);
  EXPECT_EQ(ByName(lThird, "ShutterSpeedControl"), 77);
  EXPECT_EQ(ByName(lThird, "BinningMode"), 0);
  EXPECT_EQ(ByName(lThird, "AveragingMode"), 0);
}

// A slave neither asks for the settings at construction nor sends an update, and both count as
// success.
TEST_F(TITest, SlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-9600");
  TbTIMP285 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

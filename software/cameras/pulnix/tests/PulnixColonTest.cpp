// The TM-4000 family's colon protocol: the acknowledgement ":o" as the wire brings it, and the
// scan patterns that read the camera's answers.
#include "PulnixTestSupport.h"
#include "TbPulnixGECreator.h"
#include "TbPulnixScan.h"
#include "TbPulnixTM4000.h"
#include "VidletPulnixColonCamera.h"

namespace {

using tbhardware::VidletSerialFault;

class PulnixColonTest : public PulnixCameraTest<tbhardware::VidletPulnixColonCamera> {
 protected:
  TbCameraLimits mLimits = PulnixGELimits(8, false, 2, 2048, 2048);
};

// An acknowledgement in two pieces further apart than one read is joined; one that comes more
// than a second late is silence (the device's time-out), one in time is taken; another answer
// is the camera's refusal with the command in the text. A command the camera did not
// acknowledge is not stored.
TEST_F(PulnixColonTest, AcknowledgementAsTheWireBringsIt) {
  TbPulnixTM4000 lCamera(&mGrabber, TbString("Pulnix TM-4000GE (8-Bit)"), mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);

  mPeer.AddFault(VidletSerialFault::On(":EACL").Split({1}, 60).Times(1));
  EXPECT_EQ(lCamera.SetAutoCalibration(true), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetState().mAutoCalibration);

  mPeer.AddFault(VidletSerialFault::On(":EABL").Late(700).Times(1));
  EXPECT_EQ(lCamera.SetAutoGainChannelBalance(true), 0u) << ErrorText(lCamera);


  bool lValue = false;
  mPeer.AddFault(VidletSerialFault::On(":DABL").ReplyWith(":x").Times(1));
  EXPECT_EQ(lCamera.SetAutoGainChannelBalance(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Camera indicates an error with command: :DABL\r");
  lCamera.GetAutoGainChannelBalance(lValue);
  EXPECT_TRUE(lValue);

  mPeer.AddFault(VidletSerialFault::On(":DABL").ReplyWith(":").Times(1));
  EXPECT_EQ(lCamera.SetAutoGainChannelBalance(false), TB_RESULT_NETWORK_ERROR);

  mPeer.AddFault(VidletSerialFault::On(":DACL").Late(1500).Times(1));
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  EXPECT_EQ(lCamera.SetAutoCalibration(false), TB_RESULT_TIMEOUT);
  const tbplatform::Nanoseconds lWaited = tbplatform::Clock::Now() - lStart;
  EXPECT_GE(lWaited, 1000 * tbplatform::kMillisecond);
  EXPECT_LT(lWaited, 1500 * tbplatform::kMillisecond);
  lCamera.GetAutoCalibration(lValue);
  EXPECT_TRUE(lValue);  // not acknowledged: not stored

  mDevice.SetSerialFailure(true);
  const ULONG lFailure = lCamera.SetAutoGainChannelBalance(false);
  EXPECT_NE(lFailure, 0u);
  EXPECT_EQ(lFailure, mDevice.GetErrorInfo(nullptr));
}

// A query's answer that comes cut in pieces is read to its carriage return.
TEST_F(PulnixColonTest, QueryAnswerInPieces) {
  tbhardware::VidletPulnixColonCamera::State lState;
  lState.mGain[0] = 0x2A5;
  mPeer.Preset(lState);
  mPeer.AddFault(VidletSerialFault::On(":MGA?").Split({2, 3}, 40));
  TbPulnixTM4000 lCamera(&mGrabber, TbString("Pulnix TM-4000GE (8-Bit)"), mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 0x2A5);
}

TEST(PulnixScanTest, PatternsReadTheAnswersTheyDescribe) {
  struct Case {
    const char* mAnswer;
    const char* mPattern;
    bool mScans;
    std::vector<LONG> mValues;
  };
  const Case lCases[] = {
      {"GA2FF\r", "GA%03X\r", true, {0x2FF}},
      {"GA 1A\r", "GA%03X\r", true, {0x1A}},
      {"GA1234\r", "GA%03X\r", false, {}},  // four digits where three are allowed
      {"GAxyz\r", "GA%03X\r", false, {}},
      {"GB2FF\r", "GA%03X\r", false, {}},
      {"GA2FF", "GA%03X\r", false, {}},  // the carriage return is part of the answer
      {"AB-1\r", "AB%d\r", true, {-1}},
      {"AS9\r", "%cS%X\r", true, {'A', 9}},
      {"DS1F4\r", "%cS%X\r", true, {'D', 0x1F4}},
      {"DS\r", "%cS%X\r", false, {}},
      {"TBA-KN10204080\r", "TBA-KN%02X%02X%02X%02X", true, {0x10, 0x20, 0x40, 0x80}},
      {"TBA-KN102040\r", "TBA-KN%02X%02X%02X%02X", false, {}},
      {"MDB\r", "MD%c\r", true, {'B'}},
      {"GAFFFFFFFFFF\r", "GA%X\r", false, {}},  // beyond a 32-bit number
      {"", "MD%c\r", false, {}},
  };
  for (const Case& lCase : lCases) {
    std::vector<LONG> lValues;
    EXPECT_EQ(tbpulnix::ScanAnswer(lCase.mAnswer, lCase.mPattern, lValues), lCase.mScans) << lCase.mAnswer;
    if (lCase.mScans) {
      EXPECT_EQ(lValues, lCase.mValues) << lCase.mAnswer;
    }
  }
}

}  // namespace

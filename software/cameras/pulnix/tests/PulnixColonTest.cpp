// The TM-4000 family's colon protocol: the acknowledgement ":o" as the wire brings it.
#include "PulnixTestSupport.h"
#include "TbPulnixGECreator.h"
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

}  // namespace

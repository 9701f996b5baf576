// The TM-4000 family against the colon-protocol camera model: the constructor's queries and
// what it makes of the answers, the update's commands, refusals, and the camera holding what
// it was told.
#include "PulnixTestSupport.h"
#include "TbPulnixGECreator.h"
#include "TbPulnixTM4000.h"
#include "TbPulnixTM4000Page.h"
#include "VidletPulnixColonCamera.h"

namespace {

using tbhardware::VidletPulnixColonCamera;
using tbhardware::VidletSerialFault;
using Commands = std::vector<std::string>;
using State = VidletPulnixColonCamera::State;

// Settings chosen to differ from what a camera object holds before it has read anything (gain 0,
// shutter 0, full scan, linear table), so a getter that returns one of these proves the answer was
// read. The offset 0x005 also shows the zero padding when it is written back as VRB=005.
State PresetState() {
  State lState;
  lState.mGain[0] = 0x123;
  lState.mGain[1] = 0x2FF;
  lState.mOffset[0] = 0x1F0;
  lState.mOffset[1] = 0x005;
  lState.mAutoGainBalance = true;
  lState.mShutterMode = 'M';
  lState.mShutterValue = 3;
  lState.mLookUpTable = 'K';
  lState.mKnees[0] = 0x10;
  lState.mKnees[1] = 0x20;
  lState.mKnees[2] = 0x40;
  lState.mKnees[3] = 0x80;
  lState.mNegativeLUT = false;
  lState.mScanMode = 'C';
  return lState;
}

// Compares field by field what an update is expected to leave unchanged. mAutoGainBalance is left
// out: the constructor asks for it with ABL?, but the update's command list has no command that
// writes it.
bool SameSettings(const State& aFirst, const State& aSecond) {
  return aFirst.mGain[0] == aSecond.mGain[0] && aFirst.mGain[1] == aSecond.mGain[1] &&
         aFirst.mOffset[0] == aSecond.mOffset[0] && aFirst.mOffset[1] == aSecond.mOffset[1] &&
         aFirst.mShutterMode == aSecond.mShutterMode && aFirst.mShutterValue == aSecond.mShutterValue &&
         aFirst.mLookUpTable == aSecond.mLookUpTable && aFirst.mKnees[0] == aSecond.mKnees[0] &&
         aFirst.mKnees[1] == aSecond.mKnees[1] && aFirst.mKnees[2] == aSecond.mKnees[2] &&
         aFirst.mKnees[3] == aSecond.mKnees[3] && aFirst.mNegativeLUT == aSecond.mNegativeLUT &&
         aFirst.mTestPattern == aSecond.mTestPattern && aFirst.mScanMode == aSecond.mScanMode;
}

// The fixture prepares the camera model but leaves building the TbPulnixTM4000 to each test,
// because the constructor already talks to the camera: faults, delays and the multicast slave
// state must be in place before it runs.
class PulnixTM4000Test : public PulnixCameraTest<VidletPulnixColonCamera> {
 protected:
  void SetUp() override {
    // This override replaces the base fixture's SetUp, so the base one has to be called here. The
    // preset must be in place before a test constructs its camera, which reads it at once.
    PulnixCameraTest::SetUp();
    mPeer.Preset(PresetState());
  }
  // The third argument is the tap quantity. With 2 the camera asks for and sets channel B as well;
  // the one-tap fixture further down passes 1.
  TbCameraLimits mLimits = PulnixGELimits(8, false, 2, 2048, 2048);
  const TbString mName{"Pulnix TM-4000GE (8-Bit)"};
};

// The fixture template takes its camera model as a type and has no place for a constructor
// argument, so this class fixes the argument at 1.
class OneTapCamera : public VidletPulnixColonCamera {
 public:
  OneTapCamera() : VidletPulnixColonCamera(1) {}
};

TEST_F(PulnixTM4000Test, ConstructorReadsEverySetting) {
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // Two taps give eleven commands: the video configuration twice, then nine queries. Tests below
  // count on this order, for instance MGB? as the fourth command and LUT? as the tenth.
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"VDOC", "VDOC", "MGA?", "MGB?", "VRA?", "VRB?", "ABL?", "ACL?", "SHR?", "LUT?", "SMD?"}));
  SHORT lValue = 0;
  lCamera.GetGain(1, lValue);
  EXPECT_EQ(lValue, 0x123);
  lCamera.GetGain(2, lValue);
  EXPECT_EQ(lValue, 0x2FF);
  lCamera.GetOffset(1, lValue);
  EXPECT_EQ(lValue, 0x1F0);
  lCamera.GetOffset(2, lValue);
  EXPECT_EQ(lValue, 5);
  bool lFlag = false;
  lCamera.GetAutoGainChannelBalance(lFlag);
  EXPECT_TRUE(lFlag);
  lCamera.GetAutoCalibration(lFlag);
  EXPECT_FALSE(lFlag);
  TbPulnixTM4000::LookUpTableMode lTable{};
  lCamera.GetLookUpTableMode(lTable);
  EXPECT_EQ(lTable, TbPulnixTM4000::LUT_KNEE);
  UCHAR lKnees[4] = {};
  lCamera.GetKneeX1(lKnees[0]);
  lCamera.GetKneeY1(lKnees[1]);
  lCamera.GetKneeX2(lKnees[2]);
  lCamera.GetKneeY2(lKnees[3]);
  EXPECT_EQ(std::vector<UCHAR>(lKnees, lKnees + 4), (std::vector<UCHAR>{0x10, 0x20, 0x40, 0x80}));
  TbPulnixTM4000::ScanMode lScan{};
  lCamera.GetScanMode(lScan);
  EXPECT_EQ(lScan, TbPulnixTM4000::SM_QUARTER);
  UCHAR lTaps = 0;
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lTaps, 2);
}

// The shutter answer decides the synchronisation mode, the direct shutter and the value.
TEST_F(PulnixTM4000Test, ShutterAnswers) {
  // The first two fields are what the camera answers to SHR?, the other four what the getters must
  // then return.
  struct Case {
    char mLetter;
    int mValue;
    ULONG mMode;
    bool mDirect;
    UCHAR mShutter;
    ULONG mExposure;
  };
  // The letter alone does not decide the mode: A with 9 means mode 2 and leaves the shutter value
  // at 0, while A with 5 means mode 3 with shutter value 5. D carries an exposure time instead, so
  // 0x1F4 comes back as 500, and M gives mode 0 with a plain shutter value.
  const Case lCases[] = {{'A', 9, 2, false, 0, 0}, {'A', 5, 3, false, 5, 0}, {'D', 0x1F4, 0, true, 0, 500},
                         {'M', 3, 0, false, 3, 0}};
  for (const Case& lCase : lCases) {
    State lState = PresetState();
    lState.mShutterMode = lCase.mLetter;
    lState.mShutterValue = lCase.mValue;
    mPeer.Preset(lState);
    TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // The start values are ones no case expects, and the flag starts as the opposite of the
    // expected one, so a getter that leaves its argument untouched is caught.
    ULONG lMode = 9;
    bool lDirect = !lCase.mDirect;
    UCHAR lShutter = 99;
    ULONG lExposure = 99;
    lCamera.GetSynchronizationMode(lMode);
    lCamera.GetDirectShutterMode(lDirect);
    lCamera.GetShutterValue(lShutter);
    lCamera.GetExposureTime(lExposure);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mLetter << lCase.mValue;
    EXPECT_EQ(lDirect, lCase.mDirect) << lCase.mLetter << lCase.mValue;
    EXPECT_EQ(lShutter, lCase.mShutter) << lCase.mLetter << lCase.mValue;
    EXPECT_EQ(lExposure, lCase.mExposure) << lCase.mLetter << lCase.mValue;
  }
}

// The first answer that is missing or does not read ends the reading with 19; what was read
// before stays.
TEST_F(PulnixTM4000Test, ConstructorStopsAtTheFirstBadAnswer) {
  // mSent counts the commands up to and including the one answered badly: MGB? is the fourth, ABL?
  // the seventh, LUT? the tenth and SMD? the eleventh.
  const struct {
    const char* mQuery;
    const char* mAnswer;
    size_t mSent;
  } lCases[] = {{":LUT?", ":oTBA-XX\r", 10}, {":MGB?", ":o", 4}, {":ABL?", ":oAB\r", 7}, {":SMD?", ":oXX\r", 11}};
  for (const auto& lCase : lCases) {
    // A fault still active from the case before would end the reading too early: the one for :MGB?
    // would stop the :ABL? case after 4 commands instead of 7.
    mPeer.ClearFaults();
    mPeer.ClearReceived();
    mPeer.AddFault(VidletSerialFault::On(lCase.mQuery).ReplyWith(std::string(lCase.mAnswer)));
    TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR) << lCase.mQuery;
    EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera") << lCase.mQuery;
    EXPECT_EQ(mPeer.GetCommands().size(), lCase.mSent) << lCase.mQuery;
    SHORT lGain = 0;
    // MGA? goes out third, before any of the queries that fail here, so gain 1 must hold the
    // camera's value in each case.
    lCamera.GetGain(1, lGain);
    EXPECT_EQ(lGain, 0x123) << lCase.mQuery;
  }
  // A silent camera: the second video configuration fails and nothing is read.
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  TbPulnixTM4000 lSilent(&mGrabber, mName, mLimits);
  // Silence is reported as a time-out, whereas an answer that has begun but does not read, even
  // the unfinished ":o", gives the network error.
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_EQ(mPeer.GetFrames().size(), 2u);
}

// However late the camera answers within the second the acknowledgement is waited for, every
// setting is read; later than that the reading fails (the late acknowledgements then land on
// the next command, so the answers no longer read).
TEST_F(PulnixTM4000Test, ConstructorAtEveryAnswerDelay) {
  // The delays run from almost none up to 1150 ms, with 99 and 101 on either side of 100 ms. The
  // limit lies between 1150 ms, which still reads, and the 1500 ms tried after the loop.
  for (ULONG lDelayMs : {1u, 99u, 101u, 400u, 1150u}) {
    SCOPED_TRACE(lDelayMs);
    mPeer.SetAnswerDelay(lDelayMs);
    mPeer.ClearReceived();
    TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mPeer.GetCommands().size(), 11u);
    SHORT lValue = 0;
    lCamera.GetOffset(2, lValue);
    EXPECT_EQ(lValue, 5);
  }
  mPeer.SetAnswerDelay(1500);
  mPeer.ClearReceived();
  TbPulnixTM4000 lLate(&mGrabber, mName, mLimits);
  // Just a failure is required, not a particular code, because an acknowledgement that comes late
  // is taken for the answer to a later command.
  EXPECT_NE(lLate.GetErrorInfo(nullptr), 0u);
  EXPECT_LT(mPeer.GetCommands().size(), 11u);
}

// The update sends every setting in order, and the camera read and written back holds what it
// held: nothing drifts.
TEST_F(PulnixTM4000Test, UpdateWritesBackWhatWasRead) {
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Drops the constructor's eleven commands so that the list checked next is the update's alone.
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // Numbers travel in hexadecimal, gains and offsets padded to three digits. The complete list
  // goes out although LocalUpdate is called with false.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"VDOC", "MSH=3", "MGA=123", "MGB=2FF", "VRA=1F0", "VRB=005", "TPTN0",
                                           "SLUT0", "KNEE=10204080", "SMDC"}));
  EXPECT_TRUE(SameSettings(mPeer.GetState(), PresetState()));

  // Other settings reach the camera.
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.SetShutterValue(7), 0u);
  ASSERT_EQ(lCamera.SetLookUpTableMode(TbPulnixTM4000::LUT_GM45), 0u);
  ASSERT_EQ(lCamera.SetScanMode(TbPulnixTM4000::SM_EIGHT), 0u);
  ASSERT_EQ(lCamera.SetNegativeLUT(true), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(1), 0u);
  ASSERT_EQ(lCamera.SetGain(2, 767), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const State lState = mPeer.GetState();
  EXPECT_EQ(lState.mShutterMode, 'A');
  EXPECT_EQ(lState.mShutterValue, 7);
  EXPECT_EQ(lState.mLookUpTable, 'G');
  EXPECT_EQ(lState.mScanMode, 'D');
  EXPECT_TRUE(lState.mNegativeLUT);
  EXPECT_TRUE(lState.mTestPattern);
  EXPECT_EQ(lState.mGain[1], 767);

  // Level-controlled, direct shutter and a linear table with knees 0, 0, 255, 255.
  mPeer.ClearReceived();
  lCamera.SetSynchronizationMode(2);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // Index 0 is VDOC, so the shutter command is at 1. Mode 2 sends the fixed value 9 and not the
  // shutter value 7 set above, matching the way an A9 answer is read as mode 2.
  EXPECT_EQ(mPeer.GetCommands()[1], "ASH=9");
  lCamera.SetSynchronizationMode(0);
  // In mode 0 this flag chooses the command: DSH with the exposure time when set, MSH with the
  // shutter value when not. 2079 is 0x81F, hence DSH=81F.
  lCamera.SetDirectShutterMode(true);
  lCamera.SetExposureTime(2079);
  lCamera.SetLookUpTableMode(TbPulnixTM4000::LUT_KNEE);
  lCamera.SetKneeX1(0);
  lCamera.SetKneeY1(0);
  lCamera.SetKneeX2(255);
  lCamera.SetKneeY2(255);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  const Commands lCommands = mPeer.GetCommands();
  EXPECT_EQ(lCommands[1], "DSH=81F");
  // KNEE follows VDOC, the shutter, four gain and offset commands, TPTN and SLUT, which puts it at
  // index 8. Its digits are X1, Y1, X2 and Y2, two each.
  EXPECT_EQ(lCommands[8], "KNEE=0000FFFF");
  EXPECT_EQ(mPeer.GetState().mShutterValue, 2079);
}

// A refused command ends the update with 19 and the command in the text; nothing after it is
// sent.
TEST_F(PulnixTM4000Test, RefusedCommandEndsTheUpdate) {
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  mPeer.ClearReceived();
  mPeer.AddFault(VidletSerialFault::On(":MSH=3").Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Camera indicates an error with command: :MSH=3\r");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"VDOC", "MSH=3"}));
  // The fault is still set, so the second update meets the same refusal. UpdateToCamera passes the
  // code on but replaces the text that named the command with a general one.
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
}

TEST_F(PulnixTM4000Test, SettersRefuseValuesOutOfRange) {
  // As a multicast slave the constructor reads nothing, so the values checked below are the
  // object's own defaults and not the preset's shutter 3, quarter scan and knee table.
  mDevice.SetMulticastSlave(true);
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  EXPECT_EQ(lCamera.SetShutterValue(10), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid shutter value, must be between 0 and 9");
  // Scan modes have the value of the letter sent after SMD, from A (0x41) to D. 0x45 and 0x40 are
  // the nearest values outside that range.
  EXPECT_EQ(lCamera.SetScanMode(static_cast<TbPulnixTM4000::ScanMode>(0x45)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid scan mode");
  EXPECT_EQ(lCamera.SetScanMode(static_cast<TbPulnixTM4000::ScanMode>(0x40)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetLookUpTableMode(static_cast<TbPulnixTM4000::LookUpTableMode>(3)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid LUT mode");
  UCHAR lShutter = 99;
  TbPulnixTM4000::ScanMode lScan{};
  TbPulnixTM4000::LookUpTableMode lTable{};
  lCamera.GetShutterValue(lShutter);
  lCamera.GetScanMode(lScan);
  lCamera.GetLookUpTableMode(lTable);
  // Still the defaults: a refused setter leaves the stored value as it was.
  EXPECT_EQ(lShutter, 0);
  EXPECT_EQ(lScan, TbPulnixTM4000::SM_FULL);
  EXPECT_EQ(lTable, TbPulnixTM4000::LUT_LINEAR);
  // The by-name accessors reach the same setters; other names go to the base.
  EXPECT_EQ(lCamera.SetParameter(TbString("shutter_value"), UCHAR{12}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("knee_y2"), UCHAR{77}), 0u);
  UCHAR lByte = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("knee_y2"), lByte), 0u);
  EXPECT_EQ(lByte, 77);
  EXPECT_EQ(lCamera.GetParameter(TbString("scan_mode"), lByte), 0u);
  EXPECT_EQ(lByte, 0x41);
  // The qualified call goes straight to the base class, so the test requires the same answer as
  // the base gives without fixing which code that is.
  EXPECT_EQ(lCamera.SetParameter(TbString("no_such_setting"), UCHAR{1}),
            lCamera.TbCameraLink::SetParameter(TbString("no_such_setting"), UCHAR{1}));
  bool lFlag = true;
  EXPECT_EQ(lCamera.GetParameter(TbString("negative_lut"), lFlag), 0u);
  EXPECT_FALSE(lFlag);
}

// On a multicast slave nothing travels: the defaults hold, the update and the page send
// nothing. The look-up program is still loaded where the device has one.
TEST_F(PulnixTM4000Test, MulticastSlaveNeverTalksToTheCamera) {
  mDevice.SetMulticastSlave(true);
  TbPulnixTM4000 lCamera(&mGrabber, mName, mLimits);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  // Even with true nothing may be sent. The check that follows looks at the raw bytes received, so
  // a partial command would show too.
  EXPECT_EQ(lCamera.LocalUpdate(true), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  SHORT lGain = -1;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 0);
}

// Built on the base fixture directly, without PresetState, so the camera model answers with its
// own start values. They appear in the update below as MSH=0, MGA=100 and VRA=040.
class PulnixTM4000OneTapTest : public PulnixCameraTest<OneTapCamera> {};

// A one-tap model never asks or sets channel B and configures its video output once; its
// tap quantity is its own (one).
TEST_F(PulnixTM4000OneTapTest, NoChannelB) {
  TbPulnixTM4000 lCamera(&mGrabber, TbString("Pulnix TM-1405GE (8-Bit)"), PulnixGELimits(8, false, 1, 1392, 1040));
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"VDOC", "MGA?", "VRA?", "ABL?", "ACL?", "SHR?", "LUT?", "SMD?"}));
  UCHAR lTaps = 0;
  EXPECT_EQ(lCamera.GetTapQuantity(lTaps), 0u);
  EXPECT_EQ(lTaps, 1);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // Three commands fewer than with two taps: VDOC, MGB and VRB are missing. The linear table is
  // sent as LINR in the place where the knee table has KNEE.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"MSH=0", "MGA=100", "VRA=040", "TPTN0", "SLUT0", "LINR", "SMDA"}));

  // Its page shows channel B disabled and applies without an error left behind.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    // The handler is registered first and runs while ShowDialog has the sheet open. A failing
    // ASSERT in it leaves just the lambda, so the sheet would then not be closed by Ok.
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(TbPulnixTM4000Page::IDC_GAIN_B));
    EXPECT_FALSE(lPage.IsEnabled(TbPulnixTM4000Page::IDC_OFFSET_B));
    EXPECT_TRUE(lPage.IsEnabled(TbPulnixTM4000Page::IDC_GAIN_A));
    ASSERT_TRUE(lPage.Type(TbPulnixTM4000Page::IDC_GAIN_A, "300"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Read from the camera model and not from lCamera, so it shows that Ok sent the gain out. The
  // page takes decimal input: 300 typed is 300 in the camera.
  EXPECT_EQ(mPeer.GetState().mGain[0], 300);
}

}  // namespace

// The TM-6710CL against its camera model: the configuration read as the wire brings it, the
// setters that send at once and keep a value only when the camera took it, and the doubled
// grabber window.
#include "PulnixTestSupport.h"
#include "TbGrabberParameters.h"
#include "TbParameterAccess.h"
#include "TbPulnixTM6710.h"
#include "VidletPulnixTM6710Model.h"

namespace {

using tbhardware::VidletPulnixTM6710Model;
using tbhardware::VidletSerialFault;
using Commands = std::vector<std::string>;

class PulnixTM6710Test : public PulnixCameraTest<VidletPulnixTM6710Model> {
 protected:
  void SetUp() override {
    PulnixCameraTest::SetUp();
    // The configuration 1020304050607080E3050000.
    const int lNumbers[12] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0xE3, 0x05, 0x00, 0x00};
    for (size_t lAt = 0; lAt < 12; ++lAt) mPeer.Preset(lAt + 1, lNumbers[lAt]);
  }
  TbCameraLimits mLimits = PulnixTM6710Limits();
};

void ExpectConfiguration(const TbPulnixTM6710& aCamera) {
  SHORT lValue = 0;
  const std::pair<USHORT, SHORT> lGains[] = {{1, 0x10}, {2, 0x20}, {3, 0x30}};
  for (const auto& lGain : lGains) {
    aCamera.GetGain(lGain.first, lValue);
    EXPECT_EQ(lValue, lGain.second) << "gain " << lGain.first;
  }
  const std::pair<USHORT, SHORT> lOffsets[] = {{1, 0x40}, {2, 0x50}, {3, 0x70}};
  for (const auto& lOffset : lOffsets) {
    aCamera.GetOffset(lOffset.first, lValue);
    EXPECT_EQ(lValue, lOffset.second) << "offset " << lOffset.first;
  }
  bool lFlag = false;
  aCamera.GetHalfClock(lFlag);
  EXPECT_TRUE(lFlag);
  aCamera.GetAsyncSyncOut(lFlag);
  EXPECT_TRUE(lFlag);
  aCamera.GetAsyncShutterMode(lFlag);
  EXPECT_TRUE(lFlag);
  TbPulnixTM6710::ScanMode lScan{};
  aCamera.GetScanMode(lScan);
  EXPECT_EQ(lScan, TbPulnixTM6710::SCAN_TWO_ROW_BINNING);
  UCHAR lShutter = 0;
  aCamera.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 5);
}

TEST_F(PulnixTM6710Test, ConstructorReadsTheConfiguration) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(), Commands{"RR"});
  ExpectConfiguration(lCamera);
  bool lFlag = false;
  EXPECT_EQ(lCamera.GetParameter(TbString("async_sync_out"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
}

// A reply in pieces, further apart than one read, is joined before it is checked.
TEST_F(PulnixTM6710Test, ConfigurationInPieces) {
  mPeer.AddFault(VidletSerialFault::On(":RR").Split({3, 9, 6}, 30));
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ExpectConfiguration(lCamera);
}

// Replies that do not read: a missing end, a short payload, a payload larger than the buffer
// (which is not written past its end), silence.
TEST_F(PulnixTM6710Test, ConfigurationThatDoesNotRead) {
  const std::string lHead = std::string(":") + '\x06' + "RR";
  const struct {
    std::string mReply;
    const char* mText;
  } lCases[] = {{lHead + "1020304050607080E305", "Invalid Response from camera in ReadConfig"},
                {":\x15RR\r", "Invalid Response from camera in ReadConfig"},
                {lHead + "1020304050607080E305\r", "Invalid response from camera in ReadConfig"},
                {lHead + "1020304050607080E3050G00\r", "Invalid response from camera in ReadConfig"}};
  for (const auto& lCase : lCases) {
    mPeer.ClearFaults();
    mPeer.AddFault(VidletSerialFault::On(":RR").ReplyWith(lCase.mReply));
    TbPulnixTM6710 lCamera(&mGrabber, mLimits);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR) << lCase.mReply;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText) << lCase.mReply;
  }
  mPeer.ClearFaults();
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  char lBuffer[16];
  std::fill(std::begin(lBuffer), std::end(lBuffer), '#');
  ULONG lSize = 10;
  EXPECT_EQ(lCamera.ReadConfig(lBuffer, lSize), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Configuration reply too long in ReadConfig");
  EXPECT_EQ(lSize, 10u);
  EXPECT_EQ(std::string(lBuffer, sizeof lBuffer), std::string(16, '#'));
  char lWhole[24];
  lSize = sizeof lWhole;
  EXPECT_EQ(lCamera.ReadConfig(lWhole, lSize), 0u);
  EXPECT_EQ(std::string(lWhole, lSize), "1020304050607080E3050000");

  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  TbPulnixTM6710 lSilent(&mGrabber, mLimits);
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
}

// Each setter sends its command at once; a value the camera did not take is not kept.
TEST_F(PulnixTM6710Test, SettersSendAndKeepOnlyWhatTheCameraTook) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.SetGain(2, 0x3C), 0u);
  const ULONG lChannelZero = lCamera.SetGain(0, 7);  // no such standard parameter: nothing sent
  EXPECT_EQ(lChannelZero, lCamera.GetErrorInfo(nullptr));
  EXPECT_EQ(lCamera.SetOffset(3, 0xFF), 0u);
  EXPECT_EQ(lCamera.SetShutterValue(4), 0u);  // asynchronous mode from the camera
  EXPECT_EQ(lCamera.SetAsyncShutterMode(false), 0u);
  EXPECT_EQ(lCamera.SetHalfClock(false), 0u);
  EXPECT_EQ(lCamera.SetScanMode(TbPulnixTM6710::SCAN_200_LINES), 0u);
  EXPECT_EQ(lCamera.SetAsyncSyncOut(false), 0u);
  EXPECT_EQ(lCamera.SetShutterValue(10), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid shutter value, must be from 0 to 9");
  EXPECT_EQ(lCamera.SetScanMode(static_cast<TbPulnixTM6710::ScanMode>(4)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid scan mode");
  EXPECT_EQ(lCamera.SetGain(1, 256), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"GA3C", "VTFF", "SA4", "SM4", "C0", "N1", "O0"}));
  EXPECT_EQ(mPeer.Number(2), 0x3C);
  EXPECT_EQ(mPeer.Number(9), 0x40);
  EXPECT_EQ(mPeer.Number(10), 4);

  // Refusals: a NACK, a short answer, silence. Nothing is kept.
  const struct {
    VidletSerialFault mFault;
    ULONG mCode;
    const char* mText;
  } lCases[] = {{VidletSerialFault::On(":GA").ReplyWith(std::string(":\x15\r")), TB_RESULT_NETWORK_ERROR,
                 "NACK from camera in SetGain"},
                {VidletSerialFault::On(":GA").ReplyWith(std::string(":\x06")), TB_RESULT_NETWORK_ERROR,
                 "Invalid Response from camera in SetGain"},
                {VidletSerialFault::On(":GA").NoAnswer(), TB_RESULT_TIMEOUT, "No answer from the serial port"}};
  for (const auto& lCase : lCases) {
    mPeer.ClearFaults();
    mPeer.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.SetGain(2, 0x11), lCase.mCode) << lCase.mText;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    SHORT lGain = 0;
    lCamera.GetGain(2, lGain);
    EXPECT_EQ(lGain, 0x3C) << lCase.mText;
  }
  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On(":C").Refuse());
  EXPECT_EQ(lCamera.SetHalfClock(true), TB_RESULT_NETWORK_ERROR);
  bool lHalfClock = true;
  lCamera.GetHalfClock(lHalfClock);
  EXPECT_FALSE(lHalfClock);
  mPeer.AddFault(VidletSerialFault::On(":SA").Refuse());
  EXPECT_EQ(lCamera.SetAsyncShutterMode(true), TB_RESULT_NETWORK_ERROR);
  bool lAsync = true;
  lCamera.GetAsyncShutterMode(lAsync);
  EXPECT_FALSE(lAsync);
  // The by-name setters send too.
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.SetParameter(TbString("scan_mode"), UCHAR{2}), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("async_sync_out"), true), 0u);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"N2", "O1"}));
}

// A full update sends everything and returns the first failure; a plain one sends nothing.
TEST_F(PulnixTM6710Test, UpdateSendsEverySettingOnlyWhenAsked) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  ASSERT_EQ(lCamera.LocalUpdate(true), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"GM10", "VA40", "GA20", "VB50", "GB30", "VT70", "SA5", "C1", "N3", "O1"}));
  EXPECT_EQ(mPeer.Number(9), 0xE3);  // the camera holds what it held

  // A refused command does not keep the others from the camera; its failure is returned, also
  // for a shutter value the camera reported above 9.
  mPeer.ClearReceived();
  mPeer.AddFault(VidletSerialFault::On(":VB").Refuse());
  mPeer.AddFault(VidletSerialFault::On(":GB").Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(true), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "NACK from camera in SetOffset");
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"GM10", "VA40", "GA20", "VB50", "GB30", "VT70", "SA5", "C1", "N3", "O1"}));
  mPeer.ClearFaults();
  mPeer.Preset(10, 12);
  TbPulnixTM6710 lOdd(&mGrabber, mLimits);
  mPeer.ClearReceived();
  EXPECT_EQ(lOdd.LocalUpdate(true), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mPeer.GetCommands().size(), 9u);
  mPeer.AddFault(VidletSerialFault::On(":VB").Refuse());
  EXPECT_EQ(lCamera.UpdateToCamera(true), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
}

// A camera whose configuration could not be read may hold anything: its next update is a full
// one, so a camera still silent fails it and one that answers again gets every setting.
TEST_F(PulnixTM6710Test, UpdateAfterAFailedReadSendsEverything) {
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  ASSERT_NE(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_NE(lCamera.UpdateToCamera(false), 0u);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands().size(), 10u);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// A grabber narrower than the doubled window: the base update fails.
class TbNarrowGrabber : public TbGrabber {
 public:
  explicit TbNarrowGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) {
    SetParameterRange(TB_GRABBER_SIZE_X, LONGLONG{1}, LONGLONG{640});
  }
};

// The grabber takes twice the width and X offset and half the height and Y offset, rounded up;
// the camera's own settings are as they were afterwards, also when the base update fails.
TEST_F(PulnixTM6710Test, GrabberWindowIsDoubledAndRestored) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  ASSERT_EQ(lCamera.SetSizeY(479), 0u);
  ASSERT_EQ(lCamera.SetOffsetX(10), 0u);
  ASSERT_EQ(lCamera.SetOffsetY(5), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_SIZE_X), 1280u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_SIZE_Y), 240u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 20u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_Y), 3u);
  USHORT lValue = 0;
  lCamera.GetSizeX(lValue);
  EXPECT_EQ(lValue, 640);
  lCamera.GetSizeY(lValue);
  EXPECT_EQ(lValue, 479);
  lCamera.GetOffsetX(lValue);
  EXPECT_EQ(lValue, 10);
  lCamera.GetOffsetY(lValue);
  EXPECT_EQ(lValue, 5);
  EXPECT_EQ(lCamera.GetLimits().mMaxSizeX, 640u);
  EXPECT_EQ(lCamera.SetSizeX(641), TB_RESULT_INVALID_ARGUMENT);

  TbNarrowGrabber lNarrow(mDevice);
  TbPulnixTM6710 lOther(&lNarrow, mLimits);
  ASSERT_EQ(lOther.SetOffsetX(10), 0u);
  const ULONG lResult = lOther.UpdateToCamera(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, lOther.GetErrorInfo(nullptr));
  lOther.GetSizeX(lValue);
  EXPECT_EQ(lValue, 640);
  lOther.GetOffsetX(lValue);
  EXPECT_EQ(lValue, 10);
}

// A full update to a camera that answers nothing ends after the first command, where a refused
// command lets the others through.
TEST_F(PulnixTM6710Test, SilentCameraEndsTheUpdate) {
  TbPulnixTM6710 lCamera(&mGrabber, mLimits);
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(true), TB_RESULT_TIMEOUT);
  EXPECT_EQ(mPeer.GetCommands().size(), 1u);
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(true), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands().size(), 10u);
}

}  // namespace

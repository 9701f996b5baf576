// The 4000m against its camera model: its form checked against the camera's, the reading, the
// update command by command with the offsets reaching the camera, the read-backs without drift.
#include "AdimecTestSupport.h"
#include "TbAdimec4000.h"
#include "TbParameterAccess.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletAdimecCamera;
using tbhardware::VidletSerialFault;

// Watches both ends of the serial exchange: getters show what the camera object holds, and the
// model shows which commands came and which values it kept. The constructor does the reading, so a
// test presets the model first and builds the object afterwards. Values given to the setters reach
// the model with an update. The constructor's queries are recorded too, so the checks on an
// update's commands empty the record first.
class Adimec4000Test : public AdimecCameraTest {
 protected:
  Adimec4000Test() : AdimecCameraTest(VidletAdimecCamera::Kind::M4000) {}
  // The taps pick the form through the limits. The model's "MO" must suit them before the call, 0
  // or 1 for one tap and 4 or 5 for two, or the new object carries an error.
  TbAdimec4000 Make(UCHAR aTaps) { return TbAdimec4000(&mGrabber, TbAdimec4000::Limits(aTaps)); }
};

// The base update fails: the grabber takes lines of 10 pixels at most.
class TbNarrowGrabber : public TbGrabber {
 public:
  explicit TbNarrowGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) {
    SetParameterRange(TB_GRABBER_SIZE_X, LONGLONG{0}, LONGLONG{10});
  }
};

TEST_F(Adimec4000Test, ReadsTheCamera) {
  mCamera.Preset("MO", {5});
  mCamera.Preset("GA", {4});
  mCamera.Preset("AG", {-100});
  mCamera.Preset("BL", {30, 31});
  mCamera.Preset("EP", {0});
  mCamera.Preset("DPE", {0});
  mCamera.Preset("FM", {8, 996, 1});
  mCamera.Preset("OS", {1});
  mCamera.Preset("FP", {1000});
  mCamera.Preset("IT", {2998});
  mCamera.Preset("MI", {1});
  mCamera.Preset("OR", {10});
  TbAdimec4000 lCamera = Make(2);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // The mode is asked once ahead of the regular reading and once as part of it. The list fixes the
  // order too, so a query added to the reading needs its place here.
  EXPECT_EQ(TakeCommands(), (Commands{"@MO?", "@MO?", "@GA?", "@AG?", "@BL?", "@EP?", "@DPE?", "@FM?", "@OS?", "@FP?",
                                      "@IT?", "@MI?", "@OR?"}));
  ULONG lValue = 0;
  double lRate = 0.0;
  SHORT lLevel = 0;
  USHORT lShort = 0;
  bool lFlag = true;
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 2u);
  lCamera.GetGain(TbAdimec4000::sDigitalGain, lLevel);
  EXPECT_EQ(lLevel, 4);
  lCamera.GetGain(TbAdimec4000::sAnalogGain, lLevel);
  EXPECT_EQ(lLevel, -100);
  lCamera.GetOffset(TbAdimec4000::sBlackLevelRight, lLevel);
  EXPECT_EQ(lLevel, 31);
  EXPECT_EQ(lCamera.GetParameter(TbString("CC1 Polarity"), lFlag), 0u);
  EXPECT_FALSE(lFlag);
  lFlag = true;
  EXPECT_EQ(lCamera.GetParameter(TbString("Pixel Correction"), lFlag), 0u);
  EXPECT_FALSE(lFlag);
  lCamera.GetOffsetY(lShort);
  EXPECT_EQ(lShort, 8);
  lCamera.GetSizeY(lShort);
  EXPECT_EQ(lShort, 996);
  lCamera.GetBinningY(lShort);
  EXPECT_EQ(lShort, 2);
  lCamera.GetSizeX(lShort);
  // The width comes from "OS": 1 turns the overscan columns on and gives 2108 instead of 2048.
  // "FM" carries offset Y, the height and the binning flag, where 1 stands for binning 2.
  EXPECT_EQ(lShort, 2108);
  lCamera.GetFrameRate(lRate);
  EXPECT_DOUBLE_EQ(lRate, 50.0);
  lCamera.GetExposureTime(lValue);
  // Two taps count in 20 µs with a fixed 50 µs on top: 2998 * 20 + 50 = 60010 µs.
  EXPECT_EQ(lValue, 2998u * 20 + 50);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, TbPixelTypeID::GRAYSCALE_10);
}

// The camera's mode tells its form; the first mode query may fail unnoticed.
TEST_F(Adimec4000Test, ChecksTheFormAgainstTheCamera) {
  const struct {
    UCHAR mTaps;
    int mMode;
    bool mAccepted;
  } lCases[] = {{1, 0, true}, {1, 1, true}, {1, 4, false}, {1, 5, false}, {2, 4, true}, {2, 5, true}, {2, 0, false}, {2, 1, false}};
  for (const auto& lCase : lCases) {
    mCamera.Preset("MO", {lCase.mMode});
    TbAdimec4000 lCamera = Make(lCase.mTaps);
    if (lCase.mAccepted) {
      EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    } else {
      EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR) << int{lCase.mTaps} << "/" << lCase.mMode;
      EXPECT_EQ(ErrorText(lCamera),
                "Unexpected response from camera!  Verify that you choose the right camera for the attached camera!");
    }
  }
  mCamera.Preset("MO", {4});
  // The fault is used up by the first of the two mode queries; the second gets 4, which suits two
  // taps, so no error remains.
  mCamera.AddFault(VidletSerialFault::On("@MO?").NoAnswer().Times(1));
  TbAdimec4000 lLate = Make(2);
  EXPECT_EQ(lLate.GetErrorInfo(nullptr), 0u) << ErrorText(lLate);
}

// Offsets reach the camera in "@FM"; the grabber sees 0 during the base update only, and the
// offsets come back whatever it gave.
TEST_F(Adimec4000Test, OffsetsReachTheCamera) {
  TbNarrowGrabber lNarrow(mDevice);
  for (TbGrabber* lGrabber : {&mGrabber, static_cast<TbGrabber*>(&lNarrow)}) {
    TbAdimec4000 lCamera(lGrabber, TbAdimec4000::Limits(2));
    ASSERT_EQ(lCamera.SetOffsetY(100), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(12), 0u);
    ASSERT_EQ(lCamera.SetSizeY(900), 0u);
    const ULONG lResult = lCamera.UpdateToCamera(false);
    // Success has to coincide with the ordinary grabber: the narrow one must fail, and the offset
    // checks below hold for both.
    EXPECT_EQ(lResult == 0u, lGrabber == &mGrabber) << ErrorText(lCamera);
    EXPECT_EQ(mCamera.Values("FM"), (std::vector<int>{100, 900, 0}));
    USHORT lOffset = 0;
    lCamera.GetOffsetY(lOffset);
    EXPECT_EQ(lOffset, 100);
    lCamera.GetOffsetX(lOffset);
    EXPECT_EQ(lOffset, 12);
    if (lGrabber == &mGrabber) {
      EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_Y), 0u);
    }
  }
}

TEST_F(Adimec4000Test, UpdateSendsEverySettingInOrder) {
  mCamera.Preset("MO", {0});
  TbAdimec4000 lCamera = Make(1);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SetBlackLevel(33), 0u);
  // With one tap a count is 40 µs, so (120000 - 50) / 40 = 2998.75 is cut to 2998 for "@IT", and
  // the read-back makes 2998 * 40 + 50 = 119970 of it.
  ASSERT_EQ(lCamera.SetExposureTime(120000), 0u);
  ASSERT_EQ(lCamera.SetSizeX(2049), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("Pixel Correction"), true), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (Commands{"@BL33;0", "@GA1", "@EP1", "@FM0;2048;0", "@FP4000", "@FP?", "@IT2998", "@IT?",
                                      "@MI0", "@MO0", "@OP4;0", "@OR8", "@OS1", "@DPE1"}));
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 119970u);  // what the camera's count stands for
  // A refusal ends the update; the read-backs never do.
  mCamera.AddFault(VidletSerialFault::On("@FP?").Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  mCamera.AddFault(VidletSerialFault::On("@MI").Refuse());
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  // In a full update "@MO0", "@OP4;0" and the rest would follow, so "@MI0" as the last command
  // shows that the refusal stopped it.
  EXPECT_EQ(TakeCommands().back(), "@MI0");
  // A pixel type the library does not know is refused, not followed.
  mCamera.ClearFaults();
  // The setter takes the value and the check comes with the update, so a caller has to look at the
  // update's result too.
  ASSERT_EQ(lCamera.SetPixelType(0x1234567), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Pixel Type");
}

// Frame period and integration time go out, come back and go out again unchanged.
TEST_F(Adimec4000Test, ReadBacksDoNotDrift) {
  const struct {
    UCHAR mTaps;
    int mPeriod;
    int mIntegration;
  } lCases[] = {{2, 7, 5}, {2, 1000, 2998}, {1, 3, 1}, {1, 4000, 4000}, {2, 4000, 4000}};
  for (const auto& lCase : lCases) {
    mCamera.Preset("MO", {lCase.mTaps == 2 ? 4 : 0});
    mCamera.Preset("FP", {lCase.mPeriod});
    mCamera.Preset("IT", {lCase.mIntegration});
    TbAdimec4000 lCamera = Make(lCase.mTaps);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // An update reads both counts back, and the next round sends what the object holds after that.
    // A count lost in either direction of the conversion would add up over the rounds.
    for (int lRound = 0; lRound < 3; ++lRound) {
      ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
      EXPECT_EQ(mCamera.Values("FP"), std::vector<int>{lCase.mPeriod}) << lCase.mPeriod << " round " << lRound;
      EXPECT_EQ(mCamera.Values("IT"), std::vector<int>{lCase.mIntegration}) << lCase.mIntegration;
    }
  }
  // Two taps at 50 frames per second: 1000 counts of 20 µs.
  mCamera.Preset("MO", {4});
  TbAdimec4000 lCamera = Make(2);
  ASSERT_EQ(lCamera.SetFrameRate(50.0), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.Values("FP"), std::vector<int>{1000});
}

// The limits follow from 1 to 4000 counts, 40 µs each with one tap and 20 µs with two. Exposures
// add 50 µs: one tap spans 1 * 40 + 50 = 90 to 4000 * 40 + 50 = 160050. The lowest rate for one
// tap is 1 / (4000 * 40 µs) = 6.25, the highest for two is 1 / 20 µs = 50000.
TEST_F(Adimec4000Test, LimitsFollowTheTaps) {
  const TbCameraLimits lOne = TbAdimec4000::Limits(1);
  const TbCameraLimits lTwo = TbAdimec4000::Limits(2);
  EXPECT_EQ(lOne.mMinExposureTime, 90u);
  EXPECT_EQ(lOne.mMaxExposureTime, 160050u);
  EXPECT_EQ(lTwo.mMinExposureTime, 70u);
  EXPECT_EQ(lTwo.mMaxExposureTime, 80050u);
  EXPECT_DOUBLE_EQ(lOne.mMinFrameRate, 6.25);
  EXPECT_DOUBLE_EQ(lTwo.mMaxFrameRate, 50000.0);
  EXPECT_EQ(lOne.mMaxBlackLevel, 4095u);
  EXPECT_EQ(lTwo.mMaxBlackLevel, 0u);
  mDevice.SetMulticastSlave(true);
  // The device must be marked as slave before the object is built, since the constructor would
  // otherwise query the camera. Reading and update then report success without sending a command.
  TbAdimec4000 lSlave = Make(2);
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

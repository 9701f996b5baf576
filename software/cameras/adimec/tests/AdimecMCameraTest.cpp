// The 1000m and 2000m against their camera models: reading, the conversions without drift,
// the update command by command, the setters' ranges and the identification.
#include "AdimecTestSupport.h"
#include "TbAdimecMCamera.h"
#include "TbResultCodes.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

// Compares what the camera objects hold with what the model receives and keeps. The second
// constructor argument picks the Dual form (true) or the Single form, which decides on the analog
// gain, the mode numbers and, for the 2000m, the time base. The model keeps its values from one
// object to the next, so what one object's update writes is what the next constructor reads;
// several tests build on that. The static conversions are tested apart, without a camera.
class Adimec1000mTest : public AdimecCameraTest {};
class Adimec2000mTest : public AdimecCameraTest {
 protected:
  Adimec2000mTest() : AdimecCameraTest(true) {}
};

TEST_F(Adimec1000mTest, ReadsTheCamera) {
  mCamera.Preset("MO", {5});
  mCamera.Preset("GA", {4});
  mCamera.Preset("BL", {30, 31});
  mCamera.Preset("EP", {0});
  mCamera.Preset("FM", {8, 996, 1});
  mCamera.Preset("AG", {-100});
  mCamera.Preset("FP", {2000});
  mCamera.Preset("IT", {1234});
  mCamera.Preset("MI", {1});
  mCamera.Preset("OR", {10});
  TbAdimec1000m lCamera(&mGrabber, true);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // "@AG?" belongs to the Dual form; the Single form asks the other ten. The identification comes
  // last, after the settings.
  EXPECT_EQ(TakeCommands(), (Commands{"@MO?", "@GA?", "@BL?", "@EP?", "@FM?", "@AG?", "@FP?", "@IT?", "@MI?",
                                      "@OR?", "@ID?"}));
  ULONG lValue = 0;
  double lFrameRate = 0;
  SHORT lGain = 0;
  USHORT lShort = 0;
  bool lFlag = true;
  LONGLONG lPixelType = 0;
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 2u);
  // The channels mix three commands: 1 is the analog gain "AG", 2 the digital gain "GA", 3 and 4
  // the two values of "BL".
  const SHORT lGains[] = {-100, 4, 30, 31};
  for (USHORT lChannel = 1; lChannel <= 4; ++lChannel) {
    lCamera.GetGain(lChannel, lGain);
    EXPECT_EQ(lGain, lGains[lChannel - 1]) << lChannel;
  }
  lCamera.GetCC1Polarity(lFlag);
  EXPECT_FALSE(lFlag);
  lCamera.GetOffsetY(lShort);
  EXPECT_EQ(lShort, 8);
  lCamera.TbCameraInterface::GetOffsetY(lShort);
  EXPECT_EQ(lShort, 0);
  lCamera.GetSizeY(lShort);
  EXPECT_EQ(lShort, 996);
  lCamera.GetBinningY(lShort);
  EXPECT_EQ(lShort, 2);
  lCamera.GetFrameRate(lFrameRate);
  EXPECT_DOUBLE_EQ(lFrameRate, 50.0);
  lCamera.GetExposureTime(lValue);
  // 1234 counts of 10 µs are 12340 µs, held here in nanoseconds. TbAdimec4000 holds its exposure
  // in microseconds, so values cannot be carried from one to the other.
  EXPECT_EQ(lValue, 12340000u);
  lCamera.GetImageFlip(lFlag);
  EXPECT_TRUE(lFlag);
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10002);
  TbString lText;
  lCamera.GetVendor(lText);
  EXPECT_STREQ(lText.c_str_ascii(), "Adimec");
  lCamera.GetCameraModel(lText);
  EXPECT_STREQ(lText.c_str_ascii(), "Adimec-1000m/D");
  lCamera.GetSerialNumber(lText);
  EXPECT_STREQ(lText.c_str_ascii(), "1000-0017");
}

// The mode answer: odd is external sync, even free running, beyond 0..6 the reading stops.
TEST_F(Adimec1000mTest, ModeAnswers) {
  // Answers 7 and -1 end the reading after the one mode query, without an error, and the object
  // stays at free running.
  const struct {
    int mAnswer;
    ULONG mMode;
    size_t mQueries;
  } lCases[] = {{5, 2, 10}, {4, 0, 10}, {1, 2, 10}, {0, 0, 10}, {7, 0, 1}, {-1, 0, 1}};
  for (const auto& lCase : lCases) {
    mCamera.Preset("MO", {lCase.mAnswer});
    // 8 differs from the 1 an unread object holds, so the gain shows whether the reading went past
    // the mode.
    mCamera.Preset("GA", {8});
    TbAdimec1000m lCamera(&mGrabber, false);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << lCase.mAnswer << ErrorText(lCamera);
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mAnswer;
    EXPECT_EQ(TakeCommands().size(), lCase.mQueries) << lCase.mAnswer;
    SHORT lGain = 0;
    lCamera.GetGain(2, lGain);
    EXPECT_EQ(lGain, lCase.mQueries > 1 ? 8 : 1) << lCase.mAnswer;
  }
}

// The first failing query ends the reading with its error; a 10-bit answer takes one flag.
TEST_F(Adimec1000mTest, ReadingStopsAtAFailure) {
  mCamera.AddFault(VidletSerialFault::On("@EP?").Refuse());
  TbAdimec1000m lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "TbAdimec1000m (@EP?\r): Invalid response from camera");
  EXPECT_EQ(TakeCommands(), (Commands{"@MO?", "@GA?", "@BL?", "@EP?"}));
  mCamera.ClearFaults();
  mCamera.Preset("OR", {9});
  TbAdimec1000m lOdd(&mGrabber, false);
  EXPECT_EQ(ErrorText(lOdd), "Invalid image resolution from camera");
  mCamera.ClearReceived();

  // Eight bits ignore both flags. With ten bits normalized wins over packed: both set give
  // 0x110002, packed alone 0x410002, neither 0x10002.
  const struct {
    int mBits;
    bool mNormalized;
    bool mPacked;
    LONGLONG mPixelType;
  } lCases[] = {{8, true, true, 0x10001}, {10, true, true, 0x110002}, {10, false, true, 0x410002},
                {10, false, false, 0x10002}};
  for (const auto& lCase : lCases) {
    mCamera.Preset("OR", {lCase.mBits});
    // The flags have to be on the grabber before the object is built, because the pixel type is
    // chosen while the constructor reads "OR".
    mGrabber.SetParameter(TB_GRABBER_NORMALIZED, lCase.mNormalized, false);
    mGrabber.SetParameter(TB_GRABBER_PACKED, lCase.mPacked, false);
    TbAdimec1000m lCamera2(&mGrabber, false);
    LONGLONG lPixelType = 0;
    lCamera2.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType) << lCase.mBits << lCase.mNormalized << lCase.mPacked;
    EXPECT_TRUE(lCamera2.GetLimits().HasPixelType(lPixelType, 1)) << std::hex << lPixelType;
  }
}

TEST(AdimecConversionTest, FramePeriodRoundTripsExactly) {
  for (ULONG lTimeBase : {10u, 20u}) {
    // The rate is a double, so the way back can land just beside a whole number: 3 counts of 10 µs
    // make 33333.33 frames per second, and cutting a 2.999 would lose a count. FramePeriodOf has
    // to return the exact count for each period here.
    for (ULONG lPeriod = 1; lPeriod <= 200000; ++lPeriod) {
      const double lFrameRate = TbAdimecMCamera::FrameRateOf(lPeriod, lTimeBase);
      ASSERT_EQ(TbAdimecMCamera::FramePeriodOf(lFrameRate, lTimeBase), lPeriod) << lTimeBase;
    }
    for (ULONG lUnits : {1u, 100u, 4000u, 123457u}) {
      // The largest case is 123457 * 20 * 1000 = 2469140000 ns, which fits an unsigned 32-bit
      // value but not a signed one, so the conversions must not pass through a signed 32-bit type.
      const ULONG lExposure = TbAdimecMCamera::ExposureOf(lUnits, lTimeBase);
      EXPECT_EQ(TbAdimecMCamera::IntegrationTimeOf(lExposure, lTimeBase), lUnits);
    }
  }
  EXPECT_EQ(TbAdimecMCamera::FramePeriodOf(25.0, 10), 4000u);
  EXPECT_EQ(TbAdimecMCamera::ExposureOf(100, 20), 2000000u);
  EXPECT_EQ(TbAdimecMCamera::ExposureOf(100, 10), 1000000u);
}

// Read and written back, the camera's settings come back unchanged, time after time.
TEST_F(Adimec2000mTest, RoundTripsWithoutDrift) {
  const int lCounts[][2] = {{3, 1}, {4001, 1000}, {33333, 3999}, {49999, 4000}};
  for (const auto& lCount : lCounts) {
    const int lPeriod = lCount[0];
    mCamera.Preset("FP", {lPeriod});
    mCamera.Preset("IT", {lCount[1]});
    mCamera.Preset("FM", {10, 900, 0});
    mCamera.Preset("MO", {1});
    const std::vector<int> lBefore[] = {mCamera.Values("FP"), mCamera.Values("IT"), mCamera.Values("FM"),
                                        mCamera.Values("BL"), mCamera.Values("GA"), mCamera.Values("EP")};
    for (int lRound = 0; lRound < 3; ++lRound) {
      // A new object has just the model to learn from, so each round reads what the one before
      // wrote, and a rounding error would add up.
      TbAdimec2000m lCamera(&mGrabber, false);
      ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
      ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    }
    const std::vector<int> lAfter[] = {mCamera.Values("FP"), mCamera.Values("IT"), mCamera.Values("FM"),
                                       mCamera.Values("BL"), mCamera.Values("GA"), mCamera.Values("EP")};
    // 6 is the number of entries in lBefore and lAfter, which list the same commands in the same
    // order. A command added to one needs the other and this bound changed as well.
    for (size_t lAt = 0; lAt < 6; ++lAt) EXPECT_EQ(lAfter[lAt], lBefore[lAt]) << lPeriod << " " << lAt;
    EXPECT_EQ(mCamera.Values("MO"), std::vector<int>{1});
  }
}

TEST_F(Adimec1000mTest, UpdateSendsEverySetting) {
  TbAdimec1000m lCamera(&mGrabber, true);
  ASSERT_EQ(lCamera.SetGain(1, -5), 0u);
  ASSERT_EQ(lCamera.SetGain(2, 2), 0u);
  ASSERT_EQ(lCamera.SetGain(3, 40), 0u);
  ASSERT_EQ(lCamera.SetGain(4, 41), 0u);
  ASSERT_EQ(lCamera.SetCC1Polarity(false), 0u);
  ASSERT_EQ(lCamera.SetOffsetY(100), 0u);
  ASSERT_EQ(lCamera.SetSizeY(800), 0u);
  ASSERT_EQ(lCamera.SetBinningY(1), 0u);
  ASSERT_EQ(lCamera.SetFrameRate(25.0), 0u);
  // 10000000 ns are 10 ms, sent as 1000 counts of 10 µs; the 25 frames per second above are 40 ms,
  // sent as 4000.
  ASSERT_EQ(lCamera.SetExposureTime(10000000), 0u);
  ASSERT_EQ(lCamera.SetImageFlip(true), 0u);
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(1), 0u);
  ASSERT_EQ(lCamera.SetPixelType(0x410002), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // Channels 3 and 4 share one "@BL", and mode 2 goes out as 5 because the form is Dual; the
  // Single form uses 0 and 1. The mode is the one setting asked back here, while the 4000m asks
  // back the period and the integration time.
  EXPECT_EQ(TakeCommands(), (Commands{"@AG-5", "@GA2", "@BL40;41", "@EP0", "@FM100;800;0", "@FP4000", "@IT1000", "@MI1",
                                      "@MO5", "@MO?", "@OP4;1", "@OR10", "@OS0"}));
  EXPECT_EQ(mCamera.Values("FM"), (std::vector<int>{100, 800, 0}));
  // The Single form has no analog gain and sends the single-tap modes; it read what the first
  // camera wrote.
  TbAdimec1000m lSingle(&mGrabber, false);
  ASSERT_EQ(lSingle.SetSynchronizationMode(0), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lSingle.LocalUpdate(false), 0u);
  const Commands lCommands = TakeCommands();
  // The 2 was never set on this object: its constructor read it from the model. It comes first
  // because the Single form sends no "@AG".
  EXPECT_EQ(lCommands.front(), "@GA2");
  EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "@MO0"), lCommands.end());
  // The first refused command ends the update with its text.
  mCamera.AddFault(VidletSerialFault::On("@EP").Refuse());
  EXPECT_EQ(lSingle.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lSingle), "LocalUpdate (@EP0\r): Invalid response from camera");
  // The refused "@EP0" is still recorded, but "@FM" and what follows are not sent. Nothing is sent
  // to undo the commands before it, so a failed update can leave the camera partly changed.
  EXPECT_EQ(TakeCommands(), (Commands{"@GA2", "@BL40;41", "@EP0"}));
}

// The 2000m counts in 20 µs in its Single form, in 10 µs in its Dual form; "@OS1" above 1920.
TEST_F(Adimec2000mTest, TimeBasesAndWidths) {
  const struct {
    bool mDual;
    int mIntegration;
    ULONG mExposure;
  } lCases[] = {{false, 100, 2000000}, {true, 100, 1000000}};
  for (const auto& lCase : lCases) {
    mCamera.Preset("IT", {lCase.mIntegration});
    Sleep(100);
    auto lCamera = std::make_unique<TbAdimec2000m>(&mGrabber, lCase.mDual);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    ULONG lExposure = 0;
    lCamera->GetExposureTime(lExposure);
    EXPECT_EQ(lExposure, lCase.mExposure) << lCase.mDual;
    mCamera.ClearReceived();
    ASSERT_EQ(lCamera->LocalUpdate(false), 0u);
    const Commands lCommands = TakeCommands();
    // The same 100 has to go out whichever time base turned it into an exposure, so reading and
    // writing must use the base of the same form.
    EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "@IT" + std::to_string(lCase.mIntegration)),
              lCommands.end());
  }
  TbAdimec2000m lSingle(&mGrabber, false);
  ASSERT_EQ(lSingle.SetSizeX(1924), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lSingle.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeCommands().back(), "@OS1");
  // 1920 itself still counts as the normal width. Using the same object shows that an update also
  // switches "@OS" back off.
  ASSERT_EQ(lSingle.SetSizeX(1920), 0u);
  ASSERT_EQ(lSingle.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeCommands().back(), "@OS0");
}

TEST_F(Adimec1000mTest, SettersRefuseOutOfRange) {
  TbAdimec1000m lCamera(&mGrabber, true);
  // Analog gain refuses -2048 as well as 2048, though 2047 is accepted below. Digital gain takes
  // four powers of two, and the black levels run from 0 to 4095.
  const struct {
    USHORT mChannel;
    SHORT mValue;
    const char* mText;
  } lCases[] = {{1, -2048, "Invalid analog gain value"},
                {1, 2048, "Invalid analog gain value"},
                {2, 3, "Invalid digital gain value, must be 1, 2, 4 or 8"},
                {2, 0, "Invalid digital gain value, must be 1, 2, 4 or 8"},
                {3, 4096, "Invalid black level value"},
                {4, -1, "Invalid black level value"}};
  for (const auto& lCase : lCases) {
    // A refused value must leave the old one in place, or the next update would send it.
    SHORT lBefore = 0;
    lCamera.GetGain(lCase.mChannel, lBefore);
    EXPECT_EQ(lCamera.SetGain(lCase.mChannel, lCase.mValue), TB_RESULT_INVALID_ARGUMENT) << lCase.mValue;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    SHORT lAfter = 0;
    lCamera.GetGain(lCase.mChannel, lAfter);
    EXPECT_EQ(lAfter, lBefore);
  }
  EXPECT_EQ(lCamera.SetGain(1, 2047), 0u);
  EXPECT_EQ(lCamera.SetGain(2, 8), 0u);
  EXPECT_EQ(lCamera.SetGain(4, 4095), 0u);
  EXPECT_EQ(lCamera.SetOffsetY(1001), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid windowing offset Y");
  EXPECT_EQ(lCamera.SetOffsetY(500), 0u);
  USHORT lOffset = 0;
  lCamera.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 500);
  lCamera.TbCameraInterface::GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 0);
  // "cc1_polarity" by name reaches the member; other names the repository.
  EXPECT_EQ(lCamera.SetParameter(TbString("cc1_polarity"), false), 0u);
  // Starts as the opposite of the expected value, so a getter that leaves it untouched is noticed.
  bool lPolarity = true;
  EXPECT_EQ(lCamera.GetParameter(TbString("cc1_polarity"), lPolarity), 0u);
  EXPECT_FALSE(lPolarity);
  bool lFlip = true;
  EXPECT_EQ(lCamera.GetParameter(TbString("ImageFlip"), lFlip), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("no such"), lFlip), TB_RESULT_NOT_FOUND);
}

TEST_F(Adimec1000mTest, ResetAndMulticastSlave) {
  TbAdimec1000m lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  // This second device shares the model with mDevice, so a command from the slave would land in
  // the record checked below.
  tbhardware::VidletDeviceDouble lDevice(mCamera);
  lDevice.SetMulticastSlave(true);
  TbGrabber lGrabber(lDevice, false, 0);
  mCamera.ClearReceived();
  TbAdimec1000m lSlave(&lGrabber, true);
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  USHORT lSizeY = 0;
  lSlave.GetSizeY(lSizeY);
  // With nothing read, the height is the 1004 lines the object starts with.
  EXPECT_EQ(lSizeY, 1004);
}

}  // namespace

// The A102K and A202K against their camera models: reading the camera, the conversions, the
// update byte for byte and back without drift, offsets, identification and multicast slaves.
#include <map>

#include "BaslerTestSupport.h"
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"
#include "TbBaslerCam.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

class BaslerA202KTest : public BaslerCameraTest {
 protected:
  TbBaslerA202K Make() { return TbBaslerA202K(&mGrabber, TbBaslerA202KLimits(), sKeyBaslerA202K); }
};

class BaslerA102KTest : public BaslerCameraTest {
 protected:
  BaslerA102KTest() : BaslerCameraTest(false) {}
};

TEST_F(BaslerA202KTest, ReadsTheCamera) {
  mCamera.Preset(0xC0, TbBaslerCam::DUAL_8_BIT);
  mCamera.Preset(0xA0, TbBaslerCam::EX_SYNC_PROGRAMMABLE);
  mCamera.Preset(0xA6, 20000);
  mCamera.Preset(0xA7, 1833);
  mCamera.Preset(0xA9, 8);
  mCamera.Preset(0xA8, 4);
  mCamera.Preset(0xAB, 996);
  mCamera.Preset(0xAA, 802);
  mCamera.Preset(0xA3, 1);
  mCamera.Preset(0x80, 300);
  mCamera.Preset(0x82, 310);
  mCamera.Preset(0x81, 20);
  mCamera.Preset(0x83, 21);
  mCamera.Preset(0xA1, 2);
  mCamera.Preset(0xC1, 1);
  TbBaslerA202K lCamera(&mGrabber, TbBaslerA202KLimits(), sKeyBaslerA202K);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  LONGLONG lPixelType = 0;
  ULONG lValue = 0;
  double lFrameRate = 0;
  USHORT lShort = 0;
  SHORT lGain = 0;
  bool lFlip = false;
  UCHAR lTaps = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10001);
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 3u);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 20000u);
  lCamera.GetFrameRate(lFrameRate);
  EXPECT_DOUBLE_EQ(lFrameRate, 1000000.0 / 21833);
  lCamera.GetOffsetX(lShort);
  EXPECT_EQ(lShort, 8);
  lCamera.GetOffsetY(lShort);
  EXPECT_EQ(lShort, 4);
  lCamera.TbCameraInterface::GetOffsetX(lShort);
  EXPECT_EQ(lShort, 0);  // the grabber's window starts at the camera's
  lCamera.GetSizeX(lShort);
  EXPECT_EQ(lShort, 996);
  lCamera.GetSizeY(lShort);
  EXPECT_EQ(lShort, 800);
  lCamera.GetBinningX(lShort);
  EXPECT_EQ(lShort, 2);
  lCamera.GetBinningY(lShort);
  EXPECT_EQ(lShort, 1);
  const SHORT lExpected[][2] = {{300, 20}, {310, 21}};
  for (USHORT lChannel = 1; lChannel <= 2; ++lChannel) {
    lCamera.GetGain(lChannel, lGain);
    EXPECT_EQ(lGain, lExpected[lChannel - 1][0]);
    lCamera.GetOffset(lChannel, lGain);
    EXPECT_EQ(lGain, lExpected[lChannel - 1][1]);
  }
  lCamera.GetTestPattern(lShort);
  EXPECT_EQ(lShort, 2);
  lCamera.GetImageFlip(lFlip);
  EXPECT_TRUE(lFlip);
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lTaps, 2);
}

// A 10-bit mode takes the grabber's normalised form first, else its packed form.
TEST_F(BaslerA202KTest, TenBitModesFollowTheGrabber) {
  const struct {
    bool mNormalized;
    bool mPacked;
    LONGLONG mPixelType;
  } lCases[] = {{false, false, 0x10002}, {true, false, 0x110002}, {false, true, 0x410002}, {true, true, 0x110002}};
  mCamera.Preset(0xC0, TbBaslerCam::DUAL_10_BIT);
  for (const auto& lCase : lCases) {
    mGrabber.SetParameter(TB_GRABBER_NORMALIZED, lCase.mNormalized, false);
    mGrabber.SetParameter(TB_GRABBER_PACKED, lCase.mPacked, false);
    TbBaslerA202K lCamera = Make();
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType) << lCase.mNormalized << lCase.mPacked;
  }
}

TEST(BaslerConversionTest, TimerTwo) {
  const struct {
    double mFrameRate;
    ULONG mExposure;
    ULONG mTimer2;
  } lCases[] = {{0.0298, 6, 16777215}, {48.0, 20000, 833}, {48.0, 20830, 35}, {25.0, 20000, 20000},
                {1000000.0 / 20833, 20000, 833}, {0.0, 100, 16777215}};
  for (const auto& lCase : lCases) {
    EXPECT_EQ(TbBaslerA202K::Timer2Of(lCase.mFrameRate, lCase.mExposure), lCase.mTimer2) << lCase.mFrameRate;
  }
}

// The height goes up to a multiple of 4 within the sensor; a height read back is a multiple
// of 4 within the sensor, and a camera that reports 0 lines gives 4, not 65532.
TEST(BaslerConversionTest, AreaOfInterestHeight) {
  const struct {
    USHORT mSizeY;
    ULONG mMaximum;
    USHORT mHeight;
  } lWrites[] = {{1000, 1003, 1000}, {1003, 1003, 1000}, {1001, 1040, 1004}, {1040, 1040, 1040}, {1, 1003, 4},
                 {998, 1003, 1000}};
  for (const auto& lCase : lWrites) {
    EXPECT_EQ(TbBaslerA202K::AOIHeightOfSizeY(lCase.mSizeY, lCase.mMaximum), lCase.mHeight) << lCase.mSizeY;
  }
  const struct {
    USHORT mHeight;
    ULONG mMaximum;
    USHORT mSizeY;
  } lReads[] = {{1000, 1003, 1000}, {1004, 1003, 1000}, {0, 1003, 4}, {1040, 1040, 1040}, {1042, 1040, 1040},
                {65534, 1003, 1000}};
  for (const auto& lCase : lReads) {
    EXPECT_EQ(TbBaslerA202K::SizeYOfAOIHeight(lCase.mHeight, lCase.mMaximum), lCase.mSizeY) << lCase.mHeight;
  }
}

// What the camera holds comes back unchanged after reading it and writing it back.
TEST_F(BaslerA202KTest, RoundTripsWithoutDrift) {
  const ULONG lPeriods[][2] = {{20000, 1834}, {6, 16777209}, {20000, 13333}, {10001, 23333}, {333, 77777}};
  for (const auto& lPeriod : lPeriods) {
    mCamera.Preset(0xA6, lPeriod[0]);
    mCamera.Preset(0xA7, lPeriod[1]);
    mCamera.Preset(0xAA, 1002);
    mCamera.Preset(0xA9, 12);
    mCamera.Preset(0x81, 33);
    const UCHAR lIDs[] = {0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xC0, 0xC1, 0x80, 0x81, 0x82, 0x83};
    std::map<UCHAR, long long> lBefore;
    for (UCHAR lID : lIDs) lBefore[lID] = mCamera.Value(lID);
    TbBaslerA202K lCamera = Make();
    for (int lRound = 0; lRound < 3; ++lRound) {
      ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
      TbBaslerA202K lAgain = Make();
      ASSERT_EQ(lAgain.LocalUpdate(false), 0u);
    }
    for (UCHAR lID : lIDs) {
      EXPECT_EQ(mCamera.Value(lID), lBefore[lID]) << std::hex << int{lID} << " " << lPeriod[0] << "/" << lPeriod[1];
    }
  }
}

// Every size Y the A202K offers is covered by the area of interest it sends, which the camera
// can take: the grabber never waits for lines the camera does not send.
TEST_F(BaslerA202KTest, SizeYAndAreaOfInterestAgreeForEveryHeight) {
  const TbCameraLimits& lLimits = TbBaslerA202KLimits();
  constexpr ULONG LARGEST_AOI = 1000;
  for (ULONG lSizeY = lLimits.mMinSizeY; lSizeY <= lLimits.mMaxSizeY; ++lSizeY) {
    const USHORT lHeight = TbBaslerA202K::AOIHeightOfSizeY(static_cast<USHORT>(lSizeY), lLimits.mMaxSizeY);
    ASSERT_GE(lHeight, lSizeY);
    ASSERT_LE(lHeight, LARGEST_AOI);
    ASSERT_EQ(lHeight % 4, 0);
  }
  TbBaslerA202K lCamera = Make();
  EXPECT_EQ(lCamera.SetSizeY(LARGEST_AOI + 1), TB_RESULT_INVALID_ARGUMENT);
  mDevice.SetConnected(false);
  for (USHORT lSizeY : {1, 997, 999, 1000}) {
    ASSERT_EQ(lCamera.SetSizeY(lSizeY), 0u);
    ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
    const long long lCameraLines = mCamera.Value(0xAA) - 2;
    EXPECT_GE(lCameraLines, lSizeY);
    EXPECT_LE(lCameraLines, LARGEST_AOI);
  }
}

// The update's commands in their order, each frame as the camera heard it.
TEST_F(BaslerA202KTest, UpdateSendsEverySetting) {
  TbBaslerA202K lCamera = Make();
  ASSERT_EQ(lCamera.SetPixelType(0x10002), 0u);
  ASSERT_EQ(lCamera.SetSynchronizationMode(2), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(1000), 0u);
  ASSERT_EQ(lCamera.SetFrameRate(25.0), 0u);
  ASSERT_EQ(lCamera.SetSizeX(640), 0u);
  ASSERT_EQ(lCamera.SetSizeY(1000), 0u);
  ASSERT_EQ(lCamera.SetOffsetX(16), 0u);
  ASSERT_EQ(lCamera.SetOffsetY(2), 0u);
  ASSERT_EQ(lCamera.SetBinningX(2), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 0x123), 0u);
  ASSERT_EQ(lCamera.SetGain(2, 0x124), 0u);
  ASSERT_EQ(lCamera.SetOffset(1, 5), 0u);
  ASSERT_EQ(lCamera.SetOffset(2, 6), 0u);
  ASSERT_EQ(lCamera.SetDigitalShift(1), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(3), 0u);
  ASSERT_EQ(lCamera.SetImageFlip(true), 0u);
  mCamera.ClearReceived();
  // The grabber's own share stays off the device double, which has no registers.
  mDevice.SetConnected(false);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  using F = tbhardware::VidletBaslerCamera;
  const std::vector<VidletBytes> lExpected = {
      F::Frame(0xC0, {TbBaslerCam::DUAL_10_BIT}), F::Frame(0xA0, {TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED}),
      F::Frame(0xA6, {0xE8, 0x03, 0x00}),  // 1000 µs
      F::Frame(0xA7, {0x58, 0x98, 0x00}),  // 40000 - 1000 = 39000 µs
      F::Frame(0xAB, {0x80, 0x02}),        // 640
      F::Frame(0xAA, {0xEA, 0x03}),        // 1000 lines, 1002 on the wire
      F::Frame(0xA9, {16, 0}),           F::Frame(0xA8, {2, 0}),
      F::Frame(0xA3, {1}),               F::Frame(0xA4, {0}),
      F::Frame(0x80, {0x23, 0x01}),      F::Frame(0x82, {0x24, 0x01}),
      F::Frame(0x81, {5, 0}),            F::Frame(0x83, {6, 0}),
      F::Frame(0xA5, {1}),               F::Frame(0xA1, {3}),
      F::Frame(0xC1, {1})};
  const std::vector<VidletBytes> lFrames = mCamera.GetFrames();
  ASSERT_EQ(lFrames.size(), lExpected.size());
  for (size_t lAt = 0; lAt < lExpected.size(); ++lAt) EXPECT_EQ(lFrames[lAt], lExpected[lAt]) << lAt;
  // The grabber's window starts where the camera's does.
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 0u);
}

TEST_F(BaslerA202KTest, UpdateFailures) {
  TbBaslerA202K lCamera = Make();
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0xA6}).Refuse());
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mCamera.GetFrames().size(), 3u);  // the first refused command ends the update
  // Modes 1 and 4 have no exposure control: nothing for it is sent, the rest is.
  mCamera.ClearFaults();
  lCamera.GetLimits().mSupportedSyncModes[1] = 1;
  ASSERT_EQ(lCamera.SetSynchronizationMode(1), 0u);
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  for (const VidletBytes& lFrame : mCamera.GetFrames()) EXPECT_NE(lFrame[1], 0xA0);
  // A pixel type the library does not know.
  ASSERT_EQ(lCamera.SetPixelType(0x1234567), 0u);
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Pixel Type");
  EXPECT_TRUE(mCamera.GetFrames().empty());
}

TEST_F(BaslerA202KTest, OffsetsStayInTheCameraObject) {
  TbBaslerA202K lCamera = Make();
  EXPECT_EQ(lCamera.SetOffsetX(1001), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid horizontal offset, must be between 0 and 1000.");
  EXPECT_EQ(lCamera.SetOffsetY(1003), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid vertical offset, must be between 0 and 1002.");
  USHORT lOffset = 9;
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 0);
  EXPECT_EQ(lCamera.SetOffsetX(1000), 0u);
  EXPECT_EQ(lCamera.SetOffsetY(1002), 0u);
  lCamera.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 1002);
  lCamera.TbCameraInterface::GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 0);
}

TEST_F(BaslerA202KTest, IdentificationAndReset) {
  TbBaslerA202K lCamera = Make();
  TbString lText;
  ASSERT_EQ(lCamera.GetVendor(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "Basler");
  ASSERT_EQ(lCamera.GetCameraModel(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "A202k");
  ASSERT_EQ(lCamera.GetProductID(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "A202K-CL-1");
  ASSERT_EQ(lCamera.GetSerialNumber(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "20230001");
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(mCamera.CountResets(), 1u);
}

// A multicast slave never talks to its camera.
TEST_F(BaslerA202KTest, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbBaslerA202K lCamera = Make();
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  TbString lText;
  EXPECT_EQ(lCamera.GetVendor(lText), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lCamera.ResetCamera(), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  UCHAR lTaps = 0;
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lTaps, 2);
}

// A camera that does not answer leaves the defaults and no error.
TEST_F(BaslerA102KTest, SilentCameraLeavesTheDefaults) {
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{}).NoAnswer());
  TbBaslerA202K lCamera(&mGrabber, TbBaslerA102KLimits(), sKeyBaslerA102K);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  UCHAR lTaps = 0;
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lTaps, 1);
  // The A102K's second channel registers are not there: its update writes one gain, one offset.
  mCamera.ClearFaults();
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  size_t lGains = 0;
  for (const VidletBytes& lFrame : mCamera.GetFrames()) {
    if (lFrame[1] >= 0x80 && lFrame[1] <= 0x86) ++lGains;
    EXPECT_NE(lFrame[1], 0x82);
  }
  EXPECT_EQ(lGains, 2u);
}

// A camera that answers nothing: the constructor's reading stops after the first unanswered
// read instead of asking for every register.
TEST_F(BaslerA202KTest, SilentCameraIsAskedOnce) {
  mCamera.AddFault(tbhardware::VidletSerialFault::On(VidletBytes{}).NoAnswer());
  mCamera.ClearReceived();
  TbBaslerA202K lCamera = Make();
  EXPECT_EQ(mCamera.GetFrames().size(), 1u);
  mCamera.ClearFaults();
  mCamera.ClearReceived();
  mDevice.SetConnected(false);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_GT(mCamera.GetFrames().size(), 1u);
}

// The camera's answer time swept from a few ms to past the 500 ms wait: every register is read
// at each delay; answers after the wait leave the defaults.
TEST_F(BaslerA202KTest, ConstructorAtEveryAnswerDelay) {
  mCamera.Preset(0xAB, 996);
  for (ULONG lDelayMs : {1u, 10u, 30u, 80u, 250u, 450u}) {
    SCOPED_TRACE(lDelayMs);
    mCamera.SetAnswerDelay(lDelayMs);
    TbBaslerA202K lCamera = Make();
    USHORT lSizeX = 0;
    lCamera.GetSizeX(lSizeX);
    EXPECT_EQ(lSizeX, 996);
  }
  mCamera.SetAnswerDelay(800);
  TbBaslerA202K lLate = Make();
  USHORT lSizeX = 0;
  lLate.GetSizeX(lSizeX);
  EXPECT_EQ(lSizeX, 1004);  // the whole image
}

}  // namespace

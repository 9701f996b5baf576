// The L100K family and the L301KC against their camera models: timers in sixteenths of a µs at
// their limits, round trips without drift, the offset X hidden from the grabber, the L301KC's
// pixel types, its element in XML and its read-back after the update.
#include <unistd.h>

#include <cmath>
#include <map>

#include "BaslerTestSupport.h"
#include "TbBaslerCam.h"
#include "TbBaslerL100K.h"
#include "TbBaslerL301KC.h"
#include "TbBaslerL301KCKeys.h"
#include "TbParameterAccess.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using tbhardware::VidletBaslerCamera;
using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;
using ID = TbPixelTypeID;

// The base update fails: the grabber takes lines of 10 pixels at most.
class TbNarrowGrabber : public TbGrabber {
 public:
  // Narrows the range of the horizontal size after the base constructor has set the grabber up. A
  // camera with a wider image then fails in the part of its update that concerns the grabber,
  // while its serial link goes on working.
  explicit TbNarrowGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) {
    SetParameterRange(TB_GRABBER_SIZE_X, LONGLONG{0}, LONGLONG{10});
  }
};

class BaslerL100KTest : public BaslerCameraTest {
 protected:
  BaslerL100KTest() : BaslerCameraTest(VidletBaslerCamera::Kind::L100K, 2048) {}
  // Gives a new object whose constructor reads the model's registers as they are at that moment.
  // Presets therefore have to be made before the call, and a second call shows what an earlier
  // object wrote.
  TbBaslerL100K Make(bool aL104K = false) {
    return TbBaslerL100K(&mGrabber, TbBaslerL100K::Limits(true, aL104K), TbString("Basler L101K 2K"));
  }
};

class BaslerL301KCTest : public BaslerCameraTest {
 protected:
  BaslerL301KCTest() : BaslerCameraTest(VidletBaslerCamera::Kind::L301KC) {}
};

TEST_F(BaslerL100KTest, ReadsTheCamera) {
  mCamera.Preset(0xC0, TbBaslerCam::DUAL_10_BIT);
  mCamera.Preset(0xA0, TbBaslerCam::FREE_RUN_EDGE_CONTROLLED);
  // The first timer is the exposure and the second the rest of the line period. 1600 / 16 = 100 µs
  // and 14400 / 16 = 900 µs make a period of 1000 µs, hence 1000 lines per second.
  mCamera.Preset(0xA6, 1600);
  mCamera.Preset(0xA7, 14400);
  mCamera.Preset(0xA9, 10);
  mCamera.Preset(0xAB, 1500);
  // The even pixels have the higher ID of each pair: gain 0x82 and offset 0x86, against 0x80 and
  // 0x84 for the odd ones. Four different values show up any mix-up.
  mCamera.Preset(0x82, 500);
  mCamera.Preset(0x80, 510);
  mCamera.Preset(0x86, 20);
  mCamera.Preset(0x84, 21);
  mCamera.Preset(0xA5, 2);
  mCamera.Preset(0xA1, 1);
  TbBaslerL100K lCamera = Make();
  // The constructor has no result to return, so a failed read of the camera would show only here.
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  LONGLONG lPixelType = 0;
  UCHAR lTaps = 0;
  ULONG lValue = 0;
  double lRate = 0.0;
  SHORT lLevel = 0;
  USHORT lShort = 0;
  lCamera.GetPixelType(lPixelType);
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lPixelType, 0x10002);
  EXPECT_EQ(lTaps, 2);
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 1u);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 100u);
  lCamera.GetFrameRate(lRate);
  EXPECT_DOUBLE_EQ(lRate, 1000.0);
  lCamera.GetOffsetX(lShort);
  EXPECT_EQ(lShort, 10);
  lCamera.GetGain(1, lLevel);
  EXPECT_EQ(lLevel, 500);  // the even pixels
  lCamera.GetGain(2, lLevel);
  EXPECT_EQ(lLevel, 510);
  lCamera.GetOffset(1, lLevel);
  EXPECT_EQ(lLevel, 20);
  lCamera.GetOffset(2, lLevel);
  EXPECT_EQ(lLevel, 21);
  // A 60 MHz mode is none of this camera's: the pixel type and taps stay.
  mCamera.Preset(0xC0, TbBaslerCam::SINGLE_60MHZ_8_BIT);
  TbBaslerL100K lOther = Make();
  lOther.GetPixelType(lPixelType);
  // The variable still held 0x10002 from the first camera, so 0x10001 really comes from the new
  // object.
  EXPECT_EQ(lPixelType, 0x10001);
}

// Exposure and line period in sixteenths of a µs, at and beyond what the 24-bit timers hold.
TEST_F(BaslerL100KTest, TimersAtTheirLimits) {
  TbBaslerL100K lCamera = Make();
  // A 24-bit timer ends at 16777215. 1048575 µs * 16 = 16777200 still fits, while 1048576 µs would
  // need 16777216 and is refused. A zero in mTimer2 stands for a value worked out in the loop. At
  // 400000 lines per second the period is 2.5 µs, shorter than the exposure, so the rest goes to
  // its minimum of 32.
  const struct {
    ULONG mExposure;
    double mRate;
    ULONG mResult;
    long long mTimer1;
    long long mTimer2;
  } lCases[] = {
      {100, 1000.0, 0, 1600, 14400},
      {100, 400000.0, 0, 1600, 32},          // the rest raised to 2 µs
      {1048575, 3.14, 0, 16777200, 32},        // the timer's longest whole µs
      {1048576, 3.14, TB_RESULT_INVALID_ARGUMENT, 16777200, 32},
      {1, 3.14, 0, 16, 0},                     // the longest line period
  };
  for (const auto& lCase : lCases) {
    // A refused exposure keeps the one before. The update still goes ahead, and the fourth row
    // therefore expects the first timer of the third.
    EXPECT_EQ(lCamera.SetExposureTime(lCase.mExposure), lCase.mResult) << lCase.mExposure;
    ASSERT_EQ(lCamera.SetFrameRate(lCase.mRate), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mCamera.Value(0xA6), lCase.mTimer1) << lCase.mExposure;
    // The longest period is not a whole number of µs: 1000000 / 3.14 is about 318471.34, less 1 µs
    // of exposure, times 16, which rounds to 5095525.
    const long long lTimer2 = lCase.mTimer2 != 0 ? lCase.mTimer2 : std::llround((1000000.0 / 3.14 - 1.0) * 16);
    EXPECT_EQ(mCamera.Value(0xA7), lTimer2) << lCase.mExposure << "/" << lCase.mRate;
  }
}

TEST_F(BaslerL100KTest, RoundTripsWithoutDrift) {
  // Exposure is kept in whole µs, so 1601 and 17 cannot come back exactly. 16777215 is the most a
  // timer holds.
  const ULONG lTimers[][2] = {{1600, 14400}, {1601, 14403}, {16777215, 16777215}, {17, 33}};
  for (const auto& lTimer : lTimers) {
    mCamera.Preset(0xA6, lTimer[0]);
    mCamera.Preset(0xA7, lTimer[1]);
    TbBaslerL100K lFirst = Make();
    ASSERT_EQ(lFirst.LocalUpdate(false), 0u);
    std::map<UCHAR, long long> lAfter;
    // The reference is taken after the first update and not from the presets, because that update
    // may round a timer. From then on nothing may move.
    for (UCHAR lID : {0xA0, 0xA1, 0xA5, 0xA6, 0xA7, 0xA9, 0xAB, 0xC0, 0x80, 0x82, 0x84, 0x86}) lAfter[lID] = mCamera.Value(lID);
    for (int lRound = 0; lRound < 3; ++lRound) {
      // Each round reads what the round before wrote, so even a rounding error of one sixteenth
      // would build up and show.
      TbBaslerL100K lAgain = Make();
      ASSERT_EQ(lAgain.LocalUpdate(false), 0u);
    }
    for (const auto& lValue : lAfter) {
      EXPECT_EQ(mCamera.Value(lValue.first), lValue.second) << std::hex << int{lValue.first} << std::dec << " " << lTimer[0];
    }
  }
}

TEST_F(BaslerL100KTest, OffsetXIsTheCamerasDuringTheBaseUpdate) {
  TbNarrowGrabber lNarrow(mDevice);
  // Both list entries need the same pointer type for the loop to compile, hence the cast of the
  // derived grabber.
  for (TbGrabber* lGrabber : {&mGrabber, static_cast<TbGrabber*>(&lNarrow)}) {
    TbBaslerL100K lCamera(lGrabber, TbBaslerL100K::Limits(true, false), TbString("Basler L101K 2K"));
    // 1024 is far beyond the narrow grabber's limit of 10, so the update has to fail with that
    // grabber and succeed with the other.
    ASSERT_EQ(lCamera.SetSizeX(1024), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(10), 0u);
    const ULONG lResult = lCamera.UpdateToCamera(false);
    EXPECT_EQ(lResult == 0u, lGrabber == &mGrabber) << ErrorText(lCamera);
    USHORT lOffset = 0;
    lCamera.GetOffsetX(lOffset);
    // The offset is hidden from the grabber during the base update and has to be back afterwards,
    // on the failing path as well. Otherwise the caller would lose the setting through an error
    // that has nothing to do with it.
    EXPECT_EQ(lOffset, 10);
    EXPECT_EQ(mCamera.Value(0xA9), 10);
    if (lGrabber == &mGrabber) {
      // The camera already cuts the line at offset 10. If the grabber had the offset too, it would
      // be applied twice.
      EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 0u);
    }
  }
}

// Every pixel format with the taps the camera sends it with, and no other.
TEST_F(BaslerL301KCTest, SupportsItsPixelTypes) {
  TbBaslerL301KC lCamera(&mGrabber);
  // The type alone does not decide. RGB_8_LINE goes with one or two taps, but ten bits per colour
  // need RGB_10_LINE with one tap and RGBX_10_LINE with two. The last row is a number that is no
  // known type.
  const struct {
    LONGLONG mType;
    UCHAR mTaps;
    bool mSupported;
  } lCases[] = {{ID::RGB_24, 1, true},       {ID::RGB_24, 2, false},      {ID::RGB_8_LINE, 1, true},
                {ID::RGB_8_LINE, 2, true},   {ID::RGB_10_LINE, 1, true},  {ID::RGB_10_LINE, 2, false},
                {ID::RGBX_10_LINE, 2, true}, {ID::RGBX_10_LINE, 1, false}, {ID::GRAYSCALE_8, 1, false},
                {ID::BAYER_RGB_8, 1, false}, {ID::RGB_12_LINE, 1, false}, {0x1234567, 1, false}};
  for (const auto& lCase : lCases) {
    EXPECT_EQ(lCamera.SupportsPixelType(lCase.mType, lCase.mTaps), lCase.mSupported)
        << std::hex << lCase.mType << " " << int{lCase.mTaps};
  }
  // Each of the camera's video modes gives a pixel type the camera supports.
  const struct {
    TbBaslerCam::VideoDataOutputMode mMode;
    LONGLONG mType;
    UCHAR mTaps;
  } lModes[] = {{TbBaslerCam::SINGLE_20MHZ_8_BIT_RGB, ID::RGB_24, 1},
                {TbBaslerCam::SINGLE_60MHZ_8_BIT, ID::RGB_8_LINE, 1},
                {TbBaslerCam::DUAL_40MHZ_8_BIT, ID::RGB_8_LINE, 2},
                {TbBaslerCam::SINGLE_60MHZ_10_BIT, ID::RGB_10_LINE, 1},
                {TbBaslerCam::DUAL_40MHZ_10_BIT, ID::RGBX_10_LINE, 2}};
  for (const auto& lMode : lModes) {
    mCamera.Preset(0xC0, lMode.mMode);
    // Built inside the loop, after the preset, because the mode is turned into pixel type and taps
    // when the constructor reads the camera.
    TbBaslerL301KC lRead(&mGrabber);
    LONGLONG lType = 0;
    UCHAR lTaps = 0;
    lRead.GetPixelType(lType);
    lRead.GetTapQuantity(lTaps);
    EXPECT_EQ(lType, lMode.mType) << int{lMode.mMode};
    EXPECT_EQ(lTaps, lMode.mTaps) << int{lMode.mMode};
    EXPECT_TRUE(lRead.SupportsPixelType(lType, lTaps)) << int{lMode.mMode};
    // Wipes the mode in the model, so that the value found below can only have come from the
    // update and not from the preset.
    mCamera.Preset(0xC0, 0);
    ASSERT_EQ(lRead.LocalUpdate(false), 0u) << ErrorText(lRead);
    EXPECT_EQ(mCamera.Value(0xC0), lMode.mMode);
  }
}

TEST_F(BaslerL301KCTest, ReadsTheCameraAndTheTimers) {
  mCamera.Preset(0xA6, 16000);
  // Both timers hold 16000 / 16 = 1000 µs. The period is their sum, 2000 µs, and the rate
  // therefore 500 and not 1000 lines per second.
  mCamera.Preset(0xA7, 16000);
  mCamera.Preset(0x80, 50);
  mCamera.Preset(0x81, 500);
  mCamera.Preset(0x84, 0);
  mCamera.Preset(0xAD, 16);
  mCamera.Preset(0xAE, 1);
  mCamera.Preset(0xA0, TbBaslerCam::EX_SYNC_EDGE_CONTROLLED);
  TbBaslerL301KC lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ULONG lValue = 0;
  double lRate = 0.0;
  SHORT lLevel = 0;
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 1000u);
  lCamera.GetFrameRate(lRate);
  EXPECT_DOUBLE_EQ(lRate, 500.0);
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 4u);
  lCamera.GetGain(1, lLevel);
  EXPECT_EQ(lLevel, 96);  // below the smallest gain: raised to it
  lCamera.GetGain(2, lLevel);
  EXPECT_EQ(lLevel, 500);
  lCamera.GetOffset(1, lLevel);
  EXPECT_EQ(lLevel, 0);
  UCHAR lByte = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("spatial_correction_delay"), lByte), 0u);
  EXPECT_EQ(lByte, 16);
  EXPECT_EQ(lCamera.GetParameter(TbString("spatial_correction_starting_line"), lByte), 0u);
  EXPECT_EQ(lByte, 1);
  EXPECT_EQ(lCamera.SetSpatialCorrectionDelay(17), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid spatial correction delay");
  // Setting by name has to run into the same range check, and leave the same kind of error text,
  // as the setter does. The valid lines end below 2.
  EXPECT_EQ(lCamera.SetParameter(TbString("spatial_correction_starting_line"), UCHAR{2}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid spatial correction starting line");
}

// Timers at the limits; the read-back after the update holds the line rate within the limits
// and never fails an update that reached the camera.
TEST_F(BaslerL301KCTest, UpdateAndReadBack) {
  TbBaslerL301KC lCamera(&mGrabber);
  // The rest is the period less the exposure, between 35 µs and the timer's longest whole µs. Row
  // one has 1000 - 1000 = 0, raised to 35 * 16 = 560, which makes the real period 1035 µs. In the
  // last row the rest would be over 32 seconds and is held to 16777200, so two timers of 1048575
  // µs set the rate, about 0.477 lines per second.
  const struct {
    ULONG mExposure;
    double mRate;
    long long mTimer1;
    long long mTimer2;
    ULONG mExposureAfter;
    double mRateAfter;
  } lCases[] = {
      {1000, 1000.0, 16000, 560, 1000, 1000000.0 / 1035.0},  // no rest: raised to 35 µs
      {100, 100.0, 1600, 16 * 9900, 100, 100.0},
      {2, 15151.0, 32, 16 * 64, 2, 15151.0},  // 66 µs, a hair beyond the limit: held to it
      {1048575, 0.0298, 16777200, 16777200, 1048575, 1000000.0 / (1048575.0 * 2)},
  };
  for (const auto& lCase : lCases) {
    ASSERT_EQ(lCamera.SetExposureTime(lCase.mExposure), 0u) << lCase.mExposure;
    ASSERT_EQ(lCamera.SetFrameRate(lCase.mRate), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mCamera.Value(0xA6), lCase.mTimer1) << lCase.mExposure;
    EXPECT_EQ(mCamera.Value(0xA7), lCase.mTimer2) << lCase.mExposure;
    ULONG lExposure = 0;
    double lRate = 0.0;
    // These values are no longer the ones set above: the update has read the timers back and
    // replaced them with what the camera really does.
    lCamera.GetExposureTime(lExposure);
    lCamera.GetFrameRate(lRate);
    EXPECT_EQ(lExposure, lCase.mExposureAfter);
    EXPECT_NEAR(lRate, lCase.mRateAfter, 1e-9 * lCase.mRateAfter) << lCase.mExposure;
  }
  EXPECT_EQ(lCamera.SetExposureTime(1048576), TB_RESULT_INVALID_ARGUMENT);
  // A read-back that fails leaves the values and the update's success.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0xA7, 0x83}).NoAnswer());
  // The fault matches length byte 0x83, the read of the second timer. The write of the same timer
  // has 0x03 there and still reaches the camera, so only the read-back fails.
  ASSERT_EQ(lCamera.SetFrameRate(200.0), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_DOUBLE_EQ(lRate, 200.0);
  // A pixel type the library does not know.
  ASSERT_EQ(lCamera.SetPixelType(0x1234567), 0u);
  // The setter takes the unknown type without complaint, and the update is what refuses it.
  // Clearing the record first lets the last check show that the refusal comes before anything is
  // sent, so the camera is not left half set.
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Pixel Type");
  EXPECT_TRUE(mCamera.GetFrames().empty());
}

// The same rule as for the L100K: with a width of 1000 the narrow grabber makes the update fail,
// and offset 40 still has to be in the object and in the camera.
TEST_F(BaslerL301KCTest, OffsetXComesBackWhateverTheBaseUpdateGives) {
  TbNarrowGrabber lNarrow(mDevice);
  for (TbGrabber* lGrabber : {&mGrabber, static_cast<TbGrabber*>(&lNarrow)}) {
    TbBaslerL301KC lCamera(lGrabber);
    ASSERT_EQ(lCamera.SetSizeX(1000), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(40), 0u);
    const ULONG lResult = lCamera.UpdateToCamera(false);
    EXPECT_EQ(lResult == 0u, lGrabber == &mGrabber) << ErrorText(lCamera);
    USHORT lOffset = 0;
    lCamera.GetOffsetX(lOffset);
    EXPECT_EQ(lOffset, 40);
    EXPECT_EQ(mCamera.Value(0xA9), 40);
  }
}

TEST_F(BaslerL301KCTest, ElementRoundTripsAndAMissingOneIsACode) {
  // The process number in the file name keeps test runs going on at the same time from sharing a
  // file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "l301kc-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbBaslerL301KC lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetSpatialCorrectionDelay(9), 0u);
  ASSERT_EQ(lFirst.SetSpatialCorrectionStartingLine(TbBaslerL301KC::BLUE_LINE), 0u);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lFirst.SetSpatialCorrectionDelay(12), 0u);
  // Saving a second time into the same document has to replace the first element. A second one
  // beside it would leave two, and a load could find the old delay of 9.
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  TbBaslerL301KC lSecond(&mGrabber);
  // The constructor has just read the camera, so the record is cleared to show that loading by
  // itself sends nothing.
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(lDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  UCHAR lDelay = 0;
  // Starts with a different line from the saved one, so a getter that did nothing would be
  // noticed.
  TbBaslerL301KC::SpatialCorrectionStartingLine lLine = TbBaslerL301KC::RED_LINE;
  lSecond.GetSpatialCorrectionDelay(lDelay);
  lSecond.GetSpatialCorrectionStartingLine(lLine);
  EXPECT_EQ(lDelay, 12);
  EXPECT_EQ(lLine, TbBaslerL301KC::BLUE_LINE);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement(sKeyBaslerL301KC), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  // After one deletion no element of that name may be left, which also proves that the second save
  // did not add another.
  EXPECT_NE(lDocument.GotoElement(sKeyBaslerL301KC), 0u);
  // Leaves the camera element again, so that the load starts from the level at which that element
  // was found.
  lDocument.GotoParentElement();
  ULONG lResult = 0;
  EXPECT_NO_THROW(lResult = lSecond.LoadFromXML(lDocument));
  EXPECT_EQ(lResult, TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lSecond), "No settings for Basler L301KC in XML");
  lSecond.GetSpatialCorrectionDelay(lDelay);
  // A load that fails has to leave the settings from the earlier one in place.
  EXPECT_EQ(lDelay, 12);
}

// The slave state is set before the constructor, which would otherwise read the camera. Direct
// requests such as the vendor or a reset fail with a state error, while building the object and
// updating it succeed without a byte on the line.
TEST_F(BaslerL301KCTest, MulticastSlaveNeverTalks) {
  mDevice.SetMulticastSlave(true);
  TbBaslerL301KC lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  TbString lText;
  EXPECT_EQ(lCamera.GetVendor(lText), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lCamera.ResetCamera(), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

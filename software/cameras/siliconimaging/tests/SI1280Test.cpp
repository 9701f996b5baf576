// The SI1280 against its camera model: the clock words, the update's commands and write-backs,
// the setters, the element, the lenient transaction and the grabber's fixed offsets.
#include "SiliconImagingTestSupport.h"
#include "TbSI1280.h"
#include "TbSICommand.h"
#include "TbXMLDocument.h"
#include "VidletSI1280Model.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;

using SI1280Test = SiliconImagingTest<tbhardware::VidletSI1280Model>;

TEST_F(SI1280Test, ConstructorSendsNothingAndUpdateSendsTheDefaults) {
  TbSI1280 lCamera(&mGrabber, true);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetCommands().empty());
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"lc306882", "ly0005", "ly1284", "ly291b", "ly4000", "ly5000", "ly6000",
                                           "ly36ec", "ly7000", "ly8041", "ly9037", "lya032", "c"}));
  EXPECT_EQ(mPeer.ClockWord(), "306882");
  EXPECT_EQ(mPeer.Register(2), 0x91b);
  EXPECT_EQ(mPeer.Mode(), 'c');
  // The frame rate and exposure read back as what the registers give.
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_NEAR(lRate, 1.0 / (2331 * 35.75 / 1e6), 1e-9);
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 20000u);  // 559.44 rows of 35.75 µs
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x20012);
}

// One setting changed from the colour defaults at a time: the command that changes, by its
// register letter.
TEST_F(SI1280Test, SettingsReachTheirRegisters) {
  struct Case {
    const char* mName;
    bool mColour;
    std::function<void(TbSI1280&)> mSet;
    std::vector<std::string> mExpected;  // commands that must appear
  };
  const Case lCases[] = {
      {"dual slope knee 2", true, [](TbSI1280& aCamera) { aCamera.SetDualSlope(true); aCamera.SetDualSlopeKneePoint(2); },
       {"ly0205", "c"}},
      {"triggered, time base 4", true, [](TbSI1280& aCamera) { aCamera.SetSynchronizationMode(3); }, {"ly00c4", "f"}},
      {"triggered, time base 1", true,
       [](TbSI1280& aCamera) { aCamera.SetSynchronizationMode(3); aCamera.SetTriggeredShutterTimeBase(1); },
       {"ly0004", "f"}},
      {"offset X 5", true, [](TbSI1280& aCamera) { aCamera.SetOffsetX(5); }, {"ly4003"}},
      {"offset X 6", true, [](TbSI1280& aCamera) { aCamera.SetOffsetX(6); }, {"ly4003"}},
      {"offset Y 9", true, [](TbSI1280& aCamera) { aCamera.SetOffsetY(9); }, {"ly5009", "ly6009"}},
      {"gain 0", true, [](TbSI1280& aCamera) { aCamera.SetGain(1, 0); }, {"ly8050"}},
      {"gain 1", true, [](TbSI1280& aCamera) { aCamera.SetGain(1, 1); }, {"ly8040"}},
      {"gain 16", true, [](TbSI1280& aCamera) { aCamera.SetGain(1, 16); }, {"ly804f"}},
      {"gain 17", true, [](TbSI1280& aCamera) { aCamera.SetGain(1, 17); }, {"ly8050"}},
      {"fine black 127", true, [](TbSI1280& aCamera) { aCamera.SetBlackLevelFine(127); }, {"lya07f"}},
      {"clock 110", true, [](TbSI1280& aCamera) { aCamera.SetClockRate(110.0f); }, {"lc365582"}},
      {"mono free run, size Y 1024", false, [](TbSI1280& aCamera) { aCamera.SetSizeY(1024); }, {"ly23ff"}},
      {"mono triggered, size Y 1024", false,
       [](TbSI1280& aCamera) { aCamera.SetSizeY(1024); aCamera.SetSynchronizationMode(3); }, {"ly2400"}},
      // A frame rate too high for the window: size Y + 4 lines.
      {"rate 5000", true, [](TbSI1280& aCamera) { aCamera.SetFrameRate(5000.0); }, {"ly2404"}},
      // A frame rate too low for 4095 lines of a narrow image on a fast clock.
      {"rate 1, narrow", true,
       [](TbSI1280& aCamera) { aCamera.SetFrameRate(1.0); aCamera.SetSizeX(4); aCamera.SetClockRate(110.0f); },
       {"ly1006", "ly2fff"}},
  };
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    TbSI1280 lCamera(&mGrabber, lCase.mColour);
    lCase.mSet(lCamera);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << lCase.mName << ": " << ErrorText(lCamera);
    const Commands lSent = mPeer.GetCommands();
    EXPECT_EQ(lSent.size(), 13u) << lCase.mName;
    for (const std::string& lCommand : lCase.mExpected) {
      EXPECT_NE(std::find(lSent.begin(), lSent.end(), lCommand), lSent.end()) << lCase.mName << ": " << lCommand;
    }
  }
}

TEST_F(SI1280Test, FrameRateWrittenBackAsTheLinesItGets) {
  TbSI1280 lCamera(&mGrabber, true);
  lCamera.SetFrameRate(1.0);
  lCamera.SetSizeX(4);
  lCamera.SetClockRate(110.0f);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_NEAR(lRate, 1.0 / (4095 * (154.0 / 110.0) / 1e6), 1e-9);
  lCamera.SetFrameRate(5000.0);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  lCamera.GetFrameRate(lRate);
  EXPECT_NEAR(lRate, 1.0 / (1028 * (154.0 / 110.0) / 1e6), 1e-9);
}

// Triggered exposure counts units of the time base; free-run exposure counts the rows not
// exposed, and a one-row window leaves no row for it.
TEST_F(SI1280Test, ExposureRegisterAndWriteBack) {
  struct Case {
    bool mColour;
    ULONG mMode;
    UCHAR mTimeBase;
    ULONG mSizeY;
    ULONG mExposure;
    long mRegister;
    ULONG mWrittenBack;
  };
  // 40 MHz, size X 1280: line 35.75 µs; time base 1 unit 0.8 µs, time base 4 unit 6.4 µs.
  const Case lCases[] = {
      {true, 3, 4, 1024, 20000, 3129, 20000},  // 20000 / 6.4 + 4 = 3129
      {true, 3, 1, 1024, 20000, 4095, 3272},   // limited to 4095 counts
      {true, 3, 1, 1024, 1, 6, 1},             // 1.25 + 4 rounds up to 6
      // One or two rows leave no row for the exposure: the register is the row count, and the
      // write-back of 0 µs is outside the exposure range, so the old value stands.
      {false, 0, 4, 1, 20000, 1, 20000},
      {false, 0, 4, 2, 20000, 2, 20000},
      {false, 0, 4, 100, 20000, 2, 3503},      // limited to 98 rows
  };
  for (const Case& lCase : lCases) {
    TbSI1280 lCamera(&mGrabber, lCase.mColour);
    lCamera.SetSynchronizationMode(lCase.mMode);
    lCamera.SetTriggeredShutterTimeBase(lCase.mTimeBase);
    lCamera.SetSizeY(lCase.mSizeY);
    lCamera.SetExposureTime(lCase.mExposure);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mPeer.Register(3), lCase.mRegister) << lCase.mSizeY << " " << lCase.mExposure;
    ULONG lExposure = 0;
    lCamera.GetExposureTime(lExposure);
    EXPECT_EQ(lExposure, lCase.mWrittenBack) << lCase.mSizeY << " " << lCase.mExposure;
  }
}

TEST_F(SI1280Test, SettersKeepTheOldValueOnRefusal) {
  TbSI1280 lCamera(&mGrabber, true);
  EXPECT_EQ(lCamera.SetClockRate(9.9f), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid clock rate, must be between 10 and 110.");
  EXPECT_EQ(lCamera.SetClockRate(110.1f), TB_RESULT_INVALID_ARGUMENT);
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  EXPECT_EQ(lRate, 40.0f);
  EXPECT_EQ(lCamera.SetClockRate(10.0f), 0u);
  EXPECT_EQ(lCamera.SetClockRate(110.0f), 0u);
  struct Case {
    std::function<ULONG()> mSet;
    const char* mMessage;
  };
  const Case lCases[] = {
      {[&] { return lCamera.SetBlackLevelFine(128); }, "Invalid fine black level value"},
      {[&] { return lCamera.SetDualSlopeKneePoint(0); }, "Invalid dual slope kneepoint value, must be between 1 and 3"},
      {[&] { return lCamera.SetDualSlopeKneePoint(4); }, "Invalid dual slope kneepoint value, must be between 1 and 3"},
      {[&] { return lCamera.SetTriggeredShutterTimeBase(0); },
       "Invalid triggered shutter timebase value, must be between 1 and 4"},
      {[&] { return lCamera.SetTriggeredShutterTimeBase(5); },
       "Invalid triggered shutter timebase value, must be between 1 and 4"},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lCase.mSet(), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lCamera), lCase.mMessage);
  }
  USHORT lFine = 0;
  UCHAR lKnee = 0, lBase = 0;
  lCamera.GetBlackLevelFine(lFine);
  lCamera.GetDualSlopeKneePoint(lKnee);
  lCamera.GetTriggeredShutterTimeBase(lBase);
  EXPECT_EQ(lFine, 50);
  EXPECT_EQ(lKnee, 1);
  EXPECT_EQ(lBase, 4);
}

TEST_F(SI1280Test, ByNameReachesTheMembers) {
  TbSI1280 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.SetParameter(TbString("dual_slope"), true), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("dual_slope_knee_point"), UCHAR{3}), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("triggered_shutter_time_base"), UCHAR{0}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("clock_rate"), 60.0f), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("black_level_fine"), USHORT{7}), 0u);
  bool lSlope = false;
  UCHAR lKnee = 0;
  float lRate = 0.0f;
  USHORT lFine = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("dual_slope"), lSlope), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("dual_slope_knee_point"), lKnee), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("clock_rate"), lRate), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("black_level_fine"), lFine), 0u);
  EXPECT_TRUE(lSlope);
  EXPECT_EQ(lKnee, 3);
  EXPECT_EQ(lRate, 60.0f);
  EXPECT_EQ(lFine, 7);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.GetCommands().front(), "lc36CB8F");
  EXPECT_EQ(mPeer.Register(0), 0x305);
  EXPECT_EQ(mPeer.Register(0xa), 7);
}

// Binning X 2 with Y 1: both become 2 and the camera bins.
TEST_F(SI1280Test, UnequalBinningTakesTheLarger) {
  TbSI1280 lCamera(&mGrabber, true);
  // The limits give binning 1 only; a camera whose limits allow 2 bins.
  lCamera.GetLimits().mMaxDecimationBlockX = 2;
  lCamera.GetLimits().mMaxDecimationBlockY = 2;
  ASSERT_EQ(lCamera.SetBinningX(2), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  USHORT lBinning = 0;
  lCamera.GetBinningY(lBinning);
  EXPECT_EQ(lBinning, 2);
  EXPECT_EQ(mPeer.Register(7), 0x024);
}

class SI1280ElementTest : public SI1280Test {
 protected:
  void SetUp() override {
    SI1280Test::SetUp();
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  // Deletes aKey of the model element (the whole element for an empty key); the cursor goes
  // back to the document's root.
  void DeleteFromElement(const char* aKey) {
    ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
    ASSERT_EQ(mDocument.GotoElement("siliconimaging_si1280"), 0u);
    if (*aKey != 0) {
      ASSERT_EQ(mDocument.GotoElement(aKey), 0u);
      ASSERT_EQ(mDocument.DeleteElement(), 0u);
      mDocument.GotoParentElement();
    } else {
      ASSERT_EQ(mDocument.DeleteElement(), 0u);
    }
    mDocument.GotoParentElement();
  }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "si1280-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(SI1280ElementTest, RoundTripTwoSavesAndTheCursorBack) {
  TbSI1280 lCamera(&mGrabber, true);
  lCamera.SetDualSlope(true);
  lCamera.SetDualSlopeKneePoint(3);
  lCamera.SetTriggeredShutterTimeBase(2);
  lCamera.SetClockRate(75.0f);
  lCamera.SetBlackLevelFine(100);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);  // replaces its own element
  TbSI1280 lLoaded(&mGrabber, true);
  ASSERT_EQ(lLoaded.LoadFromXML(mDocument), 0u) << ErrorText(lLoaded);
  bool lSlope = false;
  UCHAR lKnee = 0, lBase = 0;
  float lRate = 0.0f;
  USHORT lFine = 0;
  lLoaded.GetDualSlope(lSlope);
  lLoaded.GetDualSlopeKneePoint(lKnee);
  lLoaded.GetTriggeredShutterTimeBase(lBase);
  lLoaded.GetClockRate(lRate);
  lLoaded.GetBlackLevelFine(lFine);
  EXPECT_TRUE(lSlope);
  EXPECT_EQ(lKnee, 3);
  EXPECT_EQ(lBase, 2);
  EXPECT_EQ(lRate, 75.0f);
  EXPECT_EQ(lFine, 100);
  EXPECT_TRUE(mPeer.GetCommands().empty());
  TbString lName;
  mDocument.GetName(lName);
  EXPECT_STREQ(lName.c_str_ascii(), "Capture_Bench");
}

TEST_F(SI1280ElementTest, LoadFailuresAndTheMissingFineBlackLevel) {
  TbSI1280 lCamera(&mGrabber, true);
  lCamera.SetBlackLevelFine(100);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  DeleteFromElement("black_level_fine");
  TbSI1280 lLoaded(&mGrabber, true);
  lLoaded.SetBlackLevelFine(9);
  ASSERT_EQ(lLoaded.LoadFromXML(mDocument), 0u) << ErrorText(lLoaded);
  USHORT lFine = 0;
  lLoaded.GetBlackLevelFine(lFine);
  EXPECT_EQ(lFine, 50);

  DeleteFromElement("clock_rate");
  EXPECT_NE(lLoaded.LoadFromXML(mDocument), 0u);

  DeleteFromElement("");
  EXPECT_EQ(lLoaded.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lLoaded), "No settings for Silicon Imaging SI1280 in XML");
}

// The lenient transaction: a camera that never answers costs 10 looks and no error; a camera
// that answers in pieces is as good as one that answers at once.
TEST_F(SI1280Test, SilentCameraIsNotAnError) {
  TbSI1280 lCamera(&mGrabber, true);
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  const tbplatform::Nanoseconds lTook = Clock::Now() - lStart;
  EXPECT_EQ(mPeer.GetCommands().size(), 13u);
  EXPECT_GE(lTook, 13 * 250 * tbplatform::kMillisecond);
  EXPECT_LT(lTook, 13 * 400 * tbplatform::kMillisecond);
}

TEST_F(SI1280Test, DeviceFailuresStopTheUpdate) {
  TbSI1280 lCamera(&mGrabber, true);
  mDevice.SetSerialFailure(true);
  const ULONG lResult = lCamera.LocalUpdate(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, mDevice.GetErrorInfo(nullptr));
  EXPECT_TRUE(mPeer.GetCommands().empty());
  EXPECT_EQ(lCamera.UpdateToCamera(false), lResult);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  // The port takes its settings, the first command is refused by the device.
  mDevice.SetSerialFailure(false);
  ASSERT_EQ(tbsi::SetupPort(lCamera, mDevice), 0u);
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(tbsi::SendLenient(lCamera, mDevice, "c\r", 2), mDevice.GetErrorInfo(nullptr));
  EXPECT_TRUE(mPeer.GetCommands().empty());
}

TEST_F(SI1280Test, MulticastSlaveSendsNothingButProgramsTheGrabber) {
  mDevice.SetMulticastSlave(true);
  TbSI1280 lCamera(&mGrabber, true);
  lCamera.SetSizeX(640);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(mDevice.GetPortConfig(1), "");
  ULONG lSizeX = 0;
  mGrabber.GetParameter(TB_GRABBER_SIZE_X, lSizeX);
  EXPECT_EQ(lSizeX, 640u);
}

// The grabber is programmed with the fixed offsets of the sensor's picture, and the user's
// offsets stand again afterwards, also when the grabber refuses them.
TEST_F(SI1280Test, GrabberGetsFixedOffsetsAndTheUserKeepsHis) {
  for (const bool lColour : {true, false}) {
    TbSI1280 lCamera(&mGrabber, lColour);
    lCamera.SetOffsetX(20);
    lCamera.SetOffsetY(10);
    ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
    ULONG lOffset = 0;
    mGrabber.GetParameter(TB_GRABBER_OFFSET_X, lOffset);
    EXPECT_EQ(lOffset, lColour ? 7u : 6u);
    mGrabber.GetParameter(TB_GRABBER_OFFSET_Y, lOffset);
    EXPECT_EQ(lOffset, lColour ? 1u : 0u);
    USHORT lUser = 0;
    lCamera.GetOffsetX(lUser);
    EXPECT_EQ(lUser, 20);
    EXPECT_EQ(mPeer.Register(4), 10);
  }
  TbNarrowGrabber lNarrow(mDevice, 5);
  TbSI1280 lCamera(&lNarrow, true);
  lCamera.SetOffsetX(3);
  lCamera.SetOffsetY(4);
  const ULONG lResult = lCamera.UpdateToCamera(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, lCamera.GetErrorInfo(nullptr));
  USHORT lUser = 0;
  lCamera.GetOffsetX(lUser);
  EXPECT_EQ(lUser, 3);
  lCamera.GetOffsetY(lUser);
  EXPECT_EQ(lUser, 4);
}

}  // namespace

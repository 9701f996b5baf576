// The CV-A33CL against the CV-A33CL camera model: what the constructor reads, what the update
// sends, the setters, the camera's refusals and silence, and answers as the wire delivers them.
#include "JAITestSupport.h"

namespace {

using Commands = std::vector<std::string>;

TEST_F(JAICameraTest, ConstructorReadsTheCamera) {
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA?", "GA?", "BL?", "WS?", "WX?", "WY?", "WW?", "WH?", "TR?", "AT?",
                                           "TI?", "TP?", "SM?", "SH?", "PE?"}));
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10001);
  SHORT lGain = 0;
  USHORT lValue = 0;
  ULONG lLong = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 5);
  lCamera.GetBlackLevel(lValue);
  EXPECT_EQ(lValue, 10);
  lCamera.GetOffsetX(lValue);
  EXPECT_EQ(lValue, 8);
  lCamera.GetOffsetY(lValue);
  EXPECT_EQ(lValue, 4);
  lCamera.GetSizeX(lValue);
  EXPECT_EQ(lValue, 652);  // 655 cut to a multiple of 4
  lCamera.GetSizeY(lValue);
  EXPECT_EQ(lValue, 400);
  lCamera.GetSynchronizationMode(lLong);
  EXPECT_EQ(lLong, 3u);
  bool lAuto = true;
  lCamera.GetAutoTriggerMode(lAuto);
  EXPECT_FALSE(lAuto);
  lCamera.GetAutoTriggerValue(lValue);
  EXPECT_EQ(lValue, 100);
  TbJAICVA33CL::TriggerInput lInput{};
  lCamera.GetTriggerInput(lInput);
  EXPECT_EQ(lInput, TbJAICVA33CL::HIROSE_CONNECTOR);
  TbJAICVA33CL::ShutterSpeed lSpeed{};
  lCamera.GetShutterSpeed(lSpeed);
  EXPECT_EQ(lSpeed, TbJAICVA33CL::SHUTTER_SPEED_500);
  lCamera.GetExposureTime(lLong);
  EXPECT_EQ(lLong, 1680u);
}

// A window-scan answer of 0 keeps the default window and the window is not asked; a 10-bit
// camera takes the grabber's output format.
TEST_F(JAICameraTest, WindowOffAndTenBitFormats) {
  mPeer.Preset("WS", 0);
  mPeer.Preset("BA", 0);
  struct Case {
    bool mNormalized, mPacked;
    LONGLONG mPixelType;
  };
  for (const Case& lCase : {Case{false, false, 0x10002}, Case{true, true, 0x110002}, Case{false, true, 0x410002}}) {
    mGrabber.SetParameter(TB_GRABBER_NORMALIZED, lCase.mNormalized, false);
    mGrabber.SetPacked(lCase.mPacked);
    mPeer.ClearReceived();
    TbJAICVA33CL lCamera(&mGrabber);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType);
    USHORT lX = 0, lY = 0;
    lCamera.GetSizeX(lX);
    lCamera.GetSizeY(lY);
    EXPECT_EQ(lX, 656);
    EXPECT_EQ(lY, 493);
    for (const std::string& lCommand : mPeer.GetCommands()) {
      if (lCommand != "WS?") {
        EXPECT_NE(lCommand[0], 'W') << lCommand << " after WS?";
      }
    }
  }
}

// Line counts outside the limits read as the limits; exposures are sent as whole lines
// rounded up, and a value read and written back keeps its line count.
TEST_F(JAICameraTest, ExposureLines) {
  const std::pair<int, ULONG> lRead[] = {{0, 17}, {1, 17}, {2, 33}, {5, 84}, {100, 1680}, {492, 8265}, {1000, 8266}};
  for (const auto& lCase : lRead) {
    EXPECT_EQ(TbJAICVA33CL::ExposureOfLines(lCase.first, 17, 8266), lCase.second) << lCase.first;
  }
  const std::pair<ULONG, ULONG> lSent[] = {{17, 2}, {8266, 493}, {84, 5}, {1680, 100}, {1681, 101}};
  for (const auto& lCase : lSent) EXPECT_EQ(TbJAICVA33CL::LinesOfExposure(lCase.first), lCase.second) << lCase.first;
  for (int lLines = 2; lLines <= 492; ++lLines) {
    ASSERT_EQ(TbJAICVA33CL::LinesOfExposure(TbJAICVA33CL::ExposureOfLines(lLines, 17, 8266)),
              static_cast<ULONG>(lLines));
  }
  mPeer.Preset("PE", 0);
  TbJAICVA33CL lCamera(&mGrabber);
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 17u);
}

TEST_F(JAICameraTest, TriggerTable) {
  // TR value: synchronisation mode and auto trigger; and every mode written back.
  const struct {
    int mTR;
    ULONG mMode;
    bool mAuto;
  } lTable[] = {{0, 0, false}, {1, 3, false}, {2, 2, false}, {3, 3, true}, {7, 0, false}, {-1, 0, false}};
  for (const auto& lRow : lTable) {
    ULONG lMode = 99;
    bool lAuto = true;
    TbJAICVA33CL::SettingsOfTriggerMode(lRow.mTR, lMode, lAuto);
    EXPECT_EQ(lMode, lRow.mMode) << lRow.mTR;
    EXPECT_EQ(lAuto, lRow.mAuto) << lRow.mTR;
  }
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(0, true), 0);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(2, true), 3);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(2, false), 2);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(3, true), 3);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(3, false), 1);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(1, false), 0);
  EXPECT_EQ(TbJAICVA33CL::TriggerModeOf(4, true), 0);
}

TEST_F(JAICameraTest, SettersRefuseValuesOutsideTheirSets) {
  TbJAICVA33CL lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetAutoTriggerValue(3), 0u);
  ASSERT_EQ(lCamera.SetAutoTriggerValue(493), 0u);
  struct Case {
    ULONG (*mSet)(TbJAICVA33CL&);
    const char* mText;
  };
  const Case lCases[] = {
      {[](TbJAICVA33CL& c) { return c.SetAutoTriggerValue(2); }, "Invalid auto trigger value"},
      {[](TbJAICVA33CL& c) { return c.SetAutoTriggerValue(494); }, "Invalid auto trigger value"},
      {[](TbJAICVA33CL& c) { return c.SetTriggerInput(static_cast<TbJAICVA33CL::TriggerInput>(2)); },
       "Invalid trigger input"},
      {[](TbJAICVA33CL& c) { return c.SetTriggerPolarity(static_cast<TbJAICVA33CL::Polarity>(-1)); },
       "Invalid trigger polarity"},
      {[](TbJAICVA33CL& c) { return c.SetShutterMode(static_cast<TbJAICVA33CL::ShutterMode>(2)); },
       "Invalid shutter mode"},
      {[](TbJAICVA33CL& c) { return c.SetShutterSpeed(static_cast<TbJAICVA33CL::ShutterSpeed>(8), true); },
       "Invalid shutter speed"},
  };
  mPeer.ClearReceived();
  for (const Case& lCase : lCases) {
    lCamera.ClearErrorInfo();
    EXPECT_EQ(lCase.mSet(lCamera), TB_RESULT_INVALID_ARGUMENT) << lCase.mText;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
  }
  USHORT lValue = 0;
  lCamera.GetAutoTriggerValue(lValue);
  EXPECT_EQ(lValue, 493);
  TbJAICVA33CL::ShutterSpeed lSpeed{};
  lCamera.GetShutterSpeed(lSpeed);
  EXPECT_EQ(lSpeed, TbJAICVA33CL::SHUTTER_SPEED_500);
  EXPECT_TRUE(mPeer.GetCommands().empty());
  // Only the shutter speed with its send flag and the calibration talk to the camera at once.
  EXPECT_EQ(lCamera.SetShutterSpeed(TbJAICVA33CL::SHUTTER_SPEED_1000, true), 0u);
  EXPECT_EQ(lCamera.CalibrateSensor(), 0u);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"SH=3", "CB=0"}));
}

// UpdateToCamera sends exactly these bytes; the grabber gets the window 7 pixels further
// right and from the first line, and the camera keeps the user's offsets.
TEST_F(JAICameraTest, UpdateSendsEverySettingInOrder) {
  TbJAICVA33CL lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetExposureTime(17), 0u);
  ASSERT_EQ(lCamera.SetPixelType(0x10001 | 0x100000), 0u);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const std::string lExpected =
      "BA=1\r\nGA=5\r\nBL=10\r\nTI=1\r\nTP=0\r\nTR=1\r\nSM=0\r\nSH=2\r\nPE=2\r\nWS=1\r\nWW=652\r\nWH=400\r\n"
      "WX=8\r\nWY=4\r\n";
  const std::vector<UCHAR> lReceived = mPeer.GetReceived();
  EXPECT_EQ(std::string(lReceived.begin(), lReceived.end()), lExpected);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 15u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_Y), 0u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_SIZE_X), 652u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_NORMALIZED), 1u);
  USHORT lOffset = 0;
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 8);
  lCamera.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 4);

  // A 10-bit type is BA 0 whatever its format bits; the largest exposure is 493 lines; an
  // offset at the end of the camera's range still reaches the grabber shifted.
  ASSERT_EQ(lCamera.SetPixelType(0x10002 | 0x100000), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(8266), 0u);
  ASSERT_EQ(lCamera.SetOffsetX(657), 0u);
  mGrabber.SetParameter(TB_GRABBER_SIZE_X, ULONG{4}, false);
  ASSERT_EQ(lCamera.SetSizeX(4), 0u);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const Commands lCommands = mPeer.GetCommands();
  EXPECT_EQ(lCommands.front(), "BA=0");
  EXPECT_EQ(lCommands[8], "PE=493");
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), 664u);
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 657);
  EXPECT_EQ(lCamera.SetOffsetX(658), TB_RESULT_INVALID_ARGUMENT);  // the range is the camera's again
}

// An answer without "COMPLETE" gives 19 with the update's text, and so does a device that fails
// a send with its own code: the update stops there, the grabber is not touched and the
// offsets stay as they were.
TEST_F(JAICameraTest, FailedUpdateLeavesGrabberAndOffsets) {
  TbJAICVA33CL lCamera(&mGrabber);
  const ULONG lGrabberOffset = TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X);
  mPeer.AddFault(tbhardware::VidletSerialFault::On("GA=").Refuse().Times(1));
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA=1", "GA=5"}));
  EXPECT_EQ(mPeer.Value("GA"), 5);
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), lGrabberOffset);
  USHORT lOffset = 0;
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 8);

  mDevice.SetSerialFailure(true);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(TbGetParameterValue(mGrabber, TB_GRABBER_OFFSET_X), lGrabberOffset);
  mDevice.SetSerialFailure(false);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
}

// A value the camera itself refuses: an exposure beyond its 493 lines (a range widened on the
// PC side) is answered NAK; the update stops at that command with 19 and the camera keeps its
// exposure.
class TbWideExposureCamera : public TbJAICVA33CL {
 public:
  explicit TbWideExposureCamera(TbGrabber* aGrabber) : TbJAICVA33CL(aGrabber) {
    SetParameterRange(TB_CAMERA_EXPOSURE_TIME, LONGLONG{17}, LONGLONG{9000});
  }
};

TEST_F(JAICameraTest, CameraRefusesAValueOutOfItsRange) {
  TbWideExposureCamera lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetExposureTime(9000), 0u);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);  // nothing recorded for an answer without COMPLETE
  EXPECT_EQ(mPeer.GetCommands().back(), "PE=536");
  EXPECT_EQ(mPeer.Value("PE"), 100);
}

// The base update fails (the grabber takes offsets up to 10 only, and the shifted offset is
// 15): the camera's offsets read back as before the call, and the grabber's failure is the
// result.
class TbNarrowGrabber : public TbGrabber {
 public:
  explicit TbNarrowGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) {
    SetParameterRange(TB_GRABBER_OFFSET_X, LONGLONG{0}, LONGLONG{10});
  }
};

TEST_F(JAICameraTest, FailedBaseUpdateRestoresTheOffsets) {
  TbNarrowGrabber lGrabber(mDevice);
  TbJAICVA33CL lCamera(&lGrabber);
  const ULONG lResult = lCamera.UpdateToCamera(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, lCamera.GetErrorInfo(nullptr));
  USHORT lOffset = 0;
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 8);
  lCamera.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 4);
  EXPECT_EQ(mPeer.Value("WX"), 8);  // the camera got the user's window
  EXPECT_EQ(lCamera.SetOffsetX(658), TB_RESULT_INVALID_ARGUMENT);  // the range is the camera's again
}

// A failing exposure query does not end the constructor early: the values before it stand, the
// exposure keeps its default and no error is left.
TEST_F(JAICameraTest, FailedExposureQueryStillClearsTheError) {
  for (const tbhardware::VidletSerialFault& lFault :
       {tbhardware::VidletSerialFault::On("PE?").NoAnswer(), tbhardware::VidletSerialFault::On("PE?").ReplyWith("PE=?\r\n")}) {
    mPeer.ClearFaults();
    mPeer.AddFault(lFault);
    TbJAICVA33CL lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    TbJAICVA33CL::ShutterSpeed lSpeed{};
    lCamera.GetShutterSpeed(lSpeed);
    EXPECT_EQ(lSpeed, TbJAICVA33CL::SHUTTER_SPEED_500);
    ULONG lExposure = 0;
    lCamera.GetExposureTime(lExposure);
    EXPECT_NE(lExposure, 1680u);
  }
}

// The camera listens at 8N1, 9600 baud; set to another speed it hears noise and never answers.
TEST_F(JAICameraTest, CameraAtAnotherSpeedNeverAnswers) {
  mPeer.SetCameraLine(tbhardware::VidletLineOf("8N1-19200"));
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "No response from camera");
  EXPECT_TRUE(mPeer.GetCommands().empty());
}

// Answers that come in pieces, as a slow camera's UART hands them out: a read that got only
// the start of an answer reads on to its line end, so no value is cut short ("WW=6" is not
// 6) and a set is not taken for refused.
TEST_F(JAICameraTest, AnswersInPiecesAreReadWhole) {
  mPeer.AddFault(tbhardware::VidletSerialFault::On("WW?").Split({4}, 15));  // "WW=6", then "55\r\n"
  mPeer.AddFault(tbhardware::VidletSerialFault::On("GA?").Split({1, 2}, 30));
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  USHORT lValue = 0;
  lCamera.GetSizeX(lValue);
  EXPECT_EQ(lValue, 652);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 5);
  mPeer.AddFault(tbhardware::VidletSerialFault::On("BA=").Split({5}, 40));  // "COMPL", then "ETE\r\n"
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.GetCommands().back(), "WY=4");
}

// A camera that answers nothing: each transaction waits about 10 s of the clock seam, then
// 30 "No response from camera"; the constructor stops at the first query.
TEST_F(JAICameraTest, SilentCameraTimesOut) {
  mPeer.AddFault(tbhardware::VidletSerialFault::On("").NoAnswer());
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  TbJAICVA33CL lCamera(&mGrabber);
  const tbplatform::Nanoseconds lWaited = tbplatform::Clock::Now() - lStart;
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "No response from camera");
  EXPECT_GE(lWaited, 9 * tbplatform::kSecond);
  EXPECT_LT(lWaited, 11 * tbplatform::kSecond);
  USHORT lValue = 0;
  lCamera.GetSizeX(lValue);
  EXPECT_EQ(lValue, 656);  // the defaults stand
  lCamera.ClearErrorInfo();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
}

// The text queries give the camera's text; a camera that answers only the line end gives 25,
// a silent one 30.
TEST_F(JAICameraTest, TextQueries) {
  TbJAICVA33CL lCamera(&mGrabber);
  TbString lText;
  ASSERT_EQ(lCamera.GetCameraModel(lText), 0u) << ErrorText(lCamera);
  EXPECT_STREQ(lText.c_str_ascii(), "CV-A33CL");
  ASSERT_EQ(lCamera.GetProductID(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "1.0");
  ASSERT_EQ(lCamera.GetSerialNumber(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "A33-000001");
  ASSERT_EQ(lCamera.GetVendor(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "Jai A-S");
  mPeer.AddFault(tbhardware::VidletSerialFault::On("MD?").ReplyWith("MD=\r\n").Times(1));
  mPeer.AddFault(tbhardware::VidletSerialFault::On("MD?").NoAnswer().Times(1));
  lText = "kept";
  EXPECT_EQ(lCamera.GetCameraModel(lText), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(ErrorText(lCamera), "The camera gave no text");
  EXPECT_EQ(lCamera.GetCameraModel(lText), TB_RESULT_TIMEOUT);
  EXPECT_STREQ(lText.c_str_ascii(), "kept");
}

// A query answer that does not parse ends the reading with 19 and no record.
TEST_F(JAICameraTest, UnreadableAnswerEndsTheReading) {
  mPeer.AddFault(tbhardware::VidletSerialFault::On("GA?").ReplyWith("GA=\r\n"));
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA?", "GA?"}));
  USHORT lBlack = 99;
  lCamera.GetBlackLevel(lBlack);
  EXPECT_EQ(lBlack, 0);
}

// On a multicast slave the camera holds its defaults, never talks to the camera, and applies
// nothing.
TEST_F(JAICameraTest, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_TRUE(mDevice.GetPortConfig(1).empty());
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 1);
}

TEST_F(JAICameraTest, ByNameAccessors) {
  TbJAICVA33CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.SetParameter(TbString("auto_trigger"), USHORT{200}), 0u);
  USHORT lValue = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("auto_trigger"), lValue), 0u);
  EXPECT_EQ(lValue, 200);
  EXPECT_EQ(lCamera.SetParameter(TbString("shutter_speed"), UCHAR{4}), 0u);
  UCHAR lByte = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("shutter_speed"), lByte), 0u);
  EXPECT_EQ(lByte, 4);
  EXPECT_EQ(lCamera.SetParameter(TbString("auto_trigger_mode"), true), 0u);
  bool lFlag = false;
  EXPECT_EQ(lCamera.GetParameter(TbString("auto_trigger_mode"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.SetParameter(TbString("calibrate_sensor"), true), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("calibrate_sensor"), false), 0u);  // stored by the base
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"CB=0"}));
  // Unmatched names get exactly the base's answer.
  const TbString lUnknown("no_such_setting");
  EXPECT_EQ(lCamera.SetParameter(lUnknown, true), lCamera.TbCameraLink::SetParameter(lUnknown, true));
  EXPECT_EQ(lCamera.GetParameter(lUnknown, lByte), lCamera.TbCameraLink::GetParameter(lUnknown, lByte));
  EXPECT_EQ(lCamera.SetParameter(lUnknown, USHORT{1}), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lCamera.SetParameter(TbString("DataValidPolarity"), true), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("DataValidPolarity"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
}

// The camera's answer time swept from a few ms to past the 10 s wait: every query is read at
// each delay; one that comes after the wait is silence, and the reading stops there.
TEST_F(JAICameraTest, ConstructorAtEveryAnswerDelay) {
  for (ULONG lDelayMs : {1u, 15u, 40u, 150u, 900u}) {
    SCOPED_TRACE(lDelayMs);
    mPeer.SetAnswerDelay(lDelayMs);
    TbJAICVA33CL lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    SHORT lGain = 0;
    lCamera.GetGain(1, lGain);
    EXPECT_EQ(lGain, 5);
  }
  mPeer.SetAnswerDelay(12000);
  mPeer.ClearReceived();
  TbJAICVA33CL lLate(&mGrabber);
  EXPECT_EQ(lLate.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
}

}  // namespace

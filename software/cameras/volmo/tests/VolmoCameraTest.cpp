// The Volmo base camera against the Skelvor 2 model: waking the camera, the answer reader, the
// one-line queries, reset, calibration, the dump's gains and offsets, the named parameters and
// the "Volmo" element.
#include <unistd.h>

#include <cmath>

#include "TbDevice.h"
#include "TbParameterAccess.h"
#include "TbXMLDocument.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kMillisecond;

// The constructor wakes the camera with a lone carriage return and reads what it says; it
// sets the device's prompted-answer parameter and the camera's line.
TEST_F(VolmoTest, ConstructorWakesTheCamera) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{""});
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  bool lPrompted = false;
  ASSERT_EQ(mDevice.GetParameter(TbDevice::ID_PROMPTED_ANSWERS, lPrompted), 0u);
  EXPECT_TRUE(lPrompted);
}

// A camera that never answers does not fail the construction; it costs the two waits.
TEST_F(VolmoTest, SilentCameraStillConstructs) {
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  const auto lStart = Clock::Now();
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  const auto lWaited = Clock::Now() - lStart;
  EXPECT_GE(lWaited, 10200 * kMillisecond);
  EXPECT_LE(lWaited, 13000 * kMillisecond);
}

// A multicast slave's camera hears nothing: no wake-up, no queries, no calibration, no dump.
TEST_F(VolmoTest, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  TbString lText;
  float lTemperature = 0.0f;
  EXPECT_EQ(lCamera.GetCameraModel(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.GetSerialNumber(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.GetTemperature(lTemperature), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.ResetCamera(), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.SetAutomaticGainCalibration(true, 0, 200, 5000), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 0, 50, 5000), TB_RESULT_NOT_SUPPORTED);
  bool lOn = true;
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_FALSE(lOn);
  double lGain1 = 3.0;
  double lGain2 = 4.0;
  EXPECT_EQ(lCamera.GetCameraGains(lGain1, lGain2), 0u);
  EXPECT_EQ(lGain1, 3.0);
  USHORT lOffset1 = 5;
  USHORT lOffset2 = 6;
  EXPECT_EQ(lCamera.GetCameraOffsets(lOffset1, lOffset2), 0u);
  EXPECT_EQ(lOffset2, 6u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(mCamera.CountCalibrations("cag"), 0u);
}

// The one-line queries: what the camera answers, and what becomes of it.
TEST_F(VolmoTest, OneLineQueriesTakeTheTextAfterTheColon) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  TbString lText;
  ASSERT_EQ(lCamera.GetCameraModel(lText), 0u) << ErrorText(lCamera);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "Skelvor 2");
  ASSERT_EQ(lCamera.GetSerialNumber(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "SK2-00417");
  float lTemperature = 0.0f;
  ASSERT_EQ(lCamera.GetTemperature(lTemperature), 0u);
  EXPECT_FLOAT_EQ(lTemperature, 38.5f);
  EXPECT_EQ(lCamera.GetVendor(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "Volmo");

  struct Case {
    const char* mReply;
    ULONG mResult;
    const char* mModel;
  };
  const Case lCases[] = {
      {"Model: X\r\nOK>", 0, "X"},
      {"Model:X\r\nOK>", 0, "X"},
      {"Camera Model: Skelvor 2\r\n>", TB_RESULT_INTERNAL_ERROR, nullptr},
      {"Camera Model Skelvor 2\r\nOK>", TB_RESULT_INTERNAL_ERROR, nullptr},
      {"Camera Model: Skelvor 2 OK>", TB_RESULT_INTERNAL_ERROR, nullptr},
      {"Error: Invalid command\r\n>", TB_RESULT_INTERNAL_ERROR, nullptr},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcm").ReplyWith(lCase.mReply));
    TbString lModel("before");
    EXPECT_EQ(lCamera.GetCameraModel(lModel), lCase.mResult) << lCase.mReply;
    if (lCase.mModel != nullptr) {
      EXPECT_EQ(std::string(lModel.c_str_ascii()), lCase.mModel) << lCase.mReply;
    } else {
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera") << lCase.mReply;
      EXPECT_EQ(std::string(lModel.c_str_ascii()), "before");
    }
  }
  // An answer split across reads is taken whole; one later than the device's own answer time
  // is not waited for (30), and silence gives 30.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("gcs").Split({6}, 30).Times(1));
  ASSERT_EQ(lCamera.GetSerialNumber(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "SK2-00417");
  mCamera.AddFault(VidletSerialFault::On("gcs").Late(100).Times(1));
  EXPECT_EQ(lCamera.GetSerialNumber(lText), TB_RESULT_TIMEOUT);
  mCamera.AddFault(VidletSerialFault::On("vt").NoAnswer());
  EXPECT_EQ(lCamera.GetTemperature(lTemperature), TB_RESULT_TIMEOUT);
  // A failing device gives its code.
  EXPECT_EQ(lCamera.GetCameraModel(lText), FailDevice());
}

// The reader ends at the prompt that ends what came, within its time-out and a margin.
TEST_F(VolmoTest, ReaderWaitsForTheFinalPromptWithinItsDeadline) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  TbDevice& lDevice = mGrabber.GetDevice();
  const auto lSend = [&](const char* aText) {
    lDevice.ResetAnswerQueue(1);
    ASSERT_EQ(lDevice.SendCommand(1, aText, static_cast<UINT>(std::char_traits<char>::length(aText)), 0), 0u);
  };
  TbString lAnswer;
  // Split over reads with gaps shorter and longer than one read.
  mCamera.AddFault(VidletSerialFault::On("gcp").Split({5, 40}, 60).Times(1));
  lSend("gcp\r");
  ASSERT_EQ(lCamera.ReadAnswer(lAnswer, 1000, false), 0u) << ErrorText(lCamera);
  EXPECT_NE(std::string(lAnswer.c_str_ascii()).find("Exposure Time: 100.000\r\nOK>"), std::string::npos);

  // A refusal is an answer: 19 with the status test, 0 without it.
  lSend("sg 1 99\r");
  EXPECT_EQ(lCamera.ReadAnswer(lAnswer, 1000, false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera Error: Invalid parameter\r\n>");
  lSend("sg 1 99\r");
  EXPECT_EQ(lCamera.ReadAnswer(lAnswer, 1000, true), 0u);

  // Silence: 30 once the time-out and the margin have passed.
  mCamera.AddFault(VidletSerialFault::On("gcs").NoAnswer().Times(1));
  lSend("gcs\r");
  auto lStart = Clock::Now();
  EXPECT_EQ(lCamera.ReadAnswer(lAnswer, 500, false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Timeout while waiting for camera data");
  EXPECT_GE(Clock::Now() - lStart, 500 * kMillisecond);
  EXPECT_LE(Clock::Now() - lStart, 2000 * kMillisecond);

  // "OK>" inside a text that never ends with the prompt: the reader does not run on forever.
  mCamera.AddFault(VidletSerialFault::On("gcm").ReplyWith("OK> and then some text\r\n").Times(1));
  lSend("gcm\r");
  lStart = Clock::Now();
  EXPECT_EQ(lCamera.ReadAnswer(lAnswer, 500, false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(std::string(lAnswer.c_str_ascii()), "OK> and then some text\r\n");
  EXPECT_LE(Clock::Now() - lStart, 2000 * kMillisecond);

  // A device that fails: its code and its error.
  EXPECT_EQ(lCamera.ReadAnswer(lAnswer, 500, false), FailDevice());
}

// The camera's answer delay swept from a few ms to past the reader's deadline: the dump is read
// while the camera answers within the time-out and its margin, and 30 after it.
TEST_F(VolmoTest, AnswerDelaySweep) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  for (const ULONG lDelay : {2u, 20u, 200u, 3000u, 10500u, 12000u}) {
    mCamera.SetAnswerDelay(lDelay);
    double lGain1 = 0.0;
    double lGain2 = 0.0;
    const ULONG lResult = lCamera.GetCameraGains(lGain1, lGain2);
    // The dump takes its wire time behind the delay; the deadline is 11 s after the send.
    if (lDelay <= 10500) {
      EXPECT_EQ(lResult, 0u) << lDelay << ": " << ErrorText(lCamera);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_TIMEOUT) << lDelay;
      // Let the late answer arrive, so it does not spill into the next exchange.
      Clock::SleepFor(3000 * kMillisecond);
    }
  }
}

// The gains and offsets of the dump: two numbers on a two-tap camera, the first only on a
// one-tap one; a key missing or a value that does not scan gives 19 and leaves the outputs.
TEST_F(VolmoTest, GainsAndOffsetsFromTheDump) {
  mCamera.Preset("sg", 1.5, 1);
  mCamera.Preset("sg", 2.0, 2);
  mCamera.Preset("sao", 12, 1);
  mCamera.Preset("sao", 900, 2);
  TbVolmoBaseCamera lTwoTaps(&mGrabber, 2);
  double lGain1 = 0.0;
  double lGain2 = 0.0;
  ASSERT_EQ(lTwoTaps.GetCameraGains(lGain1, lGain2), 0u) << ErrorText(lTwoTaps);
  EXPECT_DOUBLE_EQ(lGain1, 1.5);
  EXPECT_DOUBLE_EQ(lGain2, 2.0);
  USHORT lOffset1 = 0;
  USHORT lOffset2 = 0;
  ASSERT_EQ(lTwoTaps.GetCameraOffsets(lOffset1, lOffset2), 0u);
  EXPECT_EQ(lOffset1, 12u);
  EXPECT_EQ(lOffset2, 900u);
  TbVolmoBaseCamera lOneTap(&mGrabber, 1);
  ASSERT_EQ(lOneTap.GetCameraGains(lGain1, lGain2), 0u);
  EXPECT_DOUBLE_EQ(lGain1, 1.5);
  EXPECT_DOUBLE_EQ(lGain2, 0.0);
  ASSERT_EQ(lOneTap.GetCameraOffsets(lOffset1, lOffset2), 0u);
  EXPECT_EQ(lOffset2, 0u);

  const char* const lDumps[] = {
      "Analog Offset: 1     2\r\nOK>",                          // no gain line
      "Analog Gain (dB): 1.5\r\nAnalog Offset: 1\r\nOK>",       // one number on two taps
      "Analog Gain (dB):    \r\nAnalog Offset:    \r\nOK>",     // blanks only
      "Analog Gain (dB): x y\r\nAnalog Offset: x y\r\nOK>",     // no numbers
      "Analog Gain (dB) 1.5 2.0\r\nAnalog Offset 1 2\r\nOK>",   // no ": "
  };
  for (const char* lDump : lDumps) {
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(lDump));
    lGain1 = lGain2 = 7.0;
    EXPECT_EQ(lTwoTaps.GetCameraGains(lGain1, lGain2), TB_RESULT_NETWORK_ERROR) << lDump;
    EXPECT_EQ(ErrorText(lTwoTaps), "Invalid response from camera");
    EXPECT_EQ(lGain1, 7.0);
    if (std::string(lDump).find("Analog Offset: 1     2") != std::string::npos) continue;
    lOffset1 = 7;
    EXPECT_EQ(lTwoTaps.GetCameraOffsets(lOffset1, lOffset2), TB_RESULT_NETWORK_ERROR) << lDump;
    EXPECT_EQ(lOffset1, 7u);
  }
  // A refused dump is the reader's 19 with the camera's text.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("gcp").Refuse());
  EXPECT_EQ(lTwoTaps.GetCameraGains(lGain1, lGain2), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lTwoTaps), "Error communicating with camera Error: Invalid command\r\n>");
}

// Calibration: the checks before any traffic, the command, and the flag set only once the
// camera reported the calibration done.
TEST_F(VolmoTest, CalibrationChecksSendsAndRecordsSuccessOnly) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  TakeCommands();
  struct Case {
    bool mGain;
    LONGLONG mPixelType;
    USHORT mTap;
    USHORT mValue;
    const char* mText;
  };
  const Case lRefused[] = {
      {true, 0x10001, 3, 200, "Invalid tap number, must be 0 (all), 1 or 2"},
      {true, 0x10001, 0, 127, "Invalid calibration value, must be from 128 to 251"},
      {true, 0x410001, 0, 252, "Invalid calibration value, must be from 128 to 251"},
      {true, 0x10002, 0, 511, "Invalid calibration value, must be from 512 to 1007"},
      {true, 0x120011, 1, 1008, "Invalid calibration value, must be from 512 to 1007"},
      {false, 0x10001, 2, 0, "Invalid calibration value, must be from 1 to 100"},
      {false, 0x20010, 2, 101, "Invalid calibration value, must be from 1 to 100"},
      {false, 0x110002, 0, 3, "Invalid calibration value, must be from 4 to 400"},
      {false, 0x10002, 0, 401, "Invalid calibration value, must be from 4 to 400"},
  };
  for (const Case& lCase : lRefused) {
    ASSERT_EQ(lCamera.SetPixelType(lCase.mPixelType), 0u);
    const ULONG lResult = lCase.mGain ? lCamera.SetAutomaticGainCalibration(true, lCase.mTap, lCase.mValue, 5000)
                                      : lCamera.SetAutomaticOffsetCalibration(true, lCase.mTap, lCase.mValue, 5000);
    EXPECT_EQ(lResult, TB_RESULT_INVALID_ARGUMENT) << lCase.mText;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
  }
  EXPECT_TRUE(TakeCommands().empty());

  ASSERT_EQ(lCamera.SetPixelType(0x10002), 0u);
  ASSERT_EQ(lCamera.SetAutomaticGainCalibration(true, 0, 1007, 5000), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 2, 4, 5000), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"cag 0 1007", "cao 2 4"}));
  bool lOn = false;
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_TRUE(lOn);
  lCamera.GetParameter(TbString("automatic_offset_calibration"), lOn);
  EXPECT_TRUE(lOn);
  // Switching off sends nothing.
  ASSERT_EQ(lCamera.SetAutomaticGainCalibration(false, 0, 0, 0), 0u);
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_FALSE(lOn);
  EXPECT_TRUE(TakeCommands().empty());

  // The camera takes longer than the caller's time-out: no status, 19, and the flag stays off.
  EXPECT_EQ(lCamera.SetAutomaticGainCalibration(true, 1, 600, 200), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera ");
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_FALSE(lOn);
  Clock::SleepFor(2000 * kMillisecond);
  // A refusal: 19 with the camera's text, the flag off.
  mCamera.AddFault(VidletSerialFault::On("cag").Refuse().Times(1));
  EXPECT_EQ(lCamera.SetAutomaticGainCalibration(true, 1, 600, 5000), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera Error: Invalid command\r\n>");
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_FALSE(lOn);
  // The status came, then more text without a prompt: 30, the flag off.
  mCamera.AddFault(VidletSerialFault::On("cao").ReplyWith("OK> calibrating\r\n").Times(1));
  EXPECT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 1, 50, 200), TB_RESULT_TIMEOUT);
  Clock::SleepFor(2000 * kMillisecond);
  // A calibration late by more than its time-out but answered in the end.
  mCamera.AddFault(VidletSerialFault::On("cao").Late(3000).Times(1));
  EXPECT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 1, 50, 10000), 0u) << ErrorText(lCamera);
  // A failing send copies the device's error.
  EXPECT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 1, 50, 1000), FailDevice());
}

TEST_F(VolmoTest, ResetSendsRcAndReadsNothing) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  mCamera.Preset("ssf", 8000);
  TakeCommands();
  ASSERT_EQ(lCamera.ResetCamera(), 0u);
  Clock::SleepFor(50 * kMillisecond);
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"rc"});
  EXPECT_EQ(mCamera.Value("ssf"), 5000.0);
  EXPECT_EQ(lCamera.ResetCamera(), FailDevice());
}

// The named parameters reach the members; calibration flags set by name change only the
// repository entry, and the thousandths keep their range.
TEST_F(VolmoTest, NamedParameters) {
  TbVolmoBaseCamera lCamera(&mGrabber, 2);
  ASSERT_EQ(lCamera.SetParameter(TbString("maximum_exposure"), true), 0u);
  bool lFlag = false;
  ASSERT_EQ(lCamera.GetMaximumExposureTime(lFlag), 0u);
  EXPECT_TRUE(lFlag);
  ASSERT_EQ(lCamera.SetParameter(TbString("exposure_time_decimal"), ULONG{999}), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("exposure_time_decimal"), ULONG{1000}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid exposure time decimal value, must be between 0 and 999.");
  ULONG lDecimal = 0;
  ASSERT_EQ(lCamera.GetParameter(TbString("exposure_time_decimal"), lDecimal), 0u);
  EXPECT_EQ(lDecimal, 999u);
  ASSERT_EQ(lCamera.SetParameter(TbString("automatic_gain_calibration"), true), 0u);
  ASSERT_EQ(lCamera.GetParameter(TbString("automatic_gain_calibration"), lFlag), 0u);
  EXPECT_FALSE(lFlag);
  float lTemperature = 0.0f;
  mCamera.SetTemperature("41.25 C");
  ASSERT_EQ(lCamera.GetParameter(TbString("temperature"), lTemperature), 0u);
  EXPECT_FLOAT_EQ(lTemperature, 41.25f);
}

class VolmoElementTest : public VolmoTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "volmo-" + std::to_string(getpid()) + ".xml").c_str())};
};

// The "Volmo" element keeps the four members; saved twice it is there once; one without the
// thousandths loads them as 0; a document without the element fails to load.
TEST_F(VolmoElementTest, RoundTrip) {
  TbVolmoBaseCamera lFirst(&mGrabber, 2);
  ASSERT_EQ(lFirst.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor 2"), false), 0u);
  lFirst.SetMaximumExposureTime(true);
  lFirst.SetExposureTimeDecimal(345);
  ASSERT_EQ(lFirst.SetPixelType(0x10001), 0u);
  ASSERT_EQ(lFirst.SetAutomaticOffsetCalibration(true, 0, 50, 5000), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  TbVolmoBaseCamera lSecond(&mGrabber, 2);
  ASSERT_EQ(lSecond.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor 2"), false), 0u);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  bool lFlag = false;
  lSecond.GetMaximumExposureTime(lFlag);
  EXPECT_TRUE(lFlag);
  lSecond.GetAutomaticOffsetCalibration(lFlag);
  EXPECT_TRUE(lFlag);
  lSecond.GetAutomaticGainCalibration(lFlag);
  EXPECT_FALSE(lFlag);
  ULONG lDecimal = 0;
  lSecond.GetExposureTimeDecimal(lDecimal);
  EXPECT_EQ(lDecimal, 345u);

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("Volmo"), 0u);
  ASSERT_EQ(mDocument.GotoElement("exposure_time_decimal"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  lSecond.GetExposureTimeDecimal(lDecimal);
  EXPECT_EQ(lDecimal, 0u);

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("Volmo"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_NE(lSecond.LoadFromXML(mDocument), 0u);
  EXPECT_EQ(ErrorText(lSecond), "Inexistent Volmo tag");
}

}  // namespace

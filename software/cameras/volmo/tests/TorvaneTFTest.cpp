// The Torvane TF QX43 and QX46 against their camera model: the dump's read-back, the update's
// commands with binning, exposure modes and frame rate, the refused frame rate, and the
// polling reader's deadline.
#include "TbVolmoProtocol.h"
#include "TbVolmoQX46.h"
#include "VidletVolmoTorvaneTFModel.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kMillisecond;
using Q = TbVolmoQX46;

// The status is dropped and the value starts as false, so a false result alone doesn't prove that
// the name is known.
bool Named(const Q& aCamera, const char* aName) {
  bool lValue = false;
  aCamera.GetParameter(TbString(aName), lValue);
  return lValue;
}

class TorvaneTFTest : public CameraModelTest<tbhardware::VidletVolmoTorvaneTFModel> {
 protected:
  // Switches the device to failing and returns the code it then gives, so a test can compare with
  // that code instead of a fixed one. Nothing here switches the failure off again, so it belongs
  // at the end of a test.
  ULONG FailDevice() {
    mDevice.SetSerialFailure(true);
    return mDevice.ResetAnswerQueue(1);
  }
};

// Needs no camera or grabber, as the function under test is static.
TEST(TorvaneTFBinningTest, BinningTheCameraTakes) {
  // Each row is the requested X and Y followed by the expected X and Y. The larger factor decides,
  // is raised to the next of 1, 2, 4 or 8, and applies to both directions: 3x5 becomes 8x8, 4x3
  // becomes 4x4, and 8x1 becomes 8x8.
  const USHORT lCases[][4] = {{3, 5, 8, 8}, {3, 3, 4, 4}, {2, 2, 2, 2}, {1, 2, 2, 2},
                              {8, 1, 8, 8}, {6, 6, 8, 8}, {4, 3, 4, 4}, {1, 1, 1, 1}};
  for (const auto& lCase : lCases) {
    // Copies, because the function changes its arguments in place and the original pair is still
    // needed for the failure message.
    USHORT lX = lCase[0];
    USHORT lY = lCase[1];
    Q::NormaliseBinning(lX, lY);
    EXPECT_EQ(lX, lCase[2]) << lCase[0] << "x" << lCase[1];
    EXPECT_EQ(lY, lCase[3]) << lCase[0] << "x" << lCase[1];
  }
}

// The QX46 takes the camera's dump over.
TEST_F(TorvaneTFTest, ConstructorReadsTheDump) {
  mCamera.Preset("gm", 2);
  mCamera.Preset("ssg", 100, 1);
  mCamera.Preset("ssg", 200, 2);
  mCamera.Preset("sos", 1);
  mCamera.Preset("oms", 12);
  mCamera.Preset("sbm", 2);
  mCamera.Preset("sem", 3);
  mCamera.Preset("sec", 1);
  mCamera.Preset("ssf", 100);
  // The exposure time is kept in whole units and cut off, not rounded: 5000.7 must read as 5000.
  mCamera.Preset("set", 5000.7);
  Q lCamera(&mGrabber, Q::QX46Limits(), true);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // One dump has to supply every value checked below.
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"gcp"});
  SHORT lGain = 0;
  lCamera.GetGain(Q::sAnalogGain, lGain);
  EXPECT_EQ(lGain, 2);
  lCamera.GetGain(Q::sDigitalGain2, lGain);
  EXPECT_EQ(lGain, 200);
  UCHAR lTaps = 0;
  lCamera.GetTapQuantity(lTaps);
  // "sos 1" is the two-tap output.
  EXPECT_EQ(lTaps, 2);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x1410003);
  USHORT lBinning = 0;
  lCamera.GetBinningY(lBinning);
  EXPECT_EQ(lBinning, 2);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  // Exposure mode 3 reads as synchronization mode 3 with both named switches on. The update sends
  // the same "sem 3" for mode 2 with the maximum on, so reading back can't tell those two apart.
  EXPECT_EQ(lMode, 3u);
  EXPECT_TRUE(Named(lCamera, "Maximum Exposure Time"));
  EXPECT_TRUE(Named(lCamera, "Exposure Control"));
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lRate, 100.0);
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 5000u);
}

// Odd dumps, each as a whole answer of the camera.
TEST_F(TorvaneTFTest, ConstructorCopesWithOddDumps) {
  // Everything up to the binning, so that a case built on it varies only the exposure lines that
  // follow.
  const std::string lBase = "Gain Mode: 1\r\nTap 1 Gain: 7\r\nTap 2 Gain: 8\r\nOutput Configuration: 1\r\n"
                            "Data Mode: 10\r\nBinning Mode: 1x1\r\n";
  struct Case {
    std::string mDump;
    ULONG mError;
    ULONG mMode;
    bool mMaximum;
    bool mControl;
    double mRate;
    LONGLONG mPixelType;
  };
  // Of "30 40" the first number counts, giving 30. An "x" in place of the rate is no error and
  // leaves the default 24. The two broken dumps differ in how far they get: with the bad binning,
  // data mode 10 has already set the pixel type to 0x10002, but exposure mode 4 is never reached
  // and the mode stays 0. With the tap gain missing, even the pixel type keeps its default.
  const Case lCases[] = {
      // Exposure mode 5 is free-run without maximum; "Enabled" is not "enabled"; no frame rate.
      {lBase + "Exposure Mode: 5\r\nExposure Control: Enabled\r\nExposure Time: 100.0\r\nOK>", 0, 0, false, false, 24.0,
       0x10002},
      {lBase + "Exposure Mode: 7\r\nExposure Control: enabled\r\nSYNC Frequency: 30 40\r\nExposure Time: 99\r\nOK>", 0,
       0, true, true, 30.0, 0x10002},
      {lBase + "Exposure Mode: 4\r\nExposure Control: disabled\r\nSYNC Frequency: x\r\nExposure Time: 99\r\nOK>", 0, 2,
       false, false, 24.0, 0x10002},
      // A binning that does not read as two numbers ends the reading.
      {"Gain Mode: 1\r\nTap 1 Gain: 7\r\nTap 2 Gain: 8\r\nOutput Configuration: 1\r\nData Mode: 10\r\n"
       "Binning Mode: 2\r\nExposure Mode: 4\r\nOK>",
       TB_RESULT_NETWORK_ERROR, 0, false, false, 24.0, 0x10002},
      // A key missing ends it too.
      {"Gain Mode: 1\r\nOK>", TB_RESULT_NETWORK_ERROR, 0, false, false, 24.0, 0x1010001},
  };
  for (const Case& lCase : lCases) {
    // Removes the previous case's answer, so that only this dump replies to "gcp".
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(lCase.mDump));
    Q lCamera(&mGrabber, Q::QX46Limits(), true);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mDump;
    // Starts at a value no case expects, so a getter that writes nothing is noticed.
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mDump;
    EXPECT_EQ(Named(lCamera, "Maximum Exposure Time"), lCase.mMaximum) << lCase.mDump;
    EXPECT_EQ(Named(lCamera, "Exposure Control"), lCase.mControl) << lCase.mDump;
    double lRate = 0.0;
    lCamera.GetFrameRate(lRate);
    EXPECT_EQ(lRate, lCase.mRate) << lCase.mDump;
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType) << lCase.mDump;
  }
}

// The update's commands: the exposure mode decides which of exposure control, exposure time
// and frame rate follow it; binning goes out as the camera takes it.
TEST_F(TorvaneTFTest, UpdateSendsTheSettings) {
  Q lCamera(&mGrabber, Q::QX46Limits(), true);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // This type has to go out as "oms 10" on the two-tap output.
  ASSERT_EQ(lCamera.SetPixelType(0x1410002), 0u);
  ASSERT_EQ(lCamera.SetGain(Q::sAnalogGain, 1), 0u);
  ASSERT_EQ(lCamera.SetGain(Q::sDigitalGain1, 4095), 0u);
  ASSERT_EQ(lCamera.SetGain(Q::sDigitalGain2, 9), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(300), 0u);
  struct Case {
    ULONG mMode;
    bool mMaximum;
    double mRate;
    // Only the commands that depend on the exposure mode; those before and after them are the same
    // for all cases.
    std::vector<std::string> mExposure;
  };
  // The rate is sent as a whole number in a field three wide: 5 goes out as "ssf  5" with two
  // spaces, and 161.447 as "ssf 161". In free-run, switching the maximum on drops "set" but keeps
  // "ssf". In modes 2 and 3 no frame rate is sent, and with the maximum on both give the same two
  // commands.
  const Case lCases[] = {
      {0, false, 24.0, {"sem 2", "set 300.0", "ssf 24"}},
      {0, false, 5.0, {"sem 2", "set 300.0", "ssf  5"}},
      {0, false, 161.447, {"sem 2", "set 300.0", "ssf 161"}},
      {0, true, 24.0, {"sem 7", "ssf 24"}},
      {2, false, 24.0, {"sem 4"}},
      {2, true, 24.0, {"sem 3", "sec 1"}},
      {3, true, 24.0, {"sem 3", "sec 1"}},
      {3, false, 24.0, {"sem 6", "set 300.0"}},
  };
  // Stays on for all cases, yet "sec" is expected only together with "sem 3".
  ASSERT_EQ(lCamera.SetParameter(TbString("Exposure Control"), true), 0u);
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    ASSERT_EQ(lCamera.SetParameter(TbString("Maximum Exposure Time"), lCase.mMaximum), 0u);
    ASSERT_EQ(lCamera.SetFrameRate(lCase.mRate), 0u);
    // Set anew in each round, because the update before it left 8x8 in the camera object.
    ASSERT_EQ(lCamera.SetBinningX(3), 0u);
    ASSERT_EQ(lCamera.SetBinningY(5), 0u);
    // Discards earlier commands, so that the comparison covers this update alone.
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    std::vector<std::string> lExpected = {"svm 0", "sos 1", "oms 10", "sbm 8 8"};
    lExpected.insert(lExpected.end(), lCase.mExposure.begin(), lCase.mExposure.end());
    lExpected.insert(lExpected.end(), {"gm 1", "ssg 1 4095", "ssg 2 9"});
    EXPECT_EQ(TakeCommands(), lExpected) << lCase.mMode << " " << lCase.mMaximum << " " << lCase.mRate;
    // The adjusted factors must also be stored in the object, not just sent; otherwise it would
    // still report 3x5 while the camera bins 8x8.
    USHORT lBinning = 0;
    lCamera.GetBinningX(lBinning);
    EXPECT_EQ(lBinning, 8);
    lCamera.GetBinningY(lBinning);
    EXPECT_EQ(lBinning, 8);
  }
  EXPECT_EQ(mCamera.Value("sbm", 2), 8.0);
  EXPECT_EQ(mCamera.Value("ssg", 2), 9.0);
}

// The QX43 has one tap: no "sos", no second digital gain, its 8-bit type is the one-tap one.
TEST_F(TorvaneTFTest, QX43HasOneTap) {
  tbhardware::VidletVolmoTorvaneTFModel lQX43(false);
  // Takes the place of the fixture's camera on port 1, and must do so before the construction,
  // which already reads the dump.
  mDevice.Attach(1, &lQX43);
  Q lCamera(&mGrabber, Q::QX43Limits(), false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10001);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // Nothing was taken from the list in between, so it starts with the constructor's "gcp". The
  // gains follow the frame rate and end with the single digital one.
  EXPECT_EQ(lQX43.GetCommands(), (std::vector<std::string>{"gcp", "svm 0", "oms 8", "sbm 1 1", "sem 2", "set 21000.0",
                                                           "ssf 24", "gm 0", "ssg 1 1024"}));
  // The QX43 model is a local object, so the fixture's own camera goes back on the port before the
  // local one is destroyed.
  mDevice.Attach(1, &mCamera);
}

// A refused frame rate: the camera's own is taken, the error record cleared, and the update
// goes on with the gains and returns 0.
TEST_F(TorvaneTFTest, RefusedFrameRateTakesTheCamerasOwn) {
  Q lCamera(&mGrabber, Q::QX46Limits(), true);
  // Set after the construction, so the camera object can't know the 60 yet and has to fetch it
  // during the update.
  mCamera.Preset("ssf", 60);
  ASSERT_EQ(lCamera.SetFrameRate(232.0), 0u);
  mCamera.AddFault(VidletSerialFault::On("ssf").Refuse());
  TakeCommands();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  const std::vector<std::string> lCommands = TakeCommands();
  // The last five commands show the recovery: the refused rate, a new dump to read the camera's
  // own, then the three gains.
  const std::vector<std::string> lTail(lCommands.end() - 5, lCommands.end());
  EXPECT_EQ(lTail, (std::vector<std::string>{"ssf 232", "gcp", "gm 0", "ssg 1 1024", "ssg 2 1024"}));
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lRate, 60.0);
  // Any other refusal ends the update with 19.
  mCamera.AddFault(VidletSerialFault::On("sbm").Refuse().Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  // "sbm" must be the last command: this refusal gets no second dump, and no exposure or gain
  // commands follow.
  EXPECT_EQ(TakeCommands().back(), "sbm 1 1");
}

// The polling reader waits whole seconds on the monotonic clock, at least one; an answer with
// "OK>" amid other text passes; a failing device gives its code.
TEST_F(TorvaneTFTest, ReaderDeadlineAndStatus) {
  Q lCamera(&mGrabber, Q::QX46Limits(), true);
  // "svm" is the first command of the update, so the time measured below is a single wait.
  mCamera.AddFault(VidletSerialFault::On("svm").NoAnswer());
  auto lStart = Clock::Now();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Timeout while waiting for camera data");
  EXPECT_GE(Clock::Now() - lStart, 10000 * kMillisecond);
  // The upper limit matters as much as the lower one: the wait is 10 seconds, with half a second
  // allowed for polling and scheduling. The test really does spend this time.
  EXPECT_LE(Clock::Now() - lStart, 10500 * kMillisecond);
  // A short time-out still waits one whole second.
  std::string lAnswer;
  lStart = Clock::Now();
  // Called directly with 200 ms and with nothing sent, so no answer can arrive and the whole wait
  // is measured.
  EXPECT_EQ(tbvolmo::ReadPolledAnswer(lCamera, mDevice, lAnswer, 200, false), TB_RESULT_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 1000 * kMillisecond);
  EXPECT_LE(Clock::Now() - lStart, 1100 * kMillisecond);
  // Lifts the silence on "svm"; the update below would otherwise time out again at its first
  // command.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("svm").ReplyWith("svm: OK> (pattern 0)\r\n"));
  // The answer to "sos" comes in pieces, so the reader has to keep collecting until it is
  // complete.
  mCamera.AddFault(VidletSerialFault::On("sos").Split({2}, 300));
  TakeCommands();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // Comes last, since the device keeps failing from here on.
  const ULONG lFailed = FailDevice();
  EXPECT_EQ(lCamera.LocalUpdate(false), lFailed);
}

TEST_F(TorvaneTFTest, QueriesResetAndMulticastSlave) {
  Q lCamera(&mGrabber, Q::QX46Limits(), true);
  TbString lText;
  ASSERT_EQ(lCamera.GetCameraModel(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "Torvane TF QX46");
  ASSERT_EQ(lCamera.GetSerialNumber(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "TF46-1187");
  ASSERT_EQ(lCamera.GetVendor(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "Volmo");
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  // Switched on only after the queries above, which need a camera that answers. The next object is
  // built as a slave from the start.
  mDevice.SetMulticastSlave(true);
  // Forgets the traffic of the first camera object, so that the final check speaks for the slave
  // alone, its constructor included.
  mCamera.ClearReceived();
  Q lSlave(&mGrabber, Q::QX46Limits(), true);
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lSlave.GetCameraModel(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lSlave.ResetCamera(), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

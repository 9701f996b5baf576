// The "@" command exchange: its text helpers, and its transactions against the camera model
// with the faults a camera or a line can have.
#include "AdimecTestSupport.h"
#include "TbAdimecCamera.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;

TEST(AdimecTextTest, ScanValues) {
  const struct {
    const char* mText;
    int mCount;
    int mConverted;
    int mFirst;
    int mSecond;
  } lCases[] = {
      {"2", 1, 1, 2, 0},        {"20;20", 2, 2, 20, 20},   {"12abc", 1, 1, 12, 0},  {"abc", 1, 0, 0, 0},
      {" -5", 1, 1, -5, 0},     {"+7;-8", 2, 2, 7, -8},    {"1;x", 2, 1, 1, 0},     {"1 ;2", 2, 1, 1, 0},
      {"1; 2", 2, 2, 1, 2},     {"", 1, 0, 0, 0},          {"99999999999", 1, 0, 0, 0}, {"2147483647", 1, 1, 2147483647, 0},
  };
  for (const auto& lCase : lCases) {
    int lValues[2] = {0, 0};
    EXPECT_EQ(tbadimec::ScanValues(lCase.mText, lValues, lCase.mCount), lCase.mConverted) << lCase.mText;
    EXPECT_EQ(lValues[0], lCase.mFirst) << lCase.mText;
    EXPECT_EQ(lValues[1], lCase.mSecond) << lCase.mText;
  }
}

// Without " S/N:" the serial number is empty, not the reply from its fifth character on.
TEST(AdimecTextTest, SplitIdentification) {
  const struct {
    const char* mReply;
    const char* mModel;
    const char* mSerialNumber;
  } lCases[] = {
      {"Adimec-1000m/D S/N:1000-0017", "Adimec-1000m/D", "1000-0017"},
      {"\"Adimec 1000m S/N: 77\"", "Adimec 1000m", " 77\""},
      {"\"\"Adimec", "Adimec", ""},
      {"Adimec-2000m", "Adimec-2000m", ""},
      {"", "", ""},
  };
  for (const auto& lCase : lCases) {
    std::string lModel = "x";
    std::string lSerialNumber = "x";
    tbadimec::SplitIdentification(lCase.mReply, lModel, lSerialNumber);
    EXPECT_EQ(lModel, lCase.mModel) << lCase.mReply;
    EXPECT_EQ(lSerialNumber, lCase.mSerialNumber) << lCase.mReply;
  }
  EXPECT_EQ(tbadimec::Command("BL", {20, 20}), "@BL20;20\r");
  EXPECT_EQ(tbadimec::Command("LC", {}), "@LC\r");
  EXPECT_EQ(tbadimec::ErrorPrefix("LocalUpdate", "@GA2\r"), "LocalUpdate (@GA2\r): ");
}

// The transactions are the base's own; a plain Adimec camera opens them to the test.
class TbAdimecProbe : public TbAdimecCamera {
 public:
  explicit TbAdimecProbe(TbGrabber* aGrabber) : TbAdimecCamera(aGrabber, TbCameraLimits()) {}
  using TbAdimecCamera::QueryCamera;
  using TbAdimecCamera::SendCameraCommand;
};

class AdimecProtocolTest : public AdimecCameraTest {
 protected:
  TbAdimecProbe mProbe{&mGrabber};
};

TEST_F(AdimecProtocolTest, QueriesAndCommands) {
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-57600");
  mCamera.Preset("GA", {2});
  int lValue = 0;
  int lSecond = 0;
  int lThird = 0;
  ASSERT_EQ(mProbe.QueryCamera("@GA?\r", lValue, "Probe"), 0u) << ErrorText(mProbe);
  EXPECT_EQ(lValue, 2);
  ASSERT_EQ(mProbe.QueryCamera("@BL?\r", lValue, lSecond, "Probe"), 0u);
  EXPECT_EQ(lValue, 20);
  EXPECT_EQ(lSecond, 20);
  ASSERT_EQ(mProbe.QueryCamera("@FM?\r", lValue, lSecond, lThird, "Probe"), 0u);
  EXPECT_EQ(lSecond, 1004);
  TbString lText;
  ASSERT_EQ(mProbe.QueryCamera("@ID?\r", lText, "Probe"), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "Adimec-1000m/D S/N:1000-0017");
  ASSERT_EQ(mProbe.SendCameraCommand("@GA8\r", "Probe"), 0u);
  EXPECT_EQ(mCamera.Values("GA"), std::vector<int>{8});
  EXPECT_EQ(mCamera.GetFrameTexts(1), (std::vector<std::string>{"@GA?", "@BL?", "@FM?", "@ID?", "@GA8"}));
  // The reply comes a good while after the acknowledge.
  mCamera.SetDelays(1, 400);
  ASSERT_EQ(mProbe.QueryCamera("@GA?\r", lValue, "Probe"), 0u) << ErrorText(mProbe);
  EXPECT_EQ(lValue, 8);
}

// Each bad answer: the result and the text, which opens with the user and the command but for
// the time-out.
TEST_F(AdimecProtocolTest, BadAnswers) {
  const std::string lPrefix = "Probe (@GA?\r): ";
  const std::string lInvalid = lPrefix + "Invalid response from camera";
  const std::string lTimeout = "Timeout while waiting for serial data from the camera";
  const std::string lNoReply = lPrefix + "No answer from the serial port";
  const struct {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
    std::string mText;
    int mValue;
  } lCases[] = {
      {"trailing garbage", VidletSerialFault::On("@GA?").ReplyWith(std::string("\x06@12abc\r")), 0, "", 12},
      {"no number", VidletSerialFault::On("@GA?").ReplyWith(std::string("\x06@abc\r")), TB_RESULT_NETWORK_ERROR,
       lInvalid, 77},
      {"no at sign", VidletSerialFault::On("@GA?").ReplyWith(std::string("\x06" "2\r")), TB_RESULT_NETWORK_ERROR,
       lInvalid, 77},
      {"NAK", VidletSerialFault::On("@GA?").Refuse(), TB_RESULT_NETWORK_ERROR, lInvalid, 77},
      {"silence", VidletSerialFault::On("@GA?").NoAnswer(), TB_RESULT_NETWORK_ERROR, lTimeout, 77},
      // The reply read finds nothing: the device's time-out with the prefix.
      {"acknowledge, no reply", VidletSerialFault::On("@GA?").ReplyWith(std::string("\x06")), TB_RESULT_TIMEOUT,
       lNoReply, 77},
      {"reply cut short", VidletSerialFault::On("@GA?").ReplyWith(std::string("\x06@12")), TB_RESULT_TIMEOUT,
       lNoReply, 77},
      {"a line that never ends", VidletSerialFault::On("@GA?").ReplyWith("\x06@" + std::string(400, '1')),
       TB_RESULT_NETWORK_ERROR, lInvalid, 77},
      {"in pieces", VidletSerialFault::On("@GA?").Split({1, 1, 1}, 30), 0, "", 1},
  };
  for (const auto& lCase : lCases) {
    Sleep(100);
    mCamera.ClearFaults();
    mCamera.AddFault(lCase.mFault);
    mProbe.ClearErrorInfo();
    int lValue = 77;
    const tbplatform::Nanoseconds lStart = Clock::Now();
    EXPECT_EQ(mProbe.QueryCamera("@GA?\r", lValue, "Probe"), lCase.mResult) << lCase.mName;
    EXPECT_EQ(ErrorText(mProbe), lCase.mText) << lCase.mName;
    EXPECT_EQ(lValue, lCase.mValue) << lCase.mName;
    // Silence costs the 5 s wait on the clock seam, and no more than 6.
    if (lCase.mText == lTimeout) {
      EXPECT_GE(Clock::Now() - lStart, 5 * tbplatform::kSecond) << lCase.mName;
      EXPECT_LT(Clock::Now() - lStart, 11 * tbplatform::kSecond) << lCase.mName;
    }
  }
}

// A camera set to 9600 baud hears only noise from a PC at 57600: it answers nothing.
TEST_F(AdimecProtocolTest, ACameraAtAnotherBaudRateStaysSilent) {
  mCamera.SetCameraLine(tbhardware::VidletLineOf("8N1-9600"));
  EXPECT_EQ(mProbe.SendCameraCommand("@GA2\r", "Probe"), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(mProbe), "Timeout while waiting for serial data from the camera");
  EXPECT_EQ(mCamera.Values("GA"), std::vector<int>{1});
}

// A device failure: the device's code, the prefix and its text, cut to 254 characters.
TEST_F(AdimecProtocolTest, DeviceFailures) {
  mDevice.SetSerialFailure(true);
  const ULONG lResult = mProbe.SendCameraCommand("@GA2\r", "Probe");
  TbErrorInfo lDevice;
  mDevice.GetErrorInfo(&lDevice);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(lResult, lDevice.mCode);
  EXPECT_EQ(ErrorText(mProbe), std::string("Probe (@GA2\r): ") + lDevice.mMessage);
  const std::string lUser(250, 'u');
  EXPECT_EQ(mProbe.SendCameraCommand("@GA2\r", lUser.c_str()), lDevice.mCode);
  EXPECT_EQ(ErrorText(mProbe), (lUser + " (@GA2\r): " + lDevice.mMessage).substr(0, 254));
}

TEST_F(AdimecProtocolTest, MulticastSlaveConfiguresNothing) {
  tbhardware::VidletDeviceDouble lDevice(mCamera);
  lDevice.SetMulticastSlave(true);
  TbGrabber lGrabber(lDevice, false, 0);
  TbAdimecProbe lProbe(&lGrabber);
  EXPECT_EQ(lDevice.GetPortConfig(1), "");
  EXPECT_EQ(lProbe.GetErrorInfo(nullptr), 0u);
}

// The acknowledge's delay swept from a few ms to past the 5 s wait, with the reply behind it:
// the query is read at each delay; past the wait the camera timed out.
TEST_F(AdimecProtocolTest, QueryAtEveryAnswerDelay) {
  mCamera.Preset("GA", {3});
  for (ULONG lDelayMs : {1u, 20u, 60u, 300u, 2000u, 4500u}) {
    SCOPED_TRACE(lDelayMs);
    mCamera.SetDelays(lDelayMs, 3);
    int lValue = 0;
    EXPECT_EQ(mProbe.QueryCamera("@GA?\r", lValue, "Probe"), 0u) << ErrorText(mProbe);
    EXPECT_EQ(lValue, 3);
  }
  mCamera.SetDelays(7000, 3);
  int lValue = 0;
  EXPECT_EQ(mProbe.QueryCamera("@GA?\r", lValue, "Probe"), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(mProbe), "Timeout while waiting for serial data from the camera");
}

}  // namespace

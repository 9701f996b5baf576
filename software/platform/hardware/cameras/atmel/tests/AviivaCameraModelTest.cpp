// The Aviiva models through the device double: commands acknowledged within their ranges,
// refusals, the settings report, its line settings and its names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletAviivaCamera.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletAviivaCamera;
using tbplatform::Clock;

// Holds a colour camera behind a device double on port 1, already set to the camera's line.
// mDevice is initialised from mCamera, so it must be declared after it. Clock's grace is static
// state, which TearDown sets to 10 ms for later tests.
class AviivaCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Collects the pieces of an answer for up to ten tries, ending at an acknowledgement or a bare
  // refusal; silence gives an empty string.
  std::string Exchange(const std::string& aCommand) {
    const std::string lLine = aCommand + "\r";
    EXPECT_EQ(mDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
    std::string lAnswer;
    for (int lTry = 0; lTry < 10 && lAnswer.find(">OK\r") == std::string::npos && lAnswer != ">\r"; ++lTry) {
      char lBuffer[256];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletAviivaCamera mCamera{true};
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(AviivaCameraModelTest, AnswersAndReports) {
  // Pairs the values at each limit with the first ones beyond, then tries an unknown letter, a
  // missing number, a negative number and a missing equals sign.
  const std::pair<const char*, const char*> lExchanges[] = {
      {"G=851", ">OK\r"}, {"G=852", ">\r"}, {"O=15", ">OK\r"}, {"O=16", ">\r"}, {"Y=0", ">OK\r"}, {"M=5", ">\r"},
      {"I=4", ">\r"},     {"I=5", ">OK\r"}, {"Q=1", ">\r"},   {"G=", ">\r"},   {"G=-1", ">\r"}, {"G1", ">\r"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  EXPECT_EQ(mCamera.Value('G'), 851);
  EXPECT_EQ(mCamera.Value('Q'), -1);
  const std::string lReport = Exchange("!=3");
  EXPECT_EQ(lReport, mCamera.Report());
  EXPECT_EQ(lReport.substr(lReport.size() - 4), ">OK\r");
  // The leading carriage return makes each match begin a line of its own. M is still 1 because
  // "M=5" lies outside its range.
  for (const char* lSetting : {"\rG=851\r", "\rY=0\r", "\rO=15\r", "\rI=5\r", "\rM=1\r"}) {
    EXPECT_NE(lReport.find(lSetting), std::string::npos) << lSetting;
  }
  EXPECT_GT(lReport.size(), 80u);
  EXPECT_EQ(VidletAviivaCamera(false).Report().find("Y="), std::string::npos);
}

TEST_F(AviivaCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  // Moves the port off the speed that SetUp chose, so the empty answer below shows silence and not
  // a refusal.
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-57600"), 0u);
  EXPECT_EQ(Exchange("G=1"), "");
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Atmel Aviiva M2"), nullptr);
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Atmel Aviiva C2"), nullptr);
}

}  // namespace

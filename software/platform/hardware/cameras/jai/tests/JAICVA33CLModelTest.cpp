// The CV-A33CL model through the device double, as the plug-in talks to it: queries answered
// from its state, settings applied within their ranges, refusals, and its line settings.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletJAICVA33CLModel.h"

namespace {

using tbhardware::VidletJAICVA33CLModel;
using tbplatform::Clock;

class JAICVA33CLModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends one command with its line end and reads the whole answer line.
  std::string Exchange(const std::string& aCommand) {
    const std::string lLine = aCommand + "\r\n";
    EXPECT_EQ(mDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
    std::string lAnswer;
    for (int lTry = 0; lTry < 10 && lAnswer.find("\r\n") == std::string::npos; ++lTry) {
      char lBuffer[64];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletJAICVA33CLModel mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(JAICVA33CLModelTest, AnswersFromItsStateAndKeepsWhatItIsTold) {
  const std::pair<const char*, const char*> lExchanges[] = {
      {"BA?", "BA=1\r\n"},         {"WW?", "WW=656\r\n"},     {"GA=11", "COMPLETE\r\n"}, {"GA?", "GA=11\r\n"},
      {"GA=12", "NAK\r\n"},        {"GA=0", "NAK\r\n"},       {"GA?", "GA=11\r\n"},      {"WW=655", "COMPLETE\r\n"},
      {"WW=3", "NAK\r\n"},         {"WW?", "WW=655\r\n"},     {"AT=2", "NAK\r\n"},       {"AT=3", "COMPLETE\r\n"},
      {"SH=8", "NAK\r\n"},         {"PE=493", "COMPLETE\r\n"}, {"PE=494", "NAK\r\n"},    {"CB=0", "COMPLETE\r\n"},
      {"CB=1", "NAK\r\n"},         {"CB?", "NAK\r\n"},        {"MD?", "MD=CV-A33CL\r\n"}, {"MD=1", "NAK\r\n"},
      {"GAF?", "NAK\r\n"},         {"BSH1=3", "NAK\r\n"},     {"GA=x", "NAK\r\n"},       {"GA=", "NAK\r\n"},
      {"GA?1", "NAK\r\n"},         {"ga?", "NAK\r\n"},        {"GA", "NAK\r\n"},         {"TR=-1", "NAK\r\n"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  EXPECT_EQ(mCamera.Value("GA"), 11);
  EXPECT_EQ(mCamera.Value("AT"), 3);
  EXPECT_EQ(mCamera.Value("XX"), -1);
  EXPECT_EQ(mCamera.CountActions("CB"), 1u);
  EXPECT_EQ(mCamera.GetFrameTexts(2).size(), std::size(lExchanges));
  mCamera.Preset("PE", 1000);  // a state the PC must cope with, whatever the range
  EXPECT_EQ(Exchange("PE?"), "PE=1000\r\n");
}

// The camera listens at 8N1, 9600 baud only, and is found by its name.
TEST_F(JAICVA33CLModelTest, ListensAtItsLineAndIsRegistered) {
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange("BA?"), "");
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange("BA?"), "BA=1\r\n");
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(VidletJAICVA33CLModel::NAME));
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("JAI CV-A33CL"), nullptr);
}

}  // namespace

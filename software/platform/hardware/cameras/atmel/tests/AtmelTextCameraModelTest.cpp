// The SC2 and Camelia models through the device double: keys of several letters and signed
// values, the report in a chosen order, the Camelia's two line speeds and every name.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletAviivaSC2Camera.h"
#include "VidletCameliaCamera.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletAtmelTextCamera;
using tbplatform::Clock;

// Sends one command and gathers the answer, which may arrive in pieces. A report ends with the
// acknowledgement, so that is searched for within the text, while a refusal must be the whole
// answer. A camera that stays silent uses up the ten tries and yields an empty string, which the
// tests compare against.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lLine = aCommand + "\r";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  for (int lTry = 0; lTry < 10 && lAnswer.find(">OK\r") == std::string::npos && lAnswer != ">\r"; ++lTry) {
    char lBuffer[512];
    // Set anew for each try, because the call takes the buffer's capacity here and gives back the
    // number of bytes received.
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

// Runs each test on a virtual clock, so answer delays need not pass in real time. The grace is set
// through a static call rather than on mClock, so it would outlast the test; TearDown therefore
// sets 10 ms for whatever runs next.
class AtmelTextCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(AtmelTextCameraModelTest, SC2KeysValuesAndReportOrder) {
  tbhardware::VidletAviivaSC2Camera lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The order matters: "CRR=-513" follows "CRR=-512", so the later check for -512 also proves that
  // a refusal changes nothing. "CR" is the start of real keys but not a key itself, and "CRR=-"
  // has a sign without digits.
  const std::pair<const char*, const char*> lExchanges[] = {
      {"CRR=-512", ">OK\r"}, {"CRR=-513", ">\r"}, {"CGB=511", ">OK\r"}, {"CGB=512", ">\r"}, {"Q=-4096", ">OK\r"},
      {"G=-66", ">\r"},      {"G=-65", ">OK\r"},  {"CR=1", ">\r"},      {"S=4", ">\r"},     {"CRR=-", ">\r"}};
  for (const auto& lExchange : lExchanges) {
    EXPECT_EQ(Exchange(lDevice, lExchange.first), lExchange.second) << lExchange.first;
  }
  EXPECT_EQ(lCamera.Value("CRR"), -512);
  EXPECT_EQ(lCamera.Value("G"), -65);
  EXPECT_EQ(lCamera.Value("CR"), VidletAtmelTextCamera::MISSING);
  lCamera.SetReportOrder({"CGG", "G"});
  // Only the two chosen settings appear: CGG still has its starting 256, and G the -65 set above.
  EXPECT_EQ(Exchange(lDevice, "!=3"), "Aviiva SC2 CL colour line scan camera, firmware 1.4\rCGG=256\rG=-65\r>OK\r");
}

TEST_F(AtmelTextCameraModelTest, CameliaFormsHearTheirLineOnly) {
  for (const bool lLVDS : {false, true}) {
    tbhardware::VidletCameliaCamera lCamera(lLVDS);
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    // First the other form's speed is set: the camera must stay silent there, not refuse, and then
    // acknowledge the same command at its own speed.
    ASSERT_EQ(lDevice.ConfigPort(1, lLVDS ? "8N1-9600" : "8N1-19200"), 0u);
    EXPECT_EQ(Exchange(lDevice, "G=1"), "") << lLVDS;
    ASSERT_EQ(lDevice.ConfigPort(1, lLVDS ? "8N1-19200" : "8N1-9600"), 0u);
    EXPECT_EQ(Exchange(lDevice, "G=1"), ">OK\r") << lLVDS;
    EXPECT_EQ(Exchange(lDevice, "J=5"), lLVDS ? ">OK\r" : ">\r");
    EXPECT_EQ(Exchange(lDevice, "I=0"), ">\r");
    EXPECT_EQ(Exchange(lDevice, "F=0"), ">OK\r");
  }
  for (const char* lName : {"Atmel Aviiva SC2", "Atmel Camelia M1 (CameraLink)", "Atmel Camelia M1 (LVDS)",
                            "Basler A501K", "Basler L101K 1K", "Basler L104K 2K", "Basler L301KC", "Adimec 1600m",
                            "Adimec 4000m"}) {
    // A missing name means its registration object did not run or is not linked into the test
    // program.
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

// The Adimec models through the device double: queries answered after their acknowledge,
// settings within their ranges, refusals, the reset, its line settings and its names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletAdimecCamera.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletAdimecCamera;
using tbplatform::Clock;

// Runs a 1000m behind a device double on a virtual clock, so the camera's delays cost no real
// waiting. Each test gets a new camera and thus the power-on settings.
class AdimecCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grace is a static setting of the clock that outlives the fixture, which is why TearDown
    // sets it to 10 ms again for the tests that follow.
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-57600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends one command with its carriage return and reads the acknowledge and any reply line.
  std::string Exchange(const std::string& aCommand) {
    const std::string lLine = aCommand + "\r";
    EXPECT_EQ(mDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
    std::string lAnswer;
    // The acknowledge and the reply line may come from separate reads, so several are made and
    // joined. Reads that find nothing add nothing; a silent camera gives an empty string.
    for (int lTry = 0; lTry < 4; ++lTry) {
      char lBuffer[64];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  // Declared first, so the virtual clock is in place before the camera and device are built and is
  // removed only after both are gone.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletAdimecCamera mCamera{false};
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(AdimecCameraModelTest, AnswersFromItsState) {
  // The rows share one camera and depend on their order: "@GA4" makes the next query answer 4, the
  // refused "@GA9" changes nothing, and "@LC" brings the last query back to 1.
  const std::pair<const char*, const char*> lExchanges[] = {
      {"@GA?", "\x06@1\r"},          {"@GA4", "\x06"},           {"@GA?", "\x06@4\r"},       {"@GA9", "\x15"},
      {"@BL?", "\x06@20;20\r"},      {"@BL30;40", "\x06"},       {"@BL30", "\x15"},          {"@BL?", "\x06@30;40\r"},
      {"@FM10;900;0", "\x06"},       {"@FM?", "\x06@10;900;0\r"}, {"@FM0;1005;0", "\x15"},   {"@AG-2047", "\x06"},
      {"@AG-2048", "\x15"},          {"@MO5", "\x06"},           {"@MO2", "\x15"},           {"@OP4;1", "\x06"},
      {"@OP3;1", "\x15"},            {"@OP?", "\x15"},           {"@ID?", "\x06@Adimec-1000m/D S/N:1000-0017\r"},
      {"@XX?", "\x15"},              {"GA?", "\x15"},            {"@GAx", "\x15"},           {"@LC", "\x06"},
      {"@GA?", "\x06@1\r"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  EXPECT_EQ(mCamera.CountResets(), 1u);
  EXPECT_EQ(mCamera.Values("FM"), (std::vector<int>{0, 1004, 1}));  // the reset's power-on state
  // 7 lies outside the range 0 to 5 that a command may set, so this shows that Preset goes around
  // the check and that queries report what is stored.
  mCamera.Preset("MO", {7});
  EXPECT_EQ(Exchange("@MO?"), "\x06@7\r");
}

TEST_F(AdimecCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  // At another baud rate the camera stays silent: the expected answer is empty, not the refusal
  // byte.
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange("@GA?"), "");
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Adimec 1000m"), nullptr);
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Adimec 2000m"), nullptr);
  // The 2000m differs from the 1000m in both its height and its last FM field.
  EXPECT_EQ(VidletAdimecCamera(true).Values("FM"), (std::vector<int>{0, 1080, 0}));
}

}  // namespace

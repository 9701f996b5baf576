// The Teli camera models through the device double: their register maps with reads, writes,
// window banks and refusals, the line they hear and their names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletTeliCamera.h"

namespace {

using tbhardware::VidletTeliCamera;
using tbplatform::Clock;

const std::string ACK = "\x02\x06\x03";
const std::string NAK = "\x02\x15\x03";

// The camera's answer to the six bytes 02 aFour 03.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aFour) {
  // The four characters are a register and either RQ or a value; the delimiters are added here.
  const std::string lFrame = "\x02" + aFour + "\x03";
  EXPECT_EQ(aDevice.SendCommand(1, lFrame.data(), static_cast<UINT>(lFrame.size()), 0), 0u);
  std::string lAnswer;
  // Reads until ETX arrives; an unheard command uses up the ten tries and gives an empty string.
  for (int lTry = 0; lTry < 10 && (lAnswer.empty() || lAnswer.back() != '\x03'); ++lTry) {
    char lBuffer[16];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

class TeliCameraModelTest : public ::testing::Test {
 protected:
  // The grace is shared by all clock users, so the short value set here is replaced by 10 ms in
  // TearDown.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(TeliCameraModelTest, CS6910CLRegisterMap) {
  VidletTeliCamera lCamera(VidletTeliCamera::Model::CS6910CL);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8N1-9600")), 0u);
  // The literals are split after \x02 because a hex escape takes in all hex digits that follow, so
  // "\x0207" would be one character. The cases run in order: 709A must come before the read that
  // expects 9A.
  const std::pair<std::string, std::string> lCases[] = {
      {"63RQ", "\x02" "07\x03"},
      {"6DRQ", "\x02" "E8\x03"},
      {"709A", ACK},
      {"70RQ", "\x02" "9A\x03"},
      {"6001", ACK},
      // Write-only, unknown, lower-case and malformed.
      {"60RQ", NAK},
      {"77RQ", NAK},
      {"90RQ", NAK},
      {"70a0", NAK},
      {"7ZRQ", NAK},
      {"70R?", NAK},
  };
  for (const auto& [lFour, lAnswer] : lCases) EXPECT_EQ(Exchange(lDevice, lFour), lAnswer) << lFour;
  // The refused 70a0 came after 709A, so 0x9A also shows that a refusal writes nothing.
  EXPECT_EQ(lCamera.Register(0x70), 0x9A);
  // 6001 counts and the refused read 60RQ does not.
  EXPECT_EQ(lCamera.CountWrites(0x60), 1u);
}

// Sixteen windows behind the select register, each keeping its own values.
TEST_F(TeliCameraModelTest, CSBWindowBanks) {
  VidletTeliCamera lCamera(VidletTeliCamera::Model::CSB4000CL);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8N1-9600")), 0u);
  // Window 0 is selected at power-on; 0x86 and 0x87 are the low and high byte of its width, 0x0800
  // or 2048.
  EXPECT_EQ(Exchange(lDevice, "86RQ"), "\x02" "00\x03");
  EXPECT_EQ(Exchange(lDevice, "87RQ"), "\x02" "08\x03");
  EXPECT_EQ(Exchange(lDevice, "800F"), ACK);
  // Window 15 is selected by now, so this and the next write land in its bank.
  EXPECT_EQ(Exchange(lDevice, "8101"), ACK);
  EXPECT_EQ(Exchange(lDevice, "8234"), ACK);
  EXPECT_EQ(Exchange(lDevice, "81RQ"), "\x02" "01\x03");
  // 0x10 is 16, one past the last window; the refusal leaves window 15 selected.
  EXPECT_EQ(Exchange(lDevice, "8010"), NAK);
  EXPECT_EQ(Exchange(lDevice, "8000"), ACK);
  // Back in window 0 the offset is still 0, so the 0x34 went to window 15 alone.
  EXPECT_EQ(Exchange(lDevice, "82RQ"), "\x02" "00\x03");
  EXPECT_EQ(Exchange(lDevice, "6ERQ"), NAK);
  // 0x77 belongs to the CS 6910CL; this model does not have it and refuses it as unknown.
  EXPECT_EQ(Exchange(lDevice, "77RQ"), NAK);
  // Reads the bank of window 15 although window 0 is selected, which proves that switching kept
  // its values.
  EXPECT_EQ(lCamera.WindowRegister(15, 0x82), 0x34);
  EXPECT_EQ(lCamera.WindowRegister(15, 0x81), 1);
  // Window 3 was never selected and still has its power-on state, disabled.
  EXPECT_EQ(lCamera.WindowRegister(3, 0x81), 0);
}

TEST_F(TeliCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  VidletTeliCamera lCamera(VidletTeliCamera::Model::CSB1100CL);
  tbhardware::VidletDeviceDouble lDevice(lCamera);
  // Parity and baud rate both differ from the camera's line, so the read below gets no answer.
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8E1-19200")), 0u);
  EXPECT_EQ(Exchange(lDevice, "64RQ"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, TbString("8N1-9600")), 0u);
  // 04 is the power-on gain, which the unheard request did not change.
  EXPECT_EQ(Exchange(lDevice, "64RQ"), "\x02" "04\x03");
  for (const char* lName : {"Teli CS 6910CL", "Teli CSB 1100CL", "Teli CSB 4000CL"}) {
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

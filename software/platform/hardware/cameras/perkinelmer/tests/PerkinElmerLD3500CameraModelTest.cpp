// The LD3500 model through the device double: sets and gets at and beyond the ranges, the
// read-only offset, malformed commands, the reset, its line and its name.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletPerkinElmerLD3500Camera.h"

namespace {

using tbplatform::Clock;

// One command and its answer, read until its closing "OK.\r" or "ERR.\r".
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  // The model acts on a command only once its carriage return has arrived, so it is added here.
  const std::string lLine = aCommand + "\r";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  // An answer may come in pieces, so up to ten receives are joined. The length test comes first
  // because compare() would throw on text shorter than two characters; four is the length of
  // "OK.\r". An unanswered command uses up all ten tries and returns empty text.
  for (int lTry = 0; lTry < 10 && (lAnswer.size() < 4 || lAnswer.compare(lAnswer.size() - 2, 2, ".\r") != 0);
       ++lTry) {
    char lBuffer[256];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

// SetUp shortens the virtual clock's grace to 20 microseconds and TearDown sets it to 10
// milliseconds, both while mClock is alive.
class PerkinElmerLD3500CameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(PerkinElmerLD3500CameraModelTest, SettingsTable) {
  // Each row holds a command, its full answer, and the control mode and gain expected afterwards.
  struct Case {
    const char* mCommand;
    const char* mAnswer;
    char mMode;
    long mGain;
  };
  tbhardware::VidletPerkinElmerLD3500Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  // Preset is the way in for the offset, as the line refuses to set it. 3 differs from the
  // power-on 0, so the later "G OS" shows a value really read.
  lCamera.Preset("OS", 3);
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The rows share one camera and build on each other, so their order matters: "S G 8" expects a
  // gain of 7 because "S G 7" ran before it and a refused set must leave the old value.
  for (const Case& lCase : {Case{"S EM S", "S EM S\rOK.\r", 'S', 0}, Case{"G EM", "G EM\rValue: S\rOK.\r", 'S', 0},
                            Case{"S EM X", "S EM X\rERR.\r", 'S', 0}, Case{"S G 7", "S G 7\rOK.\r", 'S', 7},
                            Case{"S G 8", "S G 8\rERR.\r", 'S', 7}, Case{"S G x", "S G x\rERR.\r", 'S', 7},
                            Case{"G G", "G G\rValue: 7\rOK.\r", 'S', 7}, Case{"G OS", "G OS\rValue: 3\rOK.\r", 'S', 7},
                            Case{"S OS 1", "S OS 1\rERR.\r", 'S', 7}, Case{"G XX", "G XX\rERR.\r", 'S', 7},
                            Case{"Q", "Q\rERR.\r", 'S', 7}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
    EXPECT_EQ(lCamera.ControlMode(), lCase.mMode) << lCase.mCommand;
    EXPECT_EQ(lCamera.Value("G"), lCase.mGain) << lCase.mCommand;
  }
  // Reset sends not even an echo. The settings changed by the rows above, mode S and gain 7, must
  // be back at M and 0.
  EXPECT_EQ(Exchange(lDevice, "R"), "");
  EXPECT_EQ(lCamera.CountResets(), 1);
  EXPECT_EQ(lCamera.ControlMode(), 'M');
  EXPECT_EQ(lCamera.Value("G"), 0);
}

TEST_F(PerkinElmerLD3500CameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletPerkinElmerLD3500Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  // At the wrong rate there is neither echo nor refusal.
  EXPECT_EQ(Exchange(lDevice, "G G"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The camera is the same one as before, so the echo shows that only the port setting had kept it
  // silent.
  EXPECT_EQ(Exchange(lDevice, "G G"), "G G\rValue: 0\rOK.\r");
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("PerkinElmer LD3500"), nullptr);
}

}  // namespace

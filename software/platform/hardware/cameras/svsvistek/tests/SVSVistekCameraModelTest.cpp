// The SVS Vistek models through the device double: the command table with values at and beyond
// their ranges, the two reports, the reset, malformed commands, the line they hear and their
// names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletSVSVistekCamera.h"

namespace {

using tbplatform::Clock;

// The camera's answer to aCommand and its line feed, read until the line is quiet.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  // The line feed is added here, so the cases list bare commands, and the sent size counts it.
  const std::string lLine = aCommand + "\n";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  // Reports hold several line feeds, so the end is found by silence: a failed read after some
  // bytes ends the answer, while one before the first byte is retried. A command without an answer
  // uses up all ten tries and gives an empty string.
  for (int lTry = 0; lTry < 10; ++lTry) {
    char lBuffer[256];
    // The size goes in as the buffer's capacity and comes back as the count received, so it is set
    // anew on each pass.
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) != TB_RESULT_OK) {
      if (!lAnswer.empty()) break;
      continue;
    }
    lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

class SVSVistekCameraModelTest : public ::testing::Test {
 protected:
  // The grace is a static setting that outlives the fixture, which is why TearDown sets it to 10
  // ms. The mClock member exists before SetUp runs and is destroyed after TearDown, so both run
  // under the virtual clock.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(SVSVistekCameraModelTest, CommandTableRangesAndReports) {
  struct Case {
    const char* mCommand;
    const char* mAnswer;
  };
  // 2068 is 0x814, so T0814 is the largest counter taken and T0815 the first refused.
  tbhardware::VidletSVSVistekCamera lCamera(2068);
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The cases share one camera and run in order, so the state read afterwards also shows that the
  // refused commands changed nothing. G1,0001 is refused for its four digits although its value is
  // in range.
  for (const Case& lCase : {Case{"O1,3FF", "OK\r\n"}, Case{"O1,400", "ERR\r\n"}, Case{"O2,005", "ERR\r\n"},
                            Case{"G1,1ff", "OK\r\n"}, Case{"G1,200", "ERR\r\n"}, Case{"G1,", "ERR\r\n"},
                            Case{"G1,0001", "ERR\r\n"}, Case{"T0814", "OK\r\n"}, Case{"T0815", "ERR\r\n"},
                            Case{"TFFFFFFC5", "ERR\r\n"}, Case{"T", "ERR\r\n"}, Case{"M02", "OK\r\n"},
                            Case{"M04", "ERR\r\n"}, Case{"M2", "ERR\r\n"}, Case{"X", "ERR\r\n"}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
  }
  const tbhardware::VidletSVSVistekCamera::State lState = lCamera.GetState();
  EXPECT_EQ(lState.mOffset, 0x3FF);
  EXPECT_EQ(lState.mGain, 0x1FF);
  EXPECT_EQ(lState.mCounter, 0x814);
  EXPECT_EQ(lState.mMode, 2);
  // No command sets the frame rate, so 1E is still the power-on 30. The other fields are the last
  // values taken, padded to their fixed widths.
  EXPECT_EQ(Exchange(lDevice, "C"),
            "OK\r\nGain1: 1FF\r\nOffset1: 3FF\r\nExpocounter: 0814\r\nCamMode: 02\r\nFrames/s: 1E\r\n");
  EXPECT_EQ(Exchange(lDevice, "I"), "OK\r\nSerial no.: SVS000001\r\n");
  // The reset is not answered and brings back the power-on values.
  EXPECT_EQ(Exchange(lDevice, "R"), "");
  // Silence alone would look the same for a command that was never heard, so the count and the
  // restored values prove the reset.
  EXPECT_EQ(lCamera.CountResets(), 1);
  EXPECT_EQ(lCamera.GetState().mGain, 0x030);
  EXPECT_EQ(lCamera.GetState().mCounter, 0x200);
}

TEST_F(SVSVistekCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletSVSVistekCamera lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  // Only the baud rate differs from the camera's line, and that is enough for a valid command to
  // stay unanswered.
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange(lDevice, "G1,005"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // 0x1000 is 4096, above the 2068 used in the other test, so the default camera has a larger
  // counter maximum.
  EXPECT_EQ(Exchange(lDevice, "T1000"), "OK\r\n");
  for (const char* lName : {"SVS Vistek 285", "SVS Vistek 282", "SVS Vistek 084CFCL", "SVS Vistek 085",
                            "SVS Vistek 204MFCL", "SVS Vistek 204CFCL", "SVS Vistek 4020"}) {
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

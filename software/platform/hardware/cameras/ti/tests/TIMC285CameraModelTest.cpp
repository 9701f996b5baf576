// The TI-MC285SPD model through the device double: its settings at and beyond their ranges,
// the read-back, malformed lines, its line and its name.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletTIMC285Camera.h"

namespace {

using tbplatform::Clock;

// One line and its answer, read until the answer's closing "OK\r\n" or "NOK\r\n".
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lLine = aCommand + "\r\n";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  // "NOK\r\n" also ends in the four characters "OK\r\n", so one comparison finds the end of both
  // answers. An answer that comes in pieces is joined across tries, and the limit of ten ends the
  // loop when the camera stays silent, which gives "".
  for (int lTry = 0; lTry < 10 && (lAnswer.size() < 4 || lAnswer.compare(lAnswer.size() - 4, 4, "OK\r\n") != 0);
       ++lTry) {
    char lBuffer[256];
    // The size goes in as the room in the buffer and comes back as the count received, so it is
    // set anew for each try.
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

class TIMC285CameraModelTest : public ::testing::Test {
 protected:
  // The grace is set through a static call and not on the fixture, so TearDown has to set it again
  // for the tests that follow.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  // As a member it is built before SetUp and destroyed after TearDown, so the virtual clock spans
  // the whole test.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

// The rows run in order on one camera and build on each other: after "sh,127" is taken, "sh,128"
// must leave 127 held, and the closing "mode?" lists what the earlier rows stored. Moving a row
// changes what later ones expect. The held value -1 for "xx" is MISSING.
TEST_F(TIMC285CameraModelTest, CommandTable) {
  struct Case {
    const char* mCommand;
    const char* mAnswer;
    const char* mName;
    long mHeld;
  };
  tbhardware::VidletTIMC285Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  for (const Case& lCase : {Case{"sh,127", "OK\r\n", "sh", 127}, Case{"sh,128", "NOK\r\n", "sh", 127},
                            Case{"ga,255", "OK\r\n", "ga", 255}, Case{"ga,256", "NOK\r\n", "ga", 255},
                            Case{"av,3", "OK\r\n", "av", 3}, Case{"av,4", "NOK\r\n", "av", 3},
                            Case{"bn,2", "OK\r\n", "bn", 2}, Case{"fa,3", "OK\r\n", "fa", 3},
                            Case{"vi,1", "OK\r\n", "vi", 1}, Case{"vi,2", "NOK\r\n", "vi", 1},
                            Case{"ss,1", "OK\r\n", "ss", 1}, Case{"ss,-1", "NOK\r\n", "ss", 1},
                            Case{"xx,1", "NOK\r\n", "xx", -1}, Case{"sh5", "NOK\r\n", "sh", 127},
                            Case{"sh,", "NOK\r\n", "sh", 127},
                            Case{"mode?", "sh,127\r\nga,255\r\nav,3\r\nbn,2\r\nfa,3\r\nvi,1\r\nss,1\r\nOK\r\n", "sh", 127}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
    EXPECT_EQ(lCamera.Value(lCase.mName), lCase.mHeld) << lCase.mCommand;
  }
}

TEST_F(TIMC285CameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletTIMC285Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-57600"), 0u);
  // At the wrong baud rate the line gets no answer, not even a refusal, and the setting keeps its
  // initial 0.
  EXPECT_EQ(Exchange(lDevice, "sh,5"), "");
  EXPECT_EQ(lCamera.Value("sh"), 0);
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, "sh,5"), "OK\r\n");
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Texas Instruments TI-MC285SPD"), nullptr);
}

}  // namespace

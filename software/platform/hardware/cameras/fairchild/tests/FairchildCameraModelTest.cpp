// The Fairchild models through the device double: the two-line commands at and beyond their
// ranges, the query, the reset, the line they hear and their names.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletFairchildCamera.h"

namespace {

using tbplatform::Clock;

// Sends the lines and gathers an answer line, if any comes.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aMnemonic,
                     const std::string& aArguments) {
  // Both lines go out before anything is read, since the camera acts only once it has the argument
  // line.
  for (const std::string& lText : {aMnemonic, aArguments}) {
    const std::string lLine = lText + "\r";
    EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  }
  std::string lAnswer;
  // Stops as soon as the text ends with a carriage return. A silent camera uses up all five tries
  // and gives the empty string, which the tests take as "no answer".
  for (int lTry = 0; lTry < 5 && (lAnswer.empty() || lAnswer.back() != '\r'); ++lTry) {
    char lBuffer[64];
    // Set anew in each try: the call gets it by pointer as the room in the buffer, and it is then
    // read as the number of bytes received.
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

// Runs each test on the virtual clock. The grace is set by static calls and not through mClock, so
// TearDown sets 10 ms again rather than leave the 20 microseconds to later tests.
class FairchildCameraModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

// All cases run on one camera, so their order counts: a refused command must leave what an earlier
// case stored. SLR takes 45000, then 45001 is refused and 45000 is still held.
TEST_F(FairchildCameraModelTest, OspreyCommandsAndRanges) {
  struct Case {
    const char* mMnemonic;
    const char* mArguments;
    const char* mKey;
    int mChannel;  // -1: a one-value setting
    long mValue;   // held afterwards
  };
  tbhardware::VidletFairchildOsprey2KModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-38400"), 0u);
  // A refused value is checked against the last good one: SGN "4 5" must leave channel 3 at 1023,
  // and SON "0" lacks its value and leaves 255. SBS and GDN are not in the Osprey's table, so
  // their keys give -1, which is MISSING.
  for (const Case& lCase : {Case{"SLR", "45000", "SLR", -1, 45000}, Case{"SLR", "45001", "SLR", -1, 45000},
                            Case{"TDI", "1", "TDI", -1, 1}, Case{"TDI", "6", "TDI", -1, 1},
                            Case{"SCM", "0", "SCM", -1, 5}, Case{"SSM", "4", "SSM", -1, 4},
                            Case{"STP", "-5", "STP", -1, 0}, Case{"LED", "3 1", "LED", -1, 0},
                            Case{"SGN", "3 1023", "SGN", 3, 1023}, Case{"SGN", "4 5", "SGN", 3, 1023},
                            Case{"SGN", "1 1024", "SGN", 1, 400}, Case{"SON", "0 255", "SON", 0, 255},
                            Case{"SON", "0", "SON", 0, 255}, Case{"SBS", "1", "SBS", -1, -1},
                            Case{"GDN", "2", "SDN", 2, -1}}) {
    EXPECT_EQ(Exchange(lDevice, lCase.mMnemonic, lCase.mArguments), "") << lCase.mMnemonic << lCase.mArguments;
    // A negative channel picks the one-value map, any other the map of pairs.
    const long lHeld = lCase.mChannel < 0 ? lCamera.Value(lCase.mKey) : lCamera.Channel(lCase.mKey, lCase.mChannel);
    EXPECT_EQ(lHeld, lCase.mValue) << lCase.mMnemonic << " " << lCase.mArguments;
  }
  // An argument line alone is no command.
  const std::string lAlone = "3\r";
  ASSERT_EQ(lDevice.SendCommand(1, lAlone.data(), 2, 0), 0u);
  // The reset is complete with its first line; "TDI" after it is only a mnemonic left waiting. The
  // cases above left TDI at 1 and SLR at 45000, so 5 and 8000 show that the power-on values came
  // back.
  EXPECT_EQ(Exchange(lDevice, "RSS", "TDI"), "");
  EXPECT_EQ(lCamera.Value("TDI"), 5);
  EXPECT_EQ(lCamera.Value("SLR"), 8000);
  EXPECT_EQ(lCamera.CountResets(), 1);
}

// Refused settings are silent, so their effect is checked through the query: after "9 5" and "1
// 1024" converter 8 still answers 1023 and converter 1 its power-on 512.
TEST_F(FairchildCameraModelTest, OwlConvertersAndTheirQuery) {
  tbhardware::VidletFairchildOwlModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-38400"), 0u);
  EXPECT_EQ(Exchange(lDevice, "SDN", "8 1023"), "");
  EXPECT_EQ(Exchange(lDevice, "SDN", "9 5"), "");
  EXPECT_EQ(Exchange(lDevice, "SDN", "1 1024"), "");
  EXPECT_EQ(Exchange(lDevice, "GDN", "8"), "1023\r");
  EXPECT_EQ(Exchange(lDevice, "GDN", "1"), "512\r");
  EXPECT_EQ(Exchange(lDevice, "GDN", "9"), "");
  EXPECT_EQ(Exchange(lDevice, "SIT", "4901"), "");
  EXPECT_EQ(lCamera.Value("SIT"), 4900);
  // The Owl's table has no TDI, so nothing is stored, not even an entry with a default.
  EXPECT_EQ(Exchange(lDevice, "TDI", "2"), "");
  EXPECT_EQ(lCamera.Value("TDI"), tbhardware::VidletFairchildCamera::MISSING);
}

// The same query goes to the same camera twice. At 9600 baud sending succeeds but no answer comes;
// after the port changes to 38400 it answers 512, so the silence was due to the line alone.
TEST_F(FairchildCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletFairchildOwlModel lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, "GDN", "2"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-38400"), 0u);
  EXPECT_EQ(Exchange(lDevice, "GDN", "2"), "512\r");
  for (const char* lName : {"Fairchild Osprey 2K", "Fairchild Osprey 4K", "Fairchild Owl"}) {
    // Create finds a model by the name its registration object gave when the program started, so a
    // changed NAME fails here.
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

}  // namespace

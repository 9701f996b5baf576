// The Silicon Imaging camera models through the device double, as the plug-in talks to them:
// register writes within and outside the register map, clock words, mode letters, malformed
// commands, the answer forms, the line settings and the registration.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletSI1280Model.h"
#include "VidletSI1300Model.h"
#include "VidletSI1920Model.h"
#include "VidletSI3170Model.h"
#include "VidletSI6600Model.h"
#include "VidletSI640Model.h"

namespace {

using tbhardware::VidletSiliconImagingCamera;
using tbplatform::Clock;

// Gives each test a fresh camera of the given type behind a device double, on a virtual clock. The
// camera is default-constructed, so a model variant that needs a constructor argument has to be
// built inside the test.
template <typename Camera>
class SiliconImagingModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  // The grace is set through a static call and not through the fixture's own clock member, so it
  // is put back here for whatever test runs next.
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends the bytes and reads what comes back within a few reads.
  std::string Exchange(const std::string& aBytes, int aReads = 5) {
    EXPECT_EQ(mDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
    std::string lAnswer;
    // Answers can arrive late or in pieces, so the reads are joined. A read that does not return
    // OK adds nothing and is no failure, which lets a test expect "" from a camera that stays
    // quiet.
    for (int lTry = 0; lTry < aReads; ++lTry) {
      char lBuffer[300];
      // Set anew for each read, because the call takes the buffer's capacity in this variable and
      // leaves the number of bytes received in it.
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  // The order of these members matters: the clock is in place before the camera and the device are
  // built and outlives both, and the device is destroyed before the camera it was given.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

using SI1280ModelTest = SiliconImagingModelTest<tbhardware::VidletSI1280Model>;

TEST_F(SI1280ModelTest, TakesItsRegisterMapAndRefusesTheRest) {
  struct Case {
    const char* mSend;
    const char* mAnswer;
    unsigned mRegister;
    long mValue;  // the register afterwards
  };
  // The rows run in order on one camera, so a refused row expects the value an earlier row left.
  // "lya080" is refused and register a still holds the 0x7f written just before it. Moving or
  // removing a row can break the ones after it.
  const Case lCases[] = {
      {"ly1284\r", ">", 1, 0x284},  {"ly3fff\r", ">", 3, 0xfff},   {"lya07f\r", ">", 0xa, 0x7f},
      {"lya080\r", "?>", 0xa, 0x7f},  // the fine black level has 7 bits
      {"lyb000\r", "?>", 0xb, -1},    // no register b
      {"ly12840\r", "?>", 1, 0x284},  // four digits of value
      {"ly128\r", "?>", 1, 0x284},    {"ly1x84\r", "?>", 1, 0x284}, {"ly\r", "?>", 1, 0x284},
      {"ly2ABC\r", ">", 2, 0xabc},    // hex digits of either case
  };
  for (const Case& lCase : lCases) {
    // The text sent is streamed into each check so that a failure names its row.
    EXPECT_EQ(Exchange(lCase.mSend), lCase.mAnswer) << lCase.mSend;
    EXPECT_EQ(mCamera.Register(lCase.mRegister), lCase.mValue) << lCase.mSend;
  }
  EXPECT_EQ(Exchange("lc306882\r"), ">");
  EXPECT_EQ(mCamera.ClockWord(), "306882");
  // Four digits are too few and G is no hex digit. Both words must be refused whole, which the
  // unchanged ClockWord below confirms.
  EXPECT_EQ(Exchange("lc3068\r"), "?>");
  EXPECT_EQ(Exchange("lc30688G\r"), "?>");
  EXPECT_EQ(mCamera.ClockWord(), "306882");
  EXPECT_EQ(Exchange("f\r"), ">");
  EXPECT_EQ(mCamera.Mode(), 'f');
  EXPECT_EQ(Exchange("c\r"), ">");
  EXPECT_EQ(mCamera.Mode(), 'c');
  EXPECT_EQ(Exchange("b\r"), "?>");  // the SI1280 has no reload
  EXPECT_EQ(Exchange("x\r"), "?>");
  // A refused command is still recorded, and without its carriage return.
  EXPECT_EQ(mCamera.GetCommands().back(), "x");
}

TEST_F(SI1280ModelTest, AnswerForms) {
  mCamera.SetAnswer(VidletSiliconImagingCamera::Answer::BlankLine);
  EXPECT_EQ(Exchange("ly1100\r"), "ly1100\r\n\r\n");
  // The refusal carries "?" in place of the echo, so the text "zz" does not come back.
  EXPECT_EQ(Exchange("zz\r"), "?\r\n\r\n");
  mCamera.SetAnswer(VidletSiliconImagingCamera::Answer::Silent);
  EXPECT_EQ(Exchange("ly1101\r"), "");
  // Silence concerns the answer only: the write itself must have reached the register.
  EXPECT_EQ(mCamera.Register(1), 0x101);
  mCamera.SetAnswer(VidletSiliconImagingCamera::Answer::Endless);
  // At 8N1 a byte takes 10 bits, so 255 bytes are 2550 bits, or about 265 ms at 9600 baud. Hence
  // 40 reads instead of the usual 5.
  const std::string lLong = Exchange("ly1102\r", 40);  // 265 ms on the wire
  EXPECT_EQ(lLong.size(), 255u);
  EXPECT_EQ(lLong.find("\r\n\r\n"), std::string::npos);
}

TEST_F(SI1280ModelTest, ListensAtItsLineOnlyAndIsRegistered) {
  // The host side moves to 19200 baud while the camera stays at 9600. The write must then get no
  // answer, not even a refusal, and register 1 must keep its power-on value 0x284.
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange("ly1100\r"), "");
  EXPECT_EQ(mCamera.Register(1), 0x284);
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI1280Model::NAME));
}

using SI3170ModelTest = SiliconImagingModelTest<tbhardware::VidletSI3170Model>;

// Byte-counted writes: the count must be the register's width, the bytes come low first.
TEST_F(SI3170ModelTest, TakesByteCountedWritesOfItsRegisterList) {
  struct Case {
    const char* mSend;
    bool mTaken;
    unsigned mRegister;
    long mValue;
  };
  // "lyb6020c06" reads as register b6, count 2, bytes 0c and 06, low byte first, giving 0x060c. In
  // the same way "0010" means 0x1000 and "0300" means 3, one past each end of the range 4 to
  // 0x0fff.
  const Case lCases[] = {
      {"lyb6020c06\r", true, 0xb6, 0x060c},  {"lyb602ff0f\r", true, 0xb6, 0x0fff},
      {"lyb6020010\r", false, 0xb6, 0x0fff},  // 0x1000 is past the frame register
      {"lyb6020300\r", false, 0xb6, 0x0fff},  // below 4 lines
      {"lyb60104\r", false, 0xb6, 0x0fff},    // one byte for a two-byte register
      {"lyb6020c\r", false, 0xb6, 0x0fff},    // a byte short of its count
      {"lyb8020400\r", true, 0xb8, 4},       {"lyda0103\r", true, 0xda, 3},
      {"lyda0104\r", false, 0xda, 3},         {"lyDD0102\r", true, 0xdd, 2},
      {"ly810103\r", true, 0x81, 3},          {"lye00100\r", false, 0xe0, -1},
      {"ly8101\r", false, 0x81, 3},
  };
  for (const Case& lCase : lCases) {
    // Drops the carriage return, since the echo repeats the command without it.
    const std::string lText(lCase.mSend, std::string(lCase.mSend).size() - 1);
    EXPECT_EQ(Exchange(lCase.mSend), lCase.mTaken ? lText + "\r\n\r\n" : "?\r\n\r\n") << lCase.mSend;
    EXPECT_EQ(mCamera.Register(lCase.mRegister), lCase.mValue) << lCase.mSend;
  }
  // Clock words and mode letters do not pass through TakeWrite, so the byte-counted format leaves
  // them as they are on the other models.
  EXPECT_EQ(Exchange("lc365582\r"), "lc365582\r\n\r\n");
  EXPECT_EQ(Exchange("f\r"), "f\r\n\r\n");
  EXPECT_EQ(mCamera.Mode(), 'f');
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI3170Model::NAME));
}

using SI1300ModelTest = SiliconImagingModelTest<tbhardware::VidletSI1300Model>;

// Windows start on even rows and columns and end on odd ones, within the sensor; gains are
// the codes 8 to 103; the SI-1300 has its read mode registers, the SI-3300 its binning ones.
TEST_F(SI1300ModelTest, TakesItsWindowShutterAndGainRegisters) {
  struct Case {
    const char* mSend;
    bool mTaken;
    unsigned mRegister;
    long mValue;
  };
  // Refusals cover each rule: 0003 is an odd first row, 0x4fe lies past the last row 0x3ff, 0002
  // is an even row count and 0001 is odd but below 3. For the gains, 0x67 is 103, the highest
  // code, so 0x68 fails, and 7 falls below the lowest code 8.
  const Case lCases[] = {
      {"ly010002\r", true, 0x01, 2},      {"ly010003\r", false, 0x01, 2},     {"ly0104fe\r", false, 0x01, 2},
      {"ly0204fe\r", true, 0x02, 0x4fe},  {"ly0303ff\r", true, 0x03, 0x3ff},  {"ly030002\r", false, 0x03, 0x3ff},
      {"ly030001\r", false, 0x03, 0x3ff}, {"ly0404ff\r", true, 0x04, 0x4ff},  {"ly040500\r", false, 0x04, 0x4ff},
      {"ly09ffff\r", true, 0x09, 0xffff}, {"ly2B0067\r", true, 0x2b, 103},    {"ly2b0068\r", false, 0x2b, 103},
      {"ly2E0007\r", false, 0x2e, 8},     {"ly1E0124\r", true, 0x1e, 0x124},  {"ly200119\r", true, 0x20, 0x119},
      {"ly220011\r", false, 0x22, -1},    {"ly2B67\r", false, 0x2b, 103},     {"ly2Bzz67\r", false, 0x2b, 103},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(Exchange(lCase.mSend), lCase.mTaken ? ">" : "?>") << lCase.mSend;
    EXPECT_EQ(mCamera.Register(lCase.mRegister), lCase.mValue) << lCase.mSend;
  }
  // The fixture's camera is the SI-1300, so the other variant is built here with its own device.
  // Its register map is checked directly, without sending a command.
  tbhardware::VidletSI1300Model lSI3300(true);
  tbhardware::VidletDeviceDouble lDevice(lSI3300);
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(lSI3300.Register(0x1e), -1);
  EXPECT_EQ(lSI3300.Register(0x23), 0);
  EXPECT_EQ(lSI3300.Register(0x04), 0x7ff);
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI1300Model::NAME_SI1300));
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI1300Model::NAME_SI3300));
}

using SI6600ModelTest = SiliconImagingModelTest<tbhardware::VidletSI6600Model>;

TEST_F(SI6600ModelTest, TakesItsRegisterMapWithBlankLineAnswers) {
  // The limits are tried at the edge and one past it, such as 0x457 and 0x458 for register 1.
  // "ly562" fails on its length, as this model wants three digits of value, and register 5 stays
  // at 0.
  const std::tuple<const char*, bool, unsigned, long> lCases[] = {
      {"ly1457\r", true, 0x1, 0x457}, {"ly1458\r", false, 0x1, 0x457}, {"ly2BC6\r", true, 0x2, 0xbc6},
      {"ly4000\r", false, 0x4, -1},   {"ly8013\r", true, 0x8, 0x13},   {"ly8020\r", false, 0x8, 0x13},
      {"lyc600\r", true, 0xc, 0x600}, {"lyc601\r", false, 0xc, 0x600}, {"ly562\r", false, 0x5, 0},
  };
  for (const auto& [lSend, lTaken, lRegister, lValue] : lCases) {
    const std::string lText(lSend, std::string(lSend).size() - 1);
    EXPECT_EQ(Exchange(lSend), lTaken ? lText + "\r\n\r\n" : "?\r\n\r\n") << lSend;
    EXPECT_EQ(mCamera.Register(lRegister), lValue) << lSend;
  }
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI6600Model::NAME));
}

using SI1920ModelTest = SiliconImagingModelTest<tbhardware::VidletSI1920Model>;

TEST_F(SI1920ModelTest, TakesItsRegistersAndCalibrates) {
  // Limits in decimal: 00F0 is 240, while 00EF and 00F7 are 239 and 247, just outside the gain
  // range. 0438 is 1080, one past the last exposure line. Register cb is never written with
  // success here, so it must still show its power-on value 28.
  const std::tuple<const char*, bool, unsigned, long> lCases[] = {
      {"lyeb00F0\r", true, 0xeb, 240},  {"lyeb00EF\r", false, 0xeb, 240}, {"lyeb00F7\r", false, 0xeb, 240},
      {"lyd90078\r", true, 0xd9, 0x78}, {"lyd90079\r", false, 0xd9, 0x78}, {"lydb0079\r", true, 0xdb, 0x79},
      {"lydb007A\r", false, 0xdb, 0x79}, {"ly8003d4\r", true, 0x80, 980},  {"ly800438\r", false, 0x80, 980},
      {"lycb0001\r", false, 0xcb, 28},  {"ly99\r", false, 0x99, -1},
  };
  for (const auto& [lSend, lTaken, lRegister, lValue] : lCases) {
    const std::string lText(lSend, std::string(lSend).size() - 1);
    EXPECT_EQ(Exchange(lSend), lTaken ? lText + "\r\n\r\n" : "?\r\n\r\n") << lSend;
    EXPECT_EQ(mCamera.Register(lRegister), lValue) << lSend;
  }
  EXPECT_EQ(Exchange("b\r"), "b\r\n\r\n");
  // The echo alone would not prove the calibration ran, so the counter is checked too.
  EXPECT_EQ(mCamera.CountReloads(), 1);
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI1920Model::NAME));
}

using SI640ModelTest = SiliconImagingModelTest<tbhardware::VidletSI640Model>;

TEST_F(SI640ModelTest, TakesItsWindowTimingAndGainRegisters) {
  // 01e1 is 481, the highest last row, and 01e2 is 482. Registers 01, 17 and 15 see only refused
  // writes, so the values 1, 6 and 0x0a are their power-on ones. "ly150c" has two digits of value
  // where four are needed.
  const std::tuple<const char*, bool, unsigned, long> lCases[] = {
      {"ly0301e1\r", true, 0x03, 481}, {"ly0301e2\r", false, 0x03, 481}, {"ly010000\r", false, 0x01, 1},
      {"ly090002\r", true, 0x09, 2},   {"ly090001\r", false, 0x09, 2},   {"ly2b0012\r", true, 0x2b, 18},
      {"ly2b0013\r", false, 0x2b, 18}, {"ly350000\r", true, 0x35, 0},    {"ly350002\r", false, 0x35, 0},
      {"ly170010\r", false, 0x17, 6},  {"ly150c\r", false, 0x15, 0x0a},
  };
  for (const auto& [lSend, lTaken, lRegister, lValue] : lCases) {
    const std::string lText(lSend, std::string(lSend).size() - 1);
    EXPECT_EQ(Exchange(lSend), lTaken ? lText + "\r\n\r\n" : "?\r\n\r\n") << lSend;
    EXPECT_EQ(mCamera.Register(lRegister), lValue) << lSend;
  }
  // This model has no reload, so "b" is refused like an unknown command.
  EXPECT_EQ(Exchange("b\r"), "?\r\n\r\n");
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletSI640Model::NAME));
}

}  // namespace

// The Volmo models through the device double, as the plug-in talks to it: queries and the
// dump answered from its state, settings applied within their ranges, refusals, calibrations,
// its line settings and its registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletVolmoBrantel2Model.h"
#include "VidletVolmoKelvaneModel.h"
#include "VidletVolmoQZ52Model.h"
#include "VidletVolmoQZ57Model.h"
#include "VidletVolmoSkelvor2Model.h"
#include "VidletVolmoSkelvorZR4xModel.h"
#include "VidletVolmoTorvaneTFModel.h"

namespace {

using tbhardware::VidletVolmoSkelvor2Model;
using tbplatform::Clock;

// The member order carries the set-up. The virtual clock is built first and destroyed last, so the
// camera and the device live wholly inside its scope, and the device is given a camera that
// already exists. Each test gets a new fixture, so no setting passes from one test to the next.
class VolmoSkelvor2ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grace is set through a static call and outlives the fixture, which is why TearDown puts
    // 10 ms back for the tests that follow.
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    // The line has to match the camera's before the first command. A fatal failure here makes
    // gtest skip the test body, so the exchanges don't all fail for the same reason.
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends one command with its carriage return and reads the answer to its prompt.
  std::string Exchange(const std::string& aCommand) {
    const std::string lLine = aCommand + "\r";
    EXPECT_EQ(mDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
    std::string lAnswer;
    // The prompt '>' ends every answer, refusals included, so it tells a finished answer from a
    // partial one. One look lasts up to 20 ms of the clock, so 200 looks allow about 4 s. That is
    // enough for a calibration of 1.5 s, which takes some 75 looks. A camera that stays silent
    // uses them all up and gives an empty string.
    for (int lTry = 0; lTry < 200 && (lAnswer.empty() || lAnswer.back() != '>'); ++lTry) {
      char lBuffer[512];
      // lSize is the capacity going in and the count coming out, so it must be set again on each
      // try. After a time-out it is 0.
      UINT lSize = sizeof lBuffer;
      // A time-out is no failure here: the text gathered so far stays and the next look goes on
      // from it. An answer that comes in pieces is joined in the same way.
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  VidletVolmoSkelvor2Model mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

// The exchanges run in order on one camera, so the dumps check what the earlier lines left behind.
// A wrong number of arguments ("sg 1", "gcm 1", "cag 0") is an invalid command, while a value that
// is out of range or no number ("sg 1 10.1", "sg 1 x") is an invalid parameter. A refused set
// changes nothing: after "sg 1 1.5" and the refused "sg 1 10.1" the first dump shows 1.5. After
// "rc" the second dump shows tap 2's digital gain back at 128 from 511.
TEST_F(VolmoSkelvor2ModelTest, AnswersFromItsStateAndKeepsWhatItIsTold) {
  const char* const BAD = "Error: Invalid parameter\r\n>";
  const char* const UNKNOWN = "Error: Invalid command\r\n>";
  const std::pair<const char*, const char*> lExchanges[] = {
      {"", ">"},
      {"gcm", "Camera Model: Skelvor 2\r\nOK>"},
      {"gcs", "Camera Serial Number: SK2-00417\r\nOK>"},
      {"vt", "Camera Temperature: 38.5\r\nOK>"},
      {"sg 1 1.5", "OK>"},           {"sg 2 -10.0", "OK>"},     {"sg 1 10.1", BAD},     {"sg 3 1.0", BAD},
      {"sg 1", UNKNOWN},             {"sg 1 x", BAD},           {"ssg 2 511", "OK>"},   {"ssg 1 512", BAD},
      {"sao 1 12", "OK>"},           {"sao 2 1024", BAD},       {"sdm 1", "OK>"},       {"sdm 2", BAD},
      {"svm 2", "OK>"},              {"sem 6", "OK>"},          {"sem 0", BAD},         {"ssf 305", BAD},
      {"ssf 8000", "OK>"},           {"set 200.500", "OK>"},    {"set 1.9", BAD},       {"xyz", UNKNOWN},
      {"gcm 1", UNKNOWN},            {"cag 3 200", BAD},        {"cao 0 1024", BAD},    {"cag 0", UNKNOWN},
      {"gcp",
       "Analog Gain (dB): 1.5    -10.0\r\nDigital Gain: 128    511\r\nAnalog Offset: 12    64\r\nData Mode: 1\r\n"
       "Video Mode: 2\r\nExposure Mode: 6\r\nSYNC Frequency: 8000\r\nExposure Time: 200.500\r\nOK>"},
      {"cag 0 600", "OK>"},          {"cao 2 40", "OK>"},
      {"rc", "OK>"},
      {"gcp",
       "Analog Gain (dB): 0.0    0.0\r\nDigital Gain: 128    128\r\nAnalog Offset: 64    64\r\nData Mode: 0\r\n"
       "Video Mode: 1\r\nExposure Mode: 2\r\nSYNC Frequency: 5000\r\nExposure Time: 100.000\r\nOK>"},
  };
  // The command is streamed into the message because each failure would otherwise point at this
  // one line. EXPECT lets the list run on, so a set that goes wrong may show up a second time in
  // the dump.
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  // Only the accepted calibrations count. "cag 3 200" and "cag 0" were refused before "cag 0 600"
  // was taken, which leaves one. In the same way "cao 2 40" counts and "cao 0 1024" does not.
  EXPECT_EQ(mCamera.CountCalibrations("cag"), 1u);
  EXPECT_EQ(mCamera.CountCalibrations("cao"), 1u);
}

// A calibration takes the camera its time before the status comes.
TEST_F(VolmoSkelvor2ModelTest, CalibrationTakesItsTime) {
  const auto lStart = Clock::Now();
  EXPECT_EQ(Exchange("cag 0 200"), "OK>");
  // Only a lower bound is checked, since wire time and the 5 ms looks add to the calibration's own
  // 1500 ms. The time is the virtual clock's, not the wall's.
  EXPECT_GE(Clock::Now() - lStart, 1500 * tbplatform::kMillisecond);
}

// At other line settings the camera hears noise and answers nothing.
TEST_F(VolmoSkelvor2ModelTest, ListensAtItsLineOnly) {
  // This replaces the 9600 baud that SetUp gave the port. The device accepts the setting, as it is
  // a valid one, and the mismatch shows only in the camera's silence.
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-19200"), 0u);
  EXPECT_EQ(Exchange("gcm"), "");
  // An empty answer alone could also come from a camera that took the command and stayed silent.
  // The empty command list shows that "gcm" never got through as a command.
  EXPECT_TRUE(mCamera.GetCommands().empty());
}

// Create has to build a camera, so this goes a step further than the Has checks in the other
// tests, which only look the name up.
TEST_F(VolmoSkelvor2ModelTest, IsRegisteredUnderItsName) {
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create(VidletVolmoSkelvor2Model::NAME), nullptr);
}

}  // namespace

namespace {

// Same set-up as the Skelvor 2 fixture, with the clock scope first. The camera is built with its
// default of two taps, so the tests see the QX46's ranges: tap 2 has a gain and the frame rate
// goes up to 232.
class VolmoTorvaneTFModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  std::string Exchange(const std::string& aCommand) {
    const std::string lLine = aCommand + "\r";
    EXPECT_EQ(mDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
    std::string lAnswer;
    // Reads on until the prompt, for at most 200 looks, so a dump that comes in several pieces is
    // compared as a whole.
    for (int lTry = 0; lTry < 200 && (lAnswer.empty() || lAnswer.back() != '>'); ++lTry) {
      char lBuffer[512];
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletVolmoTorvaneTFModel mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

// Several values are shown in another form than they were set: "gm 2" is dumped as gain 4, "sos 0"
// as configuration 1, "sbm 4 8" as 4x8 and "sec 1" as enabled. The refused values lie just past
// the ranges: 4096 for a gain, 15 for the exposure time, 233 for the frame rate. Tap 1 is dumped
// at 1024 because its only set was refused. The two blanks in "ssf  5" check that a run of spaces
// parts the words as one does.
TEST_F(VolmoTorvaneTFModelTest, AnswersFromItsStateAndKeepsWhatItIsTold) {
  const char* const BAD = "Error: Invalid parameter\r\n>";
  const std::pair<const char*, const char*> lExchanges[] = {
      {"gm 2", "OK>"},     {"gm 3", BAD},          {"ssg 2 4095", "OK>"}, {"ssg 1 4096", BAD},
      {"sos 0", "OK>"},    {"oms 12", "OK>"},      {"oms 11", BAD},       {"sbm 4 8", "OK>"},
      {"sbm 3 3", BAD},    {"sem 7", "OK>"},       {"sem 5", BAD},        {"sec 1", "OK>"},
      {"set 300.0", "OK>"}, {"set 15", BAD},       {"ssf  5", "OK>"},     {"ssf 233", BAD},
      {"svm 14", "OK>"},   {"svm 15", BAD},
      {"gcp",
       "Gain Mode: 4\r\nTap 1 Gain: 1024\r\nTap 2 Gain: 4095\r\nOutput Configuration: 1\r\nData Mode: 12\r\n"
       "Binning Mode: 4x8\r\nExposure Mode: 7\r\nExposure Control: enabled\r\nExposure Time: 300.0\r\n"
       "SYNC Frequency: 5\r\nVideo Mode: 14\r\nOK>"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletVolmoTorvaneTFModel::NAME));
}

}  // namespace

namespace {

// One test needs no fixture, so the body does the fixture's work itself. The inner block ends the
// device, the camera and the clock scope, in that order, before the grace goes back to 10 ms.
TEST(VolmoSkelvorZR4xModelTest, DumpAndSettings) {
  Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  {
    tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
    tbhardware::VidletVolmoSkelvorZR4xModel lCamera;
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
    // Captures the device by reference, so it must not be used beyond the block that owns it. It
    // reads to the prompt as the fixtures' Exchange does.
    const auto lExchange = [&](const std::string& aCommand) {
      const std::string lLine = aCommand + "\r";
      EXPECT_EQ(lDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
      std::string lAnswer;
      for (int lTry = 0; lTry < 200 && (lAnswer.empty() || lAnswer.back() != '>'); ++lTry) {
        char lBuffer[512];
        UINT lSize = sizeof lBuffer;
        if (lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
      }
      return lAnswer;
    };
    const char* const BAD = "Error: Invalid parameter\r\n>";
    // This camera has four taps: "sg 4 -1.25" lands in the fourth column of the dump and "sg 5
    // 1.0" is refused. Refused sets again leave the old value, so "ssf 999" keeps 8000 and "sdo 2
    // 512" keeps 0. "sbh 2" changes the first binning factor only, and the second stays 1. The
    // dump's padding with blanks is part of the comparison.
    const std::pair<const char*, const char*> lExchanges[] = {
        {"stg 20", BAD},  {"stg 32", "OK>"},    {"sg 4 -1.25", "OK>"}, {"sg 5 1.0", BAD},   {"ssg 3 511", "OK>"},
        {"sdo 2 512", BAD}, {"sbh 2", "OK>"},   {"sem 6", BAD},        {"sem 3", "OK>"},    {"svm 1", "OK>"},
        {"ssf 999", BAD}, {"sdm 3", "OK>"},
        {"gcp",
         "Data Mode: 3\r\nExposure Mode: 3\r\nSYNC Frequency: 8000\r\nStage Selection: 32\r\n"
         "Analog Gain (dB): 0.00    0.00    0.00    -1.25\r\nSystem Gain: 256       256       511       256\r\n"
         "Analog Offset: 100     100     100     100\r\nDigital Offset: 0       0       0       0\r\n"
         "Video Mode: test pattern\r\nBinning Factor(H,V): 2       1\r\nOK>"},
    };
    for (const auto& lPair : lExchanges) EXPECT_EQ(lExchange(lPair.first), lPair.second) << lPair.first;
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletVolmoSkelvorZR4xModel::NAME));
  }
  Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
}

// The QZ57's registers: writes kept without an answer, reads answered with the byte, the reset
// clearing them; a line at other settings hears noise.
TEST(VolmoQZ57ModelTest, RegistersReadsWritesAndReset) {
  Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  {
    tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
    tbhardware::VidletVolmoQZ57Model lCamera;
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
    // Takes raw bytes without a carriage return, since this camera speaks in registers and not in
    // text lines.
    const auto lSend = [&](std::vector<UCHAR> aBytes) {
      EXPECT_EQ(lDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
    };
    const auto lRead = [&](UCHAR aAddress) {
      // Bit 6 turns a register address into a read of it: 0x82 | 0x40 gives 0xC2. The cast is
      // needed because the or yields an int, which a braced list of UCHAR would not narrow.
      lSend({static_cast<UCHAR>(aAddress | 0x40)});
      UCHAR lByte = 0;
      UINT lSize = 1;
      const ULONG lResult = lDevice.ReceiveAnswer(1, &lByte, &lSize, 0, 0);
      // The result is an int so that -1 can stand for no answer, which a register holding 0x00 or
      // 0xFF could not be told from in a UCHAR.
      return lResult == TB_RESULT_OK && lSize == 1 ? int{lByte} : -1;
    };
    lCamera.Preset(0x82, 0x89);
    EXPECT_EQ(lRead(0x82), 0x89);
    // Four pairs of address and value in one send, so the camera has to part them itself. The
    // three bytes from 0x8A on make one value, low byte first: 0xDF + 0x0F * 256 + 0x00 * 65536 =
    // 223 + 3840 = 4063.
    lSend({0x8A, 0xDF, 0x8B, 0x0F, 0x8C, 0x00, 0x82, 0x4A});
    EXPECT_EQ(lRead(0x82), 0x4A);
    EXPECT_EQ(lCamera.Value24(0x8A), 4063u);
    UCHAR lByte = 0;
    UINT lSize = 1;
    EXPECT_EQ(lDevice.ReceiveAnswer(1, &lByte, &lSize, 0, 0), TB_RESULT_TIMEOUT) << "writes are not answered";
    // The reset is a single byte with no value after it. The reads that follow it find 0 in
    // registers that held 0x4A and 4063 before.
    lSend({0x80});
    EXPECT_EQ(lCamera.CountResets(), 1u);
    EXPECT_EQ(lRead(0x82), 0x00);
    EXPECT_EQ(lCamera.Value24(0x8A), 0u);
    // Raising bit 7 of 0x88 and clearing it again makes one trigger pulse, so the two writes count
    // as one and not two.
    lSend({0x88, 0x80});
    lSend({0x88, 0x00});
    EXPECT_EQ(lCamera.GetTriggerPulses().size(), 1u);
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
    // 0x82 would read 0x00 after the reset, so only the -1 shows that the read was not heard.
    EXPECT_EQ(lRead(0x82), -1);
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(tbhardware::VidletVolmoQZ57Model::NAME));
  }
  Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
}

// The Brantel 2 and Kelvane command lists: sets within and outside their ranges, and the dump.
template <class TModel>
void ExpectExchanges(const std::vector<std::pair<std::string, std::string>>& aExchanges) {
  // Each call runs on a camera, device and clock of its own, and the exchanges go through that one
  // camera in order, so a dump at the end sees the sets before it. TModel needs a default
  // constructor and a NAME under which it is registered.
  Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  {
    tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
    TModel lCamera;
    tbhardware::VidletDeviceDouble lDevice{lCamera};
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
    for (const auto& [lCommand, lExpected] : aExchanges) {
      const std::string lLine = lCommand + "\r";
      EXPECT_EQ(lDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
      std::string lAnswer;
      for (int lTry = 0; lTry < 200 && (lAnswer.empty() || lAnswer.back() != '>'); ++lTry) {
        char lBuffer[512];
        UINT lSize = sizeof lBuffer;
        if (lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
      }
      EXPECT_EQ(lAnswer, lExpected) << lCommand;
    }
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(TModel::NAME));
  }
  Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
}

// One tap only, so "sg 2 0.7" is refused although 0.7 is a good gain for tap 1. 65000 is the last
// frequency accepted, and the dump still shows it after 65001 was refused.
TEST(VolmoBrantel2ModelTest, CommandsAndDump) {
  const std::string BAD = "Error: Invalid parameter\r\n>";
  ExpectExchanges<tbhardware::VidletVolmoBrantel2Model>(
      {{"sg 1 0.7", "OK>"}, {"sg 2 0.7", BAD}, {"sg 1 10.1", BAD}, {"ssf 65000", "OK>"}, {"ssf 65001", BAD},
       {"set 199.700", "OK>"}, {"sem 5", "OK>"},
       {"gcp", "Analog Gain (dB): 0.7\r\nDigital Gain: 128\r\nAnalog Offset: 64\r\nData Mode: 0\r\nVideo Mode: 1\r\n"
               "Exposure Mode: 5\r\nSYNC Frequency: 65000\r\nExposure Time: 199.700\r\nOK>"}});
}

// Gains are dumped with two decimals however they were typed: "2.500000" comes back as 2.50. Tap 2
// stays at 0.00 after the refused -10.5, and the LVAL pair stays 12 2 after the refused "slt 13
// 0".
TEST(VolmoKelvaneModelTest, CommandsAndDump) {
  const std::string BAD = "Error: Invalid parameter\r\n>";
  ExpectExchanges<tbhardware::VidletVolmoKelvaneModel>(
      {{"sg 1 2.500000", "OK>"}, {"sg 2 -10.5", BAD}, {"sfs 21", BAD}, {"sfs 24", "OK>"}, {"slt 12 2", "OK>"},
       {"slt 13 0", BAD}, {"sft 1 2", "OK>"}, {"spe 1", "OK>"}, {"svm 1", "OK>"}, {"sdm 3", "OK>"},
       {"gcp", "Analog Gain (dB): 2.50    0.00    0.00    0.00\r\nAnalog Offset: 100     100     100     100\r\n"
               "Video Mode: test pattern\r\nData Mode: 3\r\nFrame Size: 24\r\nLVAL PRE & POST Trigger: 12 2\r\n"
               "FVAL PRE & POST Trigger: 1 2\r\nSmear Mode: 0\r\nPRIN Active Edge (Int. Start): RISING EDGE\r\n"
               "SYNC Active Edge: RISING EDGE\r\nOK>"}});
}

// Exposure times keep three decimals, so 21000.005 must come back unrounded, and the refused "set
// 40" must not replace it. Video mode 15 is accepted here, while the Torvane TF stops at 14.
TEST(VolmoQZ52ModelTest, CommandsAndDump) {
  const std::string BAD = "Error: Invalid parameter\r\n>";
  ExpectExchanges<tbhardware::VidletVolmoQZ52Model>(
      {{"sg 1 0.75", "OK>"}, {"sg 3 0.5", BAD}, {"sbm 4 4", "OK>"}, {"sbm 3 3", BAD}, {"ssf 31", BAD},
       {"set 21000.005", "OK>"}, {"set 40", BAD}, {"svm 15", "OK>"},
       {"gcp", "Analog Gain (dB): 0.75    0.00\r\nAnalog Offset: 100     100\r\nData Mode: 0\r\nBinning Mode: 4x4\r\n"
               "Exposure Mode: 2\r\nFrame Rate Settings: 24\r\nExposure Time: 21000.005\r\nVideo Mode: 15\r\n"
               "Firmware Design Rev.: 2.10 Design Phase 1.80\r\nOK>"}});
}

}  // namespace

// The FC1320CL model through the device double: its command table with values at and beyond
// their ranges, the read answers, malformed commands, the line it hears and its name.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletTakenakaFC1320Camera.h"

namespace {

using tbplatform::Clock;

// The camera's answer to aCommand framed by STX and ETX, read to its ETX.
std::string Exchange(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lFrame = "\x02" + aCommand + "\x03";
  EXPECT_EQ(aDevice.SendCommand(1, lFrame.data(), static_cast<UINT>(lFrame.size()), 0), 0u);
  std::string lAnswer;
  // The answer ends at ETX, which may take several reads to arrive. A command without an answer
  // runs through all ten tries and returns an empty string.
  for (int lTry = 0; lTry < 10 && (lAnswer.empty() || lAnswer.back() != '\x03'); ++lTry) {
    char lBuffer[128];
    UINT lSize = sizeof lBuffer;
    // A failed read adds nothing and only costs a try; on success lSize holds the number of bytes
    // received.
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

std::string Ok(const std::string& aData = "") { return "\x02\x06" + aData + "\x03"; }
const std::string REFUSED = "\x02\x15\x03";

class TakenakaCameraModelTest : public ::testing::Test {
 protected:
  // The clock's grace is static and would carry over to later tests, so TearDown sets it to 10 ms.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(TakenakaCameraModelTest, CommandTableAndAnswers) {
  struct Case {
    std::string mCommand;
    std::string mAnswer;
  };
  tbhardware::VidletTakenakaFC1320Camera lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // Forty digits: nine values of 0 and a tenth of 0xFFFF. It is sent in lower case, while the
  // camera reports it in upper case.
  const std::string lTable = "EH" + std::string(36, '0') + "ffff";
  // The order matters, as each read shows what the writes before it left. G1...05 is one digit
  // short, and SMHN0000 fails only because an exposure must be at least 1. RTL after the refused
  // EL0001 still gives the power-on table, 10 as 000A up to 5120 as 1400.
  const Case lCases[] = {
      {"e", Ok()},
      {"RG", Ok("G40 OFFS=10")},
      {"Gff...00", Ok()},
      {"RG", Ok("GFF OFFS=00")},
      {"G1...05", REFUSED},
      {"G12,,,05", REFUSED},
      {"RS", Ok("SMHNS3")},
      {"SALFS9", Ok()},
      {"RS", Ok("SALFS9")},
      {"SMHN01F4", Ok()},
      {"RS", Ok("SMHN01F4")},
      {"SMHN0000", REFUSED},
      {"SXHNS1", REFUSED},
      {"SMHNS10", REFUSED},
      {lTable, Ok()},
      {"RTH", Ok("TH" + std::string(36, '0') + "FFFF")},
      {"EL0001", REFUSED},
      {"RTL", Ok("TL000A00140028005000A00140028005000A001400")},
      {"X", REFUSED},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(Exchange(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
  }
  EXPECT_EQ(lCamera.GetState().mGain, 0xFF);
  // The tenth value shows that the table was split to its very end.
  EXPECT_EQ(lCamera.GetState().mHighSpeed[9], 0xFFFF);
  EXPECT_TRUE(lCamera.GetState().mDirectShutter);
  // SALFS9 set position 9, and the later direct exposure 01F4 did not clear it.
  EXPECT_EQ(lCamera.GetState().mPosition, 9);
}

TEST_F(TakenakaCameraModelTest, HearsItsLineOnlyAndIsRegistered) {
  tbhardware::VidletTakenakaFC1320Camera lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  // Only the parity differs from the camera's line, so the silence below comes from the line
  // setting and not from the command.
  ASSERT_EQ(lDevice.ConfigPort(1, "8E1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, "e"), "");
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The same camera and device answer once the port matches, so the unheard command left nothing
  // behind that blocks the next one.
  EXPECT_EQ(Exchange(lDevice, "e"), Ok());
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("Takenaka FC1320CL"), nullptr);
}

}  // namespace

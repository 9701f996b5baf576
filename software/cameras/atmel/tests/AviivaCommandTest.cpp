// The Aviiva command exchange and the reading of its settings report.
#include <cstring>

#include "AviivaTestSupport.h"
#include "TbAviivaCommand.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletSerialFault;

// Checks the protocol helpers in two steps: first the pure text functions on fixed strings, then
// the timed exchange with a camera model whose answers are bent by faults. The exchange tests need
// the port configured first, which the fixture does in SetUp.
TEST(AviivaTextTest, AcknowledgesAndSettings) {
  const struct {
    const char* mAnswer;
    bool mAccepted;
  } lAnswers[] = {{">OK\r", true}, {">Ok\r", true}, {">OK\r>OK\r", true}, {">OK", false},
                  {">ok\r", false}, {"?\r", false}, {">\r", false},  {"", false}};
  for (const auto& lCase : lAnswers) {
    EXPECT_EQ(tbatmel::IsAcknowledge(lCase.mAnswer, std::strlen(lCase.mAnswer)), lCase.mAccepted) << lCase.mAnswer;
  }
  // The key counts at the start of the report or after a carriage return, and the first match
  // wins: "G=1\rG=2\r" gives 1. Text that is no number still counts as found and reads as 0.
  const struct {
    const char* mReport;
    const char* mKey;
    bool mFound;
    long mValue;
  } lSettings[] = {{"G=12\r", "G=", true, 12},      {"X\rG= -3\r", "G=", true, -3}, {"G=x\r", "G=", true, 0},
                   {"A=1\r", "G=", false, 77},      {"G=1\rG=2\r", "G=", true, 1},  {"G=65535\r", "G=", true, 65535}};
  for (const auto& lCase : lSettings) {
    // 77 is a marker: for the missing key it must still be there, so FindSetting leaves the value
    // alone when it returns false.
    long lValue = 77;
    EXPECT_EQ(tbatmel::FindSetting(lCase.mReport, lCase.mKey, lValue), lCase.mFound) << lCase.mReport;
    EXPECT_EQ(lValue, lCase.mValue) << lCase.mReport;
  }
  const char* const lKeys[] = {"G=", "M=", nullptr};
  EXPECT_TRUE(tbatmel::HasSettings("G=1\rM=2\r", lKeys));
  EXPECT_FALSE(tbatmel::HasSettings("G=1\rM=2", lKeys));  // the last number may go on
  EXPECT_FALSE(tbatmel::HasSettings("G=1\r", lKeys));
}

class AviivaCommandTest : public AviivaCameraTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u); }
  ULONG Send(const char* aCommand) { return tbatmel::SendAviivaCommand(mDevice, aCommand, static_cast<ULONG>(std::strlen(aCommand))); }
};

TEST_F(AviivaCommandTest, Answers) {
  EXPECT_EQ(Send("G=120\r"), 0u);
  EXPECT_EQ(mCamera.Value('G'), 120);
  const struct {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  } lCases[] = {
      {"Ok", VidletSerialFault::On("G=").ReplyWith(">Ok\r"), TB_RESULT_OK},
      {"refused", VidletSerialFault::On("G=").Refuse(), TB_RESULT_NETWORK_ERROR},
      {"something else", VidletSerialFault::On("G=").ReplyWith(">O"), TB_RESULT_NETWORK_ERROR},
      {"silence", VidletSerialFault::On("G=").NoAnswer(), TB_RESULT_NETWORK_ERROR},
      {"late within the polls", VidletSerialFault::On("G=").Late(150), TB_RESULT_OK},
      {"later than the polls", VidletSerialFault::On("G=").Late(700), TB_RESULT_NETWORK_ERROR},
  };
  for (const auto& lCase : lCases) {
    // The pause keeps an answer still under way in one case from being taken for the acknowledge
    // of the next.
    Sleep(500);
    mCamera.ClearFaults();
    mCamera.AddFault(lCase.mFault);
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    EXPECT_EQ(Send("G=130\r"), lCase.mResult) << lCase.mName;
    // Ten polls 25 ms apart after the 50 ms wait: silence is given up within a second.
    EXPECT_LT(tbplatform::Clock::Now() - lStart, tbplatform::kSecond) << lCase.mName;
  }
  // With the send failing, only a non-zero code is expected, not a particular one, and no byte may
  // reach the camera.
  mDevice.SetSerialFailure(true);
  mCamera.ClearReceived();
  EXPECT_NE(Send("G=140\r"), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace

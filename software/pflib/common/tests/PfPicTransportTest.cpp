// The ASCII command exchange in both its forms against the PIC camera models on the device
// double, on the virtual clock: echoes that match and do not, values, refusals, answers that
// do not parse, silence and a port that never falls silent.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PfPicTransport.h"
#include "VidletDeviceDouble.h"
#include "VidletMV1300Camera.h"
#include "VidletMV640Camera.h"
#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;

// The parameter of the suite: every test runs once for each form, and what differs between them is
// looked up here.
struct Form {
  const char* mName;
  const PfPicForm* mForm;
  const char* mRead;   // a value command for register 5
  const char* mWrite;  // a plain command writing it
  int mRefused;        // a refused value command
  int mSilent;         // a value command answered by nothing
};

// The two forms report the same event differently: a refused value command is an invalid value to
// one and a busy EEPROM to the other, and silence is a bad return code or a timeout.
const Form kForms[] = {
    {"MV1300", &PF_PIC_MV1300, "G 030 05", "P 030 05 01", PF_ERR_INVALID_VALUE, PF_ERR_RETURN_CODE},
    {"MV640", &PF_PIC_MV640, "G 05C 05", "P 05C 05 0001", PF_ERR_EEPROM_BUSY, PF_ERR_TIMEOUT},
};

class PfPicTransportTest : public ::testing::TestWithParam<Form> {
 protected:
  PfPicTransportTest() {
    // The grace is static in Clock and so outlasts the fixture; the destructor sets it to 10 ms
    // again.
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    // Built as the concrete model first, because SetRegister is called on it before the pointer
    // moves to the base type.
    if (std::string(GetParam().mName) == "MV1300") {
      auto lCamera = std::make_unique<tbhardware::VidletMV1300Camera>();
      // 0x3F is the 63 that the value reads below expect.
      lCamera->SetRegister(5, 0x3F);
      mCamera = std::move(lCamera);
    } else {
      auto lCamera = std::make_unique<tbhardware::VidletMV640Camera>();
      lCamera->SetRegister(5, 0x3F);
      mCamera = std::move(lCamera);
    }
    mDevice.Attach(1, mCamera.get());
    SetParity(2);
    // Goes to the TbDevice base before becoming an integer, so that the number is the address of
    // that base whatever the double's layout.
    mSerial = OpenCom(reinterpret_cast<intptr_t>(static_cast<TbDevice*>(&mDevice)));
  }
  ~PfPicTransportTest() override {
    // The port closes while the camera is still attached; only then is the device left without
    // one.
    CloseCom(mSerial);
    mDevice.Attach(1, nullptr);
    Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  const PfPicForm& TheForm() const { return *GetParam().mForm; }
  void Script(const VidletSerialFault& aFault) { mCamera->AddFault(aFault); }
  std::string Read() const { return GetParam().mRead; }

  // Declared first, so virtual time begins before the camera and the device exist and ends after
  // they are gone.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::unique_ptr<tbhardware::VidletPicCamera> mCamera;
  tbhardware::VidletDeviceDouble mDevice;
  intptr_t mSerial = -1;
};

TEST_P(PfPicTransportTest, EchoesThatDifferOnlyInCaseOrTheirLastCharacterStillMatch) {
  ASSERT_NE(mSerial, -1);
  std::string lLower = Read();
  // The cast to unsigned char matters: tolower is undefined for a negative char.
  for (char& lChar : lLower) lChar = static_cast<char>(std::tolower(static_cast<unsigned char>(lChar)));
  std::string lLastOff = Read();
  lLastOff.back() = 'X';
  const struct {
    std::string mEcho;  // empty: the camera's own
  } kEchoes[] = {{""}, {lLower}, {lLastOff}};
  for (const auto& lCase : kEchoes) {
    mCamera->ClearFaults();
    // A full answer is the echo, the value line, the return line and the prompt. With an empty
    // mEcho nothing is scripted, and the camera answers by itself.
    if (!lCase.mEcho.empty()) Script(VidletSerialFault::On(Read()).Times(1).ReplyWith(lCase.mEcho + "\r0x3F\r00/00\r=>"));
    EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), 63) << lCase.mEcho;
  }
}

TEST_P(PfPicTransportTest, RefusalsAndAnswersThatDoNotParseDrainTheirRest) {
  const struct {
    const char* mAnswer;  // null: the camera refuses the command
    int mResult;
  } kCases[] = {
      {nullptr, GetParam().mRefused},
      {"\r0x3F\rOK\r=>", PF_ERR_RETURN_CODE},     // return line without two numbers
      {"\rvalue\r00/00\r=>", PF_ERR_RETURN_CODE}, // value line that does not parse
      {"~\r00/00\r=>", PF_ERR_RETURN_CODE},       // odd echo that reads as success: no value
  };
  for (const auto& lCase : kCases) {
    mCamera->ClearFaults();
    if (lCase.mAnswer == nullptr) {
      Script(VidletSerialFault::On(Read()).Times(1).Refuse());
    } else {
      // '~' marks an answer sent without the command's echo and is itself dropped; the others get
      // the right echo in front.
      const std::string lAnswer = lCase.mAnswer[0] == '~' ? std::string(lCase.mAnswer + 1) : Read() + lCase.mAnswer;
      // The two extra lines lie behind the prompt. If the failed command left them unread, the
      // next one would take them for its own answer.
      Script(VidletSerialFault::On(Read()).Times(1).ReplyWith(lAnswer + "#\r#\r"));
    }
    EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), lCase.mResult) << (lCase.mAnswer ? lCase.mAnswer : "refused");
    // The next command starts clean.
    EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), 63);
  }
}

// A line that is not the echo is read as a return line at once: "00/00" succeeds, and "what" fails
// for lack of two numbers.
TEST_P(PfPicTransportTest, PlainCommandsTakeAnOddEchoAsTheReturnLine) {
  EXPECT_EQ(PfPicCommand(mSerial, TheForm(), GetParam().mWrite), PF_OK);
  Script(VidletSerialFault::On(GetParam().mWrite).Times(1).Refuse());
  // Both forms agree on this code for plain commands, unlike for value commands, where mRefused
  // differs.
  EXPECT_EQ(PfPicCommand(mSerial, TheForm(), GetParam().mWrite), PF_ERR_EEPROM_BUSY);
  Script(VidletSerialFault::On(GetParam().mWrite).Times(1).ReplyWith("00/00\r=>"));
  EXPECT_EQ(PfPicCommand(mSerial, TheForm(), GetParam().mWrite), PF_OK);
  Script(VidletSerialFault::On(GetParam().mWrite).Times(1).ReplyWith("what\r=>"));
  EXPECT_EQ(PfPicCommand(mSerial, TheForm(), GetParam().mWrite), PF_ERR_RETURN_CODE);
}

TEST_P(PfPicTransportTest, ACameraWithoutPromptStillGetsTheCommand) {
  mCamera->SetPromptShown(false);
  // A missing prompt costs waiting time but is not an error.
  EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), 63);
  // Five looks, each after a carriage return, then the command.
  const std::vector<std::string> lCommands = mCamera->GetCommands();
  ASSERT_EQ(lCommands.size(), 6u);
  EXPECT_EQ(lCommands.back(), Read());
}

TEST_P(PfPicTransportTest, SilenceEndsWithTheFormsCode) {
  Script(VidletSerialFault::On(Read()).NoAnswer());
  EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), GetParam().mSilent);
}

TEST_P(PfPicTransportTest, APortThatNeverFallsSilentEndsTheDrainAtItsDeadline) {
  mCamera->SetChatter(true);
  Script(VidletSerialFault::On(Read()).Times(1).Refuse());
  const tbplatform::Nanoseconds lStart = Clock::Now();
  // The refusal's own code is lost: a drain that reaches its deadline decides the result.
  EXPECT_EQ(PfPicValue(mSerial, TheForm(), Read().c_str()), PF_ERR_TIMEOUT);
  const tbplatform::Nanoseconds lWait = TheForm().mWaitMs * tbplatform::kMillisecond;
  // Measured on the virtual clock, with eight waits of room beyond the drain's deadline for the
  // rest of the exchange.
  EXPECT_LT(Clock::Now() - lStart, (PF_PIC_DEADLINE_WAITS + 8) * lWait);
}

TEST_P(PfPicTransportTest, AReturnCodeThatNeverComesEndsTheWaitAtItsDeadline) {
  // Lines that are no return code for longer than the deadline.
  std::string lChatter = "R\r";
  // Each line is two characters, so halving gives as many characters as there are milliseconds in
  // the deadline plus two waits.
  const int lLines = TheForm().mWaitMs * (PF_PIC_DEADLINE_WAITS + 2) / 2;
  for (int lLine = 0; lLine < lLines; ++lLine) lChatter += "#\r";
  Script(VidletSerialFault::On("R").ReplyWith(lChatter));
  char lLine[PF_PIC_LINE];
  // The scripted answer begins with the echo "R", which goes with the result 1; the wait then
  // starts on the lines after it.
  ASSERT_EQ(PfPicSend(mSerial, TheForm(), "R", lLine), 1);
  const tbplatform::Nanoseconds lStart = Clock::Now();
  // Lines keep arriving, so silence cannot end this wait; only the total deadline can.
  EXPECT_EQ(PfPicWaitReturnCode(mSerial, TheForm(), lLine), PF_ERR_COMMUNICATION);
  EXPECT_LT(Clock::Now() - lStart, (PF_PIC_DEADLINE_WAITS + 2) * TheForm().mWaitMs * tbplatform::kMillisecond);
}

// Lines that are no return code, such as "busy", are passed over. "01/00" is one but not a
// success, and ends the wait with an error; after "00/00" the following line is left in lLine.
TEST_P(PfPicTransportTest, AReturnCodeWaitGivesTheLineAfterIt) {
  char lLine[PF_PIC_LINE];
  Script(VidletSerialFault::On("R").Times(1).ReplyWith("R\rbusy\r01/00\r=>"));
  ASSERT_EQ(PfPicSend(mSerial, TheForm(), "R", lLine), 1);
  EXPECT_EQ(PfPicWaitReturnCode(mSerial, TheForm(), lLine), PF_ERR_RETURN_CODE);
  Script(VidletSerialFault::On("R").Times(1).ReplyWith("R\rbusy\r00/00\rlast\r=>"));
  ASSERT_EQ(PfPicSend(mSerial, TheForm(), "R", lLine), 1);
  EXPECT_EQ(PfPicWaitReturnCode(mSerial, TheForm(), lLine), PF_OK);
  EXPECT_STREQ(lLine, "last");
}

TEST_P(PfPicTransportTest, FirmwareVersionComesWithoutPromptOrEcho) {
  float lVersion = 0.0f;
  EXPECT_EQ(PfPicFirmware(mSerial, TheForm(), lVersion), PF_OK);
  EXPECT_FLOAT_EQ(lVersion, 1.20f);
  // The version itself parses, yet the nonzero return line after it fails the call.
  Script(VidletSerialFault::On("V").Times(1).ReplyWith("V\r1.20\r02/00\r=>"));
  EXPECT_EQ(PfPicFirmware(mSerial, TheForm(), lVersion), PF_ERR_COMMUNICATION);
}

// The generator makes the form's name part of the test name, so it has to be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Forms, PfPicTransportTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& aInfo) { return std::string(aInfo.param.mName); });

}  // namespace

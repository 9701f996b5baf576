// The Pulnix camera models through the device double, as the plug-in talks to them: answers
// from their state, settings within their ranges, refusals, line settings and registration.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletPulnixColonCamera.h"
#include "VidletPulnixRegisterCamera.h"
#include "VidletPulnixTM6710Model.h"

namespace {

using tbhardware::VidletBytes;
using tbplatform::Clock;

// One fixture serves the three Pulnix protocols; the camera type must be default constructible,
// since the fixture builds it as a member before each test.
template <typename Camera>
class PulnixModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grace is set through a static call and outlives the fixture, so TearDown has to put 10
    // ms back or later tests would run with 20 µs.
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    // A failed assertion in SetUp keeps the test body from running, so no test talks over a port
    // that was not configured.
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  // Sends the bytes and reads what comes back within a few reads.
  std::string Exchange(const std::string& aBytes) {
    // EXPECT rather than ASSERT, because an ASSERT needs a function returning void.
    EXPECT_EQ(mDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
    std::string lAnswer;
    // All five reads are made even after an answer has come, so an answer in pieces is joined and
    // stray extra bytes show up in the comparison. A silent camera gives an empty string.
    for (int lTry = 0; lTry < 5; ++lTry) {
      char lBuffer[64];
      // The size goes in as the room in the buffer and comes back as the number of bytes read, so
      // it is set anew for each read.
      UINT lSize = sizeof lBuffer;
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  // Members are built in this order and destroyed in reverse: the virtual clock is there before
  // the camera and the device exist and goes only after both.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mCamera;
  // The device is built on mCamera and must therefore be declared after it.
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

using PulnixColonModelTest = PulnixModelTest<tbhardware::VidletPulnixColonCamera>;

// The whole table runs against one camera, so each row depends on the rows before it and must not
// be moved on its own.
TEST_F(PulnixColonModelTest, AnswersFromItsStateAndKeepsWhatItIsTold) {
  // Queries check what the sets before them left behind: :MGA? gives 100 at first and 2FF once
  // that was set. :SHR? answers for whichever of ASH, DSH and MSH was taken last, as :LUT? does
  // for KNEE, GM45 and LINR. Refusals cover values one past the limit (300, 200, 820), a wrong
  // number of digits (2F, 1020), unknown commands and a missing colon.
  const std::pair<const char*, const char*> lExchanges[] = {
      {":MGA?\r", ":oGA100\r"},   {":MGA=2FF\r", ":o"},  {":MGA?\r", ":oGA2FF\r"},     {":MGA=300\r", ":e"},
      {":MGA=2F\r", ":e"},        {":VRB=1FF\r", ":o"},  {":VRB?\r", ":oVB1FF\r"},     {":VRB=200\r", ":e"},
      {":ASH=9\r", ":o"},         {":SHR?\r", ":oAS9\r"}, {":DSH=81F\r", ":o"},         {":SHR?\r", ":oDS81F\r"},
      {":DSH=820\r", ":e"},       {":MSH=10\r", ":e"},   {":MSH=3\r", ":o"},           {":SHR?\r", ":oMS3\r"},
      {":KNEE=10204080\r", ":o"}, {":LUT?\r", ":oTBA-KN10204080\r"},                  {":GM45\r", ":o"},
      {":LUT?\r", ":oTBA-GM\r"},  {":LINR\r", ":o"},     {":LUT?\r", ":oTBA-LN\r"},    {":KNEE=1020\r", ":e"},
      {":SMDD\r", ":o"},          {":SMD?\r", ":oMDD\r"}, {":SMDE\r", ":e"},           {":EABL\r", ":o"},
      {":ABL?\r", ":oAB1\r"},     {":DACL\r", ":o"},     {":ACL?\r", ":oAC0\r"},       {":TPTN1\r", ":o"},
      {":TPTN2\r", ":e"},         {":SLUT1\r", ":o"},    {":VDOC\r", ":o"},            {"MGA?\r", ":e"},
      {":XYZ\r", ":e"},           {":\r", ":e"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  // The state is read after the refusals too: gain 0 is still 2FF although 300 and 2F came later,
  // and the test pattern is still on after the refused :TPTN2.
  const auto lState = mCamera.GetState();
  EXPECT_EQ(lState.mGain[0], 0x2FF);
  EXPECT_EQ(lState.mOffset[1], 0x1FF);
  EXPECT_TRUE(lState.mTestPattern);
  EXPECT_TRUE(lState.mNegativeLUT);
  EXPECT_EQ(lState.mVideoOutputConfigurations, 1);
  // Refused commands are recorded as well, even the one without its colon, so the count equals the
  // number of rows.
  EXPECT_EQ(mCamera.GetCommands().size(), std::size(lExchanges));
}

// Without the fixture, because the fixture can only build the camera by its default constructor
// and this one needs the tap count 1.
TEST(PulnixColonOneTapModelTest, HasNoChannelB) {
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletPulnixColonCamera lCamera(1);
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  // The 6 counts the characters up to and including the carriage return, without the literal's
  // closing zero.
  ASSERT_EQ(lDevice.SendCommand(1, ":MGB?\r", 6, 0), 0u);
  char lBuffer[8];
  UINT lSize = sizeof lBuffer;
  ASSERT_EQ(lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), 0u);
  EXPECT_EQ(std::string(lBuffer, lSize), ":e");
}

using PulnixTM6710ModelTest = PulnixModelTest<tbhardware::VidletPulnixTM6710Model>;

TEST_F(PulnixTM6710ModelTest, AnswersFromItsStateAndKeepsWhatItIsTold) {
  // The answers carry the ASCII control characters ACK (0x06) and NAK (0x15) between the colon and
  // the carriage return.
  const std::string lAck = std::string(":") + '\x06' + "\r";
  const std::string lNack = std::string(":") + '\x15' + "\r";
  // The closing :RR reads back twelve bytes as hex digits, so it also proves that the refused rows
  // changed nothing: byte 2 is the 3C from :GA3C and byte 7 the FF from :VTFF.
  const std::pair<const char*, std::string> lExchanges[] = {
      {":GA3C\r", lAck}, {":GA3\r", lNack}, {":GAxy\r", lNack}, {":VTFF\r", lAck}, {":SA4\r", lAck},
      {":SM10\r", lNack}, {":C1\r", lAck}, {":C2\r", lNack}, {":O1\r", lAck}, {":N3\r", lAck}, {":N4\r", lNack},
      {":ZZ\r", lNack}, {"GA3C\r", lNack},
      {":RR\r", std::string(":") + '\x06' + "RR803C80202000FF00E3040000\r"},
  };
  for (const auto& lExchange : lExchanges) EXPECT_EQ(Exchange(lExchange.first), lExchange.second) << lExchange.first;
  // Numbers count from 1 in the order of the :RR answer, so 9 is its E3; 13 lies past the twelve
  // bytes and gives -1.
  EXPECT_EQ(mCamera.Number(2), 0x3C);
  EXPECT_EQ(mCamera.Number(9), 0xE3);
  EXPECT_EQ(mCamera.Number(13), -1);
  // With 12 preset in number 10, :SM5 is still acknowledged, and number 9 goes from E3 to C3,
  // which clears bit 5.
  mCamera.Preset(10, 12);  // a value the PC side must cope with
  EXPECT_EQ(Exchange(":SM5\r"), lAck);
  EXPECT_EQ(mCamera.Number(9), 0xC3);
}

using PulnixRegisterModelTest = PulnixModelTest<tbhardware::VidletPulnixRegisterCamera>;

// A request ends with a bank byte, A8 for bank 1 up to AB for bank 4. A bare register number
// reads; with 0x40 added and a value behind it, it writes, so 47 35 A9 puts 35 into register 07 of
// bank 2. Writes get no answer.
TEST_F(PulnixRegisterModelTest, BanksWritesAndReads) {
  EXPECT_EQ(Exchange(std::string{'\x07', '\xA8'}), "\x40");  // gamma on
  EXPECT_EQ(Exchange(std::string{'\x47', '\x35', '\xA9'}), "");
  EXPECT_EQ(mCamera.Register(2, 0x07), 0x35);
  // The same register number in bank 1 keeps its 0x40, so the banks do not share storage.
  EXPECT_EQ(mCamera.Register(1, 0x07), 0x40);
  EXPECT_EQ(Exchange(std::string{'\x07', '\xA9'}), "\x35");
  EXPECT_EQ(Exchange(std::string{'\x47', '\xFF', '\xA8'}), "");
  EXPECT_EQ(mCamera.Register(1, 0x07), 0x7F);  // bit 7 stays 0
  EXPECT_EQ(Exchange(std::string{'\x46', '\xFF', '\xA8'}), "");
  EXPECT_EQ(mCamera.Register(1, 0x06), 0xFD);  // bit 1 stays 0
  // A bank byte alone only switches the active bank and is not answered.
  EXPECT_EQ(Exchange(std::string{'\xAB'}), "");
  EXPECT_EQ(mCamera.GetActiveBank(), 4);
  EXPECT_EQ(Exchange(std::string{'\x26', '\xAA'}), "\x38");  // RR 1.75 x 32
  EXPECT_EQ(Exchange(std::string{'\x01', '\x12'}), "");      // no bank byte: not taken
  // The three writes are the two to register 07 and the one to 06 in bank 1 or 2; the untaken 01
  // 12 is no write, yet it counts among the eight frames, one for each exchange.
  EXPECT_EQ(mCamera.CountWrites(), 3u);
  EXPECT_EQ(mCamera.GetFrames().size(), 8u);
}

// Each model listens at 8N1, 9600 baud only and is found by its name.
TEST(PulnixModelRegistryTest, ListenAtTheirLineAndAreRegistered) {
  // An assertion that fails in this loop ends the whole test, so the names after it are not tried.
  for (const char* lName : {"Pulnix TM-4000GE", "Pulnix TM-1405GE", "Pulnix TM-6710CL", "Pulnix TMC-6700CL",
                            "Pulnix TMC-1000-CL"}) {
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(lName)) << lName;
    // The test owns the camera and the device only refers to it; the device is declared later and
    // so is gone before the camera.
    std::unique_ptr<tbhardware::VidletSerialPeer> lCamera = tbhardware::VidletCameraRegistry::Create(lName);
    ASSERT_NE(lCamera, nullptr) << lName;
    tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
    tbhardware::VidletDeviceDouble lDevice{*lCamera};
    // The query follows the protocol behind the name: register bytes for the TMC names, :RR for
    // the 6710, the colon command for the rest. A query in the wrong protocol could not tell a
    // wrong line from a wrong request.
    const std::string lQuery = std::string(lName).find("TMC") != std::string::npos ? std::string{'\x03', '\xA8'}
                               : std::string(lName).find("6710") != std::string::npos ? std::string(":RR\r")
                                                                                      : std::string(":ABL?\r");
    // The wrong speed comes first, and the same camera must then answer at 9600, which shows that
    // the silence came from the line and left the camera working.
    for (const char* lLine : {"8N1-19200", "8N1-9600"}) {
      ASSERT_EQ(lDevice.ConfigPort(1, lLine), 0u);
      ASSERT_EQ(lDevice.SendCommand(1, lQuery.data(), static_cast<UINT>(lQuery.size()), 0), 0u);
      char lBuffer[64];
      UINT lSize = sizeof lBuffer;
      const ULONG lResult = lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0);
      EXPECT_EQ(lResult, std::string(lLine) == "8N1-9600" ? TB_RESULT_OK : TB_RESULT_TIMEOUT) << lName << lLine;
    }
  }
}

}  // namespace

namespace {

// Each GE registration is a camera of its own for `vidlet-device --camera`: its image, taps
// and output as its model list gives them, and a one-tap model has no channel B.
TEST(PulnixGEModelsTest, EveryRegistrationIsItsOwnCamera) {
  // A sample of the registrations, mixing TM with TMC and 8-Bit with 10-Bit: the TM rows have
  // pixel types 0x10001 and 0x10002, the TMC rows 0x20010 and 0x20011.
  const struct {
    const char* mName;
    int mSizeX, mSizeY, mTaps;
    LONGLONG mPixelType;
    UCHAR mSubModule;
  } lCases[] = {
      {"Pulnix TM-4000GE (8-Bit)", 2048, 2048, 2, 0x10001, 9},   {"Pulnix TMC-4000GE (10-Bit)", 2048, 2048, 2, 0x20011, 15},
      {"Pulnix TM-1405GE (10-Bit)", 1392, 1040, 1, 0x10002, 19}, {"Pulnix TMC-1405GE (8-Bit)", 1392, 1040, 1, 0x20010, 21},
      {"Pulnix TM-6740GE (8-Bit)", 640, 480, 2, 0x10001, 25},    {"Pulnix TMC-11000GE (8-Bit)", 4008, 2672, 2, 0x20010, 37},
      {"Pulnix TM-1060GE (10-Bit)", 1008, 1018, 2, 0x10002, 43}, {"Pulnix TMC-2030GE (10-Bit)", 1920, 1080, 2, 0x20011, 55},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    std::unique_ptr<tbhardware::VidletSerialPeer> lPeer = tbhardware::VidletCameraRegistry::Create(lCase.mName);
    ASSERT_NE(lPeer, nullptr);
    // The registry hands out the base type; the cast gives null if the name was registered with
    // another kind of camera, and the assertion below then stops before the profile is read.
    auto* lCamera = dynamic_cast<tbhardware::VidletPulnixColonCamera*>(lPeer.get());
    ASSERT_NE(lCamera, nullptr);
    const tbhardware::VidletPulnixColonCamera::Profile& lProfile = lCamera->GetProfile();
    EXPECT_EQ(lProfile.mSizeX, lCase.mSizeX);
    EXPECT_EQ(lProfile.mSizeY, lCase.mSizeY);
    EXPECT_EQ(lProfile.mTaps, lCase.mTaps);
    EXPECT_EQ(lProfile.mPixelType, lCase.mPixelType);
    EXPECT_EQ(lProfile.mSubModule, lCase.mSubModule);
  }
  // The search text includes the space and bracket, so plain names such as "Pulnix TM-4000GE" are
  // left out. A new bracketed GE registration needs the 24 raised.
  size_t lGE = 0;
  for (const std::string& lName : tbhardware::VidletCameraRegistry::GetNames()) {
    if (lName.find("GE (") != std::string::npos) ++lGE;
  }
  EXPECT_EQ(lGE, 24u);
}

}  // namespace

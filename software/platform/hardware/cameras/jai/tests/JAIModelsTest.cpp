// The JAI camera models beside the CV-A33CL through the device double: their names, their
// command sets' edges, and the CV-S3200's framed exchanges.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletJAICVA70CLModel.h"
#include "VidletJAICVM2Model.h"
#include "VidletJAICVM7CLModel.h"
#include "VidletJAICVS3200Model.h"

namespace {

using tbhardware::VidletBytes;
using tbplatform::Clock;

class JAIModelsTest : public ::testing::Test {
 protected:
  // The grace is set through a static call, so it is not tied to the fixture object and would
  // outlast it. TearDown therefore puts 10 ms in place for whatever test runs next.
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  // As a member, the virtual clock is in force before SetUp runs and until after TearDown.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

// Sends aBytes and reads what comes back within a few reads.
VidletBytes Exchange(tbhardware::VidletDeviceDouble& aDevice, const VidletBytes& aBytes, size_t aExpected) {
  EXPECT_EQ(aDevice.SendCommand(1, aBytes.data(), static_cast<UINT>(aBytes.size()), 0), 0u);
  VidletBytes lAnswer;
  // The pieces of an answer are gathered over up to ten reads, since a reply frame may arrive
  // later than the ACK before it. aExpected only ends the reading: bytes beyond it that came with
  // the last read stay in the result, so a surplus makes a comparison fail.
  for (int lTry = 0; lTry < 10 && lAnswer.size() < aExpected; ++lTry) {
    UCHAR lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) {
      lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
    }
    if (aExpected == 0) break;
  }
  return lAnswer;
}

std::string Ask(tbhardware::VidletDeviceDouble& aDevice, const std::string& aCommand) {
  const std::string lLine = aCommand + "\r\n";
  EXPECT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u);
  std::string lAnswer;
  // The line end is sought in all the text so far, so an answer split between CR and LF is still
  // recognised. A silent camera gives an empty string after ten tries.
  for (int lTry = 0; lTry < 10 && lAnswer.find("\r\n") == std::string::npos; ++lTry) {
    char lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
  }
  return lAnswer;
}

TEST(JAIModels, RegisteredByTheirNames) {
  for (const char* lName : {"JAI CV-A10CL", "JAI CV-A70CL", "JAI CV-M2", "JAI CV-M4+CL", "JAI CV-M7+CL", "JAI CV-S3200"}) {
    EXPECT_TRUE(tbhardware::VidletCameraRegistry::Has(lName)) << lName;
    EXPECT_NE(tbhardware::VidletCameraRegistry::Create(lName), nullptr) << lName;
  }
}

// Each model is tried at a limit and just past it, such as GA=510 taken and GA=511 refused on the
// CV-M7+CL.
TEST_F(JAIModelsTest, AsciiCommandSetsAtTheirEdges) {
  struct Case {
    tbhardware::VidletJAIAsciiCamera* mCamera;
    const char* mCommand;
    const char* mAnswer;
  };
  // The cameras live outside the loop because later rows build on earlier ones: TR=10 is taken,
  // TR=5 is refused although it lies between 0 and 10, and TR? must then still answer 10.
  tbhardware::VidletJAICVA10CLModel lA10;
  tbhardware::VidletJAICVA70CLModel lA70;
  tbhardware::VidletJAICVM2Model lM2;
  tbhardware::VidletJAICVM7CLModel lM7;
  const Case lCases[] = {
      {&lA10, "HB=3", "COMPLETE\r\n"}, {&lA10, "HB=4", "NAK\r\n"},       {&lA70, "HB?", "NAK\r\n"},
      {&lA70, "TR=10", "COMPLETE\r\n"}, {&lA70, "TR=5", "NAK\r\n"},      {&lA70, "TR?", "TR=10\r\n"},
      {&lA70, "GA=-50", "COMPLETE\r\n"}, {&lA70, "AG=0", "NAK\r\n"},     {&lA70, "PE=629", "NAK\r\n"},
      {&lM2, "BSH5=1216", "COMPLETE\r\n"}, {&lM2, "BSH5=0", "NAK\r\n"},  {&lM2, "GAF=-2048", "COMPLETE\r\n"},
      {&lM2, "KLF=512", "NAK\r\n"},    {&lM2, "PS?", "PS=1\r\n"},        {&lM2, "AU=3", "NAK\r\n"},
      {&lM7, "GA=510", "COMPLETE\r\n"}, {&lM7, "GA=511", "NAK\r\n"},     {&lM7, "PE=1052", "COMPLETE\r\n"},
      {&lM7, "SE?", "SE=0\r\n"},       {&lM7, "TR=4", "NAK\r\n"},
  };
  for (const Case& lCase : lCases) {
    // A new double is attached for each row, so the port has to be configured again each time; the
    // settings stay in the camera.
    tbhardware::VidletDeviceDouble lDevice(*lCase.mCamera);
    ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
    EXPECT_EQ(Ask(lDevice, lCase.mCommand), lCase.mAnswer) << lCase.mCommand;
  }
  EXPECT_EQ(lA70.Value("TR"), 10);
  EXPECT_EQ(lM2.Value("BSH5"), 1216);
}

class JAICVS3200ModelTest : public JAIModelsTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first, so the short grace already holds when the port is configured.
    JAIModelsTest::SetUp();
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  // The camera is declared before the double that refers to it, so it is built first and destroyed
  // last.
  tbhardware::VidletJAICVS3200Model mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

// ENQ is answered ACK; a good frame after it ACK and the reply; anything else NAK.
TEST_F(JAICVS3200ModelTest, FramedExchanges) {
  using M = tbhardware::VidletJAICVS3200Model;
  // Code 0x30 reads and 0x20 writes; 02 04 is the iris level's address.
  const VidletBytes lRead = M::Frame(0x30, {0x02, 0x04});
  EXPECT_EQ(Exchange(mDevice, {M::ENQ}, 1), VidletBytes{M::ACK});
  VidletBytes lExpected{M::ACK};
  // The reply repeats the address and puts the value behind it, here the power-on level 9. With
  // the ACK that makes 1 + 19 = 20 bytes.
  const VidletBytes lReply = M::Frame(0xA0, {0x02, 0x04, 9});
  lExpected.insert(lExpected.end(), lReply.begin(), lReply.end());
  EXPECT_EQ(Exchange(mDevice, lRead, 20), lExpected);
  EXPECT_EQ(Exchange(mDevice, {M::ACK}, 0), VidletBytes{});
  // A frame without ENQ, with a bad CRC, or with a value outside the range.
  EXPECT_EQ(Exchange(mDevice, lRead, 1), VidletBytes{M::NAK});
  VidletBytes lBroken = M::Frame(0x20, {0x02, 0x04, 5});
  // Byte 18 is the last of the 19, the low half of the CRC. Flipping all its bits makes a mismatch
  // certain while the rest of the frame stays valid.
  lBroken[18] ^= 0xFF;
  // The ACK to ENQ is read here, so that it cannot be mistaken for the answer to the frame that
  // follows.
  Exchange(mDevice, {M::ENQ}, 1);
  EXPECT_EQ(Exchange(mDevice, lBroken, 1), VidletBytes{M::NAK});
  Exchange(mDevice, {M::ENQ}, 1);
  // 19 is one above the iris level's limit of 18.
  EXPECT_EQ(Exchange(mDevice, M::Frame(0x20, {0x02, 0x04, 19}), 1), VidletBytes{M::NAK});
  EXPECT_EQ(mCamera.Value("iris level"), 9);
  // The level's write carries 01 02 00; the gain is 16 bits, high byte first.
  Exchange(mDevice, {M::ENQ}, 1);
  // A write's reply is the frame the camera took.
  VidletBytes lWriteReply{M::ACK};
  const VidletBytes lLevelWrite = M::Frame(0x20, {0x01, 0x02, 0x00, 12});
  lWriteReply.insert(lWriteReply.end(), lLevelWrite.begin(), lLevelWrite.end());
  EXPECT_EQ(Exchange(mDevice, lLevelWrite, 20), lWriteReply);
  Exchange(mDevice, {M::ACK}, 0);
  Exchange(mDevice, {M::ENQ}, 1);
  // 0x03 0xFF is 3 × 256 + 255 = 1023, the top of the gain's range; swapped bytes would give
  // 65283.
  EXPECT_EQ(Exchange(mDevice, M::Frame(0x20, {0x02, 0x02, 0x02, 0x03, 0x03, 0xFF}), 20).size(), 20u);
  EXPECT_EQ(mCamera.Value("white balance level"), 12);
  EXPECT_EQ(mCamera.Value("manual gain"), 1023);
  // Only frames the camera took are counted: the level and gain writes, and the first iris read.
  // The three refused frames add nothing.
  EXPECT_EQ(mCamera.CountWrites(), 2u);
  EXPECT_EQ(mCamera.CountReads(), 1u);
}

TEST_F(JAICVS3200ModelTest, ListensAtItsLineOnly) {
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-19200"), 0u);
  // The same byte is sent at both speeds, so the line setting alone explains the silence here and
  // the ACK below.
  EXPECT_EQ(Exchange(mDevice, {0x05}, 1), VidletBytes{});
  ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(mDevice, {0x05}, 1), VidletBytes{0x06});
}

}  // namespace

// The MS4100 model through the device double: its command list with values at and beyond the
// ranges, malformed requests, the line it hears and its name.
#include <gtest/gtest.h>

#include <vector>

#include "TbChecksum.h"
#include "TbResultCodes.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "VidletDuncanTechMS4100Model.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletDuncanTechMS4100Model;
using tbplatform::Clock;

// Only the low LEN byte is filled in, so the data may have at most 254 bytes. Request 23 without
// data is 02 01 00 17 E9.
VidletBytes Request(UCHAR aID, const VidletBytes& aData) {
  VidletBytes lFrame{0x02, static_cast<UCHAR>(aData.size() + 1), 0x00, aID};
  for (UCHAR lByte : aData) lFrame.push_back(lByte);
  lFrame.push_back(TbComplementSum8(lFrame.data() + 3, static_cast<ULONG>(aData.size() + 1)));
  return lFrame;
}

VidletBytes Exchange(tbhardware::VidletDeviceDouble& aDevice, const VidletBytes& aRequest) {
  EXPECT_EQ(aDevice.SendCommand(1, aRequest.data(), static_cast<UINT>(aRequest.size()), 0), 0u);
  VidletBytes lAnswer;
  // Reads on until the answer is complete, which is LEN + 4 bytes and can be told only once three
  // bytes are there. After 20 reads it gives up, so a silent camera returns an empty answer.
  for (int lTry = 0; lTry < 20 && (lAnswer.size() < 3 || lAnswer.size() < size_t(lAnswer[1] + 4)); ++lTry) {
    UCHAR lBuffer[64];
    UINT lSize = sizeof lBuffer;
    if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
  }
  return lAnswer;
}

// The clock is a member, so it exists before the camera and device that each test body creates;
// the static grace is put back after each test.
class DuncanTechMS4100ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

// One camera goes through the whole table, so queries see what earlier rows set.
TEST_F(DuncanTechMS4100ModelTest, CommandListAndRanges) {
  VidletDuncanTechMS4100Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  struct Case {
    UCHAR mID;
    VidletBytes mData;
    VidletBytes mAnswerData;
    UCHAR mStatus;
  };
  // Values sit on both sides of the limits: gain 03FF (1023) is taken, 0400 and 94 are refused;
  // integration 043F (1087) is taken, 0440 and 0 are refused. Query 23 still gives 0x19 after the
  // one-byte request 22 was refused, and 27 gives the outputs of the second request 26, not of the
  // refused first.
  const Case lCases[] = {
      {2, {1, 0xFF, 0x03}, {}, 0},          {2, {2, 0x00, 0x04}, {}, 1},  {2, {3, 94, 0}, {}, 1},
      {3, {1}, {1, 0xFF, 0x03}, 0},         {3, {4}, {}, 1},              {4, {2, 0, 0}, {}, 0},
      {5, {2}, {2, 0, 0}, 0},               {20, {3, 0x3F, 0x04}, {}, 0}, {20, {3, 0x40, 0x04}, {}, 1},
      {20, {3, 0, 0}, {}, 1},               {21, {3}, {3, 0x3F, 0x04}, 0}, {22, {0x19, 0}, {}, 0},
      {22, {0x19}, {}, 1},                  {23, {}, {0x19}, 0},          {26, {0x31, 0x3A, 0x30}, {}, 1},
      {26, {0x31, 0x3A, 0x20}, {}, 0},      {27, {}, {0x31, 0x3A, 0x20}, 0},
      {44, {1, 2, 3, 0x3F, 0x04, 0xFF, 0x03, 0}, {}, 0}, {44, {1, 2, 3, 0x40, 0x04, 0xFF, 0x03, 0}, {}, 1},
      {45, {}, {1, 2, 3, 0x3F, 0x04, 0xFF, 0x03}, 0},    {46, {0x85, 0, 0, 0, 0, 0, 0}, {}, 0},
      {47, {}, {0x05}, 0},                  {63, {2}, {}, 1},             {63, {1}, {}, 0},
      {64, {}, {1}, 0},                     {65, {}, {10, 20, 30, 40, 50, 60}, 0},
      {66, {}, {}, 3},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(static_cast<int>(lCase.mID));
    // Whole frames are compared, so LEN, status and checksum are checked along with the data.
    EXPECT_EQ(Exchange(lDevice, Request(lCase.mID, lCase.mData)),
              VidletDuncanTechMS4100Model::AnswerFrame(lCase.mID, lCase.mAnswerData, lCase.mStatus));
  }
  // A broken request checksum: status 2, nothing changed.
  VidletBytes lBroken = Request(2, {1, 100, 0});
  // Flipping bits with a nonzero value always changes the checksum, whatever it was.
  lBroken.back() ^= 0x55;
  EXPECT_EQ(Exchange(lDevice, lBroken), VidletDuncanTechMS4100Model::AnswerFrame(2, {}, 2));
  // Still the 1023 from the first row; had the broken request been executed, it would be 100.
  EXPECT_EQ(lCamera.GetState().mGains[0], 1023);
}

TEST_F(DuncanTechMS4100ModelTest, HearsItsLineOnlyAndIsRegistered) {
  VidletDuncanTechMS4100Model lCamera;
  tbhardware::VidletDeviceDouble lDevice{lCamera};
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-19200"), 0u);
  // The same request is sent on both lines, so the empty answer can only come from the speed. The
  // 0x18 read afterwards is the power-on trigger byte.
  EXPECT_TRUE(Exchange(lDevice, Request(23, {})).empty());
  ASSERT_EQ(lDevice.ConfigPort(1, "8N1-9600"), 0u);
  EXPECT_EQ(Exchange(lDevice, Request(23, {})), VidletDuncanTechMS4100Model::AnswerFrame(23, {0x18}, 0));
  // The name is spelled out instead of taken from NAME, so a change to the constant fails here.
  EXPECT_NE(tbhardware::VidletCameraRegistry::Create("DuncanTech MS4100"), nullptr);
}

}  // namespace

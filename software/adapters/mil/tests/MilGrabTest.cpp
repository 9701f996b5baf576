// Single grabs on the caller's thread: the hooks in order, the frame in the MIL buffer, a frame
// that never comes, and what a grab with no destination does.
#include "MILDriver.h"
#include "MilHookRecorder.h"
#include "MilTestSupport.h"
#include "TbCameraParameters.h"
#include "TbMilTable.h"
#include "VidletImageGenerator.h"
#include "VidletImageSender.h"

namespace tbmiltest {
namespace {

constexpr LONG DESTINATION = 7;

// Whether aData holds the device's test pattern of one frame (after the block number).
bool HoldsPattern(const std::vector<UCHAR>& aData) {
  if (aData.size() <= 4) return false;
  for (ULONG lAt = 4; lAt < aData.size(); ++lAt) {
    if (aData[lAt] != tbhardware::VidletImageGenerator::PatternByte(lAt)) return false;
  }
  return true;
}

std::size_t FrameSize(LONG aID) { return tbmil::FindDigitizer(aID)->GetImageBuffer().GetBufferSize(); }

class MilGrabTest : public MilTest {};

TEST_F(MilGrabTest, ASingleGrabRaisesItsHooksAndFillsTheBuffer) {
  WriteConfig();
  const LONG lID = Alloc();
  ASSERT_NE(lID, 0) << ::testing::PrintToString(Boxes());
  tbmilhost::CreateBuffer(DESTINATION, FrameSize(lID));
  HookRecorder lHooks;
  lHooks.Install(lID);
  TbMdigGrab(lID, DESTINATION);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(lHooks.Take(), (std::vector<LONG>{4, 13, 5, 3}));
  EXPECT_TRUE(HoldsPattern(tbmilhost::BufferData(DESTINATION)));
  std::vector<tbmilhost::Put> lPuts = tbmilhost::TakePuts();
  ASSERT_EQ(lPuts.size(), 1u);
  EXPECT_EQ(lPuts[0].mOrdinal, 133) << "grey frames go as they are";
  EXPECT_EQ(TbMdigInquire(lID, 4128, nullptr), 0);

  // Removing a hook gives back its handler; the others still come.
  EXPECT_EQ(TbMdigHookFunction(lID, 5 | 0x04000000, nullptr, nullptr), &HookRecorder::Handler);
  EXPECT_EQ(TbMdigHookFunction(lID, 5 | 0x04000000, nullptr, nullptr), nullptr);
  TbMdigGrab(lID, DESTINATION);
  EXPECT_EQ(lHooks.Take(), (std::vector<LONG>{4, 13, 3}));
  EXPECT_TRUE(lHooks.EventsAllZero());
  EXPECT_EQ(tbmilhost::TakePuts().size(), 1u);

  TbMdigGrab(lID, 0);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("Destination Image ID is Invalid!")});
  EXPECT_TRUE(lHooks.Take().empty()) << "no grab without a destination";
  EXPECT_TRUE(tbmilhost::TakePuts().empty());
}

// A colour camera's frames reach MIL converted, through ordinal 134 with all bands.
TEST_F(MilGrabTest, ColourFramesGoThroughTheColourPut) {
  WriteConfig("MIL Test Camera", [](TbCameraInterface& aCamera) {
    aCamera.SetParameter(TB_CAMERA_PIXEL_TYPE, LONGLONG{0x20010}, false);
    aCamera.SetSizeX(64);
    aCamera.SetSizeY(16);
  });
  const LONG lID = Alloc();
  ASSERT_NE(lID, 0) << ::testing::PrintToString(Boxes());
  tbmilhost::CreateBuffer(DESTINATION, 64 * 16 * 3);
  TbMdigGrab(lID, DESTINATION);
  EXPECT_TRUE(Boxes().empty());
  std::vector<tbmilhost::Put> lPuts = tbmilhost::TakePuts();
  ASSERT_EQ(lPuts.size(), 1u);
  EXPECT_EQ(lPuts[0].mOrdinal, 134);
  EXPECT_EQ(lPuts[0].mFormat, 0x40000);
  EXPECT_EQ(lPuts[0].mBand, -1);
  EXPECT_EQ(lPuts[0].mCopied, 64u * 16u * 3u);
}

// The device sends nothing: the grab times out on the virtual clock, which is no image.
class MilGrabTimeoutTest : public MilTest {
 protected:
  tbplatform::ClockMode ClockMode() const override { return tbplatform::ClockMode::VirtualAuto; }
};

TEST_F(MilGrabTimeoutTest, AFrameThatNeverComesLeavesTheBufferAndSaysSo) {
  WriteConfig("MIL Test Camera", [](TbCameraInterface& aCamera) {
    aCamera.SetSizeX(64);
    aCamera.SetSizeY(16);
  });
  const LONG lID = Alloc();
  ASSERT_NE(lID, 0) << ::testing::PrintToString(Boxes());
  tbmilhost::CreateBuffer(DESTINATION, FrameSize(lID));
  tbhardware::VidletImpairments lSilent;
  lSilent.mLoss = 1.0;
  mUnit->GetImageSender().SetImpairments(lSilent);
  HookRecorder lHooks;
  lHooks.Install(lID);
  TbMdigGrab(lID, DESTINATION);
  EXPECT_EQ(lHooks.Take(), (std::vector<LONG>{4, 13, 3}));
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("Could not grab!")});
  EXPECT_TRUE(tbmilhost::TakePuts().empty()) << "nothing went to MIL";
  EXPECT_EQ(tbmilhost::BufferData(DESTINATION), std::vector<UCHAR>(FrameSize(lID), 0));
  EXPECT_EQ(TbMdigInquire(lID, 4128, nullptr), 0);
}

}  // namespace
}  // namespace tbmiltest

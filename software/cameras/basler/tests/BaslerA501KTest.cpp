// The A501K against its camera model, and the serial-less L50 and L75.
#include "BaslerTestSupport.h"
#include "TbBaslerA501K.h"
#include "TbBaslerCam.h"
#include "TbBaslerL50_75.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletBaslerCamera;
using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

// The fixture tells its base which camera model to simulate, so mCamera answers as an A501K in
// each test here.
class BaslerA501KTest : public BaslerCameraTest {
 protected:
  BaslerA501KTest() : BaslerCameraTest(VidletBaslerCamera::Kind::A501K) {}
  // The constructor reads the camera's registers, so a test must Preset them before calling Make;
  // a later Preset does not reach the object already made.
  TbBaslerA501K Make() { return TbBaslerA501K(&mGrabber, TbBaslerA501K::Limits()); }
};

// The offset's two registers, read and written, and the frame-rate ceiling of the height.
TEST_F(BaslerA501KTest, OffsetRegistersAndTheCeiling) {
  // One signed offset is spread over two registers: 0x84 holds the size of a negative offset, 0x86
  // a positive one. When both are filled the negative one wins, so 7 and 99 read as -7.
  const struct {
    long long mNegative;
    long long mPositive;
    SHORT mOffset;
  } lReads[] = {{0, 25, 25}, {7, 0, -7}, {7, 99, -7}, {0, 0, 0}};
  for (const auto& lCase : lReads) {
    mCamera.Preset(0x84, lCase.mNegative);
    mCamera.Preset(0x86, lCase.mPositive);
    TbBaslerA501K lCamera = Make();
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // 99 is no row's expected result, so a getter that leaves its argument alone fails the check.
    SHORT lOffset = 99;
    lCamera.GetOffset(1, lOffset);
    EXPECT_EQ(lOffset, lCase.mOffset) << lCase.mNegative << "/" << lCase.mPositive;
  }
  // The rows run on one camera object in this order, so each update must also zero the register
  // the row before had filled: after 200, the offset -255 has to leave 255 in 0x84 and 0 in 0x86.
  const struct {
    SHORT mOffset;
    long long mNegative;
    long long mPositive;
  } lWrites[] = {{-10, 10, 0}, {0, 0, 0}, {200, 0, 200}, {-255, 255, 0}};
  TbBaslerA501K lCamera = Make();
  for (const auto& lCase : lWrites) {
    ASSERT_EQ(lCamera.SetOffset(1, lCase.mOffset), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mCamera.Value(0x84), lCase.mNegative) << lCase.mOffset;
    EXPECT_EQ(mCamera.Value(0x86), lCase.mPositive) << lCase.mOffset;
  }
  // 1023 lines: at most 10^8 / (1024 x 1320) frames per second, in the parameter and timer 2.
  ASSERT_EQ(lCamera.SetSizeY(1023), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(1000), 0u);
  // 100 frames per second is above what 1023 lines allow, so the update has to lower it to about
  // 73.98.
  ASSERT_EQ(lCamera.SetFrameRate(100.0), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  const double lCeiling = 100000000.0 / (1024.0 * 1320.0);
  EXPECT_DOUBLE_EQ(lRate, lCeiling);
  // The period at the ceiling is 13516.8 µs; less the 1000 µs exposure that leaves 12516.8, and
  // the cast drops the fraction, so timer 2 holds 12516.
  EXPECT_EQ(mCamera.Value(0xA7), static_cast<long long>(1000000.0 / lCeiling - 1000.0));
  // The height register holds two more than size Y: 1023 lines are sent as 1025, and the 502
  // preset in the next test reads back as 500.
  EXPECT_EQ(mCamera.Value(0xAA), 1025);
  // A gain beyond one byte never reaches the register: the range refuses it.
  EXPECT_NE(lCamera.SetGain(1, 300), 0u);
}

TEST_F(BaslerA501KTest, ReadsTheCameraAndWritesItBack) {
  mCamera.Preset(0xA0, TbBaslerCam::EX_SYNC_EDGE_CONTROLLED);
  // Exposure and rest add up to the frame period: 2000 + 8000 = 10000 µs, which is the 100 frames
  // per second expected below.
  mCamera.Preset(0xA6, 2000);
  mCamera.Preset(0xA7, 8000);
  mCamera.Preset(0xAA, 502);
  mCamera.Preset(0xAB, 640);
  mCamera.Preset(0xA9, 10);
  mCamera.Preset(0xA8, 20);
  mCamera.Preset(0x80, 77);
  mCamera.Preset(0xA1, 3);
  TbBaslerA501K lCamera = Make();
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ULONG lValue = 0;
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 4u);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 2000u);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_DOUBLE_EQ(lRate, 100.0);
  USHORT lShort = 0;
  lCamera.GetSizeY(lShort);
  EXPECT_EQ(lShort, 500);
  lCamera.GetGain(1, lShort);
  EXPECT_EQ(lShort, 77);
  UCHAR lTaps = 0;
  lCamera.GetTapQuantity(lTaps);
  EXPECT_EQ(lTaps, 2);
  const UCHAR lIDs[] = {0xA0, 0xA1, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0x80, 0x84, 0x86};
  // The values are taken after the camera object has read them and before it writes, so a
  // conversion that does not reverse exactly shows up as a changed register.
  std::vector<long long> lBefore;
  for (UCHAR lID : lIDs) lBefore.push_back(mCamera.Value(lID));
  // This drops the constructor's reads, so the frames checked below are the update's own.
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  for (size_t lAt = 0; lAt < std::size(lIDs); ++lAt) EXPECT_EQ(mCamera.Value(lIDs[lAt]), lBefore[lAt]) << std::hex << int{lIDs[lAt]};
  // No video mode, binning or flip: the camera has none.
  for (const VidletBytes& lFrame : mCamera.GetFrames()) {
    // Byte 1 of a frame is the command ID, after the leading 0x02.
    EXPECT_NE(lFrame[1], 0xC0);
    EXPECT_NE(lFrame[1], 0xA3);
    EXPECT_NE(lFrame[1], 0xC1);
  }
  // A refusal ends the update with its code and the update's text.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x86}).Refuse());
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
}

TEST_F(BaslerA501KTest, FreeRunEdgeControlledLeavesTheModeAndSendsNone) {
  mCamera.Preset(0xA0, TbBaslerCam::FREE_RUN_EDGE_CONTROLLED);
  TbBaslerA501K lCamera = Make();
  // 9 is not a synchronisation mode, so reading 0 proves that the getter wrote its argument.
  ULONG lMode = 9;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 0u);
  TbString lText;
  EXPECT_EQ(lCamera.GetCameraModel(lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "A501k");
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(mCamera.CountResets(), 1u);
  // The flag must be set before the second object is made, because the constructor decides then
  // whether to create the command object.
  mDevice.SetMulticastSlave(true);
  TbBaslerA501K lSlave = Make();
  EXPECT_EQ(lSlave.GetVendor(lText), TB_RESULT_STATE_ERROR);
  mCamera.ClearReceived();
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// An empty fixture is enough: it gives these tests their own suite name and keeps the simulated
// serial camera in place, so that silence can be checked.
class BaslerL50_75Test : public BaslerCameraTest {};

TEST_F(BaslerL50_75Test, DescribesTheCameraAndNeverTalks) {
  const struct {
    const char* mName;
    ULONG mSizeX;
  } lModels[] = {{"Basler L50", 5000}, {"Basler L75", 7448}};
  for (const auto& lModel : lModels) {
    mCamera.ClearReceived();
    TbBaslerL50_75 lCamera(&mGrabber, TbBaslerL50_75::Limits(lModel.mSizeX), TbString(lModel.mName));
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_STREQ(lCamera.GetModelName().c_str_ascii(), lModel.mName);
    // The limits include the full line but not an offset of that length: the L50 takes size 5000
    // and offset 4999, and refuses 5001 and 5000.
    EXPECT_EQ(lCamera.SetSizeX(lModel.mSizeX), 0u);
    EXPECT_NE(lCamera.SetSizeX(lModel.mSizeX + 1), 0u);
    EXPECT_EQ(lCamera.SetOffsetX(lModel.mSizeX - 1), 0u);
    EXPECT_NE(lCamera.SetOffsetX(lModel.mSizeX), 0u);
    ULONG lMode = 0;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, 4u);
    EXPECT_NE(lCamera.SetSynchronizationMode(0), 0u);
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_TRUE(mCamera.GetReceived().empty()) << lModel.mName;
    EXPECT_EQ(mDevice.GetPortConfig(1), "");
  }
}

}  // namespace

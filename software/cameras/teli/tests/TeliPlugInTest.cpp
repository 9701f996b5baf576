// TbCamTeli loaded at run time, its cameras talking to the Teli camera models behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletTeliCamera.h"

namespace {

using tbhardware::VidletTeliCamera;

// The model is a template argument because TEST_F needs a default-constructible fixture; each
// alias below then forms a test suite of its own.
template <VidletTeliCamera::Model M>
class TeliPlugInTest : public CameraPlugInTest {
 protected:
  TeliPlugInTest() : CameraPlugInTest("TbCamTeli.so", 57), mCamera(M) {}
  // The base class reaches the camera model through this override. mCamera is constructed after
  // the base, so the base constructor cannot use it.
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  VidletTeliCamera mCamera;
};

using CS6910CLPlugInTest = TeliPlugInTest<VidletTeliCamera::Model::CS6910CL>;

TEST_F(CS6910CLPlugInTest, LoadsAndRegistersWithoutAVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Teli CS 6910CL", "Teli CSB 1100CL", "Teli CSB 4000CL"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Teli CS 6910CL");
}

// The camera reads the model, writes a changed setting back by name, and a new camera reads
// the same.
TEST_F(CS6910CLPlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Teli CS 6910CL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera.get());
  ASSERT_NE(lLink, nullptr);
  // 6 is taken and 8 is refused as an invalid argument. The refusal must leave the 6 in place,
  // which the check of register 0x7C after the update shows.
  ASSERT_EQ(lLink->SetParameter(TbString("aperture"), UCHAR{6}), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lLink->SetParameter(TbString("aperture"), UCHAR{8}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera->SetExposureTime(2000), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Register(0x7C), 6);
  EXPECT_EQ(mCamera.Register(0x6D), 0xF4);
  // A second object on the same device model while the first still exists: 2000 and 6 were set on
  // the first one only.
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Teli CS 6910CL");
  ASSERT_NE(lAgain, nullptr);
  ULONG lExposure = 0;
  lAgain->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 2000u);
  // Starts at 0, so a getter that reports success without filling the value fails the check below.
  UCHAR lAperture = 0;
  EXPECT_EQ(dynamic_cast<TbCameraLink&>(*lAgain).GetParameter(TbString("aperture"), lAperture), 0u);
  EXPECT_EQ(lAperture, 6);
}

using CSB4000CLPlugInTest = TeliPlugInTest<VidletTeliCamera::Model::CSB4000CL>;

// The 4000CL reads its whole-sensor window, enables another by name, and a new camera reads
// the same.
TEST_F(CSB4000CLPlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Teli CSB 4000CL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera.get());
  ASSERT_NE(lLink, nullptr);
  USHORT lWidth = 0;
  ASSERT_EQ(lLink->GetParameter(TbString("window_size_x"), lWidth), 0u);
  EXPECT_EQ(lWidth, 2048);
  // The selection decides which window the next named access reaches: window 4 is the one enabled,
  // as WindowRegister(4, 0x81) shows. The refused 16 must not move the selection before the
  // update.
  ASSERT_EQ(lLink->SetParameter(TbString("current_window"), UCHAR{4}), 0u);
  ASSERT_EQ(lLink->SetParameter(TbString("window_enabled"), true), 0u);
  EXPECT_EQ(lLink->SetParameter(TbString("current_window"), UCHAR{16}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera->SetGain(1, 200), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.WindowRegister(4, 0x81), 1);
  // One 16-bit value held in two registers, low byte first: 640 is 0x280, so 0x86 holds 0x80 and
  // 0x87 holds 0x02.
  EXPECT_EQ(mCamera.WindowRegister(4, 0x86) | (mCamera.WindowRegister(4, 0x87) << 8), 640);
  EXPECT_EQ(mCamera.Register(0x64), 200);
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Teli CSB 4000CL");
  ASSERT_NE(lAgain, nullptr);
  // The cast to a reference throws on a wrong type, so no null check follows as it does for the
  // pointer above.
  auto& lOther = dynamic_cast<TbCameraLink&>(*lAgain);
  // The new object has to select window 4 itself before window_enabled speaks of that window.
  ASSERT_EQ(lOther.SetParameter(TbString("current_window"), UCHAR{4}), 0u);
  bool lEnabled = false;
  EXPECT_EQ(lOther.GetParameter(TbString("window_enabled"), lEnabled), 0u);
  EXPECT_TRUE(lEnabled);
}

}  // namespace

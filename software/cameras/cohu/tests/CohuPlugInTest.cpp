// TbCamCohu loaded at run time, its cameras talking to the Cohu camera models behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletCohuCamera.h"

namespace {

using tbhardware::VidletCohuCamera;

// Loads the Cohu plug-in as a shared library and works with its cameras through the registry and
// the common camera interface alone. The fixture owns the simulated camera and offers it through
// Camera(); the flag picks the model, which has to match the name given to Create. Each round trip
// writes with one camera object and reads with a second, so the value must have passed through the
// simulated camera.
template <bool A7700>
class CohuPlugInTest : public CameraPlugInTest {
 protected:
  CohuPlugInTest() : CameraPlugInTest("TbCamCohu.so", 58), mCamera(A7700) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  VidletCohuCamera mCamera;
};

using Cohu7700PlugInTest = CohuPlugInTest<true>;
using Cohu7800PlugInTest = CohuPlugInTest<false>;

TEST_F(Cohu7700PlugInTest, LoadsAndRegistersWithoutAVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Cohu 7700 Series", "Cohu 7800 Series"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Cohu 7700 Series");
}

// The camera reads the model, sends a changed gain and exposure, and a new camera reads them.
TEST_F(Cohu7700PlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Cohu 7700 Series");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  ASSERT_EQ(lCamera->SetGain(1, 310), 0u);
  // 1100 is expected to select entry 6 of the 7700's exposure table.
  ASSERT_EQ(lCamera->SetExposureTime(1100), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.GetState().mGain, 310);
  EXPECT_EQ(mCamera.GetState().mExposureIndex, 6);
  // The second object never had a gain set, so its 310 comes from the read at construction; 310
  // also needs more than one byte.
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Cohu 7700 Series");
  ASSERT_NE(lAgain, nullptr);
  SHORT lGain = 0;
  lAgain->GetGain(1, lGain);
  EXPECT_EQ(lGain, 310);
}

TEST_F(Cohu7800PlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Cohu 7800 Series");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  // 500 is itself an entry of the 7800's table, index 9, so it reads back unchanged.
  ASSERT_EQ(lCamera->SetExposureTime(500), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.GetState().mExposureIndex, 9);
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Cohu 7800 Series");
  ASSERT_NE(lAgain, nullptr);
  ULONG lExposure = 0;
  lAgain->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 500u);
}

}  // namespace

// TbCamNed loaded at run time, its cameras talking to the NED models behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletNedCamera.h"

namespace {

class NedPlugInTest : public CameraPlugInTest {
 protected:
  NedPlugInTest() : CameraPlugInTest("TbCamNed.so", 47) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletNedN3CL2048DCLModel mCamera;
};

TEST_F(NedPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"NED N3CL2048DCL", "NED NFC2KD"});
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 22u);
  ExpectUnloaded(lRegistry, "NED NFC2KD");
}

// The colour camera resets and updates the model through the device, with no drift.
TEST_F(NedPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "NED N3CL2048DCL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lCamera->GetLimits().mMaxSizeX, 4096u);
  ASSERT_EQ(lCamera->SetGain(3, 777), 0u);
  ASSERT_EQ(lCamera->SetOffset(1, 11), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Value('b'), 777);
  EXPECT_EQ(mCamera.Value('q'), 11);
  EXPECT_EQ(mCamera.Value('r'), 240);
}

}  // namespace

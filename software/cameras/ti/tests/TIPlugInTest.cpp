// TbCamTI loaded at run time, its camera talking to the TI-MC285SPD model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletTIMC285Camera.h"

namespace {

// Loads the camera library as a plug-in and works with its camera through TbCameraInterface alone.
// The fixture names the library and supplies the model as the serial peer, and the registry
// creates the camera by its model name.
class TIPlugInTest : public CameraPlugInTest {
 protected:
  TIPlugInTest() : CameraPlugInTest("TbCamTI.so", 71) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletTIMC285Model mCamera;
};

TEST_F(TIPlugInTest, LoadsRegistersAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Texas Instruments TI-MC285SPD"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Texas Instruments TI-MC285SPD");
}

TEST_F(TIPlugInTest, CameraReadsAndWritesTheModelThroughTheDevice) {
  // Set before the camera is created, because the construction reads the gain back; the 123
  // expected below comes from here.
  mCamera.Preset("ga", 123);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Texas Instruments TI-MC285SPD");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  ASSERT_EQ(lCamera->GetGain(1, lGain), 0u);
  EXPECT_EQ(lGain, 123);
  ASSERT_EQ(lCamera->SetGain(1, 250), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Value("ga"), 250);
}

}  // namespace

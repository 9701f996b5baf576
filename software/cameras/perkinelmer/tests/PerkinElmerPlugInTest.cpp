// TbCamPerkinElmer loaded at run time, its camera talking to the LD3500 model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletPerkinElmerLD3500Camera.h"

namespace {

// Each test gets a fresh model, and the base fixture reaches it through Camera().
class PerkinElmerPlugInTest : public CameraPlugInTest {
 protected:
  PerkinElmerPlugInTest() : CameraPlugInTest("TbCamPerkinElmer.so", 73) {}
  // Returns the member by reference, so the model the plug-in's camera talks to is the same one
  // the tests preset and inspect.
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletPerkinElmerLD3500Model mCamera;
};

TEST_F(PerkinElmerPlugInTest, LoadsBothModelsAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"PerkinElmer LD3500 - 8Bit", "PerkinElmer LD3500 - 10Bit"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "PerkinElmer LD3500 - 8Bit");
}

TEST_F(PerkinElmerPlugInTest, CameraReadsAndWritesTheModelThroughTheDevice) {
  // Preset before Create, because opening the camera reads the gain; the 6 checked below then
  // comes from the model.
  mCamera.Preset("G", 6);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "PerkinElmer LD3500 - 10Bit");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  ASSERT_EQ(lCamera->GetGain(1, lGain), 0u);
  EXPECT_EQ(lGain, 6);
  ASSERT_EQ(lCamera->SetGain(1, 3), 0u);
  // SetGain alone stores the 3; this unforced update sends it, and the model is checked
  // afterwards.
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Value("G"), 3);
}

}  // namespace

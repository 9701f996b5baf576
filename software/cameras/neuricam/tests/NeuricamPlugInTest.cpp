// TbCamNeuricam loaded at run time, its cameras talking to the CLinkCam models behind the
// device stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletNeuricamCLinkCamCamera.h"

namespace {

// Puts a 9600 baud camera behind the plug-in, so of the two registered models only the slow one
// can talk to it.
class NeuricamPlugInTest : public CameraPlugInTest {
 protected:
  // The base class is constructed before mCamera exists, so its constructor cannot reach the model
  // through Camera().
  NeuricamPlugInTest() : CameraPlugInTest("TbCamNeuricam.so", 74) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletNeuricamCLinkCamModel mCamera{"8N1-9600"};
};

TEST_F(NeuricamPlugInTest, LoadsBothModelsAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Neuricam CLinkCam - 57600", "Neuricam CLinkCam - 9600"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Neuricam CLinkCam - 57600");
}

TEST_F(NeuricamPlugInTest, TheSlowModelDrivesTheSlowCamera) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Neuricam CLinkCam - 9600");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  ASSERT_EQ(lCamera->SetGain(2, 77), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  // Gain 2 lands in register 9, which shows that the update crossed the line at the slow rate.
  EXPECT_EQ(mCamera.Register(9), 77);
  std::unique_ptr<TbCameraInterface> lFast = Create(lRegistry, "Neuricam CLinkCam - 57600");
  ASSERT_NE(lFast, nullptr);
  // A model at the wrong rate is still created; the failed identification shows only in its error.
  EXPECT_NE(lFast->GetErrorInfo(nullptr), 0u);
}

}  // namespace

// TbCamSVSVistek loaded at run time, its cameras talking to the SVS Vistek models behind the
// device stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletSVSVistekCamera.h"

namespace {

class SVSVistekPlugInTest : public CameraPlugInTest {
 protected:
  SVSVistekPlugInTest() : CameraPlugInTest("TbCamSVSVistek.so", 53) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletSVSVistekCamera mCamera;
};

TEST_F(SVSVistekPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"SVS Vistek 285", "SVS Vistek 282", "SVS Vistek 084CFCL", "SVS Vistek 085",
                           "SVS Vistek 204MFCL", "SVS Vistek 204CFCL", "SVS Vistek 4020"});
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 21u);
  ExpectUnloaded(lRegistry, "SVS Vistek 285");
}

// A 285 reads the model back and updates it through the device, with no drift.
TEST_F(SVSVistekPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  tbhardware::VidletSVSVistekCamera::State lState;
  lState.mGain = 0x0FF;
  lState.mOffset = 0x010;
  lState.mCounter = 0x0200;
  lState.mMode = 1;
  mCamera.Preset(lState);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "SVS Vistek 285");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  lCamera->GetGain(1, lGain);
  EXPECT_EQ(lGain, 0xFF);
  ASSERT_EQ(lCamera->SetOffset(1, 0x2A), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  const auto lNow = mCamera.GetState();
  EXPECT_EQ(lNow.mGain, 0xFF);
  EXPECT_EQ(lNow.mOffset, 0x2A);
  EXPECT_EQ(lNow.mCounter, 0x200);
  EXPECT_EQ(lNow.mMode, 1);
}

// The 4020 converts its exposure time to the counter the model keeps, and back.
TEST_F(SVSVistekPlugInTest, The4020RoundTripsItsExposure) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "SVS Vistek 4020");
  ASSERT_NE(lCamera, nullptr);
  ASSERT_EQ(lCamera->SetExposureTime(4209), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.GetState().mCounter, 2000);
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "SVS Vistek 4020");
  ASSERT_NE(lAgain, nullptr);
  ULONG lExposure = 0;
  lAgain->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 4209u);
}

}  // namespace

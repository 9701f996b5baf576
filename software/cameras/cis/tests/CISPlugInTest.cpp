// TbCamCIS loaded at run time, its camera talking to the CIS model behind the device stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletCISCamera.h"

namespace {

// Camera() hands the base fixture the model the loaded plug-in talks to.
class CISPlugInTest : public CameraPlugInTest {
 protected:
  CISPlugInTest() : CameraPlugInTest("TbCamCIS.so", 55) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletCISVCC8850CLModel mCamera;
};

TEST_F(CISPlugInTest, LoadsRegistersAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"CIS Corporation VCC8850CL"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "CIS Corporation VCC8850CL");
}

TEST_F(CISPlugInTest, CameraReadsAndWritesTheModelThroughTheDevice) {
  // The preset must precede Create, because the camera reads its registers while it is being
  // constructed. Register 8 holds the gain of channel 1.
  mCamera.Preset(8, 123);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "CIS Corporation VCC8850CL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  ASSERT_EQ(lCamera->GetGain(1, lGain), 0u);
  EXPECT_EQ(lGain, 123);
  // Channel 2's gain goes to register 11. Register 0 is not among those an update writes, so the 1
  // found there comes from construction.
  ASSERT_EQ(lCamera->SetGain(2, 250), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Register(11), 250);
  EXPECT_EQ(mCamera.Register(0), 1);
}

}  // namespace

// TbCamRedLake loaded at run time, its camera talking to the MS4100 model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletDuncanTechMS4100Model.h"

namespace {

class RedLakePlugInTest : public CameraPlugInTest {
 protected:
  RedLakePlugInTest() : CameraPlugInTest("TbCamRedLake.so", 48) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletDuncanTechMS4100Model mCamera;
};

TEST_F(RedLakePlugInTest, LoadsRegistersAndExportsNoVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"DuncanTech MS4100"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "DuncanTech MS4100");
}

// The camera reads the model and writes it back with no drift.
TEST_F(RedLakePlugInTest, CameraTalksToTheModelThroughTheDevice) {
  auto lState = mCamera.GetState();
  lState.mGains = {500, 600, 700};
  lState.mOffsets = {1, 2, 3};
  mCamera.SetState(lState);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "DuncanTech MS4100");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  lCamera->GetGain(2, lGain);
  EXPECT_EQ(lGain, 600);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  const auto lAfter = mCamera.GetState();
  EXPECT_EQ(lAfter.mGains, lState.mGains);
  EXPECT_EQ(lAfter.mOffsets, lState.mOffsets);
  EXPECT_EQ(lAfter.mTrigger, lState.mTrigger);
}

}  // namespace

// TbCamDevael loaded at run time, its camera talking to the Devael model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletDevaelCamera.h"

namespace {

// The base class loads the named library and reaches the camera model through Camera(), so presets
// and register checks act on the same object the plug-in talks to.
class DevaelPlugInTest : public CameraPlugInTest {
 protected:
  DevaelPlugInTest() : CameraPlugInTest("TbCamDevael.so", 56) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletDevaelMV10Model mCamera;
};

TEST_F(DevaelPlugInTest, LoadsRegistersAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Devael MV10"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Devael MV10");
}

TEST_F(DevaelPlugInTest, CameraReadsAndWritesTheModelThroughTheDevice) {
  // The gain is split high byte first: 0x01 and 0x23 read back as 0x123.
  mCamera.Preset(5, 0x01);
  mCamera.Preset(6, 0x23);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Devael MV10");
  ASSERT_NE(lCamera, nullptr);
  // Checked before anything is set, so an error here comes from creating the camera.
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  ASSERT_EQ(lCamera->GetGain(1, lGain), 0u);
  EXPECT_EQ(lGain, 0x123);
  // Four different digits show a swapped or lost byte: 0x12 belongs in register 16, 0x34 in
  // register 17.
  ASSERT_EQ(lCamera->SetParameter(TbString("shutter_time"), USHORT{0x1234}, false), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Register(16), 0x12);
  EXPECT_EQ(mCamera.Register(17), 0x34);
}

}  // namespace

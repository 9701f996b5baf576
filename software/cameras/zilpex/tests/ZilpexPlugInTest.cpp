// TbCamZilpex loaded at run time, its camera talking to the ZilpeX model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletZilpexCamera.h"

namespace {

// Reaches the camera the way a host program does, through the loaded module, its registry and the
// general camera interface, with the fixture's register model answering on the serial side.
// Settings are addressed by name, since the concrete class is not visible here.
class ZilpexPlugInTest : public CameraPlugInTest {
 protected:
  ZilpexPlugInTest() : CameraPlugInTest("TbCamZilpex.so", 54) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletZilpexMXR330Model mCamera;
};

TEST_F(ZilpexPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"ZilpeX MXR-330/330Q"});
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 30u);
  ExpectUnloaded(lRegistry, "ZilpeX MXR-330/330Q");
}

TEST_F(ZilpexPlugInTest, CameraReadsAndWritesTheModelThroughTheDevice) {
  // Set before Create, because the constructor is what reads the registers.
  mCamera.Preset(0x26, 0x44);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "ZilpeX MXR-330/330Q");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  USHORT lGain = 0;
  ASSERT_EQ(lCamera->GetParameter(TbString("Channel 2 Gain"), lGain), 0u);
  EXPECT_EQ(lGain, 0x44);
  ASSERT_EQ(lCamera->SetParameter(TbString("Channel 2 Gain"), USHORT{0xBEEF}, false), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  // 0xBEEF is split with the low byte in 0x26 and the high byte in 0x27.
  EXPECT_EQ(mCamera.Register(0x26), 0xEF);
  EXPECT_EQ(mCamera.Register(0x27), 0xBE);
}

}  // namespace

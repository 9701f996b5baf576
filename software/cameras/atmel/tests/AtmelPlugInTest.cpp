// TbCamAtmel loaded at run time, its cameras talking to the Aviiva model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbResultCodes.h"
#include "VidletAviivaCamera.h"

namespace {

// Loads the camera plug-in at run time, checks the models it registers, its vendor export and its
// unloading, then works created cameras over the serial line. The fixture hands its own Aviiva
// model to the base as the peer that answers them. A setting goes from the model's preset into the
// camera object on creation, and back out to the model on UpdateToCamera.
class AtmelPlugInTest : public CameraPlugInTest {
 protected:
  AtmelPlugInTest() : CameraPlugInTest("TbCamAtmel.so", 44) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletAviivaCamera mCamera{false};
};

TEST_F(AtmelPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Atmel Aviiva M2 - 1K", "Atmel Aviiva M2 - 2K", "Atmel Aviiva M2 - 4K",
                           "Atmel Aviiva C2 - 1K", "Atmel Aviiva C2 - 2K", "Atmel Aviiva C2 - 4K",
                           "Atmel Aviiva SC2 - 4K", "Atmel Camelia M1 (CameraLink)"});
  ExpectWholeImageAtStart(lRegistry, {"Atmel Aviiva M2 - 1K", "Atmel Aviiva M2 - 2K", "Atmel Aviiva M2 - 4K",
                                     "Atmel Aviiva C2 - 1K", "Atmel Aviiva C2 - 2K", "Atmel Aviiva C2 - 4K",
                                     "Atmel Aviiva SC2 - 4K", "Atmel Camelia M1 (CameraLink)"});
  // The LVDS form is offered for the LVDS modules.
  EXPECT_EQ(lRegistry.FindCamera(TbString("Atmel Camelia M1 (LVDS)")), 0u) << ErrorText(lRegistry);
  const VendorFunction lVendor = VendorExport();
  // ASSERT rather than EXPECT, because the next line calls through the pointer.
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 24u);
  ExpectUnloaded(lRegistry, "Atmel Aviiva M2 - 2K");
}

// Each model has its width; the camera reads its report through the device.
TEST_F(AtmelPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  // The preset must come before Create: the camera takes the report while it is created, so a
  // later preset would not show in GetGain.
  mCamera.Preset('G', 321);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Atmel Aviiva M2 - 2K");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lCamera->GetLimits().mMaxSizeX, 2048u);
  // The largest offset equals the width, 2048 and not 2047, as LineScanLimits gives it.
  EXPECT_EQ(lCamera->GetLimits().mMaxOffsetX, 2048u);
  SHORT lGain = 0;
  lCamera->GetGain(1, lGain);
  EXPECT_EQ(lGain, 321);
  ASSERT_EQ(lCamera->SetGain(1, 400), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Value('G'), 400);
  lCamera.reset();
  std::unique_ptr<TbCameraInterface> lColour = Create(lRegistry, "Atmel Aviiva C2 - 1K");
  ASSERT_NE(lColour, nullptr);
  // Three elements of the line make one colour pixel: 1024 / 3 = 341, the remainder of 1 dropped.
  EXPECT_EQ(lColour->GetLimits().mMaxSizeX, 341u);
}

}  // namespace

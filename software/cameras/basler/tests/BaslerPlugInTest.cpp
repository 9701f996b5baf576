// TbCamBasler loaded at run time, its cameras talking to the Basler model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbResultCodes.h"
#include "VidletBaslerCamera.h"

namespace {

// Hands the base fixture the plug-in to load and, through Camera(), the model that answers on the
// serial line. The model is a member of this class and is built after the base, so Camera() cannot
// be used from the base constructor. The tests make cameras through a registry and see them only
// by their general interface.
class BaslerPlugInTest : public CameraPlugInTest {
 protected:
  BaslerPlugInTest() : CameraPlugInTest("TbCamBasler.so", 42) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletBaslerCamera mCamera{true};
};

TEST_F(BaslerPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Basler A102K", "Basler A202K", "Basler A501K", "Basler L101K 1K", "Basler L101K 2K",
                           "Basler L103K 1K", "Basler L103K 2K", "Basler L104K 1K", "Basler L104K 2K",
                           "Basler L301KC"});
  ExpectWholeImageAtStart(lRegistry, {"Basler A102K", "Basler A202K", "Basler A501K", "Basler L101K 1K", "Basler L101K 2K",
                                     "Basler L103K 1K", "Basler L103K 2K", "Basler L104K 1K", "Basler L104K 2K",
                                     "Basler L301KC"});
  // The LVDS models are offered for the LVDS modules.
  for (const char* lModel : {"Basler L50", "Basler L75"}) {
    EXPECT_EQ(lRegistry.FindCamera(TbString(lModel)), 0u) << lModel << ": " << ErrorText(lRegistry);
  }
  const VendorFunction lVendor = VendorExport();
  // An ASSERT, because the next line calls through the pointer.
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 17u);
  // Comes last, since the exported function above belongs to the library and must not be called
  // once that is unloaded.
  ExpectUnloaded(lRegistry, "Basler A202K");
}

TEST_F(BaslerPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  // Preset before the camera is created, as its constructor reads the size. The height register
  // holds 602 for an image of 600 lines.
  mCamera.Preset(0xAB, 800);
  mCamera.Preset(0xAA, 602);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Basler A202K");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  USHORT lSize = 0;
  lCamera->GetSizeX(lSize);
  EXPECT_EQ(lSize, 800);
  lCamera->GetSizeY(lSize);
  EXPECT_EQ(lSize, 600);
  ASSERT_EQ(lCamera->SetSizeX(640), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Value(0xAB), 640);
  // Only the width was changed, so the height has to go back as 600 + 2 and not lose or gain two
  // lines on the way.
  EXPECT_EQ(mCamera.Value(0xAA), 602);
  lCamera.reset();  // before its plug-in goes
}

}  // namespace

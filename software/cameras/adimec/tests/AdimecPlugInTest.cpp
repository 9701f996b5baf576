// TbCamAdimec loaded at run time, its cameras talking to the Adimec model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbResultCodes.h"
#include "VidletAdimecCamera.h"

namespace {

class AdimecPlugInTest : public CameraPlugInTest {
 protected:
  AdimecPlugInTest() : CameraPlugInTest("TbCamAdimec.so", 43) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletAdimecCamera mCamera{false};
};

// The plug-in has no vendor number to export.
TEST_F(AdimecPlugInTest, LoadsAndRegistersBothForms) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Adimec 1000m/S", "Adimec 1000m/D", "Adimec 2000m/S", "Adimec 2000m/D", "Adimec 1600m/S", "Adimec 1600m/D", "Adimec 4000m/S",
                           "Adimec 4000m/D"});
  // The 1600m and the 4000m start with their image, without the overscan columns.
  ExpectWholeImageAtStart(lRegistry,
                          {"Adimec 1000m/S", "Adimec 1000m/D", "Adimec 2000m/S", "Adimec 2000m/D", "Adimec 1600m/S",
                           "Adimec 1600m/D", "Adimec 4000m/S", "Adimec 4000m/D"},
                          {{"Adimec 1600m/S", {1600, 1200}}, {"Adimec 1600m/D", {1600, 1200}},
                           {"Adimec 4000m/S", {2048, 2048}}, {"Adimec 4000m/D", {2048, 2048}}});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Adimec 1000m/D");
}

TEST_F(AdimecPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  mCamera.Preset("GA", {4});
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Adimec 1000m/D");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  lCamera->GetGain(2, lGain);
  EXPECT_EQ(lGain, 4);
  ASSERT_EQ(lCamera->SetFrameRate(50.0), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Values("FP"), std::vector<int>{2000});
  EXPECT_EQ(mCamera.Values("MO"), std::vector<int>{4});
  lCamera.reset();
}

}  // namespace

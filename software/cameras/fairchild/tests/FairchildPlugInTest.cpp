// TbCamFairchild loaded at run time, its cameras talking to the Fairchild models behind the
// device stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletFairchildCamera.h"

namespace {

class FairchildPlugInTest : public CameraPlugInTest {
 protected:
  FairchildPlugInTest() : CameraPlugInTest("TbCamFairchild.so", 53) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletFairchildOwlModel mCamera;
};

TEST_F(FairchildPlugInTest, LoadsRegistersAndHasNoVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Fairchild Osprey - 2K", "Fairchild Osprey - 4K", "Fairchild Owl (CMOS) - 2K"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Fairchild Owl (CMOS) - 2K");
}

TEST_F(FairchildPlugInTest, TheOwlReadsAndWritesTheModelThroughTheDevice) {
  // Preset before the camera exists, because the Owl reads its converters while it is being
  // created. Converter 2 is the first entry of GAIN_CONVERTERS, so its 300 has to come back as the
  // gain of channel 1.
  mCamera.PresetConverter(2, 300);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Fairchild Owl (CMOS) - 2K");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  SHORT lGain = 0;
  ASSERT_EQ(lCamera->GetGain(1, lGain), 0u);
  EXPECT_EQ(lGain, 300);
  // Gain channel 4 belongs to the fourth entry of GAIN_CONVERTERS, converter 8, so the model is
  // asked for converter 8 below and not for converter 4.
  ASSERT_EQ(lCamera->SetGain(4, 777), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Converter(8), 777);
}

}  // namespace

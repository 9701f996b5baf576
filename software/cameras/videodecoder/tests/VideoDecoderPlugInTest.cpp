// The plug-in loaded through the registry: its model on the decoder modules, created against
// the chip on the device stand-in.
#include <cstdlib>

#include "DecoderTestSupport.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"

namespace {

class VideoDecoderPlugInTest : public DecoderTest {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_VIDEODECODER_PLUGIN_ROOT, 1);
    Start(7, false, 47);
  }
  void TearDown() override {
    DecoderTest::TearDown();
    TbCameraRegistry::UnloadPlugIns();
  }
};

TEST_F(VideoDecoderPlugInTest, OffersTheTVP5145OnItsModulesAndCreatesItOnTheChip) {
  TbCameraRegistry lRegistry;
  ASSERT_EQ(lRegistry.FindCamera(TbString("Video Decoder - TVP5145")), 0u) << ErrorText(lRegistry);
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(7, 0)), 1u);
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(2, 1)), 1u);
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Video Decoder - TVP5145"), &lCamera, &mGrabber), 0u)
      << ErrorText(lRegistry);
  std::unique_ptr<TbCameraInterface> lOwned(lCamera);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mChip.GetPowerOnCount(), 1u);
  EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  UCHAR lSource = 9;
  EXPECT_EQ(lCamera->GetParameter(TbString("video_source"), lSource), 0u);
}

}  // namespace

// The plug-in loaded through the registry: its model on the decoder modules, created against
// the chip on the device stand-in.
#include <cstdlib>

#include "DecoderTestSupport.h"
#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"

namespace {

class VideoDecoderPlugInTest : public DecoderTest {
 protected:
  // Plug-ins left from an earlier test are unloaded first, so that the next registry has to look
  // under the root set here. The last argument of setenv replaces a value that is already in the
  // environment.
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_VIDEODECODER_PLUGIN_ROOT, 1);
  }
  // Unloading comes last. The cameras run code from the plug-in, and those created in a test body
  // are already destroyed when TearDown starts.
  void TearDown() override {
    DecoderTest::TearDown();
    TbCameraRegistry::UnloadPlugIns();
  }
};

TEST_F(VideoDecoderPlugInTest, OffersTheTVP5145OnItsModulesAndCreatesItOnTheChip) {
  Start(7, false, 47);
  TbCameraRegistry lRegistry;
  ASSERT_EQ(lRegistry.FindCamera(TbString("Video Decoder - TVP5145")), 0u) << ErrorText(lRegistry);
  // The counts are lower bounds, so further models for the same module do not break the test.
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(7, 0)), 1u);
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(2, 1)), 1u);
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Video Decoder - TVP5145"), &lCamera, &mGrabber), 0u)
      << ErrorText(lRegistry);
  // The caller owns the created camera. As it is declared after the registry, it is destroyed
  // before it.
  std::unique_ptr<TbCameraInterface> lOwned(lCamera);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mChip.GetPowerOnCount(), 1u);
  EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  UCHAR lSource = 9;
  EXPECT_EQ(lCamera->GetParameter(TbString("video_source"), lSource), 0u);
}

// The SAA 7115 and its progressive model on module 8, the SAA 7113 on module 10.
TEST_F(VideoDecoderPlugInTest, OffersTheSAAModelsOnTheirModules) {
  Start(8, false, 47, 2);
  TbCameraRegistry lRegistry;
  for (const char* lModel : {"Video Decoder - SAA 7115", "Video Decoder - SAA 7113",
                             "Video Decoder - SAA 7115 - B/W Progressive"}) {
    EXPECT_EQ(lRegistry.FindCamera(TbString(lModel)), 0u) << lModel << ": " << ErrorText(lRegistry);
  }
  // Module 8 must offer at least two models, the SAA 7115 and its progressive variant.
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(8, 0)), 2u);
  EXPECT_GE(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(10, 254)), 1u);
  for (const char* lModel : {"Video Decoder - SAA 7115", "Video Decoder - SAA 7115 - B/W Progressive"}) {
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(TbString(lModel), &lCamera, &mGrabber), 0u) << ErrorText(lRegistry);
    // Ends with each pass of the loop, so the first model's camera is gone before the second one
    // is created on the same device.
    std::unique_ptr<TbCameraInterface> lOwned(lCamera);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << lModel << ": " << ErrorText(*lCamera);
    LONGLONG lBrightness = 0;
    EXPECT_EQ(lCamera->SetParameter(TbString("brightness"), LONGLONG{99}, false), 0u) << lModel;
    EXPECT_EQ(lCamera->GetParameter(TbString("brightness"), lBrightness), 0u) << lModel;
    EXPECT_EQ(lBrightness, 99) << lModel;
    // The brightness was set with false as the last argument. After the reset the chip must hold
    // it: register 0x20 reads 99, so a reset brings the camera's settings back to the chip.
    EXPECT_EQ(lCamera->ResetCamera(), 0u) << lModel;
    EXPECT_EQ(mSAA->Chip(0).Value(0x20), 99) << lModel;
  }
}

TEST_F(VideoDecoderPlugInTest, CreatesTheSAA7113OnModule10) {
  Start(10, false, 47, 1);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Video Decoder - SAA 7113"), &lCamera, &mGrabber), 0u)
      << ErrorText(lRegistry);
  std::unique_ptr<TbCameraInterface> lOwned(lCamera);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  // Shows that the two chips do not share one list of pixel types, although they come from the
  // same plug-in.
  EXPECT_EQ(lCamera->GetLimits().GetPixelTypeCount(), 5u) << "the 10-bit formats are the SAA 7115's";
  EXPECT_EQ(lCamera->SetParameter(TbString("aperture_factor"), LONGLONG{3}, false), 0u) << ErrorText(*lCamera);
}

}  // namespace

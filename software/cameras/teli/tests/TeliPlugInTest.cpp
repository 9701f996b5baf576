// TbCamTeli loaded at run time, its cameras talking to the Teli camera models behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletTeliCamera.h"

namespace {

using tbhardware::VidletTeliCamera;

template <VidletTeliCamera::Model M>
class TeliPlugInTest : public CameraPlugInTest {
 protected:
  TeliPlugInTest() : CameraPlugInTest("TbCamTeli.so", 57), mCamera(M) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  VidletTeliCamera mCamera;
};

using CS6910CLPlugInTest = TeliPlugInTest<VidletTeliCamera::Model::CS6910CL>;

TEST_F(CS6910CLPlugInTest, LoadsAndRegistersWithoutAVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Teli CS 6910CL"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Teli CS 6910CL");
}

// The camera reads the model, writes a changed setting back by name, and a new camera reads
// the same.
TEST_F(CS6910CLPlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Teli CS 6910CL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera.get());
  ASSERT_NE(lLink, nullptr);
  ASSERT_EQ(lLink->SetParameter(TbString("aperture"), UCHAR{6}), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lLink->SetParameter(TbString("aperture"), UCHAR{8}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera->SetExposureTime(2000), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.Register(0x7C), 6);
  EXPECT_EQ(mCamera.Register(0x6D), 0xF4);
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Teli CS 6910CL");
  ASSERT_NE(lAgain, nullptr);
  ULONG lExposure = 0;
  lAgain->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 2000u);
  UCHAR lAperture = 0;
  EXPECT_EQ(dynamic_cast<TbCameraLink&>(*lAgain).GetParameter(TbString("aperture"), lAperture), 0u);
  EXPECT_EQ(lAperture, 6);
}

}  // namespace

// TbCamTakenaka loaded at run time, its camera talking to the FC1320CL model behind the device
// stand-in.
#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletTakenakaFC1320Camera.h"

namespace {

class TakenakaPlugInTest : public CameraPlugInTest {
 protected:
  TakenakaPlugInTest() : CameraPlugInTest("TbCamTakenaka.so", 54) {}
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletTakenakaFC1320Camera mCamera;
};

TEST_F(TakenakaPlugInTest, LoadsAndRegistersWithoutAVendorNumber) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Takenaka FC1320CL"});
  EXPECT_EQ(VendorExport(), nullptr);
  ExpectUnloaded(lRegistry, "Takenaka FC1320CL");
}

// The camera reads the model, writes a changed shutter position back by name, and a new camera
// reads the same.
TEST_F(TakenakaPlugInTest, CameraRoundTripsThroughTheDevice) {
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Takenaka FC1320CL");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera.get());
  ASSERT_NE(lLink, nullptr);
  ASSERT_EQ(lLink->SetParameter(TbString("shutter_value"), UCHAR{6}), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lLink->SetParameter(TbString("shutter_value"), UCHAR{10}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera->SetGain(1, 0x7F), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mCamera.GetState().mPosition, 6);
  EXPECT_EQ(mCamera.GetState().mGain, 0x7F);
  EXPECT_EQ(mCamera.GetState().mHighSpeed[9], 512);
  std::unique_ptr<TbCameraInterface> lAgain = Create(lRegistry, "Takenaka FC1320CL");
  ASSERT_NE(lAgain, nullptr);
  SHORT lGain = 0;
  lAgain->GetGain(1, lGain);
  EXPECT_EQ(lGain, 0x7F);
  UCHAR lShutter = 0;
  EXPECT_EQ(dynamic_cast<TbCameraLink&>(*lAgain).GetParameter(TbString("shutter_value"), lShutter), 0u);
  EXPECT_EQ(lShutter, 6);
}

}  // namespace

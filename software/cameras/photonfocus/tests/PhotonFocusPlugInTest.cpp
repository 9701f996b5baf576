// TbCamPhotonFocus loaded at run time through the registry, its cameras talking to the MV-D1024
// camera model behind the device stand-in, through pfserial, pfcamwrap and pfcam_mv1024.
#include <set>

#include "PlugInTestSupport.h"
#include "TbResultCodes.h"
#include "VidletMVD1024Camera.h"
#include "VidletUnitOptions.h"
#include "pfserial.h"

namespace {

const std::vector<std::string> MODELS = {
    "Photon Focus MV-D1024-28",  "Photon Focus MV-D1024-28 (Even Parity)",  "Photon Focus MV-D1024-80",
    "Photon Focus MV-D1024-80 (Even Parity)", "Photon Focus MV-D1024-160", "Photon Focus MV-D1024-160 (Even Parity)"};

class PhotonFocusPlugInTest : public CameraPlugInTest {
 protected:
  PhotonFocusPlugInTest() : CameraPlugInTest("TbCamPhotonFocus.so", 57) {}
  // The camera answers through the device stand-in's threads and sockets: the virtual clock
  // keeps its usual grace, so a busy machine that is slow to deliver an answer does not see the
  // wait run out first.
  void TearDown() override {
    CameraPlugInTest::TearDown();
    SetParity(2);
  }
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletMVD1024Camera mCamera;
};

TEST_F(PhotonFocusPlugInTest, LoadsSixModelsOnceAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, MODELS);
  // Each name once, all under the plug-in's vendor.
  std::multiset<std::string> lSeen;
  const ULONG lID = TbCameraRegistry::GetCameraID(1, 0);
  for (ULONG lResult = lRegistry.FindCamera(lID); lResult == 0; lResult = lRegistry.FindNextCamera(lID)) {
    TbString lName;
    if (lRegistry.GetName(lName) == 0) lSeen.insert(lName.c_str_ascii());
  }
  for (const std::string& lModel : MODELS) EXPECT_EQ(lSeen.count(lModel), 1u) << lModel;
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 25u);
  ExpectUnloaded(lRegistry, MODELS[0]);
}

TEST_F(PhotonFocusPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  // Exposure 4000 ticks of 25 ns: 100 us.
  mCamera.SetRegister(15, 0xA0);
  mCamera.SetRegister(16, 0x0F);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Photon Focus MV-D1024-28");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  ULONG lExposure = 0;
  lCamera->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 100u);
  ASSERT_EQ(lCamera->SetExposureTime(200), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_NEAR(mCamera.GetRegister(15) | (mCamera.GetRegister(16) << 8), 8000, 1);
  lCamera.reset();  // before its plug-in goes
}

// vidlet-device --camera puts the model on the port, an even-parity one at 8E1; the camera
// made through the registry reads it and writes it back.
TEST_F(PhotonFocusPlugInTest, CameraOptionPutsTheModelOnThePort) {
  for (const char* lModel : {"Photon Focus MV-D1024-80", "Photon Focus MV-D1024-80 (Even Parity)"}) {
    SCOPED_TRACE(lModel);
    mUnit->GetSerialBridge().SetPeer(1, nullptr);
    std::vector<std::string> lArguments = {"--camera", lModel};
    tbhardware::VidletUnitOptions lOptions;
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
    tbhardware::VidletUnitPeripherals lPeripherals(*mUnit, lOptions);
    TbCameraRegistry lRegistry;
    std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, lModel);
    ASSERT_NE(lCamera, nullptr);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    UCHAR lTaps = 0;
    lCamera->GetTapQuantity(lTaps);
    EXPECT_EQ(lTaps, 2);
    EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
    lCamera.reset();
  }
}

}  // namespace

// TbCamVolmo loaded at run time, its cameras talking to the Volmo models behind the device
// stand-in.
#include <set>

#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbCameraLVDS.h"
#include "TbResultCodes.h"
#include "VidletMVD1024Camera.h"
#include "VidletVolmoSkelvor2Model.h"

namespace {

// Loads the plug-in through a camera registry, checks which models it offers, then creates cameras
// by name and drives them through the device to a camera model. The fixture supplies the Skelvor 2
// model as the peer; the QX test swaps in an MV-D1024 model on port 1 and puts the first one back
// at the end. These two names are kept apart because they are looked up on the LVDS modules.
const std::vector<const char*> LVDS_MODELS = {"Volmo Brantel", "Volmo QZ57"};

class VolmoPlugInTest : public CameraPlugInTest {
 protected:
  VolmoPlugInTest() : CameraPlugInTest("TbCamVolmo.so", 51) {}
  // The base gets the peer through this virtual call because mCamera is built only after the base
  // constructor has finished; a call from that constructor would not reach this override.
  tbhardware::VidletSerialPeer& Camera() override { return mCamera; }
  tbhardware::VidletVolmoSkelvor2Model mCamera;
};

TEST_F(VolmoPlugInTest, LoadsRegistersAndExportsItsVendor) {
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, {"Volmo Skelvor 2", "Volmo Torvane TF QX43", "Volmo Torvane TF QX46", "Volmo Skelvor ZR 4x",
                            "Volmo Brantel 2", "Volmo Kelvane", "Volmo QZ52 - 1600X1200", "Volmo QZ52 - 1920X1080"});
  // The same models as above except the Brantel 2, which is not put through the starting size
  // check.
  ExpectWholeImageAtStart(lRegistry, {"Volmo Skelvor 2", "Volmo Torvane TF QX43", "Volmo Torvane TF QX46",
                                      "Volmo Skelvor ZR 4x", "Volmo Kelvane", "Volmo QZ52 - 1600X1200",
                                      "Volmo QZ52 - 1920X1080"});
  // The LVDS models, on the LVDS modules.
  TbCameraRegistry::CameraIDList lLVDSModules;
  TbCameraLVDS::GetSupportedModules(lLVDSModules);
  for (const char* lModel : LVDS_MODELS) {
    ASSERT_EQ(lRegistry.FindCamera(TbString(lModel)), 0u) << lModel;
    ULONG lCount = 0;
    // A module adds 1 however many cameras it counts, so the sum equals the list's size only if no
    // module is without one: two out of three would give 2 and fail.
    for (ULONG lID : lLVDSModules) lCount += lRegistry.CountCameras(lID) > 0 ? 1 : 0;
    EXPECT_EQ(lCount, lLVDSModules.size()) << lModel;
  }
  ExpectWholeImageAtStart(lRegistry, {LVDS_MODELS.begin(), LVDS_MODELS.end()});
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 16u);
  // Comes last because lVendor points into the plug-in and must not be called once it is unloaded.
  ExpectUnloaded(lRegistry, "Volmo Skelvor 2");
}

// The Skelvor 2 reads the camera's dump through the device and sends its settings back.
TEST_F(VolmoPlugInTest, CameraTalksToTheModelThroughTheDevice) {
  // Preset before the camera is created, since the test reads the rate and gain back without
  // asking for an update first.
  mCamera.Preset("ssf", 7000);
  mCamera.Preset("sg", 2.5, 2);
  TbCameraRegistry lRegistry;
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Volmo Skelvor 2");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  double lRate = 0.0;
  lCamera->GetFrameRate(lRate);
  EXPECT_EQ(lRate, 7000.0);
  SHORT lGain = 0;
  lCamera->GetGain(2, lGain);
  // The gain is held in tenths of a dB: the preset 2.5 on tap 2 reads as 25.
  EXPECT_EQ(lGain, 25);
  ASSERT_EQ(lCamera->SetFrameRate(9000.0), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  // Read from the model, not from the camera object, so it proves that the new rate went over the
  // line.
  EXPECT_EQ(mCamera.Value("ssf"), 9000.0);
}

// The QX41, QX47 and QX49 come with the Photonfocus plug-in they are built on, which is loaded
// once although the registry also finds it among the plug-ins: every model is offered once.
TEST_F(VolmoPlugInTest, QXModelsOnThePhotonfocusPlugIn) {
  const std::vector<std::string> lQX = {"Volmo QX41", "Volmo QX41 - Even Parity", "Volmo QX47",
                                        "Volmo QX47 - Even Parity", "Volmo QX49", "Volmo QX49 - Even Parity"};
  TbCameraRegistry lRegistry;
  ExpectModels(lRegistry, lQX);
  // A multiset keeps duplicates, so a model registered twice counts 2 and fails; a plain set would
  // hide it.
  std::multiset<std::string> lSeen;
  const ULONG lID = TbCameraRegistry::GetCameraID(1, 0);
  // The walk ends at the first nonzero result. An entry whose name cannot be read is left out and
  // shows up below as a count of 0.
  for (ULONG lResult = lRegistry.FindCamera(lID); lResult == 0; lResult = lRegistry.FindNextCamera(lID)) {
    TbString lName;
    if (lRegistry.GetName(lName) == 0) lSeen.insert(lName.c_str_ascii());
  }
  for (const std::string& lModel : lQX) EXPECT_EQ(lSeen.count(lModel), 1u) << lModel;
  EXPECT_EQ(lSeen.count("Photon Focus MV-D1024-28"), 1u);

  tbhardware::VidletMVD1024Camera lPeer;
  // Set before Create, so that the QX41 meets the MV-D1024 model from its first exchange.
  mUnit->GetSerialBridge().SetPeer(1, &lPeer);
  std::unique_ptr<TbCameraInterface> lCamera = Create(lRegistry, "Volmo QX41");
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  // Create returns the general interface; the named parameters are reached here through
  // TbCameraLink.
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera.get());
  ASSERT_NE(lLink, nullptr);
  EXPECT_EQ(lLink->SetParameter(TbString("VolmoQX41_Skim"), true), 0u);
  bool lSkim = false;
  EXPECT_EQ(lLink->GetParameter(TbString("VolmoQX41_Skim"), lSkim), 0u);
  EXPECT_TRUE(lSkim);
  EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  // The camera goes first, while its own peer is still connected; then the bridge drops its
  // pointer to lPeer, which is local to this test.
  lCamera.reset();
  mUnit->GetSerialBridge().SetPeer(1, &mCamera);
}

}  // namespace

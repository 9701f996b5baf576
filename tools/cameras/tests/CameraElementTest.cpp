// The camera settings element of the run command: for each camera model of the simulated
// device, the camera type Capture Bench knows it by and an element that a camera of that type,
// connected as Capture Bench connects it, loads and sends to its camera without a complaint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TbBuildPath.h"
#include "TbCameraElement.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "VidletCameraRegistry.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

namespace {

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

class CameraElementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("VEXLOR_ROOT", TB_CAMERA_PLUGIN_ROOT, 1);
    ASSERT_EQ(TbCameraRegistry::LoadPlugIns(), 0u);
  }
  static void TearDownTestSuite() { TbCameraRegistry::UnloadPlugIns(); }
  void TearDown() override { std::remove(mPath.c_str()); }

  // What Capture Bench does on connecting with this file: a camera of aType on the device named
  // "Line 4" carrying aModel, its settings read from the file and sent to the camera.
  void ExpectConnectsWith(const std::string& aModel, const TbString& aType) {
    std::unique_ptr<tbhardware::VidletSerialPeer> lModel = tbhardware::VidletCameraRegistry::Create(aModel);
    ASSERT_NE(lModel, nullptr);
    tbhardware::VidletDeviceDouble lDevice(*lModel);
    lDevice.SetConnected(true);
    ASSERT_EQ(lDevice.GetConfig().AddDevice(), 0u);
    ASSERT_EQ(lDevice.GetConfig().SetName("Line 4"), 0u);
    TbGrabber lGrabber(lDevice, false, 0);
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCreated = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(aType, &lCreated, &lGrabber), 0u) << ErrorText(lRegistry);
    const std::unique_ptr<TbCameraInterface> lCamera(lCreated);
    TbXMLDocument lDocument(mPath.c_str());
    ASSERT_EQ(lDocument.LoadDocument(), 0u) << ErrorText(lDocument);
    EXPECT_EQ(lCamera->LoadFromXML(lDocument), 0u) << aModel << ": " << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << aModel << ": " << ErrorText(*lCamera);
  }

  // The waits of the serial line make no progress for long: virtual time jumps soon.
  CameraElementTest() { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  ~CameraElementTest() override { tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  const std::string mPath = ::testing::TempDir() + "camera-element-" + std::to_string(getpid()) + ".xml";
};

// The same name in letters and digits, or else the first variant of it that was registered.
TEST_F(CameraElementTest, FindsTheCameraTypeOfADeviceModel) {
  const std::vector<std::pair<std::string, std::string>> lCases = {
      {"JAI CV-A33CL", "Jai CV A33CL"},
      {"Basler A102K", "Basler A102K"},
      {"Adimec 1000m", "Adimec 1000m/S"},
      {"JAI CV-S3200", "Jai CV-S3200/3300"},
      {"Pulnix TM-1405GE (10-Bit)", "Pulnix TM-1405GE (10-Bit)"},
      {"Pulnix TM-1405GE", "Pulnix TM-1405GE (8-Bit)"},
      {"Nobody X1", ""},
      {"", ""},
      {" - ", ""},
  };
  TbCameraRegistry lRegistry;
  for (const auto& [lModel, lType] : lCases) {
    EXPECT_EQ(std::string(TbCameraTypeFor(lRegistry, lModel).c_str_ascii()), lType) << lModel;
  }
}

// Every model the device offers with a camera type, of every maker: an element without the
// model's own settings, or with another device's name, would be refused on loading.
TEST_F(CameraElementTest, EveryDeviceModelGetsSettingsItsCameraLoads) {
  TbCameraRegistry lRegistry;
  int lTyped = 0;
  for (const std::string& lModel : tbhardware::VidletCameraRegistry::GetNames()) {
    const TbString lType = TbCameraTypeFor(lRegistry, lModel);
    if (lType.empty()) continue;
    ++lTyped;
    std::remove(mPath.c_str());
    TbErrorInterface lError;
    ASSERT_EQ(TbSaveCameraElement(lModel, lType, TbString("Line 4"), mPath, lError), 0u)
        << lModel << ": " << ErrorText(lError);
    ExpectConnectsWith(lModel, lType);
  }
  EXPECT_GT(lTyped, 0);
}

// Saved into a configuration, the element joins the device list, and a second save replaces
// it rather than adding another.
TEST_F(CameraElementTest, SavingIntoAConfigurationKeepsItsDeviceList) {
  {
    TbXMLDocument lDocument(mPath.c_str());
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    TbConfig lConfig;
    ASSERT_EQ(lConfig.AddDevice(), 0u);
    ASSERT_EQ(lConfig.SetName("Line 4"), 0u);
    ASSERT_EQ(lConfig.SetDeviceType("Adimec 1000m/S"), 0u);
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u) << ErrorText(lConfig);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  TbErrorInterface lError;
  for (int lSave = 0; lSave < 2; ++lSave) {
    ASSERT_EQ(TbSaveCameraElement("Adimec 1000m", TbString("Adimec 1000m/S"), TbString("Line 4"), mPath, lError), 0u)
        << ErrorText(lError);
  }
  TbXMLDocument lDocument(mPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  TbConfig lConfig;
  ASSERT_EQ(lConfig.LoadFromXML(lDocument), 0u) << ErrorText(lConfig);
  EXPECT_EQ(lConfig.GetCount(), 1u);
  int lCameras = 0;
  ASSERT_EQ(lDocument.GotoFirstChild(), 0u);
  do {
    TbString lName;
    if (lDocument.GetName(lName) == 0u && lName == "camera") ++lCameras;
  } while (lDocument.GotoNextElement() == 0u);
  EXPECT_EQ(lCameras, 1);
  ExpectConnectsWith("Adimec 1000m", TbString("Adimec 1000m/S"));
}

TEST_F(CameraElementTest, AModelTheDeviceLacksIsRefused) {
  TbErrorInterface lError;
  EXPECT_EQ(TbSaveCameraElement("Nobody X1", TbString("Adimec 1000m/S"), TbString("Line 4"), mPath, lError),
            TB_RESULT_NOT_FOUND);
  EXPECT_NE(ErrorText(lError).find("Nobody X1"), std::string::npos) << ErrorText(lError);
}

}  // namespace

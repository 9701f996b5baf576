// TbCamSiliconImaging as a host meets it: loaded at run time through the registry, its camera
// created on a grabber connected to the device stand-in, talking to the camera model behind
// the device's serial port.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "StartingSizeSupport.h"
#include "VidletSI1280Model.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"

namespace {

const std::string PLUGIN = std::string(TB_SILICONIMAGING_PLUGIN_ROOT) + "/Cameras/TbCamSiliconImaging.so";

// A loopback address of this process, so parallel test programs never share device ports.
ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

bool PlugInMapped() {
  void* lHandle = dlopen(PLUGIN.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lHandle == nullptr) return false;
  dlclose(lHandle);
  return true;
}

class SiliconImagingPlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_SILICONIMAGING_PLUGIN_ROOT, 1);
    mSettings.mAddress = TestAddress(43);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mPeer);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
  }
  void TearDown() override {
    TbCameraRegistry::UnloadPlugIns();
    if (mUnit != nullptr) mUnit->Disconnect();
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletSI1280Model mPeer;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
};

TEST_F(SiliconImagingPlugInTest, LoadsRegistersAndExportsOnlyItsVendor) {
  TbCameraRegistry lRegistry;
  ASSERT_TRUE(PlugInMapped());
  ASSERT_EQ(lRegistry.FindCamera(TbString("Silicon Imaging SI1280RGB-CL")), 0u) << ErrorText(lRegistry);
  // The monochrome SI1280 starts one row short of its limits, as the camera's own default.
  ExpectWholeImageAtStart(lRegistry, {"Silicon Imaging SI1280RGB-CL", "Silicon Imaging SI-1300RGB",
                                      "Silicon Imaging SI-1300M", "Silicon Imaging SI-3300RGB",
                                      "Silicon Imaging SI-3300M", "Silicon Imaging SI-6600",
                                      "Silicon Imaging SI-1920M", "Silicon Imaging SI-1920RGB",
                                      "Silicon Imaging SI-640M", "Silicon Imaging SI-640RGB"});
  ASSERT_EQ(lRegistry.FindCamera(TbString("Silicon Imaging SI3170 MegaCamera")), 0u) << ErrorText(lRegistry);
  TbCameraRegistry::CameraIDList lModules;
  TbCameraLink::GetSupportedModules(lModules);
  for (ULONG lID : lModules) EXPECT_GE(lRegistry.CountCameras(lID), 12u) << lID;
  void* lHandle = dlopen(PLUGIN.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lHandle, nullptr);
  auto lVendor = reinterpret_cast<ULONG (*)()>(dlsym(lHandle, "TbGetVendorID"));
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 20u);
  EXPECT_EQ(dlsym(lHandle, "_ZN8TbSI1280C1EP9TbGrabberb"), nullptr);
  dlclose(lHandle);
  TbCameraRegistry::UnloadPlugIns();
  EXPECT_FALSE(PlugInMapped());
  EXPECT_EQ(lRegistry.FindCamera(TbString("Silicon Imaging SI1280RGB-CL")), TB_RESULT_NOT_FOUND);
}

// The device program's --camera option puts the model on the serial port: each of the twelve
// cameras made through the registry writes its settings to its model.
TEST_F(SiliconImagingPlugInTest, CameraOptionPutsTheModelOnThePort) {
  const std::pair<const char*, const char*> lModels[] = {
      {"Silicon Imaging SI1280RGB-CL", "Silicon Imaging SI1280"},
      {"Silicon Imaging SI1280FM-CL", "Silicon Imaging SI1280"},
      {"Silicon Imaging SI3170 MegaCamera", "Silicon Imaging SI3170"},
      {"Silicon Imaging SI-1300RGB", "Silicon Imaging SI-1300"},
      {"Silicon Imaging SI-1300M", "Silicon Imaging SI-1300"},
      {"Silicon Imaging SI-3300RGB", "Silicon Imaging SI-3300"},
      {"Silicon Imaging SI-3300M", "Silicon Imaging SI-3300"},
      {"Silicon Imaging SI-6600", "Silicon Imaging SI-6600"},
      {"Silicon Imaging SI-1920M", "Silicon Imaging SI-1920"},
      {"Silicon Imaging SI-1920RGB", "Silicon Imaging SI-1920"},
      {"Silicon Imaging SI-640M", "Silicon Imaging SI-640"},
      {"Silicon Imaging SI-640RGB", "Silicon Imaging SI-640"}};
  TbGrabber lGrabber(true, 0);
  ASSERT_EQ(lGrabber.Connect(mConfig, 0), 0u) << ErrorText(lGrabber);
  for (const auto& lModel : lModels) {
    mUnit->GetSerialBridge().SetPeer(1, nullptr);
    std::vector<std::string> lArguments = {"--camera", lModel.second};
    tbhardware::VidletUnitOptions lOptions;
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
    tbhardware::VidletUnitPeripherals lPeripherals(*mUnit, lOptions);
    ASSERT_TRUE(mUnit->GetSerialBridge().HasPort(1));
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(TbString(lModel.first), &lCamera, &lGrabber), 0u) << ErrorText(lRegistry);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << lModel.first << ": " << ErrorText(*lCamera);
    delete lCamera;
  }
  lGrabber.Disconnect();
}

// The camera made through the registry writes its whole sequence through the device.
TEST_F(SiliconImagingPlugInTest, CameraTalksToThePeerThroughTheDevice) {
  TbGrabber lGrabber(true, 0);
  ASSERT_EQ(lGrabber.Connect(mConfig, 0), 0u) << ErrorText(lGrabber);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Silicon Imaging SI1280RGB-CL"), &lCamera, &lGrabber), 0u)
      << ErrorText(lRegistry);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (std::vector<std::string>{"lc306882", "ly0005", "ly1284", "ly291b", "ly4000",
                                                           "ly5000", "ly6000", "ly36ec", "ly7000", "ly8041",
                                                           "ly9037", "lya032", "c"}));
  delete lCamera;  // before its plug-in goes
  lGrabber.Disconnect();
}

}  // namespace

// TbCamSiliconImaging as a host meets it: loaded at run time through the registry, its camera
// created on a grabber connected to the device stand-in, talking to the camera model behind
// the device's serial port.
#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbResultCodes.h"
#include "VidletSI1280Model.h"
#include "VidletUnitOptions.h"

namespace {

class SiliconImagingPlugInTest : public CameraPlugInTest {
 protected:
  // The plug-in waits out many answers these cameras never give, each costing the clock's quiet
  // time in real time: at the stand-in's longer one the program takes three times as long.
  SiliconImagingPlugInTest() : CameraPlugInTest("TbCamSiliconImaging.so", 43, 10 * tbplatform::kMillisecond) {}
  tbhardware::VidletSerialPeer& Camera() override { return mPeer; }
  tbhardware::VidletSI1280Model mPeer;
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
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 20u);
  void* lHandle = dlopen(mPlugIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(dlsym(lHandle, "_ZN8TbSI1280C1EP9TbGrabberb"), nullptr);
  dlclose(lHandle);
  ExpectUnloaded(lRegistry, "Silicon Imaging SI1280RGB-CL");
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
    ASSERT_EQ(lRegistry.CreateCamera(TbString(lModel.first), &lCamera, &mGrabber), 0u) << ErrorText(lRegistry);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << lModel.first << ": " << ErrorText(*lCamera);
    delete lCamera;
  }
}

// The camera made through the registry writes its whole sequence through the device.
TEST_F(SiliconImagingPlugInTest, CameraTalksToThePeerThroughTheDevice) {
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Silicon Imaging SI1280RGB-CL"), &lCamera, &mGrabber), 0u)
      << ErrorText(lRegistry);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (std::vector<std::string>{"lc306882", "ly0005", "ly1284", "ly291b", "ly4000",
                                                           "ly5000", "ly6000", "ly36ec", "ly7000", "ly8041",
                                                           "ly9037", "lya032", "c"}));
  delete lCamera;  // before its plug-in goes
}

}  // namespace

// TbCamJAI as a host meets it: loaded at run time through the registry, its camera created on
// a grabber connected to the device stand-in, talking to the CV-A33CL camera model behind the
// device's serial port.
#include <dlfcn.h>

#include <string>
#include <tuple>
#include <vector>

#include "PlugInTestSupport.h"
#include "StartingSizeSupport.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletUnitOptions.h"

namespace {

class JAIPlugInTest : public CameraPlugInTest {
 protected:
  // The plug-in waits out many answers these cameras never give, each costing the clock's quiet
  // time in real time: at the stand-in's longer one the program takes three times as long.
  JAIPlugInTest() : CameraPlugInTest("TbCamJAI.so", 41, 10 * tbplatform::kMillisecond) {}
  tbhardware::VidletSerialPeer& Camera() override { return mPeer; }
  tbhardware::VidletJAICVA33CLModel mPeer;
};

TEST_F(JAIPlugInTest, LoadsRegistersAndExportsOnlyItsVendor) {
  TbCameraRegistry lRegistry;
  ASSERT_TRUE(PlugInMapped());
  ASSERT_EQ(lRegistry.FindCamera(TbString("Jai CV A33CL")), 0u) << ErrorText(lRegistry);
  ExpectWholeImageAtStart(lRegistry, {"Jai CV A33CL", "Jai CV A10CL", "Jai CV A70CL", "Jai CV-M2", "Jai CV M4+CL",
                                      "Jai CV M7+CL", "Jai CV-S3200/3300"});
  TbCameraRegistry::CameraIDList lModules;
  TbCameraLink::GetSupportedModules(lModules);
  for (ULONG lID : lModules) EXPECT_GE(lRegistry.CountCameras(lID), 1u) << lID;
  const VendorFunction lVendor = VendorExport();
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 18u);
  void* lHandle = dlopen(mPlugIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(dlsym(lHandle, "_ZN12TbJAICVA33CLC1EP9TbGrabber"), nullptr);
  dlclose(lHandle);
  ExpectUnloaded(lRegistry, "Jai CV A33CL");
}

// The CV-S3200 sits behind the video decoders: module 2 with subs 0-3, modules 8 and 10 with
// any sub; nowhere else.
TEST_F(JAIPlugInTest, TheCVS3200IsOfferedOnTheVideoDecoderModulesOnly) {
  TbCameraRegistry lRegistry;
  ASSERT_TRUE(PlugInMapped());
  auto lOffers = [&](UCHAR aModule, UCHAR aSub) {
    const ULONG lID = TbCameraRegistry::GetCameraID(aModule, aSub);
    for (ULONG lResult = lRegistry.FindCamera(lID); lResult == 0; lResult = lRegistry.FindNextCamera(lID)) {
      TbString lName;
      if (lRegistry.GetName(lName) == 0 && std::string(lName.c_str_ascii()) == "Jai CV-S3200/3300") return true;
    }
    return false;
  };
  const std::tuple<UCHAR, UCHAR, bool> kCases[] = {
      {2, 0, true}, {2, 3, true}, {2, 4, false}, {8, 0, true}, {8, 254, true},
      {10, 7, true}, {3, 1, false}, {9, 0, false}, {11, 0, false},
  };
  for (const auto& [lModule, lSub, lExpected] : kCases) {
    EXPECT_EQ(lOffers(lModule, lSub), lExpected) << int{lModule} << "/" << int{lSub};
  }
}

// The camera made through the registry reads the camera over the device and writes exactly
// the expected bytes back through it.
TEST_F(JAIPlugInTest, CameraTalksToThePeerThroughTheDevice) {
  const std::pair<const char*, int> lValues[] = {
      {"BA", 0}, {"GA", 3}, {"BL", 7}, {"WS", 1}, {"WX", 0}, {"WY", 0}, {"WW", 640}, {"WH", 480}, {"TR", 0},
      {"AT", 493}, {"TI", 0}, {"TP", 1}, {"SM", 0}, {"SH", 0}, {"PE", 2}};
  for (const auto& lValue : lValues) mPeer.Preset(lValue.first, lValue.second);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Jai CV A33CL"), &lCamera, &mGrabber), 0u) << ErrorText(lRegistry);
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mPeer.GetCommands().size(), 15u);
  EXPECT_EQ(mUnit->GetSerialBridge().HasPort(1), true);

  mPeer.ClearReceived();
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  const std::string lExpected =
      "BA=0\r\nGA=3\r\nBL=7\r\nTI=0\r\nTP=1\r\nTR=0\r\nSM=0\r\nSH=0\r\nPE=2\r\nWS=1\r\nWW=640\r\nWH=480\r\n"
      "WX=0\r\nWY=0\r\n";
  const std::vector<UCHAR> lReceived = mPeer.GetReceived();
  EXPECT_EQ(std::string(lReceived.begin(), lReceived.end()), lExpected);
  // The base update reached the device's grabber module: 640 by 480 of 16-bit pixels.
  ULONG lRegisters[4] = {};
  ASSERT_EQ(mGrabber.GetDevice().ReadRegisters(12, lRegisters, 4), 0u);
  EXPECT_EQ(lRegisters[0], 640u * 480u * 2u);
  EXPECT_EQ(lRegisters[1], 640u);
  delete lCamera;  // before its plug-in goes
}

// The device program's --camera option puts the model on the serial port: the camera made
// through the registry reads the model's power-on settings and writes them back.
TEST_F(JAIPlugInTest, CameraOptionPutsTheModelOnThePort) {
  mUnit->GetSerialBridge().SetPeer(1, nullptr);
  std::vector<std::string> lArguments = {"--camera", "JAI CV-A33CL"};
  tbhardware::VidletUnitOptions lOptions;
  std::string lError;
  ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
  tbhardware::VidletUnitPeripherals lPeripherals(*mUnit, lOptions);
  ASSERT_TRUE(mUnit->GetSerialBridge().HasPort(1));
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Jai CV A33CL"), &lCamera, &mGrabber), 0u) << ErrorText(lRegistry);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  USHORT lValue = 0;
  lCamera->GetBlackLevel(lValue);
  EXPECT_EQ(lValue, 16);
  lCamera->GetSizeX(lValue);
  EXPECT_EQ(lValue, 656);
  ULONG lExposure = 0;
  lCamera->GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 8266u);  // 493 lines
  EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  delete lCamera;
}

// Every JAI model the plug-in registers has its camera model behind vidlet-device --camera:
// the camera made through the registry reads it without error and writes it back.
TEST_F(JAIPlugInTest, EveryModelHasItsCameraModel) {
  const std::pair<const char*, const char*> lModels[] = {
      {"Jai CV A10CL", "JAI CV-A10CL"},     {"Jai CV A70CL", "JAI CV-A70CL"}, {"Jai CV-M2", "JAI CV-M2"},
      {"Jai CV M4+CL", "JAI CV-M4+CL"},     {"Jai CV M7+CL", "JAI CV-M7+CL"},
      {"Jai CV-S3200/3300", "JAI CV-S3200"}};
  for (const auto& lModel : lModels) {
    mUnit->GetSerialBridge().SetPeer(1, nullptr);
    std::vector<std::string> lArguments = {"--camera", lModel.second};
    tbhardware::VidletUnitOptions lOptions;
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
    tbhardware::VidletUnitPeripherals lPeripherals(*mUnit, lOptions);
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(TbString(lModel.first), &lCamera, &mGrabber), 0u) << lModel.first;
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << lModel.first << ": " << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << lModel.first << ": " << ErrorText(*lCamera);
    delete lCamera;
  }
}

}  // namespace

// TbCamPulnix as a host meets it: loaded at run time through the registry, its cameras created
// on a grabber connected to the device stand-in, talking to the Pulnix camera models behind
// the device's serial port.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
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
#include "VidletPulnixColonCamera.h"
#include "VidletPulnixRegisterCamera.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

const std::string PLUGIN = std::string(TB_PULNIX_PLUGIN_ROOT) + "/Cameras/TbCamPulnix.so";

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

class PulnixPlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_PULNIX_PLUGIN_ROOT, 1);
    mSettings.mAddress = TestAddress(43);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 11;
    mSettings.mSubID = 9;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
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
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
};

TEST_F(PulnixPlugInTest, LoadsRegistersAndExportsOnlyItsVendor) {
  TbCameraRegistry lRegistry;
  for (const char* lName : {"Pulnix TM-6710CL", "Pulnix TMC-6700CL", "Pulnix TMC-1000-CL", "Pulnix TM[C]-XXXXGE",
                            "Pulnix TM-4000GE (8-Bit)", "Pulnix TMC-2030GE (10-Bit)"}) {
    EXPECT_EQ(lRegistry.FindCamera(TbString(lName)), 0u) << lName;
  }
  ExpectWholeImageAtStart(lRegistry, {"Pulnix TM-6710CL", "Pulnix TMC-6700CL", "Pulnix TMC-1000-CL",
                                      "Pulnix TM[C]-XXXXGE", "Pulnix TM-4000GE (8-Bit)", "Pulnix TM-1405GE (10-Bit)",
                                      "Pulnix TMC-6740GE (8-Bit)", "Pulnix TMC-2030GE (10-Bit)"});
  // The GE models by their device's module and sub-module.
  ASSERT_EQ(lRegistry.FindCamera(TbCameraRegistry::GetCameraID(11, 13)), 0u);
  TbString lName;
  lRegistry.GetName(lName);
  EXPECT_STREQ(lName.c_str_ascii(), "Pulnix TMC-4000GE (8-Bit)");
  EXPECT_EQ(lRegistry.CountCameras(TbCameraRegistry::GetCameraID(11, 57)), 0u);
  void* lHandle = dlopen(PLUGIN.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lHandle, nullptr);
  auto lVendor = reinterpret_cast<ULONG (*)()>(dlsym(lHandle, "TbGetVendorID"));
  ASSERT_NE(lVendor, nullptr);
  EXPECT_EQ(lVendor(), 18u);
  EXPECT_EQ(dlsym(lHandle, "_ZN14TbPulnixTM6710C1EP9TbGrabberRK14TbCameraLimits"), nullptr);
  dlclose(lHandle);
}

// A GE model made through the registry loads its look-up program into the device (output Q5
// high), reads the camera through the device's serial port and writes it back.
TEST_F(PulnixPlugInTest, GEModelThroughTheDevice) {
  tbhardware::VidletPulnixColonCamera lPeer;
  tbhardware::VidletPulnixColonCamera::State lState;
  lState.mGain[0] = 0x2AB;
  lPeer.Preset(lState);
  mUnit->GetSerialBridge().SetPeer(1, &lPeer);
  TbGrabber lGrabber(true, 0);
  ASSERT_EQ(lGrabber.Connect(mConfig, 0), 0u) << ErrorText(lGrabber);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Pulnix TM-4000GE (8-Bit)"), &lCamera, &lGrabber), 0u)
      << ErrorText(lRegistry);
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(mUnit->GetGpio().GetLookUpOutputs() & 0x20, 0x20);
  SHORT lGain = 0;
  lCamera->GetGain(1, lGain);
  EXPECT_EQ(lGain, 0x2AB);
  lPeer.ClearReceived();
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lPeer.GetCommands().at(2), "MGA=2AB");
  delete lCamera;  // before its plug-in goes
  lGrabber.Disconnect();
  mUnit->GetSerialBridge().SetPeer(1, nullptr);
}

// The colour camera's register protocol through the device: the camera's RAM bank is read
// register by register, and a changed setting is written into it.
TEST_F(PulnixPlugInTest, ColourCameraThroughTheDevice) {
  tbhardware::VidletPulnixRegisterCamera lPeer;
  lPeer.Preset(1, 0x03, 0xF0);  // ADC reference top 15, bits reversed
  mUnit->GetSerialBridge().SetPeer(1, &lPeer);
  TbGrabber lGrabber(true, 0);
  ASSERT_EQ(lGrabber.Connect(mConfig, 0), 0u) << ErrorText(lGrabber);
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  ASSERT_EQ(lRegistry.CreateCamera(TbString("Pulnix TMC-6700CL"), &lCamera, &lGrabber), 0u) << ErrorText(lRegistry);
  ASSERT_NE(lCamera, nullptr);
  EXPECT_EQ(mUnit->GetGpio().GetLookUpOutputs() & 0x20, 0x20);
  auto* lLink = dynamic_cast<TbCameraLink*>(lCamera);
  ASSERT_NE(lLink, nullptr);
  UCHAR lTop = 0;
  EXPECT_EQ(lLink->GetParameter(TbString("adc_ref_top"), lTop), 0u);
  EXPECT_EQ(lTop, 15);
  EXPECT_EQ(lLink->SetParameter(TbString("adc_ref_top"), UCHAR{0x0F + 1}), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(lPeer.Register(1, 0x03), 0x08);
  delete lCamera;
  lGrabber.Disconnect();
  mUnit->GetSerialBridge().SetPeer(1, nullptr);
}

}  // namespace

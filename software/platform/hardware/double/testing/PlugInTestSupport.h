// A camera plug-in as a host meets it: loaded at run time through the registry from the
// build's Cameras folder, its camera created on a grabber connected to the device stand-in,
// talking to a camera model behind the device's serial port.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

// The plug-ins lie in the build folder's Cameras/ unless the test program names another root.
#ifndef TB_CAMERA_PLUGIN_ROOT
#define TB_CAMERA_PLUGIN_ROOT TbBuildPath(".")
#endif

class CameraPlugInTest : public ::testing::Test {
 protected:
  static constexpr tbplatform::Nanoseconds PLUG_IN_GRACE = 30 * tbplatform::kMillisecond;
  // aPlugIn: the library's file name; aAddressByte keeps the test programs' devices apart.
  // aGrace: each wait the camera lets run out costs the test this much real time, so a program
  // whose cameras end every answer by a silence may keep the clock's usual quiet time.
  CameraPlugInTest(const char* aPlugIn, UCHAR aAddressByte, tbplatform::Nanoseconds aGrace = PLUG_IN_GRACE)
      : mPlugIn(std::string(TB_CAMERA_PLUGIN_ROOT) + "/Cameras/" + aPlugIn), mAddressByte(aAddressByte), mGrace(aGrace) {}

  virtual tbhardware::VidletSerialPeer& Camera() = 0;

  void SetUp() override {
    // The camera answers through the device stand-in's threads and loopback sockets, which a
    // busy machine (the sanitizer passes on two cores) can hold back for more than the clock's
    // usual quiet time: the virtual clock waits longer before it moves on.
    tbplatform::Clock::SetAutoGrace(mGrace);
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_CAMERA_PLUGIN_ROOT, 1);
    // A loopback address of this process, so parallel test programs never share device ports.
    const ULONG lPid = static_cast<ULONG>(getpid());
    mSettings.mAddress =
        127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(mAddressByte) << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &Camera());
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    ASSERT_EQ(mGrabber.Connect(mConfig, 0), 0u) << ErrorText(mGrabber);
  }
  void TearDown() override {
    mGrabber.Disconnect();
    TbCameraRegistry::UnloadPlugIns();
    if (mUnit != nullptr) mUnit->Disconnect();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  static std::string ErrorText(const TbErrorInterface& aObject) {
    TbErrorInfo lInfo;
    aObject.GetErrorInfo(&lInfo);
    return lInfo.mMessage;
  }
  bool PlugInMapped() const {
    void* lHandle = dlopen(mPlugIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (lHandle == nullptr) return false;
    dlclose(lHandle);
    return true;
  }
  // The plug-in's TbGetVendorID, or null when it exports none; the plug-in must be loaded.
  using VendorFunction = ULONG (*)();
  VendorFunction VendorExport() const {
    void* lHandle = dlopen(mPlugIn.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (lHandle == nullptr) return nullptr;
    auto lFunction = reinterpret_cast<VendorFunction>(dlsym(lHandle, "TbGetVendorID"));
    dlclose(lHandle);
    return lFunction;
  }
  // Every model name found through the registry, the plug-in loaded by the first; the
  // registry offers them for every Camera Link module.
  void ExpectModels(TbCameraRegistry& aRegistry, const std::vector<std::string>& aModels) {
    for (const std::string& lModel : aModels) {
      EXPECT_EQ(aRegistry.FindCamera(TbString(lModel.c_str())), 0u) << lModel << ": " << ErrorText(aRegistry);
    }
    EXPECT_TRUE(PlugInMapped());
    TbCameraRegistry::CameraIDList lModules;
    TbCameraLink::GetSupportedModules(lModules);
    for (ULONG lID : lModules) EXPECT_GE(aRegistry.CountCameras(lID), aModels.size()) << lID;
  }
  // Unloading takes the models away.
  void ExpectUnloaded(TbCameraRegistry& aRegistry, const std::string& aModel) {
    TbCameraRegistry::UnloadPlugIns();
    EXPECT_FALSE(PlugInMapped());
    EXPECT_EQ(aRegistry.FindCamera(TbString(aModel.c_str())), TB_RESULT_NOT_FOUND);
  }
  // A camera of that model through the registry, on the grabber; null on failure.
  std::unique_ptr<TbCameraInterface> Create(TbCameraRegistry& aRegistry, const char* aModel) {
    TbCameraInterface* lCamera = nullptr;
    EXPECT_EQ(aRegistry.CreateCamera(TbString(aModel), &lCamera, &mGrabber), 0u) << ErrorText(aRegistry);
    return std::unique_ptr<TbCameraInterface>(lCamera);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::string mPlugIn;
  UCHAR mAddressByte;
  tbplatform::Nanoseconds mGrace;
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  TbGrabber mGrabber{true, 0};
};

// What the filter's tests share: a camera model of the test registered under its own name, the
// drive-C folder of the test, and the device stand-in with a configuration file whose Default
// entry holds that camera's settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TbCameraCreator.h"
#include "TbCameraInterface.h"
#include "TbCameraLimits.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbXMLDocument.h"
#include "VidletUnit.h"
#include "Win32Clock.h"
#include "Win32Profile.h"

namespace dshowtest {

inline constexpr const char* kTestCamera = "DirectShow Test Camera";
inline constexpr const char* kIni = "c:\\windows\\ZADO_VexlorSource.ini";

// The first octet sits in the lowest byte. The two low bytes of the process ID fill the middle
// octets, so test processes running side by side get different addresses: process 0x1234 gives
// 0x34 = 52 as the second octet and 0x12 = 18 as the third.
inline ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

// The limits are wide enough for the sizes the tests set, up to 1024 x 768, and for their
// decimation of 2. The pixel type added is the one GrabEngine's image buffer starts with.
inline TbCameraLimits WideLimits() {
  TbCameraLimits l;
  l.mSupportedImageTypes[1] = 1;
  l.mMinSizeX = l.mMinSizeY = 1;
  l.mMaxSizeX = l.mMaxSizeY = 2048;
  l.mMaxOffsetX = l.mMaxOffsetY = 2048;
  l.mMaxDecimationX = l.mMaxDecimationY = 4;
  l.mMinDecimationBlockX = l.mMinDecimationBlockY = 0;
  l.mMaxDecimationBlockX = l.mMaxDecimationBlockY = 4;
  for (ULONG& lMode : l.mSupportedSyncModes) lMode = 1;
  l.AddPixelTypeInfo(TbString("Grayscale 8"), 0x10001, 1);
  return l;
}

class TestCamera : public TbCameraInterface {
 public:
  explicit TestCamera(TbGrabber* aGrabber) : TbCameraInterface(aGrabber, WideLimits()) {}
};

class TestCreator : public TbCameraCreator {
 public:
  // Registering in the constructor makes the name known as soon as a fixture holds a creator as a
  // member, before SetUp runs.
  TestCreator() { TbCameraRegistry::AddCamera({0x0100}, TbString(kTestCamera), TbString("Test"), this, -1); }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new TestCamera(aGrabber); }
};

class SystemFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = std::filesystem::temp_directory_path() / ("dshow-" + std::to_string(getpid()));
    // A folder left by an earlier process of the same ID would otherwise bring its INI file or
    // configuration into this test.
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot / "windows");
    setenv("VEXLOR_SYSTEM", mRoot.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VEXLOR_SYSTEM");
    std::filesystem::remove_all(mRoot);
  }
  // A missing key reads as an empty string, so a check for non-empty text also shows that the key
  // exists.
  std::string Ini(const char* aSection, const char* aKey) {
    char lValue[260] = {};
    GetPrivateProfileStringA(aSection, aKey, "", lValue, 260, kIni);
    return lValue;
  }
  std::filesystem::path mRoot;
};

// The engine on the device stand-in, the camera's settings in the configuration file.
class DeviceFolder : public SystemFolder {
 protected:
  void SetUp() override {
    SystemFolder::SetUp();
    mSettings.mAddress = TestAddress(59);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, possibly before the unit was made.
    if (mUnit != nullptr) mUnit->Disconnect();
    SystemFolder::TearDown();
  }
  // aType goes into the device entry without a check here, so a test can write a name that is
  // unknown or too long and leave the refusal to Connect.
  void WriteConfig(const std::string& aType, ULONG aWidth, ULONG aHeight) {
    TbConfig lConfig;
    lConfig.AddDevice();
    lConfig.SetName("Default");
    lConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    UCHAR lMAC[6];
    tbhardware::DefaultMAC(mSettings.mAddress, lMAC);
    std::string lText = tbhardware::FormatMAC(lMAC);
    for (char& c : lText) c = c == ':' ? '-' : c;
    lConfig.SetMACAddress(lText.c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
    lConfig.SetAnswerTimeout(1000);
    lConfig.SetCommandRetryCount(3);
    lConfig.SetRequestTimeout(2000);
    lConfig.SetFirstPacketTimeout(2000);
    lConfig.SetDeviceType(aType.c_str());
    TbXMLDocument lDocument(TbString((mRoot / "config.xml").c_str()));
    ASSERT_EQ(lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
    // The device entry and, further down, the camera's settings are gathered in the same document;
    // WriteToFile then stores both at once.
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    // The camera's own element, written by a camera of the entry.
    TbGrabber lGrabber(true, 0);
    ASSERT_EQ(lGrabber.Connect(lConfig, 0), 0u);
    TestCamera lCamera(&lGrabber);
    lCamera.SetParameter(ULONG{TB_CAMERA_SIZE_X}, aWidth, false);
    lCamera.SetParameter(ULONG{TB_CAMERA_SIZE_Y}, aHeight, false);
    // Factors of 1 keep the engine's output size equal to aWidth x aHeight.
    lCamera.SetParameter(ULONG{TB_CAMERA_DECIMATION_BLOCK_X}, USHORT{1}, false);
    lCamera.SetParameter(ULONG{TB_CAMERA_DECIMATION_BLOCK_Y}, USHORT{1}, false);
    lCamera.SetParameter(ULONG{TB_CAMERA_BINNING_X}, USHORT{1}, false);
    lCamera.SetParameter(ULONG{TB_CAMERA_BINNING_Y}, USHORT{1}, false);
    lCamera.SetParameter(ULONG{21}, TbString(kTestCamera), false);
    ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
    lGrabber.Disconnect();
  }

  // Declared first, the virtual clock is in force before the unit is made and is destroyed after
  // it.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TestCreator mCreator;
};


}  // namespace dshowtest

// The harness end to end: the filter mapper and ZADO_Vidlet registered, the JAI plug-in's
// CV-A33CL in the configuration file of drive C, the device stand-in with that camera model on
// its serial port (as vidlet-device --camera "JAI CV-A33CL" puts it), every pin's samples
// checked against the device's pattern and shown in windows that are saved as pictures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ComBase.h"
#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDShowHarness.h"
#include "TbGrabber.h"
#include "TbXMLDocument.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

namespace {

using ServerFunction = HRESULT (*)();

// Builds a loopback address with its first number in the lowest byte, using the process id so that
// test processes running together rarely share one. Process id 0x1234 and aLast 60 give
// 127.52.18.60.
ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

// Sets up a whole capture machine for each test: a folder that serves as the system drive, a
// registry file in it, a device unit with a camera inside this process, and the two registered
// servers. The harness under test then finds all of it through the environment and the registry,
// as it would outside a test.
class DShowHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_HARNESS_ROOT, 1);
    // The final 0 keeps a platform already set in the environment, so the windows can be watched
    // on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    mRoot = std::filesystem::temp_directory_path() / ("dshow-harness-" + std::to_string(getpid()));
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot / "shots");
    setenv("VEXLOR_SYSTEM", mRoot.c_str(), 1);
    // Has to come before the servers register below, so that their entries go to this test's own
    // file.
    tbplatform::Registry::SetLocation((mRoot / "registry.reg").string());
    mSettings.mAddress = TestAddress(60);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    // The unit must be connected before WriteConfig, which connects a grabber to it at this
    // address.
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    std::vector<std::string> lArguments = {"--camera", "JAI CV-A33CL"};
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, mOptions, lError)) << lError;
    mPeripherals = std::make_unique<tbhardware::VidletUnitPeripherals>(*mUnit, mOptions);
    WriteConfig();
    const std::string lBinaries = std::string(TB_HARNESS_ROOT) + "/Binaries";
    for (const char* lServer : {"/libTbFilterMapper.so", "/ZADO_Vidlet.so"}) {
      void* lHandle = dlopen((lBinaries + lServer).c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(lHandle, nullptr) << dlerror();
      // Both libraries export this name; looking it up through the handle calls the right one. The
      // handle can be closed afterwards because the harness creates the filter through its
      // registry entry.
      ASSERT_EQ(reinterpret_cast<ServerFunction>(dlsym(lHandle, "DllRegisterServer"))(), 0) << lServer;
      dlclose(lHandle);
    }
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a failed ASSERT in SetUp, so the members may still be
    // empty. The peripherals were built on the unit and go before it is disconnected.
    mPeripherals.reset();
    if (mUnit != nullptr) mUnit->Disconnect();
    TbCameraRegistry::UnloadPlugIns();
    tbplatform::Registry::SetLocation("");
    unsetenv("VEXLOR_SYSTEM");
    std::filesystem::remove_all(mRoot);
  }
  // "c:\config.xml": the Default entry with the CV-A33CL's settings, 8-bit grey.
  void WriteConfig() {
    TbConfig lConfig;
    lConfig.AddDevice();
    lConfig.SetName("Default");
    lConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    UCHAR lMAC[6];
    tbhardware::DefaultMAC(mSettings.mAddress, lMAC);
    std::string lText = tbhardware::FormatMAC(lMAC);
    // The configuration gets the MAC address with dashes: "00:11" becomes "00-11".
    for (char& c : lText) c = c == ':' ? '-' : c;
    lConfig.SetMACAddress(lText.c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
    lConfig.SetAnswerTimeout(1000);
    lConfig.SetCommandRetryCount(3);
    lConfig.SetRequestTimeout(2000);
    lConfig.SetFirstPacketTimeout(2000);
    lConfig.SetDeviceType("Jai CV A33CL");
    TbXMLDocument lDocument(TbString((mRoot / "config.xml").c_str()));
    ASSERT_EQ(lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
    // The device entry goes into the document first and the camera's element is added further
    // down; the file is written once both are in.
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    TbGrabber lGrabber(true, 0);
    ASSERT_EQ(lGrabber.Connect(lConfig, 0), 0u);
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(TbString("Jai CV A33CL"), &lCamera, &lGrabber), 0u);
    lCamera->SetParameter(ULONG{10}, LONGLONG{0x10001}, false);
    // EXPECT and not ASSERT, so that a failure still reaches the delete below.
    EXPECT_EQ(lCamera->SaveToXML(lDocument), 0u);
    // The camera was made on the grabber, so it is deleted before the grabber disconnects.
    delete lCamera;
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
    lGrabber.Disconnect();
  }

  // Declared first, so the virtual clock is in force before the other members are made and until
  // they are destroyed.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::filesystem::path mRoot;
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletUnitOptions mOptions;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<tbhardware::VidletUnitPeripherals> mPeripherals;
};

// Walks the harness twice over the same setup, first with sinks that take any type, where 32 bits
// are expected, then with sinks that refuse all but RGB24. The report text is checked as well as
// the result, since it shows which type was connected.
TEST_F(DShowHarnessTest, EveryPinStreamsTheJAICamerasFrames) {
  for (const bool lRGB24 : {false, true}) {
    tbdshow::DShowHarnessOptions lOptions;
    std::string lError;
    // The stand-in's second channel sends no frames: the first pin only.
    std::vector<std::string> lArguments = {"--samples", "3", "--pins", "1", "--check", "--screenshot",
                                           (mRoot / "shots").string()};
    if (lRGB24) lArguments.push_back("--rgb24");
    ASSERT_TRUE(tbdshow::ParseDShowHarnessOptions(lArguments, lOptions, lError)) << lError;
    std::ostringstream lOut;
    EXPECT_EQ(tbdshow::RunDShowHarness(lOptions, lOut), 0) << lOut.str();
    const std::string lText = lOut.str();
    // The report gives the filter's pin count, which stays 2 although --pins 1 connects just the
    // first.
    EXPECT_NE(lText.find("ok   pins: 2"), std::string::npos) << lText;
    EXPECT_NE(lText.find("ok   connect pin 0 \"Out\""), std::string::npos) << lText;
    EXPECT_NE(lText.find(lRGB24 ? " x 24" : " x 32"), std::string::npos) << lText;
    EXPECT_NE(lText.find("ok   pin 0 pattern"), std::string::npos) << lText;
    EXPECT_TRUE(std::filesystem::exists(mRoot / "shots" / "dshow-pin0.png"));
  }
}

// One case for each kind of refusal: a number below the range, a missing value and an unknown
// argument. Each must also leave an error text.
TEST(DShowHarnessOptionsTest, RefusesWhatItCannotRead) {
  for (const auto& lArguments : std::vector<std::vector<std::string>>{{"--samples", "0"}, {"--samples"}, {"--x"}}) {
    tbdshow::DShowHarnessOptions lOptions;
    std::string lError;
    EXPECT_FALSE(tbdshow::ParseDShowHarnessOptions(lArguments, lOptions, lError));
    EXPECT_FALSE(lError.empty());
  }
}

}  // namespace

// The harness end to end: HFGTL4700CL loaded into the host session, the JAI plug-in's
// CV-A33CL made through the registry, the device stand-in with that camera model on its
// serial port (as vidlet-device --camera "JAI CV-A33CL" puts it), images checked against the
// device's pattern and shown in windows that are saved as pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TbBuildPath.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbHalconHarness.h"
#include "TbXMLDocument.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"

namespace {

ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

// Holds a device unit with its peripherals and a Config.xml that names it. An ASSERT that fails in
// SetUp skips the test body, but TearDown still runs and has to cope with parts not made yet.
class HalconHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_HARNESS_ROOT, 1);
    // The last 0 keeps a platform chosen outside; otherwise Qt draws offscreen and needs no
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    mFolder = std::filesystem::temp_directory_path() / ("halcon-harness-" + std::to_string(getpid()));
    std::filesystem::create_directories(mFolder / "shots");
    mSettings.mAddress = TestAddress(58);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    std::vector<std::string> lArguments = {"--camera", "JAI CV-A33CL"};
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, mOptions, lError)) << lError;
    mPeripherals = std::make_unique<tbhardware::VidletUnitPeripherals>(*mUnit, mOptions);

    TbConfig lConfig;
    lConfig.AddDevice();
    // The same name as the default of HarnessOptions::mDevice, which the test leaves as it is.
    lConfig.SetName("Default");
    lConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
    lConfig.SetAnswerTimeout(1000);
    lConfig.SetCommandRetryCount(3);
    lConfig.SetRequestTimeout(2000);
    lConfig.SetFirstPacketTimeout(2000);
    TbXMLDocument lDocument(TbString((mFolder / "Config.xml").c_str()));
    ASSERT_EQ(lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  void TearDown() override {
    // The peripherals were built on *mUnit, so they go before the unit is disconnected.
    mPeripherals.reset();
    if (mUnit != nullptr) mUnit->Disconnect();
    TbCameraRegistry::UnloadPlugIns();
    std::filesystem::remove_all(mFolder);
  }

  // Declared first, so the virtual clock is in force before the unit is made and until after it is
  // destroyed.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::filesystem::path mFolder;
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletUnitOptions mOptions;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<tbhardware::VidletUnitPeripherals> mPeripherals;
};

TEST_F(HalconHarnessTest, WalksThroughTheInterfaceOnTheJAICamera) {
  tbhalcon::HarnessOptions lOptions;
  std::string lError;
  // The folders are absolute and so still hold after RunHarness changes the current folder. The
  // camera here is the interface's camera type, spelled differently from the camera model in
  // SetUp.
  ASSERT_TRUE(tbhalcon::ParseHarnessOptions({"--interface", std::string(TB_HARNESS_ROOT) + "/Binaries/HFGTL4700CL.so",
                                             "--folder", mFolder.string(), "--camera", "Jai CV A33CL", "--size",
                                             "640x480", "--grabs", "2", "--check", "--screenshot",
                                             (mFolder / "shots").string()},
                                            lOptions, lError))
      << lError;
  std::ostringstream lOut;
  EXPECT_EQ(tbhalcon::RunHarness(lOptions, lOut), 0) << lOut.str();
  const std::string lText = lOut.str();
  EXPECT_NE(lText.find("ok   open Default (Jai CV A33CL)"), std::string::npos) << lText;
  // A result of 0 does not show that a pattern was compared, since RunHarness skips that step
  // unless a grab brings exactly one image.
  EXPECT_NE(lText.find("ok     pattern"), std::string::npos) << lText;
  // The lines show what the gets answered, not what the value held before.
  EXPECT_NE(lText.find("ok   get pulse_gen_granularity: 16\n"), std::string::npos) << lText;
  EXPECT_NE(lText.find("1 image(s) 640 x 480"), std::string::npos) << lText;
  // Two synchronous and two asynchronous grabs share one numbering, so the last picture is number
  // 4.
  EXPECT_TRUE(std::filesystem::exists(mFolder / "shots" / "halcon-4.png"));
}

TEST(HalconHarnessOptionsTest, RefusesWhatItCannotRead) {
  // 640 lacks the x, 0x480 is a width of 0 in base 10, 0 grabs is below 1, --device has no value,
  // and --colour is unknown.
  const std::vector<std::vector<std::string>> kWrong = {
      {"--size", "640"}, {"--size", "0x480"}, {"--grabs", "0"}, {"--device"}, {"--colour"}};
  for (const auto& lArguments : kWrong) {
    tbhalcon::HarnessOptions lOptions;
    // With a path set, the result does not depend on VEXLOR_ROOT.
    lOptions.mInterface = "x";
    std::string lError;
    EXPECT_FALSE(tbhalcon::ParseHarnessOptions(lArguments, lOptions, lError)) << lArguments[0];
    EXPECT_FALSE(lError.empty());
  }
}

}  // namespace

// Shared by the tests that drive Capture Bench against the device stand-in: a device with the
// CV-A33CL camera model on its serial port, a device chooser that hands SelectDevice that device,
// and the steps every road starts with.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "TbAcquisitionPage.h"
#include "TbBuildPath.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbDeviceChooser.h"
#include "TbPerfMonitor.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace tbroad {

// Hands SelectDevice the entry the test gives, as the device-finder dialog would.
class TbFixedChooser : public TbDeviceChooser {
 public:
  explicit TbFixedChooser(TbDeviceFinder::DeviceEntry aEntry) : mEntry(std::move(aEntry)) {}
  void SetTitle(const char*) override {}
  int DoModal() override { return TB_CHOOSER_IDOK; }
  const TbDeviceFinder::DeviceEntry& GetSelectedEntry() const override { return mEntry; }

 private:
  TbDeviceFinder::DeviceEntry mEntry;
};

inline std::string RunTool(const std::string& aCommand) {
  std::string lOutput;
  if (FILE* lPipe = ::popen(aCommand.c_str(), "r")) {
    char lBuffer[512];
    while (std::fgets(lBuffer, sizeof lBuffer, lPipe) != nullptr) lOutput += lBuffer;
    ::pclose(lPipe);
  }
  return lOutput;
}

inline std::vector<std::string> FilesIn(const std::string& aFolder, const std::string& aExtension) {
  std::vector<std::string> lFiles;
  for (const auto& lEntry : std::filesystem::directory_iterator(aFolder)) {
    if (lEntry.path().extension() == aExtension) lFiles.push_back(lEntry.path().string());
  }
  std::sort(lFiles.begin(), lFiles.end());
  return lFiles;
}

class TrabonRoadTest : public TrabonTest {
 protected:
  void SetUp() override {
    TrabonTest::SetUp();
    WriteSetting("ShowOotionsOnStartup", 0);
    setenv("VEXLOR_ROOT", TB_BUILD_ROOT, 1);
    TbCameraRegistry::UnloadPlugIns();
    mSettings.mAddress = TrabonTestAddress(71);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mSettings.mName = "Line 4";
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mCamera);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mAddress = "[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]";
    TbDeviceFinder::DeviceEntry lEntry;
    lEntry.mAccessMode = TbDeviceFinder::MODE_UDP;
    lEntry.mAddressIP = TbString(mAddress.c_str());
    lEntry.mAddressMAC = TbString("02-00-00-00-00-47");
    lEntry.mDeviceID = 1;
    lEntry.mModuleID = 1;
    lEntry.mSubID = 0;
    lEntry.mName = TbString("Line 4");
    lEntry.mTransmissionMode = 0;
    mPrevious = TbSetDeviceChooserFactory(
        [lEntry](void*) -> std::unique_ptr<TbDeviceChooser> { return std::make_unique<TbFixedChooser>(lEntry); });
    // Short time-outs, so a device that goes away shows quickly.
    WriteSetting("DefaultAnswerTimeout", 500);
    WriteSetting("DefaultRequestTimeout", 1000);
    WriteSetting("DefaultFirstPacketTimeout", 1000);
  }
  void TearDown() override {
    TbSetDeviceChooserFactory(mPrevious);
    if (mUnit != nullptr) mUnit->Disconnect();
    TbCameraRegistry::UnloadPlugIns();
    TrabonTest::TearDown();
  }

  // The camera picker's list of models (the camera library's template).
  static constexpr int kCameraPickerList = 30201;

  // Detect, the JAI camera chosen in the picker, Apply.
  static void Connect(TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_DETECT));
    EXPECT_EQ(lPage.Text(IDC_DEVICE_NAME), "Line 4");
    // Module 1 carries the Camera Link models of every plug-in: the user picks the JAI one.
    TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
      EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV A33CL"));
      EXPECT_TRUE(aPicker.Ok());
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_SELECT_CAMERA));
    EXPECT_EQ(lPage.Text(IDC_DEVICE_CAMERA), "Jai CV A33CL");
    EXPECT_EQ(lPage.Text(IDC_DEVICE_INFORMATION).rfind("Device 1, Module 1, Sub-Module 0", 0), 0u);
    ASSERT_TRUE(aSheet.Apply());
    EXPECT_EQ(lPage.Text(IDC_DEVICE_STATUS), "Connected to device...");
  }
  static TbAcquisitionPage& AcquisitionPage(TbApp& aApp) {
    return *static_cast<TbAcquisitionPage*>(aApp.mPropertySheet.GetPage(1));
  }
  // Waits for what the device or a worker makes true, doing aStep between two looks; bounded
  // far beyond what a slow machine takes, so a fault fails the test with aWhat instead of
  // hanging it.
  template <typename Condition, typename Step>
  static bool Eventually(Condition aCondition, const char* aWhat, Step aStep) {
    const bool lHeld = tbplatform::Clock::PollUntil(
        [&] {
          if (aCondition()) return true;
          aStep();
          return false;
        },
        kPatienceMs * tbplatform::kMillisecond);
    if (!lHeld) ADD_FAILURE() << "waited in vain for " << aWhat;
    return lHeld;
  }
  template <typename Condition>
  static bool Eventually(Condition aCondition, const char* aWhat) {
    return Eventually(aCondition, aWhat, [] {});
  }
  // Delivers the page's messages until the save has ended.
  static void WaitForSave(TbDialogDriver& aPage, TbAcquisitionPage& aAcquisition) {
    Eventually([&] { return !aAcquisition.IsSaving(); }, "the save to end", [&] { aPage.Pump(); });
  }
  static void WaitForImages(TbApp& aApp, ULONG aCount) {
    const TbPerfMonitor& lMonitor = aApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0));
    Eventually([&] { return lMonitor.GetImageCount() >= aCount; }, "images to arrive");
  }
  static constexpr long long kPatienceMs = 120000;

  // Images stream for real here.
  tbplatform::VirtualClockScope mRealTime{tbplatform::ClockMode::Real};
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletJAICVA33CLModel mCamera;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::string mAddress;
  TbDeviceChooserFactory mPrevious;
};

}  // namespace tbroad

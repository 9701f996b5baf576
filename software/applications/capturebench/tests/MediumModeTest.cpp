// Capture Bench in medium mode: the grabber it makes joins two devices, and an image grabbed
// into the channel's buffer is the whole image of both halves; the user's road through the
// Device and Acquisition pages grabs single images and a stream from the pair.
#include "TbBuildPath.h"
#include "TbChannel.h"
#include "TbGrabberMedium.h"
#include "TbImageBuffer.h"
#include "TrabonResources.h"
#include "TrabonRoadSupport.h"
#include "TrabonTestSupport.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

namespace {

// Runs the app's paired grabber against two simulated devices on loopback addresses, each sending
// half of every line. The first test fills the configuration and reads the channel's buffer by
// hand; the second goes through Detect, the camera picker, Apply and Start as a user would. In
// both, the units are connected and set to the half-line layout before the app starts, and outlive
// it. The function here puts 127 in the lowest byte, then the two low bytes of the process ID,
// then the caller's byte, which keeps parallel test processes apart unless those two bytes match.
ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

class MediumModeTest : public TrabonTest {};

TEST_F(MediumModeTest, GrabsTheWholeImageFromAPairOfDevices) {
  // Declared first and so destroyed last: the real clock holds for the units and the app alike.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("Medium Mode", 1);
  // Kept outside the app's block, so the devices stay up until the app and its grabber are gone.
  std::unique_ptr<tbhardware::VidletUnit> lUnits[2];
  for (int i = 0; i < 2; ++i) {
    tbhardware::VidletSettings lSettings;
    lSettings.mAddress = TestAddress(static_cast<UCHAR>(65 + i));
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = 1;
    lUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
    ASSERT_EQ(lUnits[i]->Connect(0u), 0u);
    // Each device makes 64 x 32, half of the 128 x 32 image that the buffer is sized for below.
    ASSERT_EQ(lUnits[i]->GetGrabber().SetImageSize(64, 32, 1), 0u);
    lUnits[i]->WriteRegister(tbhardware::VidletImageGenerator::REGISTER_MEDIUM_LAYOUT,
                             ULONG{TbGrabberMedium::MODE_HALF_LINE});
  }
  {
    TbTestApp lApp(mFolder);
    for (auto& lUnit : lUnits) {
      // The setters that follow fill in the device just added, so the pair is stored in the order
      // of lUnits.
      lApp.GetConfig().AddDevice();
      lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lUnit->GetAddress()) + "]").c_str());
      lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
      lApp.GetConfig().SetAnswerTimeout(1000);
      lApp.GetConfig().SetRequestTimeout(2000);
      lApp.GetConfig().SetFirstPacketTimeout(2000);
    }
    // Adding devices has moved the configuration on, so it goes back to the first before Connect
    // reads it.
    lApp.GetConfig().GoFirst();
    // Kept outside the script, so that a script cut short by a failed ASSERT also shows up in the
    // count at the end.
    int lChecked = 0;
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbGrabber& lGrabber = *lApp.GetGrabber();
      // Proves that the setting made the app create the paired grabber.
      ASSERT_NE(dynamic_cast<TbGrabberMedium*>(&lGrabber), nullptr);
      ASSERT_EQ(lGrabber.Connect(lApp.GetConfig(), 0), 0u);
      TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(0));
      // Capacity and queue are set up before grabbing starts, as the grabber writes into this
      // buffer from then on.
      ASSERT_EQ(lBuffer.SetCapacity(128, 32, 0x10001), 0u);
      ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
      ASSERT_EQ(lGrabber.StartGrabbing(TbChannel(0), lBuffer, 0), 0u);
      // The first image may be one the devices made before the grabber set them up.
      for (int i = 0; i < 4; ++i) {
        const UCHAR* lImage = nullptr;
        ULONG lSize = 0;
        ASSERT_EQ(lBuffer.LockForRead(&lImage, &lSize, 0), 0u);
        // Reads the block ID, low byte first, from the image's first four bytes: 5, 1, 0, 0 gives
        // 5 + 256 = 261. The ID has to come from the image, since the test can't know which frame
        // arrives first.
        const ULONG lBlockID = lImage[0] | (lImage[1] << 8) | (lImage[2] << 16) | (static_cast<ULONG>(lImage[3]) << 24);
        if (i > 0) {
          EXPECT_TRUE(tbhardware::VidletImageGenerator::CheckFrame(lImage, lSize, lBlockID, nullptr));
          ++lChecked;
        }
        // Pairs with LockForRead and stands outside the if, so the skipped first image is released
        // too; lImage must not be used after it.
        lBuffer.SignalReadEnd();
      }
      ASSERT_EQ(lGrabber.StopGrabbing(TbChannel(0)), 0u);
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
    EXPECT_TRUE(lApp.IsMediumMode());
    // Four images are read and the first goes unchecked, which leaves three.
    EXPECT_EQ(lChecked, 3);
  }
  for (auto& lUnit : lUnits) lUnit->Disconnect();
}

// The camera picker's list of models (the camera library's template).
constexpr int kCameraPickerList = 30201;

// Two devices, the camera model on the first one's serial port; the device finder hands
// Detect the first device, then the second.
class MediumRoadTest : public TrabonTest {
 protected:
  void SetUp() override {
    TrabonTest::SetUp();
    WriteSetting("ShowOotionsOnStartup", 0);
    WriteSetting("Medium Mode", 1);
    // This test fills in no device configuration by hand, so the timeouts are given as defaults.
    WriteSetting("DefaultAnswerTimeout", 500);
    WriteSetting("DefaultRequestTimeout", 1000);
    WriteSetting("DefaultFirstPacketTimeout", 1000);
    // Set before the plug-ins are unloaded, so that a later load finds the new root.
    setenv("VEXLOR_ROOT", TB_BUILD_ROOT, 1);
    TbCameraRegistry::UnloadPlugIns();
    for (int i = 0; i < 2; ++i) {
      tbhardware::VidletSettings lSettings;
      lSettings.mAddress = TrabonTestAddress(static_cast<UCHAR>(81 + i));
      lSettings.mListenSetIP = false;
      lSettings.mModuleID = 1;
      lSettings.mSubID = 0;
      lSettings.mName = i == 0 ? "Medium 1" : "Medium 2";
      mUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
      if (i == 0) mUnits[i]->GetSerialBridge().SetPeer(1, &mCamera);
      // A failed ASSERT here skips the test body, but TearDown still runs, possibly with the
      // second unit never made.
      ASSERT_EQ(mUnits[i]->Connect(0u), 0u);
      mUnits[i]->WriteRegister(tbhardware::VidletImageGenerator::REGISTER_MEDIUM_LAYOUT,
                               ULONG{TbGrabberMedium::MODE_HALF_LINE});
      TbDeviceFinder::DeviceEntry& lEntry = mEntries[i];
      lEntry.mAccessMode = TbDeviceFinder::MODE_UDP;
      lEntry.mAddressIP = TbString(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
      // The last byte follows the unit's address byte: 51 hex is 81 and 52 hex is 82.
      lEntry.mAddressMAC = TbString(i == 0 ? "02-00-00-00-00-51" : "02-00-00-00-00-52");
      lEntry.mDeviceID = 1;
      lEntry.mModuleID = 1;
      lEntry.mSubID = 0;
      lEntry.mTransmissionMode = 0;
      lEntry.mName = TbString(lSettings.mName.c_str());
    }
    // The first chooser gets entry 0 and the second entry 1. A third would wrap round to 0, but
    // mChosen would then be 3 and the test's count check would fail.
    mPrevious = TbSetDeviceChooserFactory([this](void*) -> std::unique_ptr<TbDeviceChooser> {
      return std::make_unique<tbroad::TbFixedChooser>(mEntries[mChosen++ % 2]);
    });
  }
  void TearDown() override {
    // The installed factory captures this fixture, so it must be replaced before the fixture goes
    // away.
    TbSetDeviceChooserFactory(mPrevious);
    for (auto& lUnit : mUnits) {
      if (lUnit != nullptr) lUnit->Disconnect();
    }
    TbCameraRegistry::UnloadPlugIns();
    TrabonTest::TearDown();
  }

  // Members are destroyed in reverse order: the camera outlives the unit that holds a pointer to
  // it, and the real clock outlives both.
  tbplatform::VirtualClockScope mRealTime{tbplatform::ClockMode::Real};
  tbhardware::VidletJAICVA33CLModel mCamera;
  std::unique_ptr<tbhardware::VidletUnit> mUnits[2];
  TbDeviceFinder::DeviceEntry mEntries[2];
  int mChosen = 0;
  TbDeviceChooserFactory mPrevious;
};

TEST_F(MediumRoadTest, DetectTwoDevicesConnectAndGrabSingleImagesAndAStream) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_DETECT));
    EXPECT_EQ(mChosen, 2) << "one device for each half";
    EXPECT_EQ(lPage.Items(IDC_DEVICE_ID), (std::vector<std::string>{"0", "1"}));
    // Queued before the click, since the picker opens and closes within it.
    TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
      EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV A33CL"));
      EXPECT_TRUE(aPicker.Ok());
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_SELECT_CAMERA));
    EXPECT_EQ(lPage.Text(IDC_DEVICE_CAMERA), "Jai CV A33CL");
    ASSERT_TRUE(aSheet.Apply());
    EXPECT_EQ(lPage.Text(IDC_DEVICE_STATUS), "Connected to device...");
    auto* lMedium = dynamic_cast<TbGrabberMedium*>(lApp.GetGrabber());
    ASSERT_NE(lMedium, nullptr);
    ASSERT_TRUE(lMedium->GetGrabber(1).IsConnected()) << "the second device of the pair";
    ULONG lRoles[2] = {};
    // The roles are read from the units and not from the grabber, so they show what really reached
    // each device.
    for (int i = 0; i < 2; ++i) mUnits[i]->ReadRegister(TbGrabberMedium::REGISTER_ROLE, &lRoles[i]);
    EXPECT_EQ(lRoles[0], TbGrabberMedium::ROLE_FIRST);
    EXPECT_EQ(lRoles[1], TbGrabberMedium::ROLE_SECOND);

    ASSERT_TRUE(aSheet.SelectPage(1));
    // A new driver is needed because lPage still stands for the Device page.
    TbDialogDriver lAcquisition = aSheet.Page();
    const TbPerfMonitor& lMonitor = lApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0));
    // Five single images, each whole: a merge of two frames would count as bad.
    ASSERT_TRUE(lAcquisition.Select(IDC_ACQ_MODE, "Grab - Single"));
    ASSERT_TRUE(lAcquisition.Type(IDC_ACQ_FRAME_COUNT, "5"));
    ASSERT_TRUE(lAcquisition.Click(IDC_ACQ_START));
    // Checked without waiting: with a frame count of 5, the click on Start must not return until
    // all five are drawn and counted.
    EXPECT_EQ(lApp.GetDisplay().GetDrawnCount(0), 5u);
    EXPECT_EQ(lMonitor.GetImageCount(), 5u);
    EXPECT_EQ(lMonitor.GetBadImageCount(), 0u);
    // A stream until Stop.
    ASSERT_TRUE(lAcquisition.Select(IDC_ACQ_MODE, "Grab - Continuous"));
    ASSERT_TRUE(lAcquisition.Click(IDC_ACQ_START));
    // Here the click returns while images still arrive, so the count is polled. The wait ends as
    // soon as 20 is reached; 120 seconds is only the limit.
    EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lMonitor.GetImageCount() >= 20; }, 120 * tbplatform::kSecond))
        << lMonitor.GetImageCount() << " images";
    ASSERT_TRUE(lAcquisition.Click(IDC_ACQ_STOP));
    EXPECT_FALSE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    EXPECT_EQ(lMonitor.GetBadImageCount(), 0u);
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

}  // namespace

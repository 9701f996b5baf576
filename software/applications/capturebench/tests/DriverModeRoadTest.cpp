// Capture Bench through the grabber driver as an installation has it: the driver's binding
// names the PC's end of a veth pair, and the device stand-in sits in a network namespace
// behind the other end. The driver starts from its binding at the first listing of its
// adapters; Detect then finds the device once through it, Apply connects in "UDP over Device
// Driver" and images are grabbed through it. Needs root (CI runs as root); skipped otherwise.
#include "GrabNicLinkUp.h"
#include "KDriverService.h"
#include "LinkDrv.h"
#include "NetworkNamespace.h"
#include "TbDriverControl.h"
#include "TrabonRoadSupport.h"

namespace {

constexpr const char* kDeviceAddress = "192.168.2.20";

// The device-finder dialog's search through the driver: what it found, and the one device
// handed over when there is exactly one.
class TbDriverSearchChooser : public TbDeviceChooser {
 public:
  explicit TbDriverSearchChooser(std::vector<TbDeviceFinder::DeviceEntry>& aFound) : mFound(aFound) {}
  void SetTitle(const char*) override {}
  int DoModal() override {
    TbDeviceFinder lFinder;
    TbDeviceFinder::DeviceList lList;
    if (lFinder.Find(TbDeviceFinder::MODE_DRV, lList, 1000, true, nullptr, nullptr) != TB_RESULT_OK) return 0;
    for (const TbDeviceFinder::DeviceEntry& lEntry : lList) mFound.push_back(lEntry);
    if (mFound.size() != 1) return 0;
    mEntry = mFound.front();
    return TB_CHOOSER_IDOK;
  }
  const TbDeviceFinder::DeviceEntry& GetSelectedEntry() const override { return mEntry; }

 private:
  std::vector<TbDeviceFinder::DeviceEntry>& mFound;
  TbDeviceFinder::DeviceEntry mEntry;
};

class DriverModeRoadTest : public tbroad::TrabonRoadTest {
 protected:
  void SetUp() override {
    tbroad::TrabonRoadTest::SetUp();
    if (HasFatalFailure()) return;
    if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
    // The road's device on loopback gives way to one behind the veth pair. The PC's own stack
    // is in another subnet: the driver answers for 192.168.2.1 itself.
    mUnit->Disconnect();
    mUnit.reset();
    ASSERT_TRUE(mPair.Create(std::string(kDeviceAddress) + "/24", "192.168.77.1/24"));
    ASSERT_TRUE(mPair.InDevice({"ip", "link", "set", mPair.DeviceLink(), "address", "02:56:c0:a8:02:14"}));
    mSettings.mAddress = NetworkNamespacePair::Address(kDeviceAddress);
    const UCHAR lMac[6] = {0x02, 0x56, 192, 168, 2, 20};
    std::memcpy(mSettings.mMAC, lMac, 6);
    mSettings.mHasMAC = true;
    ULONG lConnected = 1;
    mPair.AsDevice([&] {
      mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
      mUnit->GetSerialBridge().SetPeer(1, &mCamera);
      lConnected = mUnit->Connect(0u);
    });
    ASSERT_EQ(lConnected, 0u);
    TbSetDeviceChooserFactory(
        [this](void*) -> std::unique_ptr<TbDeviceChooser> { return std::make_unique<TbDriverSearchChooser>(mFound); });
  }
  void TearDown() override {
    tbkernel::StopDriverServices();
    tbroad::TrabonRoadTest::TearDown();
  }

  // The installation's binding of the driver to the PC's end.
  void BindGrabNic() {
    HKEY lKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\GrabNic\\Parameters", 0,
                             nullptr, 0, KEY_WRITE, nullptr, &lKey, nullptr),
              ERROR_SUCCESS);
    const std::string& lInterface = mPair.PCLink();
    RegSetValueEx(lKey, TB_GRABNIC_BINDING_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(lInterface.c_str()),
                  static_cast<DWORD>(lInterface.size() + 1));
    RegCloseKey(lKey);
  }

  NetworkNamespacePair mPair;
  std::vector<TbDeviceFinder::DeviceEntry> mFound;
};

TEST_F(DriverModeRoadTest, DetectFindsTheDeviceOnceThroughTheBoundDriverAndApplyGrabsThroughIt) {
  BindGrabNic();
  // The first listing of the driver's adapters starts it; here from the PC's namespace, where
  // its interface is.
  bool lListed = false;
  mPair.AsPC([&] {
    TbAdapterID lAdapter;
    lListed = LinkDrv::GetAdapterID(0, false, lAdapter);
  });
  ASSERT_TRUE(lListed);
  ASSERT_TRUE(tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME));
  ASSERT_TRUE(Eventually(GrabNicAdapterLinkUp, "the adapter's link"));

  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lDevicePage = aSheet.Page();
    ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_DETECT));
    ASSERT_EQ(mFound.size(), 1u) << "the device answers the driver's search once";
    EXPECT_EQ(mFound[0].mAccessMode, TbDeviceFinder::MODE_DRV);
    EXPECT_EQ(std::string(mFound[0].mAddressIP.c_str_ascii()), std::string("[") + kDeviceAddress + "]");
    EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_NAME), "Line 4");
    EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_INFORMATION), "Vidlet, Camera Link, Base, 32 MB of onboard RAM");
    TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
      EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV A33CL"));
      EXPECT_TRUE(aPicker.Ok());
    });
    ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_SELECT_CAMERA));
    EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_CAMERA), "Jai CV A33CL");
    ASSERT_TRUE(lDevicePage.Type(IDC_DEVICE_PACKET_SIZE, "1440"));  // the veth's frames carry 1500 bytes
    ASSERT_TRUE(aSheet.Apply());
    EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_STATUS), "Connected to device...");
    EXPECT_EQ(lDevicePage.SelectedText(IDC_DEVICE_MODE), "UDP over Device Driver");
    ASSERT_TRUE(lApp.GetGrabber()->IsConnected());

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Single"));
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAME_COUNT, "5"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    EXPECT_EQ(lApp.GetDisplay().GetDrawnCount(0), 5u);
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    EXPECT_EQ(lPage.Text(IDC_ACQ_STATUS).rfind("Image: 0000000005  (Bad: 00000)", 0), 0u) << lPage.Text(IDC_ACQ_STATUS);
    EXPECT_EQ(lApp.GetGrabber()->GetPerformanceMonitor(TbChannel(0)).GetImageCount(), 5u);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{});
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

}  // namespace

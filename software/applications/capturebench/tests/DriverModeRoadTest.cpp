// Capture Bench through the drivers as an installation has them: the driver's binding names
// the PC's end of a veth pair, and the device stand-in sits in a network namespace behind the
// other end. The driver starts from its binding at the first open; Detect then finds the
// device once through it, Apply connects in the driver's mode and images are grabbed through
// it. Needs root (CI runs as root); skipped otherwise.
#include "GrabNicLinkUp.h"
#include "KDriverService.h"
#include "LinkDrv.h"
#include "NetworkNamespace.h"
#include "TbDriverControl.h"
#include "TrabonRoadSupport.h"

namespace {

constexpr const char* kDeviceAddress = "192.168.2.20";

// The device-finder dialog's search through one driver: what it found, and the one device
// handed over when there is exactly one.
class TbDriverSearchChooser : public TbDeviceChooser {
 public:
  TbDriverSearchChooser(ULONG aMode, std::vector<TbDeviceFinder::DeviceEntry>& aFound)
      : mMode(aMode), mFound(aFound) {}
  void SetTitle(const char*) override {}
  int DoModal() override {
    TbDeviceFinder lFinder;
    TbDeviceFinder::DeviceList lList;
    if (lFinder.Find(mMode, lList, 1000, true, nullptr, nullptr) != TB_RESULT_OK) return 0;
    for (const TbDeviceFinder::DeviceEntry& lEntry : lList) mFound.push_back(lEntry);
    if (mFound.size() != 1) return 0;
    mEntry = mFound.front();
    return TB_CHOOSER_IDOK;
  }
  const TbDeviceFinder::DeviceEntry& GetSelectedEntry() const override { return mEntry; }

 private:
  ULONG mMode;
  std::vector<TbDeviceFinder::DeviceEntry>& mFound;
  TbDeviceFinder::DeviceEntry mEntry;
};

class DriverModeRoadTest : public tbroad::TrabonRoadTest {
 protected:
  void TearDown() override {
    tbkernel::StopDriverServices();
    tbroad::TrabonRoadTest::TearDown();
  }

  // The road's device on loopback gives way to one behind the veth pair, whose PC's end has
  // aPCAddress; Detect searches through the driver of aMode.
  void StartDevice(const std::string& aPCAddress, ULONG aMode) {
    if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
    mUnit->Disconnect();
    mUnit.reset();
    ASSERT_TRUE(mPair.Create(std::string(kDeviceAddress) + "/24", aPCAddress));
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
    TbSetDeviceChooserFactory([this, aMode](void*) -> std::unique_ptr<TbDeviceChooser> {
      return std::make_unique<TbDriverSearchChooser>(aMode, mFound);
    });
  }

  // The installation's binding of a driver to the PC's end.
  void Bind(const char* aService, const char* aValue) {
    HKEY lKey = nullptr;
    const std::string lPath = std::string("System\\CurrentControlSet\\Services\\") + aService + "\\Parameters";
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, lPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &lKey, nullptr),
              ERROR_SUCCESS);
    const std::string& lInterface = mPair.PCLink();
    RegSetValueEx(lKey, aValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(lInterface.c_str()),
                  static_cast<DWORD>(lInterface.size() + 1));
    RegCloseKey(lKey);
  }

  // Detect (found once, through the driver), the camera picked, Apply, five single images.
  void DetectApplyAndGrab(ULONG aMode, const char* aModeText) {
    TbTestApp lApp(mFolder);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbDialogDriver lDevicePage = aSheet.Page();
      ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_DETECT));
      ASSERT_EQ(mFound.size(), 1u) << "the device answers the driver's search once";
      EXPECT_EQ(mFound[0].mAccessMode, aMode);
      EXPECT_EQ(std::string(mFound[0].mAddressIP.c_str_ascii()), std::string("[") + kDeviceAddress + "]");
      EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_NAME), "Line 4");
      EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_INFORMATION), "Vidlet, Camera Link, Base, 32 MB of onboard RAM");
      EXPECT_EQ(lDevicePage.SelectedText(IDC_DEVICE_MODE), aModeText);
      TbUi::Script().OnDialog([](TbDialogDriver& aPicker) {
        EXPECT_TRUE(aPicker.Select(kCameraPickerList, "Jai CV A33CL"));
        EXPECT_TRUE(aPicker.Ok());
      });
      ASSERT_TRUE(lDevicePage.Click(IDC_DEVICE_SELECT_CAMERA));
      EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_CAMERA), "Jai CV A33CL");
      ASSERT_TRUE(lDevicePage.Type(IDC_DEVICE_PACKET_SIZE, "1440"));  // the veth's frames carry 1500 bytes
      ASSERT_TRUE(aSheet.Apply());
      EXPECT_EQ(lDevicePage.Text(IDC_DEVICE_STATUS), "Connected to device...");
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

  NetworkNamespacePair mPair;
  std::vector<TbDeviceFinder::DeviceEntry> mFound;
};

// The PC's own stack is in another subnet: the grabber driver answers for 192.168.2.1 itself.
TEST_F(DriverModeRoadTest, ThroughTheGrabberDriverStartedFromItsBinding) {
  ASSERT_NO_FATAL_FAILURE(StartDevice("192.168.77.1/24", TbDeviceFinder::MODE_DRV));
  if (IsSkipped()) return;
  Bind(TB_GRABNIC_SERVICE_NAME, TB_GRABNIC_BINDING_VALUE);
  // The first listing of the driver's adapters starts it; here from the PC's namespace, where
  // its interface is. Everything after goes through the driver alone.
  bool lListed = false;
  mPair.AsPC([&] {
    TbAdapterID lAdapter;
    lListed = LinkDrv::GetAdapterID(0, false, lAdapter);
  });
  ASSERT_TRUE(lListed);
  ASSERT_TRUE(tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME));
  ASSERT_TRUE(Eventually(GrabNicAdapterLinkUp, "the adapter's link"));
  DetectApplyAndGrab(TbDeviceFinder::MODE_DRV, "UDP over Device Driver");
}

// The PC's stack carries the commands: the program runs in the PC's namespace, where its
// sockets are made.
TEST_F(DriverModeRoadTest, ThroughTheFilterStartedFromItsBinding) {
  ASSERT_NO_FATAL_FAILURE(StartDevice("192.168.2.1/24", TbDeviceFinder::MODE_FILTER));
  if (IsSkipped()) return;
  Bind(TB_FILTER_SERVICE_NAME, TB_FILTER_BINDING_VALUE);
  char lUnit0[32];
  std::snprintf(lUnit0, sizeof(lUnit0), TB_FILTER_USER_NAME_FORMAT, 0);
  // The first open binds it (and is refused: the filter has not yet seen its adapter's
  // addresses); the stack's first exchange with the device shows them.
  const auto lOpens = [&] {
    HANDLE lHandle = CreateFileA(lUnit0, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (lHandle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(lHandle);
    return true;
  };
  mPair.AsPC([&] { lOpens(); });
  ASSERT_TRUE(tbkernel::IsDriverServiceRunning(TB_FILTER_SERVICE_NAME));
  ASSERT_TRUE(mPair.InPC({"ping", "-c", "1", "-W", "5", kDeviceAddress}));
  ASSERT_TRUE(Eventually(lOpens, "the filter to learn its adapter's addresses"));
  mPair.AsPC([&] { DetectApplyAndGrab(TbDeviceFinder::MODE_FILTER, "UDP over Filter Driver"); });
}

}  // namespace

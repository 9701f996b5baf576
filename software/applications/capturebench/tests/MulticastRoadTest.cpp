// Capture Bench with another PC (here a TbDevice of the test) on one multicast device: as a
// slave, Detect finds a device that multicasts, so the page takes the group from the answer and
// this program becomes a slave, and its Acquisition page shows the master's images; as a
// master that does not join, it starts and stops the other PC's stream and opens no display.
#include <memory>
#include <string>
#include <vector>

#include "TbAcquisitionPage.h"
#include "TbBuffer.h"
#include "TbChannel.h"
#include "TbDevice.h"
#include "TbDeviceChooser.h"
#include "TbDisplayEx.h"
#include "TbEngineGrabber.h"
#include "TbPerfMonitor.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonResources.h"
#include "TrabonRoadSupport.h"
#include "TrabonTestSupport.h"

namespace {

// A group of this process's own, so test programs side by side never hear each other.
USHORT TestGroup() { return static_cast<USHORT>(0x8000 | (getpid() & 0x3FFF)); }

std::string GroupText(USHORT aGroup) {
  return "[224.64." + std::to_string(aGroup & 0xFF) + "." + std::to_string(aGroup >> 8) + "]";
}

class MulticastRoadTest : public tbroad::TrabonRoadTest {
 protected:
  void SetUp() override {
    tbroad::TrabonRoadTest::SetUp();
    mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, TestGroup());
    // The finder's answer of a device that multicasts names its group.
    TbDeviceFinder::DeviceEntry lEntry;
    lEntry.mAccessMode = TbDeviceFinder::MODE_UDP;
    lEntry.mAddressIP = TbString(mAddress.c_str());
    lEntry.mAddressMAC = TbString("02-00-00-00-00-47");
    lEntry.mDeviceID = 1;
    lEntry.mModuleID = 1;
    lEntry.mSubID = 0;
    lEntry.mName = TbString("Line 4");
    lEntry.mTransmissionMode = 1;
    lEntry.mMulticastAddress = TbString(GroupText(TestGroup()).c_str());
    TbSetDeviceChooserFactory(
        [lEntry](void*) -> std::unique_ptr<TbDeviceChooser> { return std::make_unique<tbroad::TbFixedChooser>(lEntry); });
    // The other PC: a master that takes no data, so only the slave's images are looked at.
    mMasterEntry.AddDevice();
    mMasterEntry.SetAddress(mAddress.c_str());
    mMasterEntry.SetAccessMode(TbConfig::MODE_UDP);
    mMasterEntry.SetPacketSize(1440);
    mMasterEntry.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
    mMasterEntry.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{1}, false);
    ASSERT_EQ(mMaster.Connect(mMasterEntry, TbDevice::FLAG_MULTICAST_NO_DATA), 0u);
  }
  void TearDown() override {
    mMaster.Disconnect();
    tbroad::TrabonRoadTest::TearDown();
  }

  TbConfig mMasterEntry;
  TbDevice mMaster;
};

TEST_F(MulticastRoadTest, ASlaveShowsTheMastersStream) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    // Detect took the device's group and made this program a slave.
    ULONG lMaster = 1;
    lApp.GetConfig().GetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, lMaster);
    EXPECT_EQ(lMaster, 0u);
    TbString lGroup;
    lApp.GetConfig().GetParameter(ULONG{TbConfig::ID_MULTICAST_ADDRESS}, lGroup);
    EXPECT_EQ(std::string(lGroup.c_str_ascii()), GroupText(TestGroup()));
    EXPECT_FALSE(lApp.mMulticastNoData);

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Continuous"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    EXPECT_TRUE(lApp.GetDisplay().IsDisplaying(0));
    // The slave's start left the device alone: the master starts the stream.
    EXPECT_EQ(mUnit->GetGrabber().GetTriggerWord(), 0u);
    ASSERT_EQ(mMaster.Trigger(TbChannel(0), TbEngineGrabber::TRIGGER_CONTINUOUS), 0u);
    WaitForImages(lApp, 30);
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    EXPECT_NE(lPage.Text(IDC_ACQ_GRABBING_RATE), "0.00 fps, average 0.00 fps");
    EXPECT_EQ(lPage.Text(IDC_ACQ_LAST_ERROR).rfind("No errors.", 0), 0u) << lPage.Text(IDC_ACQ_LAST_ERROR);
    // The slave's stop is its own: the master's stream goes on.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_STOP));
    EXPECT_FALSE(lApp.GetGrabber()->IsGrabbing(TbChannel(0)));
    EXPECT_EQ(mUnit->GetGrabber().GetTriggerWord(), TbEngineGrabber::TRIGGER_CONTINUOUS);
    ASSERT_EQ(mMaster.Trigger(TbChannel(0), 0), 0u);
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

// Capture Bench as the master that takes no data; the test's slave receives what it starts.
TEST_F(MulticastRoadTest, ANoDataMasterStartsTheSlavesStreamAndOpensNoDisplay) {
  mMaster.Disconnect();
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    TbDialogDriver lPage = aSheet.Page();
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Select(IDC_MT_MODE, "Multicast"));
      EXPECT_TRUE(aDialog.SetAddress(IDC_MT_GROUP, 224, 64, TestGroup() & 0xFF, TestGroup() >> 8));
      // Detect made it a slave of the device that multicasts: the user makes it the master.
      EXPECT_FALSE(aDialog.IsChecked(IDC_MT_MASTER));
      EXPECT_TRUE(aDialog.Click(IDC_MT_MASTER));
      EXPECT_TRUE(aDialog.Click(IDC_MT_NO_JOIN));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_MULTI_TARGET));
    ASSERT_TRUE(aSheet.Apply());
    ASSERT_EQ(lPage.Text(IDC_DEVICE_STATUS), "Connected to device...");
    EXPECT_TRUE(lApp.mMulticastNoData);

    // The other PC, a slave, queues its receives.
    TbConfig lEntry;
    lEntry.AddDevice();
    lEntry.SetAddress(mAddress.c_str());
    lEntry.SetAccessMode(TbConfig::MODE_UDP);
    lEntry.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
    lEntry.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{0}, false);
    TbDevice lSlave;
    ASSERT_EQ(lSlave.Connect(lEntry, 0), 0u);
    constexpr ULONG lSize = 4 * 1024 * 1024;  // beyond the camera's image
    std::vector<std::vector<UCHAR>> lMemory(4, std::vector<UCHAR>(lSize));
    std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
    for (ULONG i = 0; i < lMemory.size(); ++i) {
      lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory[i].data(), lSize, i));
      ASSERT_EQ(lSlave.Grab(TbChannel(0), *lBuffers[i], TbBuffer::FLAG_NO_WAIT), 0u);
    }

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lAcquisition = aSheet.Page();
    ASSERT_TRUE(lAcquisition.Select(IDC_ACQ_MODE, "Grab - Continuous"));
    ASSERT_TRUE(lAcquisition.Click(IDC_ACQ_START));
    EXPECT_FALSE(lApp.GetDisplay().IsOpened());
    for (auto& lBuffer : lBuffers) EXPECT_EQ(lBuffer->GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
    ASSERT_TRUE(lAcquisition.Click(IDC_ACQ_STOP));
    // Two round trips of the slave's: the device's one thread has taken the stop meanwhile.
    ULONG lValue = 0;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(lSlave.ReadRegisters(TbDevice::REGISTER_PACKET_SIZE, &lValue, 1), 0u);
    EXPECT_EQ(mUnit->GetGrabber().GetTriggerWord(), 0u);
    EXPECT_FALSE(lApp.GetDisplay().IsOpened());
    lSlave.Disconnect();
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

}  // namespace

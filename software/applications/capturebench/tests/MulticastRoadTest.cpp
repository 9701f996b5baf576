// Capture Bench as a multicast slave: another PC (here a TbDevice of the test) holds the device
// as its master and streams to the group; Detect finds a device that multicasts, so the page
// takes the group from the answer and this program becomes a slave, and its Acquisition page
// shows the master's images.
#include <string>

#include "TbAcquisitionPage.h"
#include "TbBuffer.h"
#include "TbChannel.h"
#include "TbDevice.h"
#include "TbDeviceChooser.h"
#include "TbDisplayEx.h"
#include "TbEngineGrabber.h"
#include "TbPerfMonitor.h"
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

}  // namespace

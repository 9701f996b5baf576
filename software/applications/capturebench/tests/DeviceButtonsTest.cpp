// The dialogs behind the Device page's buttons and the Acquisition page's "Signals...", opened
// by control ID on a page connected to the device stand-in: each shows the page's values, hands
// the answer back on OK and leaves the page alone on Cancel.
#include <string>

#include "TbAcquisitionPage.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbDeviceDlg.h"
#include "TbSignalDialog.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonResources.h"
#include "TrabonRoadSupport.h"
#include "TrabonTestSupport.h"

namespace {

class DeviceButtonsTest : public tbroad::TrabonRoadTest {
 protected:
  static TbDeviceDlg& DevicePage(TbApp& aApp) { return *static_cast<TbDeviceDlg*>(aApp.mPropertySheet.GetPage(0)); }
};

TEST_F(DeviceButtonsTest, MultiTargetFlagsAndPortsShowThePageValuesAndTakeTheAnswerOnOk) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    TbDialogDriver lPage = aSheet.Page();

    // Heartbeat / Multi-target: the entry's unicast mode in, multicast with a group out.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Hearbeat & Multi-target");
      EXPECT_EQ(aDialog.SelectedText(IDC_MT_MODE), "Unicast");
      EXPECT_FALSE(aDialog.IsChecked(IDC_MT_HEARTBEAT));
      EXPECT_TRUE(aDialog.Select(IDC_MT_MODE, "Multicast"));
      EXPECT_TRUE(aDialog.SetAddress(IDC_MT_GROUP, 224, 64, 30, 7));
      EXPECT_TRUE(aDialog.Click(IDC_MT_HEARTBEAT));
      EXPECT_TRUE(aDialog.Type(IDC_MT_INTERVAL, "250"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_MULTI_TARGET));
    // Cancel keeps what OK took; the second opening shows it.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.SelectedText(IDC_MT_MODE), "Multicast");
      EXPECT_EQ(aDialog.Text(IDC_MT_GROUP), "224.64.30.7");
      EXPECT_TRUE(aDialog.IsChecked(IDC_MT_HEARTBEAT));
      EXPECT_EQ(aDialog.Text(IDC_MT_INTERVAL), "250");
      EXPECT_TRUE(aDialog.Select(IDC_MT_MODE, "Round Robin"));
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_MULTI_TARGET));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.SelectedText(IDC_MT_MODE), "Multicast");
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_MULTI_TARGET));

    // Connection Flags: the reconnection default in, cleared out.
    TbDeviceDlg& lDevice = DevicePage(lApp);
    EXPECT_EQ(lDevice.GetConnectionFlags(lApp.GetConfig()) & TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR, 0u);
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Connection Flags");
      EXPECT_TRUE(aDialog.IsChecked(IDC_FLAGS_RECONNECT));
      EXPECT_FALSE(aDialog.IsChecked(IDC_FLAGS_SET_IP));
      EXPECT_TRUE(aDialog.Click(IDC_FLAGS_RECONNECT));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_CONNECTION_FLAGS));
    EXPECT_NE(lDevice.GetConnectionFlags(lApp.GetConfig()) & TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR, 0u);

    // Ports, there in the stack mode: a reserved port refused, then one taken.
    ASSERT_EQ(lPage.SelectedText(IDC_DEVICE_MODE), "UDP over Windows Stack");
    ASSERT_TRUE(lPage.IsEnabled(IDC_DEVICE_PORTS));
    TbUi::Script().OnDialog([this](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Text(IDC_PORT_DATA), "0");
      EXPECT_TRUE(aDialog.Type(IDC_PORT_DATA, "1023"));
      aDialog.Ok();
      EXPECT_FALSE(aDialog.HasEnded());
      EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Value must not be between 1 and 1023"}));
      EXPECT_TRUE(aDialog.Type(IDC_PORT_DATA, "40000"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_PORTS));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Text(IDC_PORT_DATA), "40000");
      EXPECT_EQ(aDialog.Text(IDC_PORT_COMMAND), "0");
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_PORTS));
    aSheet.Cancel();
  });
  lApp.InitInstance();
}

TEST_F(DeviceButtonsTest, TheCalculatorFillsTheTimeoutsAndTheSerialLinkToggles) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    TbDialogDriver lPage = aSheet.Page();
    const std::string lPacketSize = lPage.Text(IDC_DEVICE_PACKET_SIZE);
    const std::string lRequest = lPage.Text(IDC_DEVICE_REQUEST_TIMEOUT);
    ASSERT_EQ(lRequest, "1000");

    // The calculator starts from the page's packet size, request time-out and link.
    std::string lProposed;
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Timeout Calculator");
      EXPECT_EQ(aDialog.Text(IDC_CALC_PACKET_SIZE), lPacketSize);
      EXPECT_EQ(aDialog.Text(IDC_CALC_MAXIMUM), lRequest);
      EXPECT_EQ(aDialog.SelectedText(IDC_CALC_LINK), "Fast Ethernet (10 MB/s)");
      EXPECT_TRUE(aDialog.Type(IDC_CALC_IMAGE_SIZE, "1048576"));
      lProposed = aDialog.Text(IDC_CALC_PACKET_TIMEOUT);
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_CALCULATE_TIMEOUTS));
    // 1 MiB over 10 MB/s takes 104.9 ms of the 1000.
    EXPECT_EQ(lPage.Text(IDC_DEVICE_FIRST_PACKET_TIMEOUT), "895");
    ASSERT_FALSE(lProposed.empty());
    EXPECT_EQ(lPage.Text(IDC_DEVICE_PACKET_TIMEOUT), lProposed);
    EXPECT_EQ(lPage.Text(IDC_DEVICE_REQUEST_TIMEOUT), "1000");
    // Cancel leaves the edits.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Type(IDC_CALC_IMAGE_SIZE, "64"));
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_CALCULATE_TIMEOUTS));
    EXPECT_EQ(lPage.Text(IDC_DEVICE_FIRST_PACKET_TIMEOUT), "895");

    // The serial link: the line settings, then the path shown; the caption follows.
    ASSERT_TRUE(lPage.IsEnabled(IDC_DEVICE_SERIAL_LINK));
    EXPECT_EQ(lPage.Text(IDC_DEVICE_SERIAL_LINK), "Enable Serial Port Link...");
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Select(IDC_SERIAL_BAUD, "115200"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_SERIAL_LINK));
    const std::vector<std::string> lTexts = MessageBoxTexts();
    ASSERT_EQ(lTexts.size(), 1u);
    EXPECT_EQ(lTexts[0].rfind("The device's serial port is linked to /", 0), 0u) << lTexts[0];
    EXPECT_TRUE(lApp.GetDevice().IsSystemSerialPortEnabled());
    EXPECT_EQ(lPage.Text(IDC_DEVICE_SERIAL_LINK), "Disable Serial Port Link");
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_SERIAL_LINK));
    EXPECT_FALSE(lApp.GetDevice().IsSystemSerialPortEnabled());
    EXPECT_EQ(lPage.Text(IDC_DEVICE_SERIAL_LINK), "Enable Serial Port Link...");
    aSheet.Cancel();
  });
  lApp.InitInstance();
}

TEST_F(DeviceButtonsTest, SignalsOpensOnePulseGeneratorDialogAndItsCloseEnablesTheButtonAgain) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    ASSERT_TRUE(lPage.IsEnabled(IDC_ACQ_SIGNALS)) << "the device has pulse generators";
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SIGNALS));
    ASSERT_NE(lAcquisition.GetSignalDialog(), nullptr);
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_SIGNALS)) << "one dialog at a time";
    {
      TbDialogDriver lDialog(*lAcquisition.GetSignalDialog());
      EXPECT_EQ(lDialog.Caption(), "Pulse Generators");
      EXPECT_EQ(lDialog.Items(IDC_SIGNAL_GENERATOR).size(), 4u);
      ASSERT_TRUE(lDialog.Close());
    }
    EXPECT_EQ(lAcquisition.GetSignalDialog(), nullptr);
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SIGNALS));

    // Escape and Enter end the dialog as its close box does: the button comes back each time.
    for (const int lKey : {VK_ESCAPE, VK_RETURN}) {
      ASSERT_TRUE(lPage.Click(IDC_ACQ_SIGNALS));
      ASSERT_NE(lAcquisition.GetSignalDialog(), nullptr);
      {
        TbDialogDriver lDialog(*lAcquisition.GetSignalDialog());
        ASSERT_TRUE(lDialog.Key(IDC_SIGNAL_GENERATOR, lKey));
      }
      lPage.Pump();
      EXPECT_EQ(lAcquisition.GetSignalDialog(), nullptr) << lKey;
      EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SIGNALS)) << lKey;
    }

    // A dialog still open when the sheet closes goes with the page.
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SIGNALS));
    ASSERT_NE(lAcquisition.GetSignalDialog(), nullptr);
    aSheet.Cancel();
  });
  lApp.InitInstance();
}

// "Signals..." waits only for an open dialog: a device that offers no pulse generator (here the
// grabber lost its device) opens the dialog with an empty list.
TEST_F(DeviceButtonsTest, SignalsOpensEvenWithoutPulseGeneratorsAndTheListIsEmpty) {
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_EQ(lApp.GetGrabber()->Disconnect(), 0u);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    TbAcquisitionPage& lAcquisition = AcquisitionPage(lApp);
    ASSERT_TRUE(lPage.IsEnabled(IDC_ACQ_SIGNALS));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_SIGNALS));
    ASSERT_NE(lAcquisition.GetSignalDialog(), nullptr);
    EXPECT_FALSE(lPage.IsEnabled(IDC_ACQ_SIGNALS));
    {
      TbDialogDriver lDialog(*lAcquisition.GetSignalDialog());
      EXPECT_TRUE(lDialog.Items(IDC_SIGNAL_GENERATOR).empty());
      ASSERT_TRUE(lDialog.Close());
    }
    EXPECT_TRUE(lPage.IsEnabled(IDC_ACQ_SIGNALS));
    aSheet.Cancel();
  });
  lApp.InitInstance();
}

// Detect fills the MAC fields only from an answer that reads as a MAC address; any other text
// leaves what the fields hold.
TEST_F(DeviceButtonsTest, DetectLeavesTheMacFieldsWhenTheAnswerHoldsNoMacAddress) {
  static const int kFields[6] = {IDC_DEVICE_MAC_0, IDC_DEVICE_MAC_1, IDC_DEVICE_MAC_2,
                                 IDC_DEVICE_MAC_3, IDC_DEVICE_MAC_4, IDC_DEVICE_MAC_5};
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Click(IDC_DEVICE_DETECT));
    std::vector<std::string> lShown;
    for (int lId : kFields) lShown.push_back(lPage.Text(lId));
    EXPECT_EQ(lShown, (std::vector<std::string>{"02", "00", "00", "00", "00", "47"}));
    for (const char* lText : {"", "none", "02:00:00"}) {
      TbDeviceFinder::DeviceEntry lEntry;
      lEntry.mAccessMode = TbDeviceFinder::MODE_UDP;
      lEntry.mAddressIP = TbString(mAddress.c_str());
      lEntry.mAddressMAC = TbString(lText);
      lEntry.mDeviceID = 1;
      lEntry.mModuleID = 1;
      lEntry.mName = TbString("Line 4");
      TbSetDeviceChooserFactory([lEntry](void*) -> std::unique_ptr<TbDeviceChooser> {
        return std::make_unique<tbroad::TbFixedChooser>(lEntry);
      });
      ASSERT_TRUE(lPage.Click(IDC_DEVICE_DETECT));
      std::vector<std::string> lAfter;
      for (int lId : kFields) lAfter.push_back(lPage.Text(lId));
      EXPECT_EQ(lAfter, lShown) << "'" << lText << "'";
    }
    aSheet.Cancel();
  });
  lApp.InitInstance();
}

}  // namespace

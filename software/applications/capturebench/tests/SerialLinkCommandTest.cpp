// The Device page's serial link button: the line settings picked reach the link, its path is
// shown, the caption follows, and a second press ends the link.
#include <sys/stat.h>

#include "TbConfig.h"
#include "TbDevice.h"
#include "TbSerialLink.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

namespace {

// Connects a TbDevice to a simulated unit and takes the serial link button through a cancelled
// dialog, an accepted one and the switch-off. TbToggleSerialLink takes the present caption and
// returns the next one, so the test compares that result with the device's own state and with the
// link's path in the file system. A dialog script has to be queued before a call that opens the
// dialog.
class SerialLinkCommandTest : public TrabonTest {};

TEST_F(SerialLinkCommandTest, EnableShowsTheTerminalAndDisableEndsIt) {
  // Declared first, so real time holds until the unit, the peer and the device have been
  // destroyed.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(79);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  tbhardware::VidletEchoPeer lEcho;
  lUnit.GetSerialBridge().SetPeer(1, &lEcho);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  lConfig.SetAnswerTimeout(1000);
  TbDevice lDevice;
  ASSERT_EQ(lDevice.Connect(lConfig, TbDevice::FLAG_COMMAND_ONLY), 0u);

  // Cancel changes nothing.
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Cancel(); });
  EXPECT_EQ(TbToggleSerialLink(lDevice, "Enable Serial Port Link..."), "Enable Serial Port Link...");
  EXPECT_FALSE(lDevice.IsSystemSerialPortEnabled());

  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_BAUD, "115200"));
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_SYSTEM_PORT, "COM 3"));
    aDialog.Ok();
  });
  EXPECT_EQ(TbToggleSerialLink(lDevice, "Enable Serial Port Link..."), "Disable Serial Port Link");
  ASSERT_TRUE(lDevice.IsSystemSerialPortEnabled());
  // Copied while the link is up, because the path is needed again after the link ends, to show
  // that nothing is left there.
  const std::string lPath = lDevice.GetSystemSerialPortPath().c_str_ascii();
  EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"The device's serial port is linked to " + lPath}));
  struct stat lInfo{};
  EXPECT_EQ(::stat(lPath.c_str(), &lInfo), 0);

  // No script is queued here, as ending the link asks for no settings.
  EXPECT_EQ(TbToggleSerialLink(lDevice, "Disable Serial Port Link"), "Enable Serial Port Link...");
  EXPECT_FALSE(lDevice.IsSystemSerialPortEnabled());
  EXPECT_NE(::stat(lPath.c_str(), &lInfo), 0);
  lDevice.Disconnect();
  lUnit.Disconnect();
}

}  // namespace

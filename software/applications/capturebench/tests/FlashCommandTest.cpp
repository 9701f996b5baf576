// Device > "Save device configuration to flash...": the save form's choices reach the device's
// flash, an unticked address or name stored as none.
#include "TbConnectionDialogs.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"

namespace {

// Nothing is added to the base fixture. The device, the app and the scripted dialogs are all local
// to the test, so the scopes inside it decide what goes first.
class FlashCommandTest : public TrabonTest {};

// Three saves run in one session: the form as it opens plus the state box, the form with address
// and name unticked, and a cancelled form. The flash is read back on the device's side, so a
// success message alone doesn't pass.
TEST_F(FlashCommandTest, TheSaveFormsChoicesReachTheDevice) {
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(77);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  {
    TbTestApp lApp(mFolder);
    lApp.GetConfig().AddDevice();
    lApp.GetConfig().SetName("Line 3");
    lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
    lApp.GetConfig().SetAnswerTimeout(1000);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_EQ(lApp.GetGrabber()->Connect(lApp.GetConfig(), 0), 0u);
      // What the Device page said about the entry before is not the command's.
      TbUi::TakePrompts();
      // The form's script is queued before the command is sent, because SendMessage returns only
      // when the command has been handled and the form has closed.
      TbUi::Script().OnDialog([](TbDialogDriver& aForm) {
        EXPECT_EQ(aForm.Caption(), "Save device configuration to flash");
        EXPECT_TRUE(aForm.IsChecked(IDC_FLASH_IP));
        EXPECT_TRUE(aForm.IsChecked(IDC_FLASH_NAME));
        EXPECT_TRUE(aForm.IsChecked(IDC_FLASH_CONFIGURATION));
        EXPECT_FALSE(aForm.IsChecked(IDC_FLASH_STATE));
        // The box starts unticked, so one click ticks it and mState is stored as 1. The other
        // three boxes start ticked and need no click.
        EXPECT_TRUE(aForm.Click(IDC_FLASH_STATE));
        aForm.Ok();
      });
      ::SendMessage(aSheet.Window(), WM_COMMAND, ID_DEVICE_SAVE_TO_FLASH, 0);
      EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Device configuration was saved successfully!"}));
      tbprotocol::FlashSave lFlash = lUnit.GetFlash();
      EXPECT_EQ(lFlash.mAddress, lSettings.mAddress);
      EXPECT_STREQ(lFlash.mName, "Line 3");
      EXPECT_EQ(lFlash.mConfiguration, 1u);
      EXPECT_EQ(lFlash.mState, 1u);

      TbUi::Script().OnDialog([](TbDialogDriver& aForm) {
        // These boxes open ticked, so a click clears them. The address is then stored as 0 and the
        // name as an empty string.
        EXPECT_TRUE(aForm.Click(IDC_FLASH_IP));
        EXPECT_TRUE(aForm.Click(IDC_FLASH_NAME));
        aForm.Ok();
      });
      ::SendMessage(aSheet.Window(), WM_COMMAND, ID_DEVICE_SAVE_TO_FLASH, 0);
      EXPECT_EQ(MessageBoxTexts().size(), 1u);
      // lFlash is a copy taken after the first save, so it is fetched again to see the second one.
      lFlash = lUnit.GetFlash();
      EXPECT_EQ(lFlash.mAddress, 0u);
      EXPECT_STREQ(lFlash.mName, "");
      // This form's state box was left alone and 0 was stored, so the tick from the first save
      // does not carry over.
      EXPECT_EQ(lFlash.mState, 0u);

      // Cancel saves nothing.
      TbUi::Script().OnDialog([](TbDialogDriver& aForm) { aForm.Cancel(); });
      ::SendMessage(aSheet.Window(), WM_COMMAND, ID_DEVICE_SAVE_TO_FLASH, 0);
      EXPECT_TRUE(MessageBoxTexts().empty());
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
  }
  // The app's scope has closed by now, so its grabber is gone before the device disconnects.
  lUnit.Disconnect();
}

}  // namespace

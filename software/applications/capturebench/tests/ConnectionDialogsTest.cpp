// The Device page's small dialogs: group address and heartbeat, the PC's ports, the serial
// link's line settings, connection flags and the flash forms.
#include "TbConfig.h"
#include "TbConnectionDialogs.h"
#include "TbMultiTargetDialog.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

class ConnectionDialogsTest : public TrabonTest {};

// A plain TEST is enough, as parsing and formatting are static and need no dialog or application.
TEST(GroupAddressTest, OnlyFourNumbersInBracketsAreAnAddress) {
  // Filled with known values so that a partial write would show. "[239.1.20]" begins with three
  // good numbers; a parser that stored them as it read would leave 239 in the first place instead
  // of 1.
  BYTE lGroup[4] = {1, 2, 3, 4};
  for (const char* lBad : {"239.1.20.3", "[239.1.20]", "[239.1.20.3", "[256.1.20.3]", "[a.b.c.d]", ""}) {
    EXPECT_FALSE(TbMultiTargetDialog::ParseGroupAddress(lBad, lGroup)) << lBad;
  }
  EXPECT_EQ(lGroup[0], 1) << "a refused text changes nothing";
  ASSERT_TRUE(TbMultiTargetDialog::ParseGroupAddress("[239.1.20.3]", lGroup));
  EXPECT_EQ(TbMultiTargetDialog::FormatGroupAddress(lGroup), "[239.1.20.3]");
}

TEST_F(ConnectionDialogsTest, AMulticastGroupKeepsItsFirstNumbersAt224And64) {
  TbMultiTargetDialog lDialog;
  lDialog.mTransmissionMode = TbMultiTargetDialog::MODE_MULTICAST;
  lDialog.mExpiration = 2000;
  lDialog.mInterval = 500;
  ASSERT_TRUE(TbMultiTargetDialog::ParseGroupAddress("[239.1.20.3]", lDialog.mGroup));
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Hearbeat & Multi-target");
    EXPECT_EQ(aDialog.Text(IDC_MT_GROUP), "224.64.20.3");
    EXPECT_TRUE(aDialog.IsEnabled(IDC_MT_GROUP));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_MT_NO_JOIN)) << "multicast and master";
    // The no-join box needs multicast and master together. The first click clears master and
    // disables it, and the second click restores master before the group is edited.
    EXPECT_TRUE(aDialog.Click(IDC_MT_MASTER));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_MT_NO_JOIN));
    EXPECT_TRUE(aDialog.Click(IDC_MT_MASTER));
    EXPECT_TRUE(aDialog.SetAddress(IDC_MT_GROUP, 224, 64, 30, 7));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(TbMultiTargetDialog::FormatGroupAddress(lDialog.mGroup), "[224.64.30.7]");
}

TEST_F(ConnectionDialogsTest, AUnicastEntryKeepsTheDefaultGroupAndTheHeartbeatFollowsItsBox) {
  TbMultiTargetDialog lDialog;
  lDialog.mTransmissionMode = 0;
  lDialog.mExpiration = 2000;
  lDialog.mInterval = 500;
  TbUi::Script().OnDialog([this](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Text(IDC_MT_GROUP), "224.64.16.1");
    EXPECT_FALSE(aDialog.IsEnabled(IDC_MT_GROUP));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_MT_NO_JOIN));
    // The heartbeat box starts off, so both fields and their labels are disabled until it is
    // clicked.
    for (int lId : {IDC_MT_EXPIRATION, IDC_MT_EXPIRATION_LABEL, IDC_MT_INTERVAL, IDC_MT_INTERVAL_LABEL}) {
      EXPECT_FALSE(aDialog.IsEnabled(lId)) << lId;
    }
    EXPECT_TRUE(aDialog.Click(IDC_MT_HEARTBEAT));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_MT_EXPIRATION));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_MT_INTERVAL_LABEL));
    // An expiration below 2 ms is refused by the range check.
    EXPECT_TRUE(aDialog.Type(IDC_MT_EXPIRATION, "1"));
    aDialog.Ok();
    // A refused OK leaves the dialog open with the entry still editable, so the same run can
    // correct the value to 3000 and finish.
    EXPECT_FALSE(aDialog.HasEnded());
    EXPECT_EQ(MessageBoxTexts().size(), 1u);
    EXPECT_TRUE(aDialog.Type(IDC_MT_EXPIRATION, "3000"));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(TbMultiTargetDialog::FormatGroupAddress(lDialog.mGroup), "[224.64.16.1]");
  EXPECT_EQ(lDialog.mHeartbeat, 1);
  EXPECT_EQ(lDialog.mExpiration, 3000u);
}

// The Device page's side: a multicast entry must hold a readable group to open the dialog, and
// OK stores the dialog's group in every mode (Apply writes it into the entry, before it finds
// that no camera is chosen).
TEST_F(ConnectionDialogsTest, TheDevicePageOpensTheGroupOnlyWhenItReadsAndStoresItInEveryMode) {
  WriteSetting("ShowOotionsOnStartup", 0);
  struct Case {
    const char* mName;
    ULONG mMode;
    const char* mGroup;
    const char* mShown;  // null: the dialog does not open
    // What the entry holds after Apply. When the dialog does not open, this is the unreadable text
    // unchanged.
    const char* mStored;
  };
  const Case kCases[] = {
      {"multicast", 1, "[239.1.20.3]", "224.64.20.3", "[224.64.20.3]"},
      {"multicast, group not four numbers", 1, "239.1.20.3", nullptr, "239.1.20.3"},
      {"unicast", 0, "", "224.64.16.1", "[224.64.16.1]"},
      {"round robin", 3, "[239.1.20.3]", "224.64.16.1", "[224.64.16.1]"},
  };
  for (const Case& lCase : kCases) {
    TbTestApp lApp(mFolder);
    TbConfig& lConfig = lApp.GetConfig();
    ASSERT_EQ(lConfig.AddDevice(), 0u);
    lConfig.SetName("Line 4");
    lConfig.SetAddress("[127.0.0.9]");
    // The entry is complete before InitInstance, so the Device page already works on this mode and
    // group when the script starts.
    lConfig.SetParameter(TbConfig::ID_TRANSMISSION_MODE, lCase.mMode, false);
    lConfig.SetParameter(TbConfig::ID_MULTICAST_ADDRESS, TbString(lCase.mGroup), false);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      // Discards the prompts from start, so the counts below cover only what the click opens.
      TbUi::TakePrompts();
      // The inner script is registered only when a dialog is expected; otherwise it would wait
      // unused for some later dialog.
      if (lCase.mShown != nullptr) {
        TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
          EXPECT_EQ(aDialog.Text(IDC_MT_GROUP), lCase.mShown) << lCase.mName;
          aDialog.Ok();
        });
      }
      ASSERT_TRUE(aSheet.Page().Click(IDC_DEVICE_MULTI_TARGET));
      int lDialogs = 0;
      std::vector<std::string> lMessages;
      // Counting the dialogs is needed because the checks in the inner script simply do not run if
      // the dialog never opens. The loop also separates the message boxes, which must be empty
      // when the group could be read.
      for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
        if (lPrompt.mKind == TbPromptKind::Dialog) ++lDialogs;
        if (lPrompt.mKind == TbPromptKind::MessageBox) lMessages.push_back(lPrompt.mText);
      }
      EXPECT_EQ(lDialogs, lCase.mShown != nullptr ? 1 : 0) << lCase.mName;
      EXPECT_EQ(lMessages, lCase.mShown != nullptr
                                       ? std::vector<std::string>{}
                                       : std::vector<std::string>{"Invalid multicasting address in TbConfig"})
          << lCase.mName;
      // Apply moves the group into the entry, so it has to come before the exit for the stored
      // value to be checked afterwards.
      aSheet.Apply();
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
    TbString lStored;
    lConfig.GetParameter(TbConfig::ID_MULTICAST_ADDRESS, lStored);
    EXPECT_EQ(std::string(lStored.c_str_ascii()), lCase.mStored) << lCase.mName;
  }
}

TEST_F(ConnectionDialogsTest, PortsInTheReservedRangeAreRefused) {
  struct Case {
    const char* mText;
    bool mAccepted;
    bool mOwnMessage;  // the reserved range's message, else the range check's
  };
  // Values on both sides of each limit: 0 is accepted, 1 and 1023 are the ends of the refused
  // range, 1024 is accepted again, and 65536 is one more than a 16-bit port can hold.
  const Case lCases[] = {{"0", true, false},     {"1", false, true},      {"1023", false, true},
                         {"1024", true, false},  {"65535", true, false},  {"65536", false, false}};
  for (const Case& lCase : lCases) {
    // Each box is tried alone in a new dialog, while the other two keep the values they open with,
    // so a refusal can only come from the box under test.
    for (int lId : {IDC_PORT_COMMAND, IDC_PORT_DATA, IDC_PORT_INTERRUPT}) {
      TbStackPortsDialog lDialog(nullptr);
      TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
        EXPECT_TRUE(aDialog.Type(lId, lCase.mText));
        aDialog.Ok();
        EXPECT_EQ(aDialog.HasEnded(), lCase.mAccepted) << lCase.mText << " in " << lId;
        const std::vector<std::string> lTexts = MessageBoxTexts();
        if (!lCase.mAccepted) {
          ASSERT_EQ(lTexts.size(), 1u);
          if (lCase.mOwnMessage) {
            EXPECT_EQ(lTexts[0], "Value must not be between 1 and 1023");
          }
          // The focus moves to the refused box, which tells the user which of the three ports is
          // wrong. Cancel then closes the dialog that OK left open, and DoModal returns IDCANCEL.
          EXPECT_EQ(aDialog.FocusId(), lId);
          aDialog.Cancel();
        }
      });
      EXPECT_EQ(lDialog.DoModal(), lCase.mAccepted ? IDOK : IDCANCEL);
      if (lCase.mAccepted) {
        // Picks the member that belongs to the box typed into. Accepting a port is not enough; it
        // must also arrive in the right one.
        const ULONG lPort = lId == IDC_PORT_COMMAND ? lDialog.mCommandPort
                            : lId == IDC_PORT_DATA  ? lDialog.mDataPort
                                                    : lDialog.mInterruptPort;
        EXPECT_EQ(std::to_string(lPort), lCase.mText);
      }
    }
  }
}

TEST_F(ConnectionDialogsTest, SerialSettingsGiveTheLineText) {
  TbSerialConfigDialog lDefaults;
  // The text is data bits, parity letter and stop bits, then a dash and the baud rate.
  EXPECT_EQ(lDefaults.GetLineSettings(), "8N1-9600");
  EXPECT_EQ(lDefaults.GetSystemPort(), 1);
  TbSerialConfigDialog lDialog;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_DATA_BITS, "8"));
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_PARITY, "Even"));
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_STOP_BITS, "2"));
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_BAUD, "115200"));
    EXPECT_TRUE(aDialog.Select(IDC_SERIAL_SYSTEM_PORT, "COM 3"));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.GetLineSettings(), "8E2-115200");
  EXPECT_EQ(lDialog.GetSystemPort(), 3);
  // Odd parity, 7 bits; an index outside the list gives 9600.
  lDialog.mDataBits = 0;
  lDialog.mParity = 1;
  lDialog.mStopBits = 0;
  lDialog.mBaudRate = 9;
  EXPECT_EQ(lDialog.GetLineSettings(), "7O1-9600");
}

TEST_F(ConnectionDialogsTest, FlagsAndFlashFormsTakeTheirBoxes) {
  TbConnectionFlags lFlags(nullptr);
  // Set before DoModal so that the box opens checked. The script does not touch it, and OK must
  // hand it back as 1 beside the newly set IP flag.
  lFlags.mAutomaticReconnection = 1;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Connection Flags");
    EXPECT_TRUE(aDialog.IsChecked(IDC_FLAGS_RECONNECT));
    EXPECT_TRUE(aDialog.Click(IDC_FLAGS_SET_IP));
    aDialog.Ok();
  });
  ASSERT_EQ(lFlags.DoModal(), IDOK);
  EXPECT_EQ(lFlags.mSetIPOnConnect, 1);
  EXPECT_EQ(lFlags.mAutomaticReconnection, 1);

  FlashConfigDialog lSave(true, nullptr);
  // The flags are 0 or 1, so a sum of 0 shows that all four start cleared.
  EXPECT_EQ(lSave.mIPAddress + lSave.mName + lSave.mConfiguration + lSave.mState, 0);
  lSave.mIPAddress = lSave.mName = lSave.mConfiguration = 1;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Save device configuration to flash");
    EXPECT_EQ(aDialog.Text(IDC_FLASH_STATE), "Save state to flash.");
    EXPECT_TRUE(aDialog.IsChecked(IDC_FLASH_CONFIGURATION));
    // The box opened checked, so one click clears it: mName goes from 1 to 0 while mIPAddress
    // keeps its 1.
    EXPECT_TRUE(aDialog.Click(IDC_FLASH_NAME));
    aDialog.Ok();
  });
  ASSERT_EQ(lSave.DoModal(), IDOK);
  EXPECT_EQ(lSave.mName, 0);
  EXPECT_EQ(lSave.mIPAddress, 1);

  // The same dialog class serves both directions; false switches the caption and the box texts
  // from saving to loading.
  FlashConfigDialog lLoad(false, nullptr);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Load device configuration from flash");
    EXPECT_EQ(aDialog.Text(IDC_FLASH_IP), "Load IP Address from flash.");
    aDialog.Cancel();
  });
  EXPECT_EQ(lLoad.DoModal(), IDCANCEL);
}

}  // namespace

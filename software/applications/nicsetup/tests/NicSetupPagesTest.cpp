#include <algorithm>
#include <filesystem>

#include "MfcDriver.h"
#include "MfcWindowState.h"
#include "NicSetupFixture.h"
#include "NicSetupPages.h"
#include "Win32Files.h"

namespace {

// Row y in the list's client area: below the header, in the middle of the row.
CPoint RowPoint(int aRow) { return CPoint(20, CListCtrl::kHeaderHeight + aRow * CListCtrl::kRowHeight + 8); }

std::vector<TbMenuEntry> LastMenu() {
  std::vector<TbMenuEntry> lMenu;
  for (const TbPrompt& lPrompt : TbUi::Prompts()) {
    if (lPrompt.mKind == TbPromptKind::Menu) lMenu = lPrompt.mMenu;
  }
  return lMenu;
}

std::vector<int> SelectedRows(const TbDialogDriver& aPage) {
  std::vector<int> lRows;
  HWND lList = aPage.Item(IDC_ITEM_LIST);
  for (std::size_t i = 0; lList != nullptr && i < lList->mRows.size(); ++i) {
    if ((lList->mRows[i].mState & LVIS_SELECTED) != 0) lRows.push_back(static_cast<int>(i));
  }
  return lRows;
}

int MenuCount() {
  int lCount = 0;
  for (const TbPrompt& lPrompt : TbUi::Prompts()) lCount += lPrompt.mKind == TbPromptKind::Menu ? 1 : 0;
  return lCount;
}

std::string LastMessage() {
  std::string lText;
  for (const TbPrompt& lPrompt : TbUi::Prompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lText = lPrompt.mText;
  }
  return lText;
}

bool Enabled(const std::vector<TbMenuEntry>& aMenu, UINT aId) {
  for (const TbMenuEntry& lEntry : aMenu) {
    if (lEntry.mId == aId) return lEntry.mEnabled;
  }
  return false;
}

std::vector<UINT> Ids(const std::vector<TbMenuEntry>& aMenu) {
  std::vector<UINT> lIds;
  for (const TbMenuEntry& lEntry : aMenu) {
    if (!lEntry.mSeparator) lIds.push_back(lEntry.mId);
  }
  return lIds;
}

class NicSetupPages : public NicSetupTest {
 protected:
  void SetUp() override {
    NicSetupTest::SetUp();
    // A maker's adapter without driver, an Intel one running GrabNic, one running e1000.
    tbsetup::AddPciDevice("VEN_1D5A&DEV_1076&SUBSYS_00000000&REV_01", "1", true, {{"DeviceDesc", "Ethernet Controller"}});
    tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "2", true,
                          {{"DeviceDesc", "Grabber"}, {"Class", "PRO/1000 Grabber Devices"},
                           {"ClassGUID", "{FF646F80-8DEF-11D2-9449-00105A075F6B}"}, {"Service", "GrabNic"},
                           {"Driver", "{FF646F80-8DEF-11D2-9449-00105A075F6B}\\0000"}, {"UINumber", "3"}});
    tbsetup::AddPciDevice("VEN_8086&DEV_107C&SUBSYS_00000000&REV_05", "3", true,
                          {{"DeviceDesc", "Intel(R) PRO/1000 GT"}, {"Class", "Net"},
                           {"ClassGUID", "{4D36E972-E325-11CE-BFC1-08002BE10318}"}, {"Service", "e1000"},
                           {"Driver", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001"}});
    tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", "1.4.0.12");
  }
  // Runs the tool with aScript working the sheet, then closes it.
  void Run(std::function<void(TbDialogDriver&)> aScript) {
    TbUi::Script().AnswerMessageBox(IDOK);  // the scan warning
    TbUi::Script().OnDialog([aScript](TbDialogDriver& aSheet) {
      aScript(aSheet);
      aSheet.Cancel();
    });
    EXPECT_FALSE(mApp->InitInstance());
  }
};

TEST_F(NicSetupPages, AdaptersPageListsAndOffersMenusPerService) {
  Run([](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.Caption(), "Driver Installation Tool (x86)");
    EXPECT_EQ(aSheet.PageTitles(),
              (std::vector<std::string>{"GrabNic Adapters", "Omnex IP Filter Driver", "High Memory Driver", "Drivers"}));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Columns(IDC_ITEM_LIST),
              (std::vector<std::string>{"Device Description", "Device Class", "Location Information", "Slot"}));
    const auto lRows = lPage.Rows(IDC_ITEM_LIST);
    ASSERT_EQ(lRows.size(), 3u);
    EXPECT_EQ(lRows[0][0], "Intel PRO/1000 Grabber Adapter (82541 GI)");
    EXPECT_EQ(lRows[0][1], "Ethernet Controller");
    EXPECT_EQ(lRows[1][3], "3");

    // No driver, our vendor: only the Express IP install.
    TbUi::Script().AnswerMenu(0);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    auto lMenu = LastMenu();
    EXPECT_EQ(Ids(lMenu), (std::vector<UINT>{ID_INSTALL_EXPRESS, ID_INSTALL_INTEL}));
    EXPECT_TRUE(Enabled(lMenu, ID_INSTALL_EXPRESS));
    EXPECT_FALSE(Enabled(lMenu, ID_INSTALL_INTEL));
    // GrabNic: no Go to Filter Driver.
    TbUi::Script().AnswerMenu(0);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(1)));
    EXPECT_EQ(Ids(LastMenu()), (std::vector<UINT>{ID_GO_TO_DRIVER, ID_UNINSTALL_DRIVER, ID_ADAPTER_PROPERTIES}));
    TbUi::Script().AnswerMenu(0);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(2)));
    EXPECT_EQ(Ids(LastMenu()),
              (std::vector<UINT>{ID_GO_TO_DRIVER, ID_GO_TO_FILTER, ID_UNINSTALL_DRIVER, ID_ADAPTER_PROPERTIES}));
    // Below the last row, and from the keyboard without a selection: no menu.
    const int lMenus = MenuCount();
    lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(5));
    lPage.ContextMenuFromKeyboard(IDC_ITEM_LIST);
    EXPECT_EQ(MenuCount(), lMenus);

    // Go to Driver is exact: GrabNic finds its row, e1000 finds none.
    TbUi::Script().AnswerMenu(ID_GO_TO_DRIVER);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(1)));
    EXPECT_EQ(aSheet.ActivePage(), 3);
    EXPECT_EQ(SelectedRows(aSheet.Page()), std::vector<int>{0});
    ASSERT_TRUE(aSheet.SelectPage(0));
    TbUi::Script().AnswerMenu(ID_GO_TO_DRIVER);
    ASSERT_TRUE(aSheet.Page().ContextMenu(IDC_ITEM_LIST, RowPoint(2)));  // e1000 against "E1000"
    EXPECT_EQ(SelectedRows(aSheet.Page()), std::vector<int>{});
  });
}

TEST_F(NicSetupPages, InstallingTheExpressDriverRescansAndShowsIt) {
  WritePackage("1.4.0.12");
  Run([](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    TbUi::Script().AnswerMenu(ID_INSTALL_EXPRESS);
    TbUi::Script().AnswerMessageBox(IDYES);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    const auto lRows = lPage.Rows(IDC_ITEM_LIST);
    ASSERT_EQ(lRows.size(), 3u);
    EXPECT_EQ(lRows[0][0], "Vexlor Grabber Adapter");
    EXPECT_EQ(lRows[0][1], "PRO/1000 Grabber Devices");
    EXPECT_EQ(TbUi::WaitCursorDepth(), 0);
  });
}

TEST_F(NicSetupPages, DriversPageRowsAndAFailedUpdateAfterADeclinedReboot) {
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", "1.4.0.20001");
  tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "GrabNic.sys").string(), "040904b0", "1.4.0.12");
  Run([this](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(3));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Columns(IDC_ITEM_LIST),
              (std::vector<std::string>{"Service", "In use?", "Installed Version", "Current Version", "Status"}));
    auto lRows = lPage.Rows(IDC_ITEM_LIST);
    ASSERT_GE(lRows.size(), 1u);
    EXPECT_EQ(lRows[0], (std::vector<std::string>{"GrabNic", "Yes", "1.4.0.20001", "1.4.0.12",
                                                  "OK, but update to newer version is recommended!"}));
    TbUi::Script().AnswerMenu(0);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    EXPECT_FALSE(Enabled(LastMenu(), ID_REMOVE_DRIVER));  // in use
    EXPECT_TRUE(Enabled(LastMenu(), ID_UPDATE_DRIVER));

    // The update fails (no class installer in the package) after an earlier declined reboot:
    // the message, the reboot prompt again, No, a rescan under the rows; then a right-click
    // works on the new list.
    TbUi::Script().AnswerMessageBox(IDNO);
    mApp->PromptReboot(nullptr, "");
    // Rows of the scan before stand for nothing: no menu until the page shows the new list.
    const int lMenus = MenuCount();
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    EXPECT_EQ(MenuCount(), lMenus);
    ASSERT_TRUE(aSheet.SelectPage(0));
    ASSERT_TRUE(aSheet.SelectPage(3));
    TbUi::Script().AnswerMenu(ID_UPDATE_DRIVER);
    TbUi::Script().AnswerMessageBox(IDYES);
    TbUi::Script().AnswerMessageBox(IDOK);
    TbUi::Script().AnswerMessageBox(IDNO);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    EXPECT_TRUE(mApp->IsRebootPending());
    EXPECT_EQ(LastMessage().rfind("A previous request for a system reboot was ignored!", 0), 0u);
    // The driver file was copied before the class installer failed: the new list shows it.
    EXPECT_EQ(lPage.Rows(IDC_ITEM_LIST).at(0).at(2), "1.4.0.12");
    TbUi::Script().AnswerMenu(0);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0)));
    EXPECT_FALSE(Enabled(LastMenu(), ID_UPDATE_DRIVER));
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  });
}

TEST_F(NicSetupPages, NothingOutsideTheSimulatedFolderChanges) {
  // Every file beside the system folder (the package and one more), with its size and time.
  tbsetup::WriteTextFile((mBase / "outside.txt").string(), "untouched");
  WritePackage("1.5.0.0");
  auto lSnapshot = [this] {
    std::vector<std::string> lFiles;
    for (const auto& lEntry : std::filesystem::recursive_directory_iterator(mBase)) {
      if (lEntry.path().string().rfind(mRoot.string(), 0) == 0) continue;
      std::string lLine = lEntry.path().string();
      if (lEntry.is_regular_file()) {
        lLine += " " + std::to_string(lEntry.file_size()) + " " +
                 std::to_string(lEntry.last_write_time().time_since_epoch().count());
      }
      lFiles.push_back(lLine);
    }
    std::sort(lFiles.begin(), lFiles.end());
    return lFiles;
  };
  const auto lBefore = lSnapshot();
  Run([](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    TbUi::Script().AnswerMenu(ID_INSTALL_EXPRESS);
    TbUi::Script().AnswerMessageBox(IDYES);
    lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(0));
    aSheet.SelectPage(3);
    TbUi::Script().AnswerMenu(ID_UPDATE_DRIVER);
    TbUi::Script().AnswerMessageBox(IDYES);
    TbUi::Script().AnswerMessageBox(IDNO);
    aSheet.Page().ContextMenu(IDC_ITEM_LIST, RowPoint(0));
  });
  EXPECT_EQ(lSnapshot(), lBefore);
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\GrabNic", "ImagePath"), "system32\\drivers\\GrabNic.sys");
}

TEST_F(NicSetupPages, UninstallAndPropertiesAskForTheRebootWindowsWants) {
  tbsetup::WriteModel("inuse=PCI\\VEN_8086&DEV_1076&SUBSYS_00000000&REV_05\\2\nsheet=1\n");
  Run([](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    // Properties of a GrabNic adapter: the reboot prompt even without Windows asking.
    TbUi::Script().AnswerMenu(ID_ADAPTER_PROPERTIES);
    TbUi::Script().AnswerMessageBox(IDNO);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(1)));
    EXPECT_EQ(LastMessage().rfind("It is strongly recommended", 0), 0u);
    // An adapter gone since the scan: the device cannot be opened.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE,
                           "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_107C&SUBSYS_00000000&REV_05\\3\\Control"),
              ERROR_SUCCESS);
    TbUi::Script().AnswerMenu(ID_ADAPTER_PROPERTIES);
    TbUi::Script().AnswerMessageBox(IDOK);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(2)));
    EXPECT_EQ(LastMessage(), "Cannot open the device!");
    // Uninstalling the driver of a device in use: the prefix, then No.
    TbUi::Script().AnswerMenu(ID_UNINSTALL_DRIVER);
    TbUi::Script().AnswerMessageBox(IDYES);
    TbUi::Script().AnswerMessageBox(IDNO);
    ASSERT_TRUE(lPage.ContextMenu(IDC_ITEM_LIST, RowPoint(1)));
    EXPECT_EQ(LastMessage().rfind("The system indicated that a reboot is required for the operation to complete!\n", 0), 0u);
    // The adapter is listed again without a driver.
    EXPECT_EQ(lPage.Rows(IDC_ITEM_LIST).at(1).at(1), "Ethernet Controller");
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  });
}

}  // namespace

/*
 * Drives a property sheet with one page through scripted keys, help and menu choices, and checks
 * which object answers each. Page and application handlers append to one shared log, so the order
 * of its entries shows the route taken. The script is queued first and runs inside DoModal, where
 * it attaches the menu and the main window that the application's handler relies on.
 */
#include "MfcTestSupport.h"

namespace {

enum : int { IDD_DEVICE = 7601, IDC_NAME = 1166, ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_SAVE_INDEX = 32782 };

const TbResourceRegistration sDevice(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_DEVICE, "Device", CSize(120, 40), {tbmfc::Edit(IDC_NAME)}});
const TbResourceRegistration sMenu(AfxGetAppModuleState(), 128,
                                   TbMenuTemplate{tbmfc::Popup("&File", {tbmfc::MenuItem("&New\tCtrl+N", ID_FILE_NEW),
                                                                         tbmfc::MenuItem("&Open...\tCtrl+O", ID_FILE_OPEN),
                                                                         tbmfc::MenuSeparator(),
                                                                         tbmfc::MenuItem("Save adapter as index", ID_SAVE_INDEX)})});
const TbResourceRegistration sKeys(AfxGetAppModuleState(), 128,
                                   TbAcceleratorTable{{{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
                                                       {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}}});

std::vector<std::string> gLog;

// The page answers New itself; everything else goes on to the sheet and the application.
class TbDevicePage : public CPropertyPage {
 public:
  TbDevicePage() : CPropertyPage(IDD_DEVICE) {}

 protected:
  BOOL PreTranslateMessage(MSG* aMessage) override {
    // The base class goes first and may consume the key. What it leaves is tried as an
    // accelerator, and messages outside the keyboard range are turned away before the table is
    // loaded.
    if (CPropertyPage::PreTranslateMessage(aMessage)) return TRUE;
    if (aMessage->message < WM_KEYFIRST || aMessage->message > WM_KEYLAST) return FALSE;
    return TranslateAccelerator(m_hWnd, LoadAccelerators(AfxGetResourceHandle(), 128), aMessage);
  }
  void OnNew() { gLog.push_back("page new"); }
  BOOL OnHelpInfo(HELPINFO* aInfo) {
    gLog.push_back("help " + std::to_string(aInfo->iCtrlId));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbDevicePage, CPropertyPage)
  ON_COMMAND(ID_FILE_NEW, OnNew)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

class TbRoutingApp : public CWinApp {
 public:
  TbRoutingApp() : CWinApp("Trabon") {}
  bool mSaveIndex = false;

 protected:
  void OnOpen() { gLog.push_back("app open"); }
  void OnSaveIndex() {
    // The first call turns the flag on, which ticks this item and greys Open. A second call would
    // undo both. The main window and its menu must be set by then, as neither pointer is tested.
    mSaveIndex = !mSaveIndex;
    CMenu* lMenu = AfxGetMainWnd()->GetMenu();
    lMenu->CheckMenuItem(ID_SAVE_INDEX, MF_BYCOMMAND | (mSaveIndex ? MF_CHECKED : MF_UNCHECKED));
    lMenu->EnableMenuItem(ID_FILE_OPEN, MF_BYCOMMAND | (mSaveIndex ? MF_GRAYED : MF_ENABLED));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbRoutingApp, CWinApp)
  ON_COMMAND(ID_FILE_OPEN, OnOpen)
  ON_COMMAND(ID_SAVE_INDEX, OnSaveIndex)
END_MESSAGE_MAP()

class CommandRoutingTest : public TbUiTest {
 protected:
  void SetUp() override {
    TbUiTest::SetUp();
    gLog.clear();
  }
};

TEST_F(CommandRoutingTest, AcceleratorsMenusAndHelpReachTheirHandlers) {
  TbRoutingApp lApp;
  CPropertySheet lSheet("Trabon");
  TbDevicePage lPage;
  lSheet.AddPage(&lPage);
  CMenu lMenu;
  ASSERT_TRUE(lMenu.LoadMenu(128));
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    // This waits until the script runs because the sheet has a window only while DoModal is
    // active.
    lSheet.SetMenu(&lMenu);
    lApp.m_pMainWnd = &lSheet;
    EXPECT_TRUE(aSheet.Key(IDC_NAME, 'N', {VK_CONTROL}));
    EXPECT_TRUE(aSheet.Key(IDC_NAME, 'O', {VK_CONTROL}));
    EXPECT_TRUE(aSheet.Key(IDC_NAME, 'O'));  // no Ctrl: not an accelerator
    EXPECT_TRUE(aSheet.Help(IDC_NAME));
    EXPECT_TRUE(aSheet.MenuCommand(ID_SAVE_INDEX));
    EXPECT_EQ(lMenu.GetMenuState(ID_SAVE_INDEX, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_FALSE(aSheet.MenuCommand(ID_FILE_OPEN)) << "greyed";
    // Detached while the sheet is still open, so the application keeps no pointer to a closing
    // window.
    lApp.m_pMainWnd = nullptr;
    aSheet.Cancel();
  });
  lSheet.DoModal();
  // The plain O and the greyed Open add no entry, so "app open" appears once. 1166 is IDC_NAME.
  EXPECT_EQ(gLog, (std::vector<std::string>{"page new", "app open", "help 1166"}));
  EXPECT_EQ(TbUi::WaitCursorDepth(), 0);
  {
    CWaitCursor lWait;
    EXPECT_EQ(TbUi::WaitCursorDepth(), 1);
  }
  EXPECT_EQ(TbUi::WaitCursorDepth(), 0);
}

}  // namespace

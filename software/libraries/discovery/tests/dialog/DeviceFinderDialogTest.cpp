// The device finder dialog against scripted drivers: the grabber driver's and the filter
// driver's instances answer in their modes, the stack mode finds nothing in the test's own
// network namespace.
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "TbDeviceChooser.h"
#include "TbDeviceFinder.h"

namespace {

using Entry = TbDeviceFinder::DeviceEntry;

const UCHAR kIP5[4] = {10, 0, 0, 5};
const UCHAR kIP6[4] = {10, 0, 0, 6};
const UCHAR kNone[4] = {0, 0, 0, 0};

class DeviceFinderDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    const UCHAR lDriverMAC[6] = {0x00, 0x1B, 0x21, 0x00, 0x00, 0x01};
    const UCHAR lFilterMAC[6] = {0x00, 0x1B, 0x21, 0x00, 0x00, 0x02};
    std::memcpy(mDriver[0].mMAC, lDriverMAC, 6);
    std::memcpy(mFilter[0].mMAC, lFilterMAC, 6);
    const UCHAR lHostIP[4] = {192, 168, 7, 1};
    std::memcpy(mDriver[0].mIP, lHostIP, 4);
    std::memcpy(mFilter[0].mIP, lHostIP, 4);
    mDriverPath = "  Express Driver on adapter 00:1B:21:00:00:01";
    mFilterPath = "  Omnex IP Filter on adapter 00:1B:21:00:00:02";
  }
  ScriptedDriver mDriver{false, 1};
  ScriptedDriver mFilter{true, 1};
  std::string mDriverPath;
  std::string mFilterPath;
};

}  // namespace

TEST_F(DeviceFinderDialogTest, OneRootPerDeviceOnePathPerModeAndAdapterAndTheChosenPathReturned) {
  // Cam A through both drivers; the second device twice through the filter (one path).
  mDriver[0].mAnswers = {DeviceAnswer(5, 4, kIP5, "Cam A")};
  mFilter[0].mAnswers = {DeviceAnswer(6, 9, kIP6, "", 1), DeviceAnswer(5, 4, kIP5, "Cam A"),
                         DeviceAnswer(6, 9, kIP6, "", 1)};
  TbDeviceFinder lFinder;
  Entry lEntry;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    auto& lDialog = *static_cast<TbDeviceFinderDlg*>(CWnd::FromHandlePermanent(aDialog.Window()));
    EXPECT_EQ(aDialog.Caption(), "Choose the camera's device");
    EXPECT_FALSE(aDialog.IsEnabled(IDCANCEL));  // the search runs
    AwaitSearch(lDialog);
    const std::vector<std::string> lExpected = {"Cam A [10.0.0.5]", mDriverPath, mFilterPath,
                                                "00-0C-8D-00-00-06 [10.0.0.6]", mFilterPath};
    EXPECT_EQ(TreeLines(lDialog), lExpected);
    ASSERT_EQ(lDialog.GetFound().size(), 3u);
    // The first path found is selected, so OK and its companions are enabled.
    EXPECT_TRUE(aDialog.IsEnabled(IDOK));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_FINDER_HINT_USE));
    EXPECT_TRUE(aDialog.IsEnabled(IDCANCEL));
    EXPECT_EQ(lDialog.mTree.GetSelectedItem(), lDialog.mTree.GetChildItem(Root(lDialog, 0)));

    // The status line tells the details of the item under the mouse, by transmission mode.
    HTREEITEM lSecond = Root(lDialog, 1);
    EXPECT_TRUE(tbuser::Mouse(lDialog.mTree.m_hWnd, WM_MOUSEMOVE, LabelCentre(lDialog, lSecond)));
    EXPECT_EQ(aDialog.Text(IDC_FINDER_STATUS),
              "Version 3.07, Device 1, Module 9.2, Vendor 18, Multicasting ");
    EXPECT_TRUE(tbuser::Mouse(lDialog.mTree.m_hWnd, WM_MOUSEMOVE, CPoint(5, 400)));
    EXPECT_EQ(aDialog.Text(IDC_FINDER_STATUS), "");

    // Choosing the device root acts on its first path.
    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, Root(lDialog, 0)));
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));
    EXPECT_TRUE(aDialog.DoubleClick(IDC_FINDER_TREE));
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lFinder.SelectDevice(lEntry, nullptr, "Choose the camera's device"), 0u);
  EXPECT_EQ(lEntry.mAccessMode, TbDeviceFinder::MODE_DRV);
  EXPECT_EQ(lEntry.mAdapterID, TbAdapterID(mDriver[0].mMAC));
  EXPECT_STREQ(lEntry.mName.c_str_ascii(), "Cam A");
  EXPECT_STREQ(lEntry.mAddressIP.c_str_ascii(), "[10.0.0.5]");

  // Cancel ends without a choice.
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(*static_cast<TbDeviceFinderDlg*>(CWnd::FromHandlePermanent(aDialog.Window())));
    aDialog.Cancel();
  });
  Entry lUntouched;
  EXPECT_EQ(lFinder.SelectDevice(lUntouched, nullptr, nullptr), TB_RESULT_NOT_FOUND);
  EXPECT_TRUE(lUntouched.mName.empty());
}

TEST_F(DeviceFinderDialogTest, HiddenDeviceStaysHiddenUntilShownAgain) {
  mDriver[0].mAnswers = {DeviceAnswer(5, 4, kIP5, "Cam A"), DeviceAnswer(6, 9, kIP6)};
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(lDialog);
    EXPECT_EQ(TreeLines(lDialog).size(), 4u);
    // Right-click on the second device: the device menu, its hide item the default.
    TbUi::Script().AnswerMenu(ID_DEVICE_HIDE);
    EXPECT_TRUE(aDialog.ContextMenu(IDC_FINDER_TREE, LabelCentre(lDialog, Root(lDialog, 1))));
    std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
    ASSERT_FALSE(lPrompts.empty());
    ASSERT_EQ(lPrompts.back().mKind, TbPromptKind::Menu);
    ASSERT_EQ(lPrompts.back().mMenu.size(), 3u);
    EXPECT_TRUE(lPrompts.back().mMenu[2].mDefault);
    EXPECT_EQ(lPrompts.back().mMenu[2].mId, static_cast<UINT>(ID_DEVICE_HIDE));
    AwaitSearch(lDialog);
    const std::vector<std::string> lWithout = {"Cam A [10.0.0.5]", mDriverPath};
    EXPECT_EQ(TreeLines(lDialog), lWithout);

    // F5 searches again: still hidden.
    EXPECT_TRUE(aDialog.Key(IDC_FINDER_TREE, VK_F5));
    EXPECT_TRUE(lDialog.IsSearching());
    AwaitSearch(lDialog);
    EXPECT_EQ(TreeLines(lDialog), lWithout);

    // Shown again with the box; its menu is then the unhide menu.
    EXPECT_TRUE(aDialog.Click(IDC_FINDER_SHOW_HIDDEN));
    AwaitSearch(lDialog);
    ASSERT_EQ(TreeLines(lDialog).size(), 4u);
    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, Root(lDialog, 1)));
    TbUi::Script().AnswerMenu(ID_DEVICE_UNHIDE);
    EXPECT_TRUE(aDialog.ContextMenuFromKeyboard(IDC_FINDER_TREE));
    lPrompts = TbUi::TakePrompts();
    ASSERT_EQ(lPrompts.back().mKind, TbPromptKind::Menu);
    EXPECT_EQ(lPrompts.back().mMenu[2].mId, static_cast<UINT>(ID_DEVICE_UNHIDE));
    AwaitSearch(lDialog);
    EXPECT_TRUE(aDialog.Click(IDC_FINDER_SHOW_HIDDEN));
    AwaitSearch(lDialog);
    EXPECT_EQ(TreeLines(lDialog).size(), 4u);
    aDialog.Cancel();
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

// A device without an address through the grabber driver: the question first; Yes opens the
// set-IP dialog, whose address goes to the device by the driver, and the search that follows
// selects the device again under its new address.
TEST_F(DeviceFinderDialogTest, SetIPThenSearchAgainSelectsTheDeviceUnderItsNewAddress) {
  mDriver[0].mAnswers = {DeviceAnswer(6, 9, kIP6), DeviceAnswer(7, 4, kNone, "Fresh")};
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(lDialog);
    HTREEITEM lFresh = lDialog.mTree.GetChildItem(Root(lDialog, 1));
    EXPECT_EQ(std::string(lDialog.mTree.GetItemText(Root(lDialog, 1))), "Fresh (no IP address)");
    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, lFresh));
    TbUi::TakePrompts();
    TbUi::Script().AnswerMessageBox(IDYES);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSetIP) {
      EXPECT_EQ(aSetIP.Text(IDC_SETIP_MAC), "00-0C-8D-00-00-07");
      // The driver's adapter is on 192.168.7: its .254 is proposed, as nothing answers there.
      EXPECT_EQ(aSetIP.Text(IDC_SETIP_ADDRESS), "192.168.7.254");
      EXPECT_EQ(aSetIP.FocusId(), IDC_SETIP_ADDRESS);
      EXPECT_TRUE(aSetIP.SetAddress(IDC_SETIP_ADDRESS, 192, 168, 7, 20));
      {
        // The device will answer with its new address.
        std::lock_guard<std::mutex> lHold(mDriver.Lock());
        mDriver[0].mAnswers[1] = DeviceAnswer(7, 4, std::vector<UCHAR>{192, 168, 7, 20}.data(), "Fresh");
      }
      EXPECT_TRUE(aSetIP.Ok());
    });
    EXPECT_TRUE(aDialog.DoubleClick(IDC_FINDER_TREE));
    std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
    ASSERT_GE(lPrompts.size(), 2u);
    EXPECT_EQ(lPrompts[0].mKind, TbPromptKind::MessageBox);
    EXPECT_EQ(lPrompts[0].mType, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(lPrompts[0].mText.substr(0, 53), "You are selecting a connection through the Express Dr");
    EXPECT_EQ(lPrompts[1].mType, static_cast<UINT>(IDD_SET_IP));
    EXPECT_EQ(lPrompts[1].mAnswer, IDOK);
    {
      std::lock_guard<std::mutex> lHold(mDriver.Lock());
      ASSERT_EQ(mDriver[0].mBootp.size(), 1u);
    }
    AwaitSearch(lDialog);
    EXPECT_EQ(std::string(lDialog.mTree.GetItemText(Root(lDialog, 1))), "Fresh [192.168.7.20]");
    EXPECT_EQ(lDialog.mTree.GetSelectedItem(), lDialog.mTree.GetChildItem(Root(lDialog, 1)));
    aDialog.Ok();
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_STREQ(lDialog.GetSelection().mAddressIP.c_str_ascii(), "[192.168.7.20]");
  EXPECT_STREQ(lDialog.GetSelection().mName.c_str_ascii(), "Fresh");
  EXPECT_EQ(mProbed, std::vector<std::string>{"[192.168.7.254]"});
}

// No to the question returns the path without an address; through the filter (not the
// grabber driver) the set-IP dialog opens at once, and with a host at .254 nothing is proposed.
TEST_F(DeviceFinderDialogTest, PathsWithoutAddressByMode) {
  mDriver[0].mAnswers = {DeviceAnswer(7, 4, kNone)};
  mFilter[0].mAnswers = {DeviceAnswer(7, 4, kNone)};
  mProbeAnswer = TbProbeResult::Answered;
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(lDialog);
    HTREEITEM lFilterPath = lDialog.mTree.GetNextSiblingItem(lDialog.mTree.GetChildItem(Root(lDialog, 0)));
    ASSERT_NE(lFilterPath, nullptr);
    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, lFilterPath));
    TbUi::TakePrompts();
    TbUi::Script().OnDialog([&](TbDialogDriver& aSetIP) {
      // A host answers at .254 (and at the host's .1): nothing is proposed.
      EXPECT_TRUE(static_cast<CIPAddressCtrl*>(CWnd::FromHandle(aSetIP.Item(IDC_SETIP_ADDRESS)))->IsBlank());
      aSetIP.Cancel();
    });
    EXPECT_TRUE(aDialog.Ok());  // the set-IP command is queued and runs after OK returns
    std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
    ASSERT_EQ(lPrompts.size(), 1u);
    EXPECT_EQ(lPrompts[0].mType, static_cast<UINT>(IDD_SET_IP));
    EXPECT_FALSE(aDialog.HasEnded());
    EXPECT_FALSE(lDialog.IsSearching());  // a cancelled set IP starts no search

    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_FINDER_TREE, lDialog.mTree.GetChildItem(Root(lDialog, 0))));
    TbUi::Script().AnswerMessageBox(IDNO);
    EXPECT_TRUE(aDialog.DoubleClick(IDC_FINDER_TREE));
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.GetSelection().mAccessMode, TbDeviceFinder::MODE_DRV);
  EXPECT_TRUE(lDialog.GetSelection().mAddressIP.empty());
}

TEST_F(DeviceFinderDialogTest, SearchTimeIsValidatedBeforeASearch) {
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(lDialog);
    EXPECT_EQ(aDialog.Text(IDC_FINDER_TIMEOUT), "100");
    EXPECT_TRUE(aDialog.Type(IDC_FINDER_TIMEOUT, "60001"));
    TbUi::TakePrompts();
    EXPECT_TRUE(aDialog.Click(IDC_FINDER_REFRESH));
    EXPECT_FALSE(lDialog.IsSearching());
    std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
    ASSERT_EQ(lPrompts.size(), 1u);
    EXPECT_EQ(lPrompts[0].mText, "Please enter an integer between 0 and 60000.");
    EXPECT_TRUE(aDialog.Type(IDC_FINDER_TIMEOUT, "0"));
    EXPECT_TRUE(aDialog.Click(IDC_FINDER_REFRESH));
    AwaitSearch(lDialog);
    EXPECT_TRUE(TbUi::TakePrompts().empty());
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));  // nothing found, nothing selected
    aDialog.Cancel();
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
  EXPECT_EQ(lDialog.mTimeout, 0u);
}

// Devices answer while the interface thread reads the list (status line, selection): every
// answer is listed once, and what the interface reads belongs to the path it points at.
TEST_F(DeviceFinderDialogTest, AnswersArriveWhileTheInterfaceReadsTheList) {
  constexpr int kDevices = 60;
  for (int lDevice = 0; lDevice < kDevices; ++lDevice) {
    const UCHAR lIP[4] = {10, 1, 0, static_cast<UCHAR>(lDevice + 1)};
    mDriver[0].mAnswers.push_back(DeviceAnswer(static_cast<UCHAR>(lDevice + 1), 4, lIP, "", 0, 3));
    mFilter[0].mAnswers.push_back(DeviceAnswer(static_cast<UCHAR>(lDevice + 1), 4, lIP, "", 2, 3));
  }
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    int lReads = 0;
    EXPECT_TRUE(mWatch.PumpUntil([&] {
      // Between two listed answers: hover over and select the newest path.
      HTREEITEM lRoot = lDialog.mTree.GetRootItem();
      for (HTREEITEM lNext = lRoot; lNext != nullptr; lNext = lDialog.mTree.GetNextSiblingItem(lNext)) lRoot = lNext;
      if (HTREEITEM lPath = lRoot != nullptr ? lDialog.mTree.GetChildItem(lRoot) : nullptr) {
        tbuser::Mouse(lDialog.mTree.m_hWnd, WM_MOUSEMOVE, LabelCentre(lDialog, lPath));
        EXPECT_EQ(aDialog.Text(IDC_FINDER_STATUS), "Version 3.07, Device 1, Module 4.2, Unicast mode");
        lDialog.mTree.SelectItem(lPath);
        EXPECT_EQ(lDialog.mSelection, lDialog.GetFound()[lDialog.mTree.GetItemData(lPath)]);
        ++lReads;
      }
      return !lDialog.IsSearching();
    }));
    EXPECT_GT(lReads, 0);
    EXPECT_EQ(lDialog.GetFound().size(), 2u * kDevices);
    EXPECT_EQ(TreeLines(lDialog).size(), 3u * kDevices);
    aDialog.Cancel();
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

// Closing in the middle of a search: the finder thread stops listing and the dialog ends.
TEST_F(DeviceFinderDialogTest, ClosingDuringASearchEndsTheSearch) {
  for (int lDevice = 0; lDevice < 20; ++lDevice) mDriver[0].mAnswers.push_back(DeviceAnswer(static_cast<UCHAR>(lDevice + 1), 4, kIP5));
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_TRUE(mWatch.PumpUntil([&] { return lDialog.GetFound().size() >= 3 || !lDialog.IsSearching(); }));
    EXPECT_TRUE(aDialog.Close());
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

TEST_F(DeviceFinderDialogTest, LayoutFollowsTheWindowAndGripStaysInTheCorner) {
  TbDeviceFinderDlg lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    AwaitSearch(lDialog);
    auto lRect = [&](int aId) {
      CRect lControl;
      lDialog.GetDlgItem(aId)->GetWindowRect(&lControl);
      lDialog.ScreenToClient(&lControl);
      return lControl;
    };
    CRect lClient;
    lDialog.GetClientRect(&lClient);
    const CRect lTree = lRect(IDC_FINDER_TREE);
    const CRect lOk = lRect(IDOK);
    const CRect lBox = lRect(IDC_FINDER_SHOW_HIDDEN);
    ASSERT_TRUE(aDialog.Resize(lClient.Width() + 100, lClient.Height() + 60));
    CRect lNewClient;
    lDialog.GetClientRect(&lNewClient);
    const int lDx = lNewClient.Width() - lClient.Width();
    const int lDy = lNewClient.Height() - lClient.Height();
    EXPECT_EQ(lRect(IDC_FINDER_TREE), CRect(lTree.left, lTree.top, lTree.right + lDx, lTree.bottom + lDy));
    EXPECT_EQ(lRect(IDC_FINDER_SHOW_HIDDEN), CRect(lBox.left + lDx, lBox.top + lDy, lBox.right + lDx, lBox.bottom + lDy));
    // Centred buttons move by half the widening.
    EXPECT_EQ(lRect(IDOK).left - lOk.left, (lNewClient.left + lNewClient.right) / 2 - (lClient.left + lClient.right) / 2);
    EXPECT_EQ(lRect(IDOK).top, lOk.top + lDy);
    EXPECT_TRUE(lDialog.IsSizeGripVisible());
    MINMAXINFO lLimits{};
    lDialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&lLimits));
    EXPECT_EQ(lLimits.ptMinTrackSize.x, 320);
    EXPECT_EQ(lLimits.ptMinTrackSize.y, 240);
    aDialog.Cancel();
  });
  lDialog.DoModal();
}

/*
 * Exercises dialog controls, timers, menus, message boxes, module resources and cross-thread
 * messages through small dialogs run by scripts. A test queues its script and any prepared
 * answers, then calls DoModal, which runs the script against the open window. Handlers leave their
 * results in public members or in control texts, and the tests compare these with the expected
 * values. Prompts are also recorded by TbUi, so a test can check what was shown and how it was
 * answered. The threading tests depend on the window's thread pumping messages, since a worker's
 * send waits for it.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "MfcTestSupport.h"
#include "Win32Clock.h"

namespace {

enum : int {
  IDD_CONTROLS = 7201,
  IDC_SIMPLE = 1169,
  IDC_HIGH = 1161,
  IDC_OTHER_A = 1201,
  IDC_OTHER_B = 1202,
  IDC_SIZE = 1052,
  IDC_SIZE_SPIN = 1053,
  IDC_COUNT = 1170,
  IDC_COUNT_SPIN = 1171,
  IDC_RETRY = 1054,
  IDC_RETRY_SPIN = 1157,
  IDC_BLINK = 1175,
  IDC_ADDRESS = 1168,
  IDC_LIST = 1000,
  IDC_COMBO = 1300,
};

// The order and styles of the controls matter to the tests. The two radio pairs form separate
// groups, and each spin directly follows the edit it steps. The size spin loses UDS_SETBUDDYINT
// because OnDeltaposSize writes that edit, while the retry spin loses UDS_NOTHOUSANDS so that its
// number gets separators.
const TbResourceRegistration sControls(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_CONTROLS,
                     "Controls",
                     CSize(220, 200),
                     {tbmfc::GroupBox("Memory Manager (*)"), tbmfc::RadioButton(IDC_SIMPLE, "Siimple Memory Manager", true),
                      tbmfc::RadioButton(IDC_HIGH, "High Memory Manager"), tbmfc::EndGroupBox(),
                      tbmfc::RadioButton(IDC_OTHER_A, "Other A", true), tbmfc::RadioButton(IDC_OTHER_B, "Other B"),
                      tbmfc::With(tbmfc::Label("Packet Size (bytes)"), WS_GROUP), tbmfc::Edit(IDC_SIZE, ES_NUMBER),
                      tbmfc::Without(tbmfc::Spin(IDC_SIZE_SPIN), UDS_SETBUDDYINT), tbmfc::Label("Max Buffer Count"),
                      tbmfc::Edit(IDC_COUNT), tbmfc::Spin(IDC_COUNT_SPIN), tbmfc::Label("Command Retry Count"),
                      tbmfc::Edit(IDC_RETRY), tbmfc::Without(tbmfc::Spin(IDC_RETRY_SPIN), UDS_NOTHOUSANDS),
                      tbmfc::CheckBox(IDC_BLINK, "Display this dialog at application startup."),
                      tbmfc::IPAddress(IDC_ADDRESS), tbmfc::ListView(IDC_LIST),
                      tbmfc::ComboBox(IDC_COMBO, {}, CBS_DROPDOWNLIST | CBS_SORT), tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

const TbResourceRegistration sMenu(AfxGetAppModuleState(), 129,
                                   TbMenuTemplate{tbmfc::Popup("Drivers Menu", {tbmfc::MenuItem("Remove...", 32783),
                                                                                tbmfc::MenuItem("Update...", 32784)})});

class TbControlsDialog : public CDialog {
 public:
  TbControlsDialog() : CDialog(IDD_CONTROLS) {}

  std::vector<std::string> mEvents;
  int mTicks = 0;
  // Item data of the row the context menu was last opened on; OnRemove and OnUpdate report it.
  UINT mRemoved = 0;
  bool mRemovePermitted = false;
  bool mStartupBlink = false;
  // Tells the next tick whether to show or hide the check box. It starts false, so the first tick
  // hides it.
  bool mBlinkState = false;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The count spin is left out on purpose of this setup: SpinStepsThroughDeltaPos checks the
    // range it has when none is set.
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SIZE_SPIN))->SetRange32(32, 16224);
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_RETRY_SPIN))->SetRange32(1, 600000000);
    auto* lList = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    lList->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    lList->InsertColumn(0, "Service", LVCFMT_LEFT, 130);
    lList->InsertColumn(1, "Status", LVCFMT_LEFT, 160);
    for (int lRow = 0; lRow < 2; ++lRow) {
      lList->InsertItem(lRow, lRow == 0 ? "GrabNic" : "VidletFilter");
      lList->SetItemText(lRow, 1, lRow == 0 ? "Up to date" : "Update recommended");
      // The data identifies the row apart from its text: row 0 carries 100 and row 1 carries 101,
      // which later shows up as "remove 101".
      lList->SetItemData(lRow, static_cast<DWORD_PTR>(100 + lRow));
    }
    auto* lCombo = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO));
    // The combo box sorts, so the data must go to the index AddString returns and not to the
    // loop's position.
    for (const char* lName : {"Adapter 2", "adapter 10", "Adapter 1"}) lCombo->SetItemData(lCombo->AddString(lName), 7);
    if (mStartupBlink) SetTimer(1, 500, nullptr);
    return TRUE;
  }
  // Serves both buttons of the group. It reads the state of IDC_HIGH after the click has changed
  // it, so one test tells which button won. The count edit is usable only with the simple choice.
  void OnRadio() {
    mEvents.push_back(IsDlgButtonChecked(IDC_HIGH) ? "high" : "simple");
    GetDlgItem(IDC_COUNT)->EnableWindow(!IsDlgButtonChecked(IDC_HIGH));
  }
  // The options dialog's packet-size spin: it writes its edit itself.
  void OnDeltaposSize(NMHDR* aHeader, LRESULT* aResult) {
    auto* lUpDown = reinterpret_cast<NMUPDOWN*>(aHeader);
    BOOL lValid = FALSE;
    // An empty edit reads as 0, so a step up from it gives 32.
    UINT lSize = GetDlgItemInt(IDC_SIZE, &lValid, FALSE);
    // Rounding down to a multiple of 32 comes before the step. 1500 becomes 1472 and then 1504
    // going up; 1000 becomes 992 and then 960 going down.
    lSize -= lSize % 32;
    // The value is unsigned, so the test against 32 keeps a step down from wrapping round to a
    // huge number.
    lSize = lUpDown->iDelta > 0 ? lSize + 32 : (lSize >= 32 ? lSize - 32 : 0);
    // Holds the ends: 32 stepped down gives 0 and returns to 32, and 16224 stepped up gives 16256
    // and returns to 16224.
    lSize = std::clamp<UINT>(lSize, 32, 16224);
    CString lText;
    lText.Format("%u", lSize);
    SetDlgItemText(IDC_SIZE, lText);
    *aResult = 0;
  }
  void OnTimer(UINT_PTR aId) {
    // Timers with another identifier belong to the base class.
    if (aId != 1) return CDialog::OnTimer(aId);
    GetDlgItem(IDC_BLINK)->ShowWindow(mBlinkState ? SW_SHOW : SW_HIDE);
    mBlinkState = !mBlinkState;
    // Odd ticks hide the box and even ticks show it, so the 11th has just hidden it. It is
    // therefore shown again before the timer stops, 5500 ms after the start at 500 ms a tick.
    if (++mTicks >= 11) {
      GetDlgItem(IDC_BLINK)->ShowWindow(SW_SHOW);
      KillTimer(1);
    }
  }
  void OnContextMenu(CWnd* aWindow, CPoint aPoint) {
    auto* lList = static_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    if (aWindow != lList) return;
    // The point arrives in screen coordinates. The hit test needs a converted copy, while the menu
    // below is placed with the unconverted point.
    CPoint lClient = aPoint;
    lList->ScreenToClient(&lClient);
    UINT lFlags = 0;
    int lRow = lList->HitTest(lClient, &lFlags);
    // A negative row means that no item was hit, so empty space opens no menu.
    if (lRow < 0 || (lFlags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_TOLEFT)) == 0) return;
    CMenu lMenu;
    lMenu.LoadMenu(129);
    // A loaded menu is a bar, and what can pop up is its first submenu. That submenu belongs to
    // lMenu, which must live until tracking ends.
    CMenu* lPopup = lMenu.GetSubMenu(0);
    lPopup->EnableMenuItem(32783, MF_BYCOMMAND | (mRemovePermitted ? MF_ENABLED : MF_GRAYED));
    // Together with the empty message posted after tracking, this is the customary way to make a
    // popup menu close properly when the user clicks elsewhere.
    SetForegroundWindow();
    lPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, aPoint.x, aPoint.y, this);
    PostMessage(WM_NULL);
    // Set after tracking and still in time: without TPM_RETURNCMD the chosen command is posted, so
    // OnRemove or OnUpdate runs from the message loop once this handler has returned.
    mRemoved = static_cast<UINT>(lList->GetItemData(lRow));
  }
  void OnRemove() { mEvents.push_back("remove " + std::to_string(mRemoved)); }
  void OnUpdate() { mEvents.push_back("update " + std::to_string(mRemoved)); }
  void OnAddressChanged(NMHDR* aHeader, LRESULT*) {
    // Fields count from 0 at the left, so a change to the third number is reported as "field 2".
    mEvents.push_back("field " + std::to_string(reinterpret_cast<NMIPADDRESS*>(aHeader)->iField));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbControlsDialog, CDialog)
  ON_BN_CLICKED(IDC_SIMPLE, OnRadio)
  ON_BN_CLICKED(IDC_HIGH, OnRadio)
  ON_NOTIFY(UDN_DELTAPOS, IDC_SIZE_SPIN, OnDeltaposSize)
  ON_NOTIFY(IPN_FIELDCHANGED, IDC_ADDRESS, OnAddressChanged)
  ON_WM_TIMER()
  ON_WM_CONTEXTMENU()
  ON_COMMAND(32783, OnRemove)
  ON_COMMAND(32784, OnUpdate)
END_MESSAGE_MAP()


class ControlsTest : public TbUiTest {
 protected:
  // Runs the dialog with aScript and returns it.
  void Run(TbControlsDialog& aDialog, TbDialogScript aScript) {
    // The script must be queued before DoModal, which does not return until the dialog has closed.
    TbUi::Script().OnDialog(std::move(aScript));
    aDialog.DoModal();
  }
};

TEST_F(ControlsTest, RadioButtonsClearOnlyTheirOwnGroup) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    // Sets the second group first, so that a click in the first group would show if it cleared too
    // much.
    EXPECT_TRUE(aDialog.Click(IDC_OTHER_B));
    EXPECT_TRUE(aDialog.Click(IDC_HIGH));
    EXPECT_TRUE(aDialog.IsChecked(IDC_HIGH));
    EXPECT_FALSE(aDialog.IsChecked(IDC_SIMPLE));
    EXPECT_TRUE(aDialog.IsChecked(IDC_OTHER_B)) << "another group";
    EXPECT_FALSE(aDialog.IsEnabled(IDC_COUNT));
    EXPECT_TRUE(aDialog.Click(IDC_SIMPLE));
    EXPECT_FALSE(aDialog.IsChecked(IDC_HIGH));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_COUNT));
    EXPECT_FALSE(aDialog.Type(IDC_COUNT + 999, "x")) << "no such control";
    ::EnableWindow(aDialog.Item(IDC_HIGH), FALSE);
    EXPECT_FALSE(aDialog.Click(IDC_HIGH)) << "a disabled button cannot be clicked";
    aDialog.Cancel();
  });
  // IDC_OTHER_B has no handler here and the disabled button refuses its click, so only two of the
  // clicks leave an event.
  EXPECT_EQ(lDialog.mEvents, (std::vector<std::string>{"high", "simple"}));
}

TEST_F(ControlsTest, SpinStepsThroughDeltaPos) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    // The dialog's own stepping of the packet size.
    struct Step {
      const char* mBefore;
      int mSteps;
      const char* mAfter;
    };
    // Covers rounding in both directions, both limits and an empty edit. The step count carries
    // the direction, with positive as up.
    for (const Step& lStep : {Step{"1500", 1, "1504"}, Step{"32", -1, "32"}, Step{"16224", 1, "16224"},
                              Step{"", 1, "32"}, Step{"1000", -1, "960"}}) {
      SetWindowText(aDialog.Item(IDC_SIZE), lStep.mBefore);
      EXPECT_TRUE(aDialog.Spin(IDC_SIZE_SPIN, lStep.mSteps));
      EXPECT_EQ(aDialog.Text(IDC_SIZE), lStep.mAfter) << lStep.mBefore;
    }
    // A spin that writes its buddy; its range is 100 (lower) to 0 (upper) until set, so the
    // up arrow counts down.
    EXPECT_EQ(aDialog.Range(IDC_COUNT_SPIN), std::make_pair(100, 0));
    EXPECT_TRUE(aDialog.Type(IDC_COUNT, "16"));
    // Each step moves by 1 towards the upper end, which is 0, so two steps up take 16 to 14.
    EXPECT_TRUE(aDialog.Spin(IDC_COUNT_SPIN, 2));
    EXPECT_EQ(aDialog.Text(IDC_COUNT), "14");
    // 32-bit range, and thousands separators when the style asks for them.
    EXPECT_TRUE(aDialog.Type(IDC_RETRY, "599999999"));
    // Three steps would reach 600000002, and the range stops them at 600000000. Such values need
    // the 32-bit range set in OnInitDialog.
    EXPECT_TRUE(aDialog.Spin(IDC_RETRY_SPIN, 3));
    EXPECT_EQ(aDialog.Text(IDC_RETRY), "600,000,000");
    EXPECT_EQ(aDialog.Position(IDC_RETRY_SPIN), 600000000);
    aDialog.Cancel();
  });
}

TEST_F(ControlsTest, TimersFireOnTheTestClock) {
  TbControlsDialog lDialog;
  // Must be set before the dialog runs, because OnInitDialog reads it to decide whether to start
  // the timer.
  lDialog.mStartupBlink = true;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.IsVisible(IDC_BLINK));
    // One millisecond short of the 500 ms interval, so nothing may fire yet.
    TbUi::AdvanceTime(499);
    EXPECT_EQ(lDialog.mTicks, 0);
    TbUi::AdvanceTime(1);
    EXPECT_EQ(lDialog.mTicks, 1);
    EXPECT_FALSE(aDialog.IsVisible(IDC_BLINK));
    TbUi::AdvanceTime(500);
    EXPECT_TRUE(aDialog.IsVisible(IDC_BLINK));
    // This span holds 120 intervals, yet only nine more ticks may come, because the handler stops
    // its timer at the 11th.
    TbUi::AdvanceTime(60000);
    EXPECT_EQ(lDialog.mTicks, 11) << "stopped after the 11th tick";
    EXPECT_TRUE(aDialog.IsVisible(IDC_BLINK));
    EXPECT_FALSE(TbUi::HasTimer(aDialog.Window(), 1));
    aDialog.Cancel();
  });
}

TEST_F(ControlsTest, ReportListHitTestAndContextMenuWithDisabledItem) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Columns(IDC_LIST), (std::vector<std::string>{"Service", "Status"}));
    EXPECT_EQ(aDialog.Rows(IDC_LIST)[1], (std::vector<std::string>{"VidletFilter", "Update recommended"}));
    // The x of 200 lies past the first column's width of 130, so this hits the second column. The
    // y is 3 below the top of row 1, whose item data is 101.
    CPoint lSecondRow(200, CListCtrl::kHeaderHeight + CListCtrl::kRowHeight + 3);
    // "Remove..." is grey: choosing it dismisses the menu.
    TbUi::Script().AnswerMenu(32783);
    EXPECT_TRUE(aDialog.ContextMenu(IDC_LIST, lSecondRow));
    lDialog.mRemovePermitted = true;
    // The same answer is queued again because the first was spent on the grey item. This time the
    // command goes through.
    TbUi::Script().AnswerMenu(32783);
    EXPECT_TRUE(aDialog.ContextMenu(IDC_LIST, lSecondRow));
    // Below the last row: no menu.
    EXPECT_TRUE(aDialog.ContextMenu(IDC_LIST, CPoint(20, CListCtrl::kHeaderHeight + 5 * CListCtrl::kRowHeight)));
    aDialog.Cancel();
  });
  EXPECT_EQ(lDialog.mEvents, (std::vector<std::string>{"remove 101"}));
  // The record also holds the dialog itself, so the menus are picked out before they are counted.
  std::vector<TbPrompt> lMenus;
  for (const TbPrompt& lPrompt : TbUi::Prompts()) {
    if (lPrompt.mKind == TbPromptKind::Menu) lMenus.push_back(lPrompt);
  }
  // Three context clicks but two menus, since the click below the last row opened none. The
  // refused choice is recorded as answer 0.
  ASSERT_EQ(lMenus.size(), 2u);
  EXPECT_FALSE(lMenus[0].mMenu[0].mEnabled);
  EXPECT_EQ(lMenus[0].mAnswer, 0);
  EXPECT_TRUE(lMenus[1].mMenu[0].mEnabled);
  EXPECT_EQ(lMenus[1].mAnswer, 32783);
}

TEST_F(ControlsTest, SortedComboKeepsItemDataAndAddressNotifiesFields) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    // The sort ignores case and compares text, not numbers, which puts "adapter 10" between
    // "Adapter 1" and "Adapter 2".
    EXPECT_EQ(aDialog.Items(IDC_COMBO), (std::vector<std::string>{"Adapter 1", "adapter 10", "Adapter 2"}));
    EXPECT_EQ(aDialog.ItemData(IDC_COMBO, 2), 7u);
    EXPECT_EQ(aDialog.Text(IDC_ADDRESS), "0.0.0.0");
    EXPECT_TRUE(aDialog.SetAddress(IDC_ADDRESS, 192, 168, 1, 254));
    // Drops the events of the first address, so that what follows shows just the one field that
    // differs.
    lDialog.mEvents.clear();
    EXPECT_TRUE(aDialog.SetAddress(IDC_ADDRESS, 192, 168, 2, 254));
    EXPECT_EQ(lDialog.mEvents, (std::vector<std::string>{"field 2"}));
    EXPECT_EQ(aDialog.Text(IDC_ADDRESS), "192.168.2.254");
    DWORD lAddress = 0;
    static_cast<CIPAddressCtrl*>(CWnd::FromHandle(aDialog.Item(IDC_ADDRESS)))->GetAddress(lAddress);
    // The first field is the highest byte: 192, 168, 2 and 254 are C0, A8, 02 and FE.
    EXPECT_EQ(lAddress, 0xC0A802FEu);
    aDialog.Cancel();
  });
}

// A scripted answer steers the handler, and every box is recorded with what it showed.
class TbQuestionDialog : public CDialog {
 public:
  TbQuestionDialog() : CDialog(IDD_CONTROLS) {}
  std::string mOutcome;

 protected:
  void OnOK() override {
    int lAnswer = MessageBox("Camera configuration has changed, but not saved.\nContinue without saving?", "Trabon",
                             MB_YESNOCANCEL);
    // Returning without the base class's OnOK keeps the dialog open. Yes and No both go on to
    // close it with IDOK and differ only in mOutcome.
    if (lAnswer == IDCANCEL) return;
    mOutcome = lAnswer == IDYES ? "continued" : "saved first";
    CDialog::OnOK();
  }
};

TEST_F(ControlsTest, ScriptedMessageBoxAnswerSteersTheHandler) {
  TbQuestionDialog lDialog;
  // Answers are used in the order they are queued: the first OK meets Cancel and stays open, the
  // second meets No and closes.
  TbUi::Script().AnswerMessageBox(IDCANCEL);
  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Ok());
    EXPECT_TRUE(aDialog.IsOpen()) << "Cancel keeps the dialog";
    EXPECT_TRUE(aDialog.Ok());
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mOutcome, "saved first");
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
  const std::vector<TbPrompt>& lPrompts = TbUi::Prompts();
  // One dialog and two message boxes. The dialog comes first because it opened first, although its
  // answer is known only after both boxes.
  ASSERT_EQ(lPrompts.size(), 3u);
  EXPECT_EQ(lPrompts[1].mCaption, "Trabon");
  EXPECT_EQ(lPrompts[1].mType, MB_YESNOCANCEL);
  EXPECT_EQ(lPrompts[1].mAnswer, IDCANCEL);
  EXPECT_EQ(lPrompts[0].mKind, TbPromptKind::Dialog);
  EXPECT_EQ(lPrompts[0].mAnswer, IDOK);
  // Unscripted: the default button answers.
  EXPECT_EQ(AfxMessageBox("Deleting last camera (number 1)", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_FALSE(TbUi::Prompts().back().mScripted);
}

TEST_F(ControlsTest, UnscriptedDialogIsClosedAsCancelled) {
  TbControlsDialog lDialog;
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
  ASSERT_EQ(TbUi::Prompts().size(), 1u);
  EXPECT_FALSE(TbUi::Prompts()[0].mScripted);
  // For a dialog, the recorded type is the template identifier.
  EXPECT_EQ(TbUi::Prompts()[0].mType, static_cast<UINT>(IDD_CONTROLS));
  CDialog lMissing(4242);
  EXPECT_EQ(lMissing.DoModal(), -1) << "no such template";
}

// Two plug-ins with the same template identifier: each page gets its own module's.
TEST_F(ControlsTest, ResourcesAreLookedUpPerModule) {
  // The module states and pages are declared before the sheet, so they are destroyed after it and
  // outlive its use of them.
  AFX_MODULE_STATE lJai("TbCamJAI");
  AFX_MODULE_STATE lPulnix("TbCamPulnix");
  lJai.AddDialog(TbDialogTemplate{109, "Jai CV A33CL", CSize(312, 205), {tbmfc::Edit(1018)}});
  lPulnix.AddDialog(TbDialogTemplate{109, "Pulnix", CSize(312, 205), {tbmfc::CheckBox(1018, "Shutter")}});
  std::unique_ptr<CPropertyPage> lFirst;
  std::unique_ptr<CPropertyPage> lSecond;
  {
    // Makes this module current until the block ends. The sheet runs after both blocks, so a page
    // has to be tied to its module when it is constructed.
    AFX_MANAGE_STATE(&lJai);
    lFirst = std::make_unique<CPropertyPage>(109);
  }
  {
    AFX_MANAGE_STATE(&lPulnix);
    lSecond = std::make_unique<CPropertyPage>(109);
  }
  CPropertySheet lSheet("Camera");
  lSheet.AddPage(lFirst.get());
  lSheet.AddPage(lSecond.get());
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Jai CV A33CL", "Pulnix"}));
    EXPECT_TRUE(aSheet.Type(1018, "12"));
    // Both pages use control 1018, an edit on the first and a check box on the second, so the
    // selected page decides which one the driver reaches.
    EXPECT_TRUE(aSheet.SelectPage(1));
    EXPECT_TRUE(aSheet.Click(1018));
    EXPECT_TRUE(aSheet.IsChecked(1018));
    aSheet.Ok();
  });
  EXPECT_EQ(lSheet.DoModal(), IDOK);
}

}  // namespace

namespace {

// A worker thread that changes a control through window messages: the user-interface thread
// carries them out while it delivers its messages.
TEST_F(ControlsTest, MessagesFromAnotherThreadRunOnTheWindowsThread) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    HWND lEdit = aDialog.Item(IDC_COUNT);
    std::thread::id lHandled;
    // -1 stands for "no answer yet"; a handled WM_SETTEXT gives TRUE, which ends the polling
    // below.
    std::atomic<LRESULT> lResult{-1};
    std::thread lWorker([&] {
      // A posted message is read after the call has returned, so its text must still exist then. A
      // string literal does.
      PostMessage(lEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("posted"));
      lResult = SendMessage(lEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("sent"));
    });
    EXPECT_TRUE(tbplatform::Clock::PollUntil(
        [&] {
          // SendMessage holds the worker until this thread delivers the message, so the polling
          // itself has to pump. Joining the worker first would leave both threads waiting for each
          // other.
          if (TbUi::PumpMessages() > 0) lHandled = std::this_thread::get_id();
          return lResult != -1;
        },
        120 * tbplatform::kSecond));
    lWorker.join();
    EXPECT_EQ(lResult, TRUE);
    EXPECT_EQ(lHandled, std::this_thread::get_id());
    // The sent text was the worker's second, so it is the one that stays.
    EXPECT_EQ(aDialog.Text(IDC_COUNT), "sent");
    aDialog.Cancel();
    EXPECT_FALSE(PostMessage(aDialog.Item(4242), WM_NULL, 0, 0));
  });
}

// A worker that keeps sending to a control while the window's thread destroys it and then
// delivers nothing more: every send ends, the last ones with 0. Round after round, so a send
// that meets the destruction half-way is among them.
TEST_F(ControlsTest, SendsToAWindowDestroyedMeanwhileFailInsteadOfWaiting) {
  TbControlsDialog lDialog;
  Run(lDialog, [&](TbDialogDriver& aDialog) {
    for (int lRound = 0; lRound < 200; ++lRound) {
      auto lControl = std::make_unique<CWnd>();
      ASSERT_TRUE(lControl->Create("STATIC", "", WS_CHILD, CRect(0, 0, 10, 10), CWnd::FromHandle(aDialog.Window()),
                                   5000));
      // The worker gets a copy of the handle, because the CWnd gives up its own when the window is
      // destroyed.
      const HWND lWindow = lControl->m_hWnd;
      std::atomic<int> lAnswered{0};
      std::promise<void> lEnded;
      std::thread lWorker([&] {
        // The loop ends only when a send yields 0 and the window is gone. A 0 from a window that
        // still exists is followed by another try.
        while (SendMessage(lWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")) != 0 || IsWindow(lWindow)) {
          ++lAnswered;
        }
        // The worker's last act, so a ready future means that no send is still waiting.
        lEnded.set_value();
      });
      while (lAnswered < 1 + lRound % 3) TbUi::PumpMessages();
      // The worker has had at least 1 + lRound % 3 sends answered by now: one in round 0, two in
      // round 1, three in round 2, then one again. It is still sending, so the destruction falls
      // at varying points of a send.
      lControl->DestroyWindow();
      std::future<void> lDone = lEnded.get_future();
      // This wait does not pump, and that is the point: a pending send must end through the
      // destruction alone. The limit turns a hang into a failed check.
      const bool lEndedAlone = lDone.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
      EXPECT_TRUE(lEndedAlone) << "a send waits for a window destroyed in round " << lRound;
      while (lDone.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) TbUi::PumpMessages();
      // Pumping has gone on until the worker reported its end, so the join cannot hang even after
      // the wait above ran out.
      lWorker.join();
      // One failure is enough; going on could cost another 60 seconds in each remaining round.
      if (!lEndedAlone) break;
    }
    aDialog.Cancel();
  });
}

}  // namespace

namespace {

// The picture-settings page: a slider writes the chip when the user lets it go; a user
// message carries a worker's report.
class TbSliderDialog : public CDialog {
 public:
  TbSliderDialog() : CDialog(IDD_SLIDER) {}
  static constexpr UINT IDD_SLIDER = 7203;
  static constexpr UINT WM_REPORT = WM_USER + 7;
  std::vector<int> mWritten;
  // Codes of the slider's scroll messages in order of arrival, kept apart from mWritten, which
  // grows only on release.
  std::vector<UINT> mScrollCodes;
  LPARAM mReport = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    static_cast<CSliderCtrl*>(GetDlgItem(1044))->SetRange(0, 360);
    static_cast<CSliderCtrl*>(GetDlgItem(1044))->SetPos(180);
    return TRUE;
  }
  void OnReleasedHue(NMHDR*, LRESULT* aResult) {
    // The notification carries no position, so it is read from the slider, which has already
    // limited it to 0 to 360.
    mWritten.push_back(static_cast<CSliderCtrl*>(GetDlgItem(1044))->GetPos());
    *aResult = 0;
  }
  void OnHScroll(UINT aCode, UINT, CScrollBar* aBar) {
    // The pointer is null when a message comes from a window's own scroll bar, so it is tested
    // before the identifier is read.
    if (aBar != nullptr && aBar->GetDlgCtrlID() == 1044) mScrollCodes.push_back(aCode);
  }
  LRESULT OnReport(WPARAM, LPARAM aLParam) {
    mReport = aLParam;
    // Becomes the result of the sender's SendMessage, which the test compares with 1.
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbSliderDialog, CDialog)
  ON_NOTIFY(NM_RELEASEDCAPTURE, 1044, OnReleasedHue)
  ON_WM_HSCROLL()
  ON_MESSAGE(TbSliderDialog::WM_REPORT, OnReport)
END_MESSAGE_MAP()

const TbResourceRegistration sSlider(AfxGetAppModuleState(),
                                     TbDialogTemplate{TbSliderDialog::IDD_SLIDER,
                                                      "Video Decoder Image Settings",
                                                      CSize(200, 60),
                                                      {tbmfc::Label("Hue"), tbmfc::Slider(1044),
                                                       tbmfc::PushButton(IDOK, "OK")}});

TEST_F(ControlsTest, SliderReleaseAndUserMessages) {
  TbSliderDialog lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    // 400 lies beyond the range, so the slider stops at 360 and that is what gets written.
    EXPECT_TRUE(aDialog.Slide(1044, 400));
    EXPECT_TRUE(aDialog.Slide(1044, 0));
    // Sent from the window's own thread, so the handler has run and mReport is set when the call
    // returns.
    EXPECT_EQ(::SendMessage(aDialog.Window(), TbSliderDialog::WM_REPORT, 0, 77), 1);
    aDialog.Ok();
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mWritten, (std::vector<int>{360, 0})) << "kept within the range";
  // Each of the two slides gives the same three codes: tracking, final position, end of tracking.
  EXPECT_EQ(lDialog.mScrollCodes, (std::vector<UINT>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK, TB_THUMBTRACK,
                                                     TB_THUMBPOSITION, TB_ENDTRACK}));
  EXPECT_EQ(lDialog.mReport, 77);
}

}  // namespace

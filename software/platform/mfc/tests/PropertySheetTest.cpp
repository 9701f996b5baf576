/*
 * Runs property sheets modally under a scripted driver and checks which calls the sheet makes on
 * its pages, in which order and with what result. Each test queues its script before DoModal,
 * since the script is what works the sheet while DoModal blocks. Both pages of the fixture write
 * to one log, so the order of calls between pages shows as well as that within a page.
 */
#include "MfcTestSupport.h"

namespace {

enum : int { IDD_FIRST = 7101, IDD_SECOND = 7102, IDC_VALUE = 1001, IDC_ACTION = 1002 };

const TbResourceRegistration sFirst(AfxGetAppModuleState(),
                                    TbDialogTemplate{IDD_FIRST,
                                                     "First",
                                                     CSize(200, 100),
                                                     {tbmfc::Label("Value"), tbmfc::Edit(IDC_VALUE),
                                                      tbmfc::PushButton(IDC_ACTION, "Action")}});
const TbResourceRegistration sSecond(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_SECOND, "Second", CSize(180, 120), {tbmfc::Edit(IDC_VALUE)}});

// A page that logs what the sheet asks of it and whose value must stay within 0 to 100.
class TbLoggingPage : public CPropertyPage {
 public:
  // The log is held by reference, so it must outlive the page.
  TbLoggingPage(UINT aTemplate, std::string aName, std::vector<std::string>& aLog)
      : CPropertyPage(aTemplate), mName(std::move(aName)), mLog(aLog) {}

  // Lies within 0 to 100, so a page nobody has typed into can be left and applied.
  int mValue = 5;
  bool mRefuseApply = false;
  // Stays -1 until OnApply runs, which tells a page that was never applied from one that read 0.
  LONG_PTR mUserDataSeen = -1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override {
    DDX_Text(aExchange, IDC_VALUE, mValue);
    DDV_MinMaxInt(aExchange, mValue, 0, 100);
  }
  // The flag is set after the base class has loaded the controls; set earlier, the load itself
  // would mark the page as modified and enable Apply.
  BOOL OnInitDialog() override {
    Log("init");
    BOOL lResult = CPropertyPage::OnInitDialog();
    mInitialised = true;  // loading the edit raised EN_CHANGE already
    return lResult;
  }
  BOOL OnSetActive() override {
    Log("set-active");
    return CPropertyPage::OnSetActive();
  }
  // The base class goes first because its result, FALSE when the value fails the range check,
  // picks the log entry and decides whether the page may be left.
  BOOL OnKillActive() override {
    BOOL lResult = CPropertyPage::OnKillActive();
    Log(lResult ? "kill-active" : "kill-active refused");
    return lResult;
  }
  // The parent of a page is the sheet, so this reads the word stored on the sheet's window. A
  // refusal returns before the base class, which is what calls OnOK, so no "ok" follows "apply
  // refused" in the log.
  BOOL OnApply() override {
    mUserDataSeen = ::GetWindowLongPtr(GetParent()->m_hWnd, GWL_USERDATA);
    Log(mRefuseApply ? "apply refused" : "apply");
    return mRefuseApply ? FALSE : CPropertyPage::OnApply();
  }
  // These two record the call and leave out the base class.
  void OnOK() override { Log("ok"); }
  void OnCancel() override { Log("cancel"); }
  void OnChange() {
    if (mInitialised) SetModified(TRUE);
  }
  DECLARE_MESSAGE_MAP()

 private:
  void Log(const std::string& aWhat) { mLog.push_back(mName + " " + aWhat); }
  std::string mName;
  std::vector<std::string>& mLog;
  bool mInitialised = false;
};

BEGIN_MESSAGE_MAP(TbLoggingPage, CPropertyPage)
  ON_EN_CHANGE(IDC_VALUE, OnChange)
END_MESSAGE_MAP()

class PropertySheetTest : public TbUiTest {
 protected:
  // Declared ahead of the pages that refer to it and of the sheet that points to the pages;
  // members go in reverse order, so nothing is destroyed while something later still uses it.
  std::vector<std::string> mLog;
  TbLoggingPage mFirst{IDD_FIRST, "first", mLog};
  TbLoggingPage mSecond{IDD_SECOND, "second", mLog};
  CPropertySheet mSheet{"Sheet"};

  // The order of the AddPage calls gives the page numbers used in the tests: mFirst is 0, mSecond
  // is 1.
  void SetUp() override {
    TbUiTest::SetUp();
    mSheet.AddPage(&mFirst);
    mSheet.AddPage(&mSecond);
  }
};

// The second page has no window until it is selected, and it is initialised once although it is
// activated twice.
TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndLoadedOnEveryActivation) {
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(aSheet.ActivePage(), 0);
    EXPECT_FALSE(::IsWindow(mSecond.m_hWnd));
    EXPECT_TRUE(aSheet.SelectPage(1));
    // Leaving the page stores 7 in mValue; the 9 assigned below then replaces it, so reading "9"
    // shows that activation loads the member and does not just keep the old control text.
    EXPECT_TRUE(aSheet.Page().Type(IDC_VALUE, "7"));
    EXPECT_TRUE(aSheet.SelectPage(0));
    mSecond.mValue = 9;  // changed while hidden: shown again on return
    EXPECT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().Text(IDC_VALUE), "9");
    aSheet.Cancel();
  });
  EXPECT_EQ(mSheet.DoModal(), IDCANCEL);
  // Cancel reaches both pages, as both have been shown, and no kill-active comes before it:
  // cancelling does not validate.
  EXPECT_EQ(mLog, (std::vector<std::string>{"first init", "first set-active", "first kill-active", "second init",
                                            "second set-active", "second kill-active", "first set-active",
                                            "first kill-active", "second set-active", "first cancel",
                                            "second cancel"}));
  EXPECT_FALSE(::IsWindow(mFirst.m_hWnd));
}

TEST_F(PropertySheetTest, PageRefusingToBeLeftKeepsTheUserThere) {
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    // 500 is above the limit of 100, so both the change of page and the first OK are refused.
    // After 50 is typed, the second OK goes through.
    EXPECT_TRUE(aSheet.Type(IDC_VALUE, "500"));
    // SelectPage returns true even though the page refuses, so only ActivePage below shows that
    // the switch did not happen.
    EXPECT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.ActivePage(), 0);
    EXPECT_EQ(aSheet.FocusId(), IDC_VALUE);
    EXPECT_TRUE(aSheet.Ok());
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(aSheet.Type(IDC_VALUE, "50"));
    EXPECT_TRUE(aSheet.Ok());
  });
  EXPECT_EQ(mSheet.DoModal(), IDOK);
  EXPECT_EQ(mFirst.mValue, 50);
  // One box comes from the attempt to change page and one from the first OK.
  EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Please enter an integer between 0 and 100.",
                                                         "Please enter an integer between 0 and 100."}));
}

TEST_F(PropertySheetTest, ApplyAsksActivePageThenAppliesEveryShownPageInOrder) {
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_FALSE(aSheet.IsApplyEnabled());
    // Typing raises EN_CHANGE, which leads through OnChange to SetModified and so enables Apply.
    EXPECT_TRUE(aSheet.Type(IDC_VALUE, "6"));
    EXPECT_TRUE(aSheet.IsApplyEnabled());
    EXPECT_TRUE(aSheet.SelectPage(1));
    mLog.clear();
    EXPECT_TRUE(aSheet.Apply());
    // Only the active page is asked for kill-active; the first was already validated when it was
    // left. Each page finishes its apply and ok before the next begins.
    EXPECT_EQ(mLog, (std::vector<std::string>{"second kill-active", "first apply", "first ok", "second apply",
                                              "second ok"}));
    EXPECT_FALSE(aSheet.IsApplyEnabled());
    EXPECT_TRUE(aSheet.IsOpen());
    mLog.clear();
    // The second page is active here, so OK has to bring the first page forward to show who
    // refused.
    mFirst.mRefuseApply = true;
    EXPECT_TRUE(aSheet.Ok());
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_EQ(aSheet.ActivePage(), 0) << "the refusing page is shown";
    mFirst.mRefuseApply = false;
    EXPECT_TRUE(aSheet.Ok());
  });
  EXPECT_EQ(mSheet.DoModal(), IDOK);
  EXPECT_EQ(mFirst.mValue, 6);
}

TEST_F(PropertySheetTest, PagesReadTheSheetsUserDataWord) {
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLongPtr(aSheet.Window(), GWL_USERDATA, 1);
    aSheet.Ok();
  });
  EXPECT_EQ(mSheet.DoModal(), IDOK);
  // The script's 1 arrives here because OK applies the first page, whose OnApply reads it from the
  // sheet.
  EXPECT_EQ(mFirst.mUserDataSeen, 1);
  EXPECT_EQ(mSecond.mUserDataSeen, -1) << "a page never shown is not applied";
}

class TbMainSheet : public CPropertySheet {
 public:
  TbMainSheet() : CPropertySheet("Trabon") {}
  int mExits = 0;

 protected:
  // The base class runs first, so the sheet is set up before its buttons are looked up and
  // changed.
  BOOL OnInitDialog() override {
    BOOL lResult = CPropertySheet::OnInitDialog();
    GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
    GetDlgItem(ID_APPLY_NOW)->SetWindowText("A&pply");
    return lResult;
  }
  // Ends the sheet directly, without going through Cancel, so the pages get neither kill-active
  // nor cancel.
  void OnExit() {
    ++mExits;
    EndDialog(IDCANCEL);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbMainSheet, CPropertySheet)
  ON_COMMAND(57665, OnExit)
END_MESSAGE_MAP()

TEST_F(PropertySheetTest, HiddenButtonsAndCommandsOfTheSheet) {
  TbMainSheet lSheet;
  lSheet.AddPage(&mFirst);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_FALSE(aSheet.IsVisible(IDOK));
    // Click reports failure on a button that is hidden and disabled.
    EXPECT_FALSE(aSheet.Click(IDOK));
    EXPECT_EQ(aSheet.Text(ID_APPLY_NOW), "A&pply");
    ::SendMessage(aSheet.Window(), WM_COMMAND, 57665, 0);
  });
  EXPECT_EQ(lSheet.DoModal(), IDCANCEL);
  EXPECT_EQ(lSheet.mExits, 1);
  EXPECT_EQ(mLog, (std::vector<std::string>{"first init", "first set-active"})) << "EndDialog asks no page";
}

TEST_F(PropertySheetTest, TitlesSetAtRunTimeAndTheStartPage) {
  // pszTitle counts only with PSP_USETITLE set; without the flag the tab takes the template's
  // caption, as "First" does.
  mSecond.m_psp.dwFlags |= PSP_USETITLE;
  mSecond.m_psp.pszTitle = "Camera";
  mSheet.SetActivePage(1);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"First", "Camera"}));
    EXPECT_EQ(aSheet.ActivePage(), 1);
    // The mask limits the change to the text. The cast is needed because the structure's text
    // pointer is not const, though setting an item only reads it.
    TCITEM lItem{TCIF_TEXT, 0, 0, const_cast<char*>("Renamed"), 0, 0, 0};
    mSheet.GetTabControl()->SetItem(0, &lItem);
    EXPECT_EQ(aSheet.PageTitles()[0], "Renamed");
    aSheet.Cancel();
  });
  mSheet.DoModal();
}

}  // namespace

namespace {

// Escape and Enter pressed in a page's field reach the sheet: Escape cancels it, Enter is OK.
TEST_F(PropertySheetTest, EscapeAndEnterInAPageFieldCloseTheSheet) {
  struct Case {
    int mKey;
    INT_PTR mResult;
  };
  // Each key gets a sheet, page and log of its own, as the key ends the sheet it is pressed in.
  for (const Case lCase : {Case{VK_ESCAPE, IDCANCEL}, Case{VK_RETURN, IDOK}}) {
    CPropertySheet lSheet("Camera Configuration");
    std::vector<std::string> lLog;
    TbLoggingPage lPage(IDD_SECOND, "second", lLog);
    lSheet.AddPage(&lPage);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbDialogDriver lPageDriver = aSheet.Page();
      EXPECT_TRUE(lPageDriver.Key(IDC_VALUE, lCase.mKey));
      EXPECT_TRUE(aSheet.HasEnded()) << lCase.mKey;
      // Closes the sheet when the key did not, so a failure is reported by the expectation above
      // and the script still finishes.
      if (!aSheet.HasEnded()) aSheet.Cancel();
    });
    EXPECT_EQ(lSheet.DoModal(), lCase.mResult) << lCase.mKey;
    // TearDown runs only after the whole loop, so the state of one case is cleared here before the
    // next.
    TbUi::Reset();
  }
}

}  // namespace

// The keyboard on real widgets: Tab walks the tab stops and the model's focus follows, Enter
// presses the focused button, focus set by the dialog reaches Qt, a spin and its buddy are one
// tab stop that takes the arrow keys, a radio group is one stop with the arrows inside.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "Mfc.h"
#include "MfcUserAction.h"
#include "TbQtBackend.h"

namespace {

// The ids double as the expected values in the tests, which compare them with GetDlgCtrlID of the
// focused window.
enum : int {
  IDD_KEYS = 7601,
  IDC_NAME = 1001,
  IDC_COUNT = 1002,
  IDC_COUNT_SPIN = 1003,
  IDC_SLOW = 1010,
  IDC_MEDIUM = 1011,
  IDC_FAST = 1012,
  IDC_LOOP = 1013,
  IDD_PAGE = 7602,
  IDC_HOST = 1020,
  IDC_PORT = 1021,
  IDD_NOTES = 7603,
  IDC_NOTES = 1030,
  IDD_EDITOR = 7604,
  IDR_EDITOR_KEYS = 7605,
  IDC_SOURCE = 1040,
  IDC_TARGET = 1041,
  IDC_APPLY = 1042,
  ID_SAVE_AS = 40010,
  ID_OPEN = 40011,
};

// The order of the controls is the tab order the tests count on: Name, Count, the checked radio
// button, Loop, OK, Cancel. Moving or adding a control changes the expected lists and the number
// of Tab presses.
const TbResourceRegistration sKeys(AfxGetAppModuleState(),
                                   TbDialogTemplate{IDD_KEYS,
                                                    "Keys",
                                                    CSize(0, 0),
                                                    {tbmfc::Label("Name"), tbmfc::Edit(IDC_NAME), tbmfc::Label("Count"),
                                                     tbmfc::Edit(IDC_COUNT, ES_NUMBER), tbmfc::Spin(IDC_COUNT_SPIN),
                                                     tbmfc::GroupBox("Speed"), tbmfc::RadioButton(IDC_SLOW, "Slow", true),
                                                     tbmfc::RadioButton(IDC_MEDIUM, "Medium"), tbmfc::RadioButton(IDC_FAST, "Fast"),
                                                     tbmfc::EndGroupBox(), tbmfc::CheckBox(IDC_LOOP, "Loop"),
                                                     tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")}});

// Serves both as a page of the property sheet, where it is used twice, and as a dialog of its own
// for the test on refused focus changes.
const TbResourceRegistration sPage(AfxGetAppModuleState(),
                                   TbDialogTemplate{IDD_PAGE,
                                                    "Network",
                                                    CSize(0, 0),
                                                    {tbmfc::Label("Host"), tbmfc::Edit(IDC_HOST), tbmfc::Label("Port"),
                                                     tbmfc::Edit(IDC_PORT, ES_NUMBER)}});

// The default button is there on purpose: without ES_WANTRETURN in the edit, Enter would have
// somewhere else to go.
const TbResourceRegistration sNotes(AfxGetAppModuleState(),
                                    TbDialogTemplate{IDD_NOTES,
                                                     "Notes",
                                                     CSize(0, 0),
                                                     {tbmfc::Edit(IDC_NOTES, ES_MULTILINE | ES_WANTRETURN),
                                                      tbmfc::DefPushButton(IDOK, "OK")}});

// Has two edits to copy between and a button after them, where the same keys can be tried with the
// focus outside an edit.
const TbResourceRegistration sEditor(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_EDITOR,
                                                      "Editor",
                                                      CSize(0, 0),
                                                      {tbmfc::Label("From"), tbmfc::Edit(IDC_SOURCE), tbmfc::Label("To"),
                                                       tbmfc::Edit(IDC_TARGET), tbmfc::PushButton(IDC_APPLY, "Apply"),
                                                       tbmfc::PushButton(IDCANCEL, "Close")}});
// Ctrl+V is a command of the window, as Save As is on a main window; Ctrl+O is no editing key.
const TbResourceRegistration sEditorKeys(AfxGetAppModuleState(), IDR_EDITOR_KEYS,
                                         TbAcceleratorTable{{{FVIRTKEY | FCONTROL, 'V', ID_SAVE_AS},
                                                             {FVIRTKEY | FCONTROL, 'O', ID_OPEN}}});

// Records the accelerator commands that reach it, in order, so a test can tell whether a key was
// used by an edit or became a command of the window.
class TbEditorDialog : public CDialog {
 public:
  TbEditorDialog() : CDialog(IDD_EDITOR) {}
  std::vector<UINT> mCommands;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    mKeys = LoadAccelerators(AfxGetResourceHandle(), IDR_EDITOR_KEYS);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* aMessage) override {
    // A key found in the table is used up here, before the dialog's own handling of Tab and Enter
    // in the base class.
    if (TranslateAccelerator(m_hWnd, mKeys, aMessage)) return TRUE;
    return CDialog::PreTranslateMessage(aMessage);
  }
  void OnSaveAs() { mCommands.push_back(ID_SAVE_AS); }
  void OnOpen() { mCommands.push_back(ID_OPEN); }
  DECLARE_MESSAGE_MAP()

 private:
  HACCEL mKeys = nullptr;
};

BEGIN_MESSAGE_MAP(TbEditorDialog, CDialog)
  ON_COMMAND(ID_SAVE_AS, OnSaveAs)
  ON_COMMAND(ID_OPEN, OnOpen)
END_MESSAGE_MAP()

class TbKeysDialog : public CDialog {
 public:
  // Starts with values that pass validation: a count of 5 lies within 1 to 9, and speed 1 selects
  // Medium, since the radio group is counted from 0 at Slow.
  TbKeysDialog() : CDialog(IDD_KEYS) {}
  UINT mCount = 5;
  int mSpeed = 1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override {
    DDX_Text(aExchange, IDC_COUNT, mCount);
    // Must directly follow the DDX call for the same control, because a failed check returns the
    // focus to the control exchanged last.
    DDV_MinMaxUInt(aExchange, mCount, 1, 9);
    DDX_Radio(aExchange, IDC_SLOW, mSpeed);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The controls exist only after the base call above. The spin's range goes up to 99 while
    // validation stops at 9, so the two limits are independent.
    static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNT_SPIN))->SetRange32(1, 99);
    return TRUE;
  }
};

// Gives each test a backend of its own and helpers that send keys the way Qt delivers them.
// TearDown resets the model side while mBackend still exists, as the members are destroyed after
// it.
class KeyboardTest : public ::testing::Test {
 protected:
  void TearDown() override { TbUi::Reset(); }

  QWidget* Widget(CDialog& aDialog, int aId) { return mBackend.WidgetOf(::GetDlgItem(aDialog.m_hWnd, aId)); }
  // Sends the event synchronously to the focused widget, so its effects are visible when the call
  // returns. A key that opens a message box returns only after that box is closed.
  static void Press(int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier) {
    QWidget* lTarget = QApplication::focusWidget();
    ASSERT_NE(lTarget, nullptr) << "no widget has the focus";
    QKeyEvent lPress(QEvent::KeyPress, aKey, aModifiers);
    QApplication::sendEvent(lTarget, &lPress);
    QKeyEvent lRelease(QEvent::KeyRelease, aKey, aModifiers);
    // The focus is looked up again because the press may have moved it or closed the window; the
    // release goes to whatever has it now.
    if (QApplication::focusWidget() != nullptr) QApplication::sendEvent(QApplication::focusWidget(), &lRelease);
  }
  // Keys go to QApplication::focusWidget, which is null until a window is active, so tests call
  // this first. Processing the events lets the focus settle before it is read.
  void Activate(CDialog& aDialog) {
    QWidget* lWindow = mBackend.WidgetOf(aDialog.m_hWnd);
    lWindow->activateWindow();
    QApplication::setActiveWindow(lWindow);
    QApplication::processEvents();
  }

  TbQtBackend mBackend;
};

TEST_F(KeyboardTest, TabWalksTheStopsAndEnterPressesTheFocusedButton) {
  TbKeysDialog lDialog;
  std::vector<int> lVisited;
  // DoModal blocks, so the steps are queued beforehand and run once its event loop turns, when the
  // dialog and its widgets exist. The steps must also end the dialog, or DoModal would not return.
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    // The first stop has the focus on both sides.
    EXPECT_EQ(QApplication::focusWidget(), Widget(lDialog, IDC_NAME));
    EXPECT_EQ(GetFocus(), ::GetDlgItem(lDialog.m_hWnd, IDC_NAME));
    // From Name, the five steps reach Count, Medium, Loop, OK and Cancel, which leaves Cancel
    // focused for the Enter that follows.
    for (int lStep = 0; lStep < 5; ++lStep) {
      Press(Qt::Key_Tab);
      lVisited.push_back(GetDlgCtrlID(GetFocus()));
      EXPECT_EQ(QApplication::focusWidget(), mBackend.WidgetOf(GetFocus())) << "Qt and the model agree";
    }
    Press(Qt::Key_Return);
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL) << "Enter on the focused Cancel";
  // The spin's arrows and the unchecked radio buttons are no stops of their own.
  EXPECT_EQ(lVisited, (std::vector<int>{IDC_COUNT, IDC_MEDIUM, IDC_LOOP, IDOK, IDCANCEL}));
}

TEST_F(KeyboardTest, EnterInAnEditPressesTheDefaultButton) {
  TbKeysDialog lDialog;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    // The focus is still on the Name edit, and the initial values pass validation, so OK can close
    // the dialog.
    Press(Qt::Key_Return);
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
}

TEST_F(KeyboardTest, FailedValidationPutsTheFocusOnTheBadField) {
  TbKeysDialog lDialog;
  lDialog.mCount = 1;
  bool lChecked = false;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    // setText sends no textEdited, so this empties the Qt field without telling the model. The
    // Type call that follows must then bring "42" into both.
    static_cast<QLineEdit*>(Widget(lDialog, IDC_COUNT))->setText("");
    ASSERT_TRUE(tbuser::Type(::GetDlgItem(lDialog.m_hWnd, IDC_COUNT), "42"));
    // The message box about the range is answered when it shows.
    QTimer::singleShot(0, [] {
      if (auto* lBox = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget())) lBox->accept();
    });
    // Enter presses OK, the exchange reads 42, the check against 9 fails, and the dialog stays
    // open with the focus on Count.
    Press(Qt::Key_Return);
    EXPECT_EQ(GetFocus(), ::GetDlgItem(lDialog.m_hWnd, IDC_COUNT));
    // The dialog's focus widget, which has the keyboard once the dialog is active again.
    EXPECT_EQ(mBackend.WidgetOf(lDialog.m_hWnd)->focusWidget(), Widget(lDialog, IDC_COUNT)) << "the model's focus reached Qt";
    Activate(lDialog);
    EXPECT_EQ(QApplication::focusWidget(), Widget(lDialog, IDC_COUNT));
    lChecked = true;
    // IDABORT belongs to neither button, so getting it from DoModal shows that the dialog was
    // ended here and not by the Enter above.
    lDialog.EndDialog(IDABORT);
  });
  EXPECT_EQ(lDialog.DoModal(), IDABORT);
  EXPECT_TRUE(lChecked);
}

TEST_F(KeyboardTest, ArrowsStepTheSpinFromItsBuddyAndMoveWithinTheRadioGroup) {
  TbKeysDialog lDialog;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    Press(Qt::Key_Tab);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_COUNT);
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    // Two up and one down from 5: 6, 7, 6.
    Press(Qt::Key_Down);
    EXPECT_EQ(static_cast<QLineEdit*>(Widget(lDialog, IDC_COUNT))->text(), "6");
    Press(Qt::Key_Tab);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_MEDIUM) << "the checked button is the group's stop";
    // Arrows move the check along with the focus, from Medium to Fast, then past the end to Slow,
    // and Up from Slow goes back to Fast.
    Press(Qt::Key_Down);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FAST);
    EXPECT_TRUE(lDialog.IsDlgButtonChecked(IDC_FAST));
    EXPECT_FALSE(lDialog.IsDlgButtonChecked(IDC_MEDIUM));
    Press(Qt::Key_Down);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_SLOW) << "round the group";
    Press(Qt::Key_Up);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_FAST);
    // Checks the Qt buttons too, as the lines above ask only the model.
    EXPECT_TRUE(dynamic_cast<QAbstractButton*>(Widget(lDialog, IDC_FAST))->isChecked());
    EXPECT_FALSE(dynamic_cast<QAbstractButton*>(Widget(lDialog, IDC_SLOW))->isChecked());
    Press(Qt::Key_Tab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_LOOP) << "one stop for the group";
    // Three steps from Loop: OK, Cancel, and round to Name.
    for (int lStep = 0; lStep < 3; ++lStep) Press(Qt::Key_Tab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_NAME) << "past Cancel, round to the first stop";
    Press(Qt::Key_Return);
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  // The Enter in Name pressed OK, so the exchange has stored what the keys produced: the count 6,
  // and index 2 for Fast.
  EXPECT_EQ(lDialog.mCount, 6u);
  EXPECT_EQ(lDialog.mSpeed, 2);
}

TEST_F(KeyboardTest, TabWalksAPageBeforeTheSheetsButtons) {
  CPropertySheet lSheet("Settings");
  CPropertyPage lPage(IDD_PAGE);
  // Both pages use one template, so their control ids are the same; comparing window handles is
  // what tells the first page's Host from the second's.
  CPropertyPage lOther(IDD_PAGE);
  lSheet.AddPage(&lPage);
  lSheet.AddPage(&lOther);
  std::vector<int> lVisited;
  QTimer::singleShot(0, [&] {
    // Activate takes a CDialog, so the same steps are written out for the sheet.
    QWidget* lWindow = mBackend.WidgetOf(lSheet.m_hWnd);
    lWindow->activateWindow();
    QApplication::setActiveWindow(lWindow);
    QApplication::processEvents();
    // Ctrl+Tab turns the pages, each time to the page's first field.
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(lSheet.GetActiveIndex(), 1);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(lSheet.GetActiveIndex(), 0);
    ASSERT_EQ(GetFocus(), ::GetDlgItem(lPage.m_hWnd, IDC_HOST));
    // Host has the focus, so the steps lead to Port and then out of the page to the sheet's OK and
    // Cancel.
    for (int lStep = 0; lStep < 3; ++lStep) {
      Press(Qt::Key_Tab);
      lVisited.push_back(GetDlgCtrlID(GetFocus()));
    }
    Press(Qt::Key_Return);
  });
  EXPECT_EQ(lSheet.DoModal(), IDCANCEL) << "Enter on the focused Cancel";
  EXPECT_EQ(lVisited, (std::vector<int>{IDC_PORT, IDOK, IDCANCEL}));
}

TEST_F(KeyboardTest, AnEditThatWantsEnterTakesItAsANewLine) {
  CDialog lDialog(IDD_NOTES);
  bool lStillOpen = false;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_NOTES);
    Press(Qt::Key_Return);
    // The window may still exist after its modal loop was told to end, so both are checked before
    // this test ends the dialog itself.
    lStillOpen = IsWindow(lDialog.m_hWnd) && !lDialog.m_hWnd->mModalEnded;
    CString lText;
    lDialog.GetDlgItemText(IDC_NOTES, lText);
    // Exactly one line break: the Enter was entered once, and the model holds it as a single "\n".
    EXPECT_EQ(std::string(lText.GetString()), "\n");
    lDialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(lStillOpen);
}

// A field that keeps the focus while it is empty.
class TbInsistingPage : public CDialog {
 public:
  TbInsistingPage() : CDialog(IDD_PAGE) {}

 protected:
  // Runs while the focus is already on its way to another control and calls it back if Host is
  // empty. Port has no such handler, so sending the focus back does not start a loop.
  void OnHostKillFocus() {
    CString lHost;
    GetDlgItemText(IDC_HOST, lHost);
    if (lHost.IsEmpty()) GetDlgItem(IDC_HOST)->SetFocus();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbInsistingPage, CDialog)
  ON_EN_KILLFOCUS(IDC_HOST, OnHostKillFocus)
END_MESSAGE_MAP()

TEST_F(KeyboardTest, QtFollowsWhenTheDialogSendsTheFocusBack) {
  TbInsistingPage lDialog;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_HOST);
    // Host is empty, so this Tab is refused; both the model and Qt have to end up on Host,
    // although Qt may have started to move.
    Press(Qt::Key_Tab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_HOST);
    EXPECT_EQ(QApplication::focusWidget(), Widget(lDialog, IDC_HOST));
    // With a text in Host the handler no longer objects, and the same key now gets through to
    // Port.
    ASSERT_TRUE(tbuser::Type(::GetDlgItem(lDialog.m_hWnd, IDC_HOST), "10.0.0.2"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PORT);
    EXPECT_EQ(QApplication::focusWidget(), Widget(lDialog, IDC_PORT));
    lDialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

TEST_F(KeyboardTest, AFocusedEditTakesTheEditingKeysAndTheWindowKeepsItsAccelerators) {
  TbEditorDialog lDialog;
  QTimer::singleShot(0, [&] {
    Activate(lDialog);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_SOURCE);
    ASSERT_TRUE(tbuser::Type(::GetDlgItem(lDialog.m_hWnd, IDC_SOURCE), "192.168.2.20"));
    // Emptied first, so that the text found below can only come from the copy.
    QApplication::clipboard()->clear();
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "192.168.2.20") << "select all, then copy";
    Press(Qt::Key_O, Qt::ControlModifier);
    // Holds ID_OPEN alone, which also shows that Ctrl+A and Ctrl+C left no command behind.
    EXPECT_EQ(lDialog.mCommands, (std::vector<UINT>{ID_OPEN})) << "no editing key: the window's command";
    Press(Qt::Key_Tab);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_TARGET);
    // Ctrl+V is in the accelerator table as well, so this is the case where the focused edit must
    // come before the window.
    Press(Qt::Key_V, Qt::ControlModifier);
    CString lTarget;
    lDialog.GetDlgItemText(IDC_TARGET, lTarget);
    EXPECT_EQ(std::string(lTarget.GetString()), "192.168.2.20") << "pasted, and the model has it";
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_X, Qt::ControlModifier);
    lDialog.GetDlgItemText(IDC_TARGET, lTarget);
    EXPECT_EQ(std::string(lTarget.GetString()), "") << "cut";
    // Undo works only if the edit's history outlives the refreshes after each change, which is why
    // a refresh leaves an unchanged text alone.
    Press(Qt::Key_Z, Qt::ControlModifier);
    lDialog.GetDlgItemText(IDC_TARGET, lTarget);
    EXPECT_EQ(std::string(lTarget.GetString()), "192.168.2.20") << "undone";
    EXPECT_EQ(lDialog.mCommands, (std::vector<UINT>{ID_OPEN})) << "Ctrl+V in an edit pastes";
    // Off the edits the same key is the window's command.
    Press(Qt::Key_Tab);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), IDC_APPLY);
    Press(Qt::Key_V, Qt::ControlModifier);
    // The second entry comes from the button press position: with Apply focused there is no edit
    // to take Ctrl+V, so the table turns it into ID_SAVE_AS.
    EXPECT_EQ(lDialog.mCommands, (std::vector<UINT>{ID_OPEN, ID_SAVE_AS}));
    lDialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
}

}  // namespace

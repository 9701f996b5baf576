// Windows as a person meets them: the window's menu as a menu bar with its accelerators, UTF-8
// texts, a page taller than the screen that scrolls inside a sheet that fits, and the layout
// check that finds what a person could not read or reach.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMimeData>
#include <QSlider>
#include <QStatusBar>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "Mfc.h"
#include "MfcUserAction.h"
#include "TbQtBackend.h"
#include "TbQtLayoutCheck.h"

namespace {

// Checks both directions between the MFC-style model and Qt: calls on dialogs, sheets, lists and
// trees must show in the widgets, and events sent to the widgets must reach the model's handlers.
// Templates, the menu and the accelerator table are registered under these ids by namespace-scope
// objects, so a window can be made from its id alone. Modal tests queue their steps on a
// zero-delay timer before DoModal and close the window from there; the others create and destroy
// the window themselves. The WindowsTest fixture serves the later namespace blocks too, and its
// backend's WidgetOf leads from a model window to its widget.
enum : int {
  IDD_MENU = 7701,
  IDR_MENU = 7702,
  IDR_KEYS = 7703,
  IDD_TALL = 7704,
  IDD_CROWDED = 7705,
  IDD_LIST = 7706,
  ID_FILE_OPEN = 40001,
  ID_FILE_CLOSE = 40002,
  ID_FILE_EXIT = 40003,
  IDC_EXPOSURE_LABEL = 1100,
  IDC_LIST = 1101,
  IDD_EXTRAS = 7707,
  IDC_PICTURE = 3101,
  IDC_TERMINAL = 3102,
  IDC_LEVEL = 3103,
  IDC_STATUS = 3104,
};

// The bytes C2 B5 are the micro sign in UTF-8. A hex escape runs on for as long as hex digits
// follow, and the letter s is not one, so the text after the escape needs no separate literal.
const TbResourceRegistration sMenuDialog(AfxGetAppModuleState(),
                                         TbDialogTemplate{IDD_MENU,
                                                          "Capture",
                                                          CSize(0, 0),
                                                          {tbmfc::Label("Exposure (\xC2\xB5s)", IDC_EXPOSURE_LABEL),
                                                           tbmfc::Edit(1001), tbmfc::DefPushButton(IDOK, "OK"),
                                                           tbmfc::PushButton(IDCANCEL, "Cancel")}});
// The test picks items by position: 0 is Open, 1 the grayed Close, 2 the separator and 3 Exit. A
// new item in between shifts these numbers.
const TbResourceRegistration sMenu(AfxGetAppModuleState(), IDR_MENU,
                                   TbMenuTemplate{tbmfc::Popup("&File", {tbmfc::MenuItem("&Open...\tCtrl+O", ID_FILE_OPEN),
                                                                         tbmfc::MenuItem("&Close", ID_FILE_CLOSE, MF_GRAYED),
                                                                         tbmfc::MenuSeparator(),
                                                                         tbmfc::MenuItem("E&xit", ID_FILE_EXIT)})});
// The text after the tab in the menu item is only shown; this entry is what makes Ctrl+O work.
// FVIRTKEY makes 'O' a key code instead of a character, so the entry does not depend on upper or
// lower case.
const TbResourceRegistration sKeys(AfxGetAppModuleState(), IDR_KEYS,
                                   TbAcceleratorTable{{{FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}}});

class TbMenuDialog : public CDialog {
 public:
  TbMenuDialog() : CDialog(IDD_MENU) {}
  std::vector<UINT> mCommands;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The menu is a member because the window goes on using it after this method returns; a local
    // CMenu would destroy it on leaving.
    mMenu.LoadMenu(IDR_MENU);
    SetMenu(&mMenu);
    mKeys = LoadAccelerators(AfxGetResourceHandle(), IDR_KEYS);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* aMessage) override {
    // The accelerators get the message before the base class, which could otherwise hand Ctrl+O to
    // the edit as an ordinary key. TRUE means the message is used up and must not be dispatched
    // again.
    if (TranslateAccelerator(m_hWnd, mKeys, aMessage)) return TRUE;
    return CDialog::PreTranslateMessage(aMessage);
  }
  void OnOpen() { mCommands.push_back(ID_FILE_OPEN); }
  void OnExit() {
    mCommands.push_back(ID_FILE_EXIT);
    // IDABORT is neither the OK nor the Cancel result, so the test can tell that the dialog ended
    // through the Exit command.
    EndDialog(IDABORT);
  }
  DECLARE_MESSAGE_MAP()

 private:
  CMenu mMenu;
  HACCEL mKeys = nullptr;
};

BEGIN_MESSAGE_MAP(TbMenuDialog, CDialog)
  ON_COMMAND(ID_FILE_OPEN, OnOpen)
  ON_COMMAND(ID_FILE_EXIT, OnExit)
END_MESSAGE_MAP()

// Sixty settings in one group: taller than any screen here, and a group does not split.
TbDialogTemplate TallPage() {
  // The height is given as 0, so the page's need for room comes from its rows; the sheet test
  // reads it back as mContentSize.
  TbDialogTemplate lPage{IDD_TALL, "Acquisition", CSize(200, 0), {tbmfc::GroupBox("Timeouts")}};
  for (int lRow = 0; lRow < 60; ++lRow) {
    // The labels carry no id while the edits get 2000 to 2059. A test therefore finds the first
    // label by its place among the children: 0 is the group box, 1 the label of row 0, 2 its edit.
    lPage.mControls.push_back(tbmfc::Label("First Packet Timeout (ms) " + std::to_string(lRow)));
    lPage.mControls.push_back(tbmfc::Edit(2000 + lRow, ES_NUMBER));
  }
  lPage.mControls.push_back(tbmfc::EndGroupBox());
  // Lies after the closed group as the last control, so it is the one that a page cut off at the
  // bottom would lose first.
  lPage.mControls.push_back(tbmfc::PushButton(2100, "Se&lect camera..."));
  return lPage;
}
const TbResourceRegistration sTall(AfxGetAppModuleState(), TallPage());

// Coordinates given by hand: a label too narrow for its text, a button over an edit, a
// progress bar stacked on purpose over the buttons it replaces.
const TbResourceRegistration sCrowded(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_CROWDED,
                     "Crowded",
                     CSize(200, 100),
                     {[] {
                        // Each lambda is called on the spot: it makes a control, gives it a fixed
                        // rectangle and returns it as an element of the list. This label gets a
                        // width of 35, from 5 to 40, for a text of 25 characters.
                        auto lLabel = tbmfc::Label("First Packet Timeout (ms)", 3001);
                        lLabel.mRect = CRect(5, 5, 40, 15);
                        return lLabel;
                      }(),
                      [] {
                        auto lEdit = tbmfc::Edit(3002);
                        lEdit.mRect = CRect(5, 20, 100, 34);
                        return lEdit;
                      }(),
                      [] {
                        auto lButton = tbmfc::PushButton(3003, "Start");
                        // Shares the area from 80 to 100 across and 25 to 34 down with the edit
                        // above, a strip of 20 by 9, which the check has to report as an overlap.
                        lButton.mRect = CRect(80, 25, 150, 39);
                        return lButton;
                      }(),
                      [] {
                        auto lIcon = tbmfc::Icon(128, 3005);
                        // Only 5 by 5, too small for the icon, which gives the check its second
                        // finding.
                        lIcon.mRect = CRect(160, 5, 165, 10);
                        return lIcon;
                      }(),
                      tbmfc::PushButton(3004, "Properties"), tbmfc::Stacked(tbmfc::PushButton(IDCANCEL, "Cancel")),
                      tbmfc::DefPushButton(IDOK, "OK")}});

// The tree has no named id; it is reached as IDC_LIST + 1, which is 1102. The list test and the
// tree test both use this template.
const TbResourceRegistration sList(AfxGetAppModuleState(),
                                   TbDialogTemplate{IDD_LIST,
                                                    "Missed",
                                                    CSize(0, 0),
                                                    {tbmfc::ListView(IDC_LIST), tbmfc::TreeView(IDC_LIST + 1),
                                                     tbmfc::PushButton(IDCANCEL, "Close")}});

const TbResourceRegistration sExtras(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_EXTRAS,
                     "Extras",
                     CSize(0, 0),
                     {tbmfc::Label("", IDC_PICTURE), tbmfc::WithToolTip(tbmfc::Edit(IDC_TERMINAL), "What the camera answered"),
                      tbmfc::Label("Level"), tbmfc::Slider(IDC_LEVEL), tbmfc::StatusBar(IDC_STATUS)}});

class TbExtrasDialog : public CDialog {
 public:
  TbExtrasDialog() : CDialog(IDD_EXTRAS) {}
  std::vector<std::string> mDropped;

 protected:
  void OnDropFiles(HDROP aDrop) {
    char lPath[256];
    // The index 0xFFFFFFFF asks for the number of files; a smaller index copies that file's path
    // into the buffer.
    for (UINT lIndex = 0; lIndex < DragQueryFile(aDrop, 0xFFFFFFFF, nullptr, 0); ++lIndex) {
      DragQueryFile(aDrop, lIndex, lPath, sizeof(lPath));
      // The string takes its own copy, so the buffer can be used again for the next file.
      mDropped.push_back(lPath);
    }
    // Gives back the drop's memory, so it has to come after the last query on aDrop.
    DragFinish(aDrop);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbExtrasDialog, CDialog)
  ON_WM_DROPFILES()
END_MESSAGE_MAP()

class WindowsTest : public ::testing::Test {
 protected:
  // Runs while mBackend is still there, since the fixture's members are destroyed only after
  // TearDown.
  void TearDown() override { TbUi::Reset(); }
  TbQtBackend mBackend;
};

TEST_F(WindowsTest, TheWindowMenuIsAMenuBarWithItsAccelerators) {
  TbMenuDialog lDialog;
  QTimer::singleShot(0, [&] {
    QWidget* lWindow = mBackend.WidgetOf(lDialog.m_hWnd);
    QMenuBar* lBar = lWindow->findChild<QMenuBar*>();
    ASSERT_NE(lBar, nullptr);
    ASSERT_EQ(lBar->actions().size(), 1);
    EXPECT_EQ(lBar->actions()[0]->text(), "&File");
    QMenu* lFile = lBar->actions()[0]->menu();
    ASSERT_NE(lFile, nullptr);
    QList<QAction*> lItems = lFile->actions();
    ASSERT_EQ(lItems.size(), 4);
    EXPECT_EQ(lItems[0]->text(), "&Open...\tCtrl+O") << "Qt shows what follows the tab as the shortcut";
    EXPECT_TRUE(lItems[0]->isEnabled());
    EXPECT_FALSE(lItems[1]->isEnabled()) << "grayed";
    EXPECT_TRUE(lItems[2]->isSeparator());
    // The menu bar sits above the client area, which keeps its size.
    EXPECT_EQ(lWindow->height(), lDialog.m_hWnd->mRect.Height() + lBar->sizeHint().height());
    // Choosing an item, then the accelerator from the edit.
    lItems[0]->trigger();
    // Lets the loop deliver a command that was queued instead of handled at once, before the
    // record is compared.
    QApplication::processEvents();
    EXPECT_EQ(lDialog.mCommands, (std::vector<UINT>{ID_FILE_OPEN}));
    lWindow->activateWindow();
    // The key press below goes to whichever widget has the focus, so the dialog has to be the
    // active window first.
    QApplication::setActiveWindow(lWindow);
    QApplication::processEvents();
    QKeyEvent lPress(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &lPress);
    // sendEvent returns only after the key is handled, and no events are processed in between, so
    // the accelerator must have run OnOpen by now.
    EXPECT_EQ(lDialog.mCommands, (std::vector<UINT>{ID_FILE_OPEN, ID_FILE_OPEN}));
    // A changed menu shows at once.
    lDialog.GetMenu()->EnableMenuItem(ID_FILE_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    lDialog.DrawMenuBar();
    // The bar is looked up again because a redraw is free to replace it or its actions. The
    // pointers taken earlier, lBar, lFile and lItems, are not used from here on.
    QMenuBar* lNow = lWindow->findChild<QMenuBar*>();
    ASSERT_NE(lNow, nullptr);
    EXPECT_TRUE(lNow->actions()[0]->menu()->actions()[1]->isEnabled());
    // Position 3 is Exit, whose handler ends the dialog with IDABORT and so lets DoModal return.
    lNow->actions()[0]->menu()->actions()[3]->trigger();
  });
  EXPECT_EQ(lDialog.DoModal(), IDABORT);
  EXPECT_EQ(lDialog.mCommands.back(), static_cast<UINT>(ID_FILE_EXIT));
}

TEST_F(WindowsTest, Utf8TextsAreShownAsWritten) {
  TbMenuDialog lDialog;
  QTimer::singleShot(0, [&] {
    auto* lLabel = dynamic_cast<QLabel*>(mBackend.WidgetOf(::GetDlgItem(lDialog.m_hWnd, IDC_EXPOSURE_LABEL)));
    ASSERT_NE(lLabel, nullptr);
    EXPECT_EQ(lLabel->text(), QString::fromUtf8("Exposure (\xC2\xB5s)"));
    lDialog.SetDlgItemText(IDC_EXPOSURE_LABEL, "1H = 16.8\xC2\xB5s");
    // Read through the same label pointer as before, so the new text must arrive in the existing
    // widget.
    EXPECT_EQ(lLabel->text(), QString::fromUtf8("1H = 16.8\xC2\xB5s"));
    // What a user types reaches the model as UTF-8.
    auto* lEdit = mBackend.WidgetOf(::GetDlgItem(lDialog.m_hWnd, 1001));
    // QLineEdit emits textEdited for a user's typing but not for setText, so the signal is raised
    // by name to stand in for the keyboard. Calling by name also works through the plain QWidget
    // pointer.
    QMetaObject::invokeMethod(lEdit, "textEdited", Q_ARG(QString, QString::fromUtf8("5 \xC2\xB5s")));
    CString lTyped;
    lDialog.GetDlgItemText(1001, lTyped);
    EXPECT_EQ(std::string(lTyped.GetString()), "5 \xC2\xB5s");
    lDialog.EndDialog(IDOK);
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
}

TEST_F(WindowsTest, APageTallerThanTheScreenScrollsInASheetThatFits) {
  CPropertySheet lSheet("Capture Bench");
  CPropertyPage lPage(IDD_TALL);
  lSheet.AddPage(&lPage);
  QTimer::singleShot(0, [&] {
    // The available geometry leaves out what the desktop keeps for itself, such as a task bar, so
    // it can be smaller than the screen.
    const QRect lScreen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* lWindow = mBackend.WidgetOf(lSheet.m_hWnd);
    EXPECT_TRUE(lScreen.contains(lWindow->frameGeometry())) << "the sheet fits its screen";
    EXPECT_GT(lPage.m_hWnd->mContentSize.cy, lPage.m_hWnd->mRect.Height()) << "the page needs more than it has";
    auto* lArea = dynamic_cast<QScrollArea*>(mBackend.WidgetOf(lPage.m_hWnd));
    ASSERT_NE(lArea, nullptr);
    // The widget inside the scroll area keeps the full height of the content while the area around
    // it is shorter; the difference is what the scroll bar covers.
    EXPECT_GE(lArea->widget()->height(), lPage.m_hWnd->mContentSize.cy);
    EXPECT_GT(lArea->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(lArea->horizontalScrollBar()->maximum(), 0) << "room for the scroll bar beside the controls";
    // The last control can be scrolled to; nothing is cut or overlaps.
    EXPECT_EQ(TbCheckLayout(mBackend, lSheet.m_hWnd), std::vector<std::string>{});
    // Labels are as wide as their texts, the button as its caption.
    CRect lLabel;
    ::GetWindowRect(::GetDlgItem(lPage.m_hWnd, 2000)->mParent->mChildren[1].get(), &lLabel);
    // The rectangle is that of child 1 of the edit's parent, the label of row 0, whose text ends
    // in 0. Its width is measured against the application font, so the comparison holds whatever
    // font is in use.
    EXPECT_GE(lLabel.Width(), QFontMetrics(QApplication::font()).horizontalAdvance("First Packet Timeout (ms) 0"));
    lSheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(lSheet.DoModal(), IDCANCEL);
}

TEST_F(WindowsTest, ADialogTallerThanTheScreenOpensCentredOnItAndScrolls) {
  CDialog lDialog(IDD_TALL);
  ASSERT_TRUE(lDialog.Create(IDD_TALL));
  lDialog.ShowWindow(SW_SHOW);
  // No modal loop runs here, so pending show and move events are handled by hand before the
  // window's place is read.
  QApplication::processEvents();
  const QRect lScreen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget* lWindow = mBackend.WidgetOf(lDialog.m_hWnd);
  EXPECT_TRUE(lScreen.contains(lWindow->frameGeometry())) << "on the screen it opens on";
  // Compares the horizontal centre of the whole frame, and allows 4 pixels because centres are
  // rounded to whole numbers and a frame may be uneven.
  EXPECT_LE(std::abs(lWindow->frameGeometry().center().x() - lScreen.center().x()), 4) << "centred, frame and all";
  EXPECT_EQ(TbCheckLayout(mBackend, lDialog.m_hWnd), std::vector<std::string>{}) << "the rest can be scrolled to";
  lDialog.DestroyWindow();
}

TEST_F(WindowsTest, TheLayoutCheckFindsCutTextsAndOverlapsButNotStackedControls) {
  CDialog lDialog(IDD_CROWDED);
  ASSERT_TRUE(lDialog.Create(IDD_CROWDED));
  lDialog.ShowWindow(SW_SHOW);
  std::vector<std::string> lProblems = TbCheckLayout(mBackend, lDialog.m_hWnd);
  // Stops the test unless there are exactly three findings, as the lines below index them. A
  // fourth would mean that Cancel, stacked over Properties, had been reported as well.
  ASSERT_EQ(lProblems.size(), 3u) << ::testing::PrintToString(lProblems);
  // Only the fixed part of each finding is matched, since the measured sizes after it depend on
  // the font. The order counts too: the label, the icon, then the overlap.
  EXPECT_NE(lProblems[0].find("#3001 \"First Packet Timeout (ms)\" text needs"), std::string::npos) << lProblems[0];
  EXPECT_NE(lProblems[1].find("#3005 icon of"), std::string::npos) << lProblems[1];
  EXPECT_NE(lProblems[2].find("#3002 overlaps #3003 \"Start\""), std::string::npos) << lProblems[2];
  // Cancel shares the place of Properties, as asked.
  EXPECT_EQ(::GetDlgItem(lDialog.m_hWnd, IDCANCEL)->mRect, ::GetDlgItem(lDialog.m_hWnd, 3004)->mRect);
  lDialog.DestroyWindow();
}

TEST_F(WindowsTest, ReportRowsAreShownRowByRow) {
  CDialog lDialog(IDD_LIST);
  ASSERT_TRUE(lDialog.Create(IDD_LIST));
  auto* lList = static_cast<CListCtrl*>(lDialog.GetDlgItem(IDC_LIST));
  lList->InsertColumn(0, "Image", LVCFMT_LEFT, 80);
  lList->InsertColumn(1, "Packet", LVCFMT_LEFT, 80);
  for (int lRow = 0; lRow < 50; ++lRow) {
    lList->InsertItem(lRow, std::to_string(lRow).c_str());
    lList->SetItemText(lRow, 1, "lost");
  }
  auto* lView = dynamic_cast<QTreeWidget*>(mBackend.WidgetOf(lList->m_hWnd));
  ASSERT_NE(lView, nullptr);
  ASSERT_EQ(lView->topLevelItemCount(), 50);
  // Kept to see whether later changes update the rows in place; a view filled afresh would hold
  // other item objects.
  QTreeWidgetItem* lFirst = lView->topLevelItem(0);
  lList->InsertItem(0, "new");
  // With "new" at the top, row 10 holds "9", and that row goes. From there on row and text agree
  // again, so rows 20 and 30 below hold "20" and "30", and the count is 50 + 1 - 1 = 50.
  lList->DeleteItem(10);
  lList->SetItemText(20, 1, "resent");
  // The second value is the state and the third the mask of bits to change, so only the selection
  // of row 30 is touched.
  lList->SetItemState(30, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(lView->topLevelItem(1), lFirst) << "the rows already shown stay";
  ASSERT_EQ(lView->topLevelItemCount(), 50);
  for (int lRow = 0; lRow < 50; ++lRow) {
    // Every row is compared with what the model holds, not with fixed texts, so a change applied
    // to the wrong row on the Qt side shows up whichever row it is.
    EXPECT_EQ(lView->topLevelItem(lRow)->text(0).toStdString(), std::string(lList->GetItemText(lRow, 0).GetString()));
    EXPECT_EQ(lView->topLevelItem(lRow)->text(1).toStdString(), std::string(lList->GetItemText(lRow, 1).GetString()));
    EXPECT_EQ(lView->topLevelItem(lRow)->isSelected(), lRow == 30);
  }
  lList->DeleteAllItems();
  EXPECT_EQ(lView->topLevelItemCount(), 0);
  // A column given no width fits its texts once they are in.
  lList->InsertColumn(2, "Name");
  // Deleting all items left the two columns in place, which is why the new column has index 2 and
  // this row still has a first and second cell.
  lList->InsertItem(0, "1");
  lList->SetItemText(0, 2, "Decimation horizontal factor");
  // The width is read only after pending events are handled, so a fit that is put off until the
  // texts are in has had its turn.
  QApplication::processEvents();
  EXPECT_GE(lView->columnWidth(2), lView->fontMetrics().horizontalAdvance("Decimation horizontal factor"));
  EXPECT_EQ(lView->columnWidth(1), 80) << "a width given stays";
  lDialog.DestroyWindow();
}

TEST_F(WindowsTest, TreeItemsAreShownNodeByNode) {
  CDialog lDialog(IDD_LIST);
  ASSERT_TRUE(lDialog.Create(IDD_LIST));
  auto* lTree = static_cast<CTreeCtrl*>(lDialog.GetDlgItem(IDC_LIST + 1));
  HTREEITEM lDevices = lTree->InsertItem("Devices");
  HTREEITEM lCameras = lTree->InsertItem("Cameras");
  // With a parent given the item becomes its child; the two calls before, without one, make
  // top-level items.
  lTree->InsertItem("Vidlet 1", lDevices);
  auto* lView = dynamic_cast<QTreeWidget*>(mBackend.WidgetOf(lTree->m_hWnd));
  ASSERT_NE(lView, nullptr);
  ASSERT_EQ(lView->topLevelItemCount(), 2);
  QTreeWidgetItem* lShown = lView->topLevelItem(0);
  lTree->InsertItem("Vidlet 2", lDevices);
  HTREEITEM lJai = lTree->InsertItem("CV-A33CL", lCameras);
  lTree->SetItemText(lJai, "JAI CV-A33CL");
  // Deleting a node takes its children with it, so lJai is no longer a usable handle after this
  // line. Only "Devices" is left at the top level.
  lTree->DeleteItem(lCameras);
  ASSERT_EQ(lView->topLevelItemCount(), 1);
  EXPECT_EQ(lView->topLevelItem(0), lShown) << "the item shown stays";
  // Holds "Vidlet 1", inserted before the view was first looked at, and "Vidlet 2", inserted after
  // it, in that order.
  ASSERT_EQ(lShown->childCount(), 2);
  EXPECT_EQ(lShown->child(1)->text(0), "Vidlet 2");
  lDialog.DestroyWindow();
}

TEST_F(WindowsTest, PicturesIconsFixedPitchTipsTicksStatusAndDroppedFiles) {
  TbExtrasDialog lDialog;
  ASSERT_TRUE(lDialog.Create(IDD_EXTRAS));
  lDialog.ShowWindow(SW_SHOW);
  auto* lPicture = static_cast<CStatic*>(lDialog.GetDlgItem(IDC_PICTURE));
  auto lImage = std::make_shared<TbWindowImage>();
  lImage->mWidth = 2;
  lImage->mHeight = 2;
  // Four bytes a pixel in the order blue, green, red, unused, so the 255 in third place is red.
  // Two by two pixels make 16 bytes; the test reads the last pixel, bytes 12 to 15, and expects
  // pure red.
  lImage->mPixels = {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};  // red
  lPicture->SetPicture(lImage);
  auto* lLabel = dynamic_cast<QLabel*>(mBackend.WidgetOf(lPicture->m_hWnd));
  ASSERT_NE(lLabel, nullptr);
  EXPECT_EQ(QColor(lLabel->pixmap().toImage().pixel(1, 1)), QColor(255, 0, 0));
  // The picture is taken away first, so that the pixmap found afterwards is the icon's and not the
  // red square.
  lPicture->SetPicture(nullptr);
  lPicture->SetIcon(AfxLoadIcon(IDI_WARNING));
  EXPECT_FALSE(lLabel->pixmap().isNull()) << "the standard warning icon";

  // Lives until the end of the test, past DestroyWindow, so the font object is there for as long
  // as the control may use it.
  CFont lFixed;
  ASSERT_TRUE(lFixed.CreateStockObject(OEM_FIXED_FONT));
  lDialog.GetDlgItem(IDC_TERMINAL)->SetFont(&lFixed);
  QWidget* lTerminal = mBackend.WidgetOf(::GetDlgItem(lDialog.m_hWnd, IDC_TERMINAL));
  EXPECT_TRUE(QFontInfo(lTerminal->font()).fixedPitch());
  // The label is the counter-check: the font must change on the one control that was given it, not
  // on the whole dialog.
  EXPECT_FALSE(QFontInfo(lLabel->font()).fixedPitch());
  EXPECT_EQ(lTerminal->toolTip(), "What the camera answered");

  auto* lLevel = static_cast<CSliderCtrl*>(lDialog.GetDlgItem(IDC_LEVEL));
  lLevel->SetRange(0, 100);
  lLevel->SetTicFreq(10);
  auto* lSlider = dynamic_cast<QSlider*>(mBackend.WidgetOf(lLevel->m_hWnd));
  ASSERT_NE(lSlider, nullptr);
  EXPECT_NE(lSlider->tickPosition(), QSlider::NoTicks);
  EXPECT_EQ(lSlider->tickInterval(), 10);

  lDialog.SetDlgItemText(IDC_STATUS, "Connected");
  auto* lStatus = dynamic_cast<QStatusBar*>(mBackend.WidgetOf(::GetDlgItem(lDialog.m_hWnd, IDC_STATUS)));
  ASSERT_NE(lStatus, nullptr);
  EXPECT_EQ(lStatus->currentMessage(), "Connected");
  CRect lClient;
  lDialog.GetClientRect(&lClient);
  EXPECT_EQ(::GetDlgItem(lDialog.m_hWnd, IDC_STATUS)->mRect.bottom, lClient.bottom) << "along the lower edge";
  CWnd lMadeInCode;
  // Made by its window class name and not from the template, yet it has to become a QStatusBar as
  // well, with the window text "Ready" as its message.
  ASSERT_TRUE(lMadeInCode.Create("msctls_statusbar32", "Ready", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &lDialog, 3199));
  auto* lMade = dynamic_cast<QStatusBar*>(mBackend.WidgetOf(lMadeInCode.m_hWnd));
  ASSERT_NE(lMade, nullptr);
  EXPECT_EQ(lMade->currentMessage(), "Ready");

  // Files dropped on a window that takes them; refused before it does.
  QWidget* lWindow = mBackend.WidgetOf(lDialog.m_hWnd);
  // The drag and drop events hold only a pointer to this data, so it must outlive all three of
  // them.
  QMimeData lFiles;
  lFiles.setUrls({QUrl::fromLocalFile("/tmp/capture 1.avi")});
  // A point just inside the edit, turned into the window's coordinates because the events are sent
  // to the window itself.
  const QPoint lAt = lTerminal->mapTo(lWindow, QPoint(2, 2));
  QDragEnterEvent lRefused(lAt, Qt::CopyAction, &lFiles, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lWindow, &lRefused);
  EXPECT_FALSE(lRefused.isAccepted());
  lDialog.DragAcceptFiles(TRUE);
  // A fresh event, because an event carries its accepted state with it. Only DragAcceptFiles lies
  // between the refused one and this one, so that call alone makes the difference.
  QDragEnterEvent lEnter(lAt, Qt::CopyAction, &lFiles, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lWindow, &lEnter);
  EXPECT_TRUE(lEnter.isAccepted());
  QDropEvent lDrop(QPointF(lAt), Qt::CopyAction, &lFiles, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lWindow, &lDrop);
  // The path holds a space on purpose: it must arrive as a plain file name, not in the escaped
  // form of a URL.
  EXPECT_EQ(lDialog.mDropped, (std::vector<std::string>{"/tmp/capture 1.avi"}));
  lDialog.DestroyWindow();
}

}  // namespace
namespace {

// A sheet that takes its menu when it is created, as a main window does, and adds a button of
// its own once its window exists.
class TbMenuSheet : public CPropertySheet {
 public:
  TbMenuSheet() : CPropertySheet("Trabon") {}
  CButton mExtra;

 protected:
  int OnCreate(LPCREATESTRUCT aCreate) {
    // The base class goes first, and -1 is passed on because it tells the creator that the window
    // must not come into being.
    if (CPropertySheet::OnCreate(aCreate) == -1) return -1;
    mMenu.LoadMenu(IDR_MENU);
    // Set during creation, before OnInitDialog, so the controls made there already have to allow
    // for the menu bar.
    SetMenu(&mMenu);
    return 0;
  }
  BOOL OnInitDialog() override {
    // The base class runs first, as the Cancel button is looked up right after it; its result is
    // kept and returned unchanged.
    const BOOL lResult = CPropertySheet::OnInitDialog();
    CRect lCancel;
    GetDlgItem(IDCANCEL)->GetWindowRect(&lCancel);
    // GetWindowRect gives screen coordinates while Create wants them relative to the parent's
    // client area. Without this step the button would be off by the sheet's place on the screen.
    // It gets exactly the rectangle of Cancel.
    ScreenToClient(&lCancel);
    mExtra.Create("BUTTON", "&Configure...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, lCancel, this, 1000);
    return lResult;
  }
  DECLARE_MESSAGE_MAP()

 private:
  CMenu mMenu;
};

BEGIN_MESSAGE_MAP(TbMenuSheet, CPropertySheet)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WindowsTest, PagesAndLaterControlsLieUnderTheMenuBarAndTheTabCaptionsShow) {
  TbMenuSheet lSheet;
  CPropertyPage lFirst(IDD_MENU);
  CPropertyPage lSecond(IDD_MENU);
  lSheet.AddPage(&lFirst);
  lSheet.AddPage(&lSecond);
  QTimer::singleShot(0, [&] {
    // Lets outstanding show and layout events run, so that childAt below sees the windows in their
    // final places.
    QApplication::processEvents();
    QWidget* lWindow = mBackend.WidgetOf(lSheet.m_hWnd);
    auto* lTabs = dynamic_cast<QTabBar*>(mBackend.WidgetOf(::GetDlgItem(lSheet.m_hWnd, AFX_IDC_TAB_CONTROL)));
    ASSERT_NE(lTabs, nullptr);
    ASSERT_EQ(lTabs->count(), 2);
    // What a user sees at the middle of each caption is the tab strip, not a page over it.
    for (int lTab = 0; lTab < lTabs->count(); ++lTab) {
      // The tab's rectangle is in the tab bar's own coordinates, so its centre is mapped to the
      // window before asking which child is seen there.
      const QPoint lCaption = lTabs->mapTo(lWindow, lTabs->tabRect(lTab).center());
      QWidget* lSeen = lWindow->childAt(lCaption);
      EXPECT_EQ(lSeen, lTabs) << "tab " << lTab << " is covered by " << (lSeen != nullptr ? lSeen->metaObject()->className() : "nothing");
    }
    // Each window lies where the model puts it, in the client area below the menu bar.
    QWidget* lContent = mBackend.WidgetOf(lSheet.m_hWnd)->findChild<QScrollArea*>()->widget();
    // One page, one button added by the program and one of the sheet's own, so three ways of
    // making a child are compared. The second page is left out, as it is not the active one.
    for (HWND lChild : {lFirst.m_hWnd, lSheet.mExtra.m_hWnd, ::GetDlgItem(lSheet.m_hWnd, IDCANCEL)}) {
      QWidget* lWidget = mBackend.WidgetOf(lChild);
      ASSERT_NE(lWidget, nullptr);
      // Measured from the content widget inside the scroll area, not from the window, so the
      // height of the menu bar does not enter and the model's left and top can be compared
      // directly.
      EXPECT_EQ(lWidget->mapTo(lContent, QPoint(0, 0)), QPoint(lChild->mRect.left, lChild->mRect.top)) << lChild->mId;
    }
    lSheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(lSheet.DoModal(), IDCANCEL);
}

}  // namespace

namespace {

TEST_F(WindowsTest, TheDesktopIsTheScreensAvailableAreaAndAWindowTheUserMovedStaysThere) {
  const QRect lAvailable = QGuiApplication::primaryScreen()->availableGeometry();
  CRect lDesktop;
  ::GetWindowRect(GetDesktopWindow(), &lDesktop);
  // A CRect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
  // itself. For a screen 800 wide from 0 that is 800 against 799, hence left plus width.
  EXPECT_EQ(lDesktop, CRect(lAvailable.left(), lAvailable.top(), lAvailable.left() + lAvailable.width(),
                            lAvailable.top() + lAvailable.height()));
  TbMenuDialog lDialog;
  ASSERT_TRUE(lDialog.Create(IDD_MENU));
  lDialog.ShowWindow(SW_SHOW);
  QApplication::processEvents();
  QWidget* lWindow = mBackend.WidgetOf(lDialog.m_hWnd);
  const QPoint lOpened = lWindow->pos();
  // The user drags it elsewhere; the program then changes its caption, a field and its menu.
  const QPoint lMoved = lOpened + QPoint(-40, 25);
  // Moves the widget behind the model's back, as a window system does during a drag; the events
  // processed next give the model the chance to learn of it.
  lWindow->move(lMoved);
  QApplication::processEvents();
  // Each of these three calls updates the shown window, and an update that applied an outdated
  // place from the model would pull it back to where it opened.
  lDialog.SetWindowText("Line 4 - Capture");
  lDialog.SetDlgItemText(1001, "250");
  lDialog.DrawMenuBar();
  QApplication::processEvents();
  EXPECT_EQ(lWindow->pos(), lMoved) << "not moved back to " << lOpened.x() << "," << lOpened.y();
  CRect lModel;
  lDialog.GetWindowRect(&lModel);
  EXPECT_EQ(lModel.TopLeft(), CPoint(lMoved.x(), lMoved.y())) << "the model knows where it is";
  // The program may still place it.
  lDialog.SetWindowPos(nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The zero width and height in the call above do not count, because SWP_NOSIZE is set; only the
  // place changes.
  QApplication::processEvents();
  EXPECT_EQ(lWindow->pos(), QPoint(10, 20));
  lDialog.DestroyWindow();
}

}  // namespace

namespace {

enum : int { IDD_CHOOSE = 7708, IDC_CHOICES = 3201, IDC_FOUND = 3202, IDC_HOVERED = 3203 };

// Registered with the same module state as the templates above, so its id has to differ from
// theirs; 7708 follows the last one, 7707.
const TbResourceRegistration sChoose(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_CHOOSE,
                                                      "Choose",
                                                      CSize(0, 0),
                                                      {tbmfc::ListBox(IDC_CHOICES), tbmfc::TreeView(IDC_FOUND),
                                                       tbmfc::Label("", IDC_HOVERED), tbmfc::PushButton(IDCANCEL, "Close")}});

// A tree that reports the item under the pointer, as the device finder's does.
class TbHoverTree : public CTreeCtrl {
 public:
  // Gets one entry for each mouse move: the item's text, or "-" where there is none.
  std::vector<std::string> mHovered;

 protected:
  void OnMouseMove(UINT aFlags, CPoint aPoint) {
    UINT lFlags = 0;
    HTREEITEM lItem = HitTest(aPoint, &lFlags);
    // HitTest can name an item although the pointer is beside its text, in the indent or to the
    // right. The TVHT_ONITEM bits limit the report to the item's icon and label.
    mHovered.push_back(lItem != nullptr && (lFlags & TVHT_ONITEM) != 0 ? std::string(GetItemText(lItem).GetString()) : "-");
    CTreeCtrl::OnMouseMove(aFlags, aPoint);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbHoverTree, CTreeCtrl)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class TbChooseDialog : public CDialog {
 public:
  TbChooseDialog() : CDialog(IDD_CHOOSE) {}
  TbHoverTree mTree;
  std::vector<std::string> mChosen;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Ties mTree to the tree the template made, so that its messages pass through TbHoverTree's
    // map. It needs the control to exist, so it follows the base call, and the inserts below need
    // the window it attaches.
    mTree.SubclassDlgItem(IDC_FOUND, this);
    auto* lList = static_cast<CListBox*>(GetDlgItem(IDC_CHOICES));
    lList->AddString("JAI CV-A33CL");
    lList->AddString("Pulnix TM-6710CL");
    HTREEITEM lAdapter = mTree.InsertItem("Adapter 1");
    mTree.InsertItem("Line 4", lAdapter);
    mTree.Expand(lAdapter, TVE_EXPAND);
    return TRUE;
  }
  void OnListDoubleClick() {
    CString lText;
    auto* lList = static_cast<CListBox*>(GetDlgItem(IDC_CHOICES));
    // The first press of a double-click has already selected the row, so the current selection is
    // the row that was clicked.
    lList->GetText(lList->GetCurSel(), lText);
    mChosen.push_back(lText.GetString());
  }
  void OnTreeDoubleClick(NMHDR*, LRESULT* aResult) {
    HTREEITEM lItem = mTree.GetSelectedItem();
    // Relies on the same order as the list: the press selects the item before the notification
    // arrives. With nothing selected an empty text is recorded.
    mChosen.push_back(lItem != nullptr ? mTree.GetItemText(lItem).GetString() : "");
    *aResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbChooseDialog, CDialog)
  ON_LBN_DBLCLK(IDC_CHOICES, OnListDoubleClick)
  ON_NOTIFY(NM_DBLCLK, IDC_FOUND, OnTreeDoubleClick)
END_MESSAGE_MAP()

// A user's double-click on a row: press, release, the second press, release.
void DoubleClickAt(QAbstractItemView* aView, const QModelIndex& aIndex) {
  // An item view takes its mouse events on its viewport, and visualRect is in the viewport's
  // coordinates too, so both the position and the receiver come from there.
  QWidget* lViewport = aView->viewport();
  const QPointF lAt = aView->visualRect(aIndex).center();
  const QPointF lGlobal = lViewport->mapToGlobal(lAt);
  for (QEvent::Type lType : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                             QEvent::MouseButtonRelease}) {
    // The button that caused the event is the left one in all four; the last button argument is
    // what is held down afterwards, hence none on a release.
    QMouseEvent lEvent(lType, lAt, lGlobal, Qt::LeftButton, lType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(lViewport, &lEvent);
  }
}

void MoveTo(QAbstractItemView* aView, QPointF aAt) {
  // No button changes and none is held, which makes this plain hovering and not a drag.
  QMouseEvent lEvent(QEvent::MouseMove, aAt, aView->viewport()->mapToGlobal(aAt), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(aView->viewport(), &lEvent);
}

TEST_F(WindowsTest, DoubleClickChoosesARowAndThePointerOverATreeItemReachesTheTree) {
  TbChooseDialog lDialog;
  ASSERT_TRUE(lDialog.Create(IDD_CHOOSE));
  lDialog.ShowWindow(SW_SHOW);
  QApplication::processEvents();
  auto* lList = dynamic_cast<QListWidget*>(mBackend.WidgetOf(lDialog.GetDlgItem(IDC_CHOICES)->m_hWnd));
  auto* lTree = dynamic_cast<QTreeWidget*>(mBackend.WidgetOf(lDialog.mTree.m_hWnd));
  ASSERT_NE(lList, nullptr);
  ASSERT_NE(lTree, nullptr);
  ASSERT_EQ(lList->count(), 2);
  ASSERT_EQ(lTree->topLevelItemCount(), 1);
  // Row 1 is the second string added, "Pulnix TM-6710CL"; choosing a row other than the first
  // shows that the click's position counts.
  DoubleClickAt(lList, lList->model()->index(1, 0));
  QTreeWidgetItem* lDevice = lTree->topLevelItem(0)->child(0);
  ASSERT_NE(lDevice, nullptr);
  DoubleClickAt(lTree, lTree->indexFromItem(lDevice));
  EXPECT_EQ(lDialog.mChosen, (std::vector<std::string>{"Pulnix TM-6710CL", "Line 4"}));
  // Over the device, then over no item.
  lDialog.mTree.mHovered.clear();
  MoveTo(lTree, lTree->visualItemRect(lDevice).center());
  // Two pixels above the lower edge lies below the two short rows of the tree, so no item is under
  // the pointer.
  MoveTo(lTree, QPointF(2, lTree->viewport()->height() - 2));
  ASSERT_FALSE(lDialog.mTree.mHovered.empty());
  // The record was emptied after the double-clicks, so its first entry belongs to the move over
  // the device.
  EXPECT_EQ(lDialog.mTree.mHovered.front(), "Line 4");
  lDialog.DestroyWindow();
}

}  // namespace

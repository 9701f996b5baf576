// The main window: its sheet, buttons and note, its menu with the check marks and states the
// settings give, the accelerators, and the commands that change the buffers and the display.
#include "TbImageBuffer.h"
#include "TbMemoryManager.h"
#include "TbPropertySheet.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

// Drives the main sheet through scripted dialog drivers and checks its layout, its menu and the
// settings it leaves behind. A test builds a TbTestApp and hands RunSheet a script; InitInstance
// opens the sheet, the script works on it, and the exit command then closes it. Menu states are
// snapshots, so the tests look an item up again after each command that should change it. Settings
// a test depends on are written before the app is built, and stored results are read after it is
// gone.
class MainWindowTest : public TrabonTest {
 protected:
  void SetUp() override {
    TrabonTest::SetUp();
    // The first handler a test queues is meant for the sheet itself, so no other dialog may come
    // up before it.
    WriteSetting("ShowOotionsOnStartup", 0);
  }
  // Queues the script before InitInstance, because the sheet opens and closes within that call. An
  // ASSERT that fails in aScript returns from aScript alone, so the exit command below still runs
  // and closes the sheet.
  static void RunSheet(TbApp& aApp, std::function<void(TbDialogDriver&)> aScript) {
    TbUi::Script().OnDialog([aScript](TbDialogDriver& aSheet) {
      aScript(aSheet);
      EXPECT_TRUE(aSheet.MenuCommand(ID_APP_EXIT));
      EXPECT_TRUE(aSheet.HasEnded());
      EXPECT_EQ(aSheet.Result(), IDCANCEL);
    });
    aApp.InitInstance();
    // Catches a sheet that never opened, as well as a nested dialog that a script queued a handler
    // for but that never came up.
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  }
  // Turns separators into "-", so that a comparison also pins where they stand between the items.
  static std::vector<std::string> Texts(const std::vector<TbMenuEntry>& aEntries) {
    std::vector<std::string> lTexts;
    for (const TbMenuEntry& lEntry : aEntries) lTexts.push_back(lEntry.mSeparator ? "-" : lEntry.mText);
    return lTexts;
  }
  // Finds a command by its identifier anywhere in the menu, passing over popup titles. The result
  // is a copy: call again after a command to see its new check mark or state. A missing item fails
  // the test without stopping it, and the caller goes on with an empty entry.
  static TbMenuEntry Entry(HWND aSheet, UINT aCommand) {
    for (const TbMenuEntry& lEntry : TbMenuEntries(aSheet->mMenu)) {
      if (lEntry.mId == aCommand && !lEntry.mPopup) return lEntry;
    }
    ADD_FAILURE() << "no item " << aCommand;
    return {};
  }
};

TEST_F(MainWindowTest, TheSheetShowsItsPagesMenuConfigureButtonAndNote) {
  TbTestApp lApp(mFolder);
  RunSheet(lApp, [&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.Caption(), "Trabon");
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Device", "Acquisition", "Diagnostic"}));
    // Both buttons are hidden and disabled, yet Cancel keeps its rectangle, which the layout
    // checks below measure from.
    for (int lId : {IDOK, IDCANCEL}) {
      EXPECT_FALSE(aSheet.IsVisible(lId));
      EXPECT_FALSE(aSheet.IsEnabled(lId));
    }
    EXPECT_EQ(aSheet.Text(ID_CONFIGURE), "&Configure...");
    EXPECT_FALSE(aSheet.IsEnabled(ID_CONFIGURE)) << "no camera yet";
    // The note is the sheet's own static (pages have statics of that identifier too).
    HWND lWindow = aSheet.Window();
    TbWindow* lNoteWindow = nullptr;
    for (auto& lChild : lWindow->mChildren) {
      if (lChild->mKind == TbWindowKind::Static && lChild->mId == TbPropertySheet::kNoteId) lNoteWindow = lChild.get();
    }
    // Has to be fatal, since the pointer is dereferenced from here on.
    ASSERT_NE(lNoteWindow, nullptr);
    EXPECT_EQ(lNoteWindow->mText, "(*) Not saved in XML configuration files");
    EXPECT_EQ(aSheet.Text(ID_APPLY_NOW), "A&pply");
    EXPECT_TRUE(lApp.mPropertySheet.IsInitialised());
    // Called directly because this test selects no camera; the button was seen disabled above, so
    // the change comes from this call.
    lApp.mPropertySheet.EnableConfigure(true);
    EXPECT_TRUE(aSheet.IsEnabled(ID_CONFIGURE));

    // Configure takes the Cancel button's place, widened to the left; the note ends before it.
    const CRect lCancel = aSheet.Item(IDCANCEL)->mRect;
    const CRect lConfigure = aSheet.Item(ID_CONFIGURE)->mRect;
    const CRect lNote = lNoteWindow->mRect;
    // For example, a Cancel button from 300 to 375 gives Configure 292 to 375, and the note must
    // then end at 287.
    EXPECT_EQ(lConfigure.left, lCancel.left - 8);
    EXPECT_EQ(lConfigure.right, lCancel.right);
    EXPECT_EQ(lNote.right, lConfigure.left - 5);
    EXPECT_EQ(lNote.top, lCancel.top + 2);
    EXPECT_NE(lWindow->mStyle & WS_MINIMIZEBOX, 0u);
    // Its Cancel is disabled: Escape in a page leaves the main window open.
    EXPECT_TRUE(aSheet.Page().Key(IDC_DEVICE_DETECT, VK_ESCAPE));
    EXPECT_FALSE(aSheet.HasEnded());
    // Centred on the desktop.
    CRect lDesktop;
    ::GetWindowRect(GetDesktopWindow(), &lDesktop);
    // On a desktop that starts at 0, a centred window has left + right equal to the desktop's
    // width. The tolerance of 1 covers an odd remainder: 333 wide on 1000 leaves 667, so it may
    // sit at 333 to 666, with a sum of 999.
    EXPECT_LE(std::abs(lWindow->mRect.left + lWindow->mRect.right - lDesktop.Width()), 1);
    EXPECT_LE(std::abs(lWindow->mRect.top + lWindow->mRect.bottom - lDesktop.Height()), 1);

    std::vector<std::string> lSystem;
    // FALSE asks for the window's current system menu; TRUE would reset it to the default one.
    CMenu* lSystemMenu = CWnd::FromHandle(lWindow)->GetSystemMenu(FALSE);
    // The raw text is taken here, not Texts(), so the separator before Close appears as an empty
    // string in the expected list.
    for (const TbMenuEntry& lEntry : TbMenuEntries(lSystemMenu->m_hMenu)) lSystem.push_back(lEntry.mText);
    EXPECT_EQ(lSystem, (std::vector<std::string>{"&Restore", "&Move", "Mi&nimize", "Ma&ximize", "",
                                                 "&Close\tAlt+F4"}));

    // The entries come as one flat list: each popup's title is followed by its items, and the
    // nested queue menus are spread out in place the same way.
    EXPECT_EQ(Texts(TbMenuEntries(lWindow->mMenu)),
              (std::vector<std::string>{
                  "&File", "&New\tCtrl+N", "&Open...\tCtrl+O", "&Save...\tCtrl+S", "Save &As...\tCtrl+V", "-",
                  "Save adapter as index", "Ignore connectivity information", "-", "E&xit",
                  "De&vice", "&Camera Reset", "-", "&Device Reset", "Save device configuration to flash...",
                  "&Tools", "Buffer Queue Size", "1 (default)", "2", "4", "8", "16", "32", "64", "128", "256",
                  "Buffer Queue Mode", "Remove first frame when full", "Drop new frames when full",
                  "Reset Host PC Interrupt count", "-", "&Options...",
                  "Displa&y", "BGR Mode (default)", "RGB Mode",
                  "&Help", "Run &SupportSnap...", "Run &Driver Statistics Tool...", "Run Driver Installation Tool...",
                  "-", "&About Trabon..."}));
    // Without a camera its commands are greyed.
    for (UINT lCommand : {ID_DEVICE_CAMERA_RESET, ID_DEVICE_DEVICE_RESET, ID_DEVICE_SAVE_TO_FLASH}) {
      EXPECT_FALSE(Entry(lWindow, lCommand).mEnabled) << lCommand;
      // The greyed look alone is not enough: the driver must also be refused when it tries to
      // choose the item.
      EXPECT_FALSE(aSheet.MenuCommand(lCommand));
    }
  });
}

// The headless model on a screen of a given size, with a panel along its bottom.
class TbScreenBackend : public TbUiBackend {
 public:
  explicit TbScreenBackend(CSize aScreen) : mScreen(aScreen) {}
  // The screen index is ignored, so every index gives the same rectangle, starting at 0, 0.
  CRect GetScreenRect(int) override { return CRect(CPoint(0, 0), mScreen); }
  // Takes 40 off the bottom only: 1366 x 768 leaves 1366 x 728. Left and top stay 0, which the
  // centring sums in the test rely on.
  CRect GetWorkArea(int) override { return CRect(0, 0, mScreen.cx, mScreen.cy - 40); }

 private:
  CSize mScreen;
};

TEST_F(MainWindowTest, TheSheetOpensWhollyOnTheScreenAndCentredOnWhatThePanelLeaves) {
  for (const CSize lScreen : {CSize(1366, 768), CSize(1920, 1080), CSize(800, 600)}) {
    // TbUi is given a pointer to this local, so it is declared before the app that uses it and
    // taken out again at the end of each pass.
    TbScreenBackend lBackend(lScreen);
    TbUi::SetBackend(&lBackend);
    const CRect lWork = lBackend.GetWorkArea(0);
    TbTestApp lApp(mFolder);
    RunSheet(lApp, [&](TbDialogDriver& aSheet) {
      const CRect lWindow = aSheet.Window()->mRect;
      EXPECT_GE(lWindow.left, lWork.left) << lScreen.cx;
      EXPECT_GE(lWindow.top, lWork.top) << lScreen.cx;
      EXPECT_LE(lWindow.right, lWork.right) << lScreen.cx;
      EXPECT_LE(lWindow.bottom, lWork.bottom) << lScreen.cx;
      // Centring is checked only where there is room to spare; a window as wide as the work area
      // is already pinned by the bounds above.
      if (lWindow.Width() < lWork.Width()) {
        EXPECT_LE(std::abs(lWindow.left + lWindow.right - lWork.Width()), 1) << lScreen.cx;
      }
      if (lWindow.Height() < lWork.Height()) {
        // Measured against the work area, not the screen: on 1366 x 768 a window 500 high belongs
        // at 114 to 614, a sum of 728.
        EXPECT_LE(std::abs(lWindow.top + lWindow.bottom - lWork.Height()), 1) << lScreen.cx;
      }
    });
    // Must come before lBackend goes out of scope, or TbUi would keep a dangling pointer.
    TbUi::SetBackend(nullptr);
  }
}

TEST_F(MainWindowTest, QueueSizesBeyondTheMemoryManagersCapacityAreGreyed) {
  WriteSetting("Simple Memory Manager Max Count", 4);
  // Deliberately more than the 4 buffers set above: the app must fall back to 1, the default, and
  // not to the largest size that fits.
  WriteSetting("Buffer Queue Size", 16);
  {
    TbTestApp lApp(mFolder);
    RunSheet(lApp, [&](TbDialogDriver& aSheet) {
      HWND lWindow = aSheet.Window();
      EXPECT_EQ(lApp.mSettings.mBufferQueueSize, 1u);
      EXPECT_TRUE(Entry(lWindow, ID_QUEUE_SIZE_1).mChecked);
      EXPECT_FALSE(Entry(lWindow, ID_QUEUE_SIZE_16).mChecked);
      // The limit itself is still allowed: 4 stays enabled with a maximum of 4, and 8 is the first
      // size greyed.
      for (UINT lCommand : {ID_QUEUE_SIZE_1, ID_QUEUE_SIZE_2, ID_QUEUE_SIZE_4}) {
        EXPECT_TRUE(Entry(lWindow, lCommand).mEnabled) << lCommand;
      }
      for (UINT lCommand : {ID_QUEUE_SIZE_8, ID_QUEUE_SIZE_16, ID_QUEUE_SIZE_32, ID_QUEUE_SIZE_64, ID_QUEUE_SIZE_128,
                            ID_QUEUE_SIZE_256}) {
        EXPECT_FALSE(Entry(lWindow, lCommand).mEnabled) << lCommand;
      }
      // Both channels' buffers are held by reference, to show that one menu command reaches the
      // two of them.
      TbImageBuffer& lZero = lApp.GetImageBuffer(TbChannel(0));
      TbImageBuffer& lOne = lApp.GetImageBuffer(TbChannel(1));
      EXPECT_TRUE(aSheet.MenuCommand(ID_QUEUE_SIZE_4));
      EXPECT_EQ(lZero.GetQueueSize(), 4u);
      EXPECT_EQ(lOne.GetQueueSize(), 4u);
      EXPECT_TRUE(Entry(lWindow, ID_QUEUE_SIZE_4).mChecked);
      EXPECT_FALSE(Entry(lWindow, ID_QUEUE_SIZE_1).mChecked);
      EXPECT_FALSE(aSheet.MenuCommand(ID_QUEUE_SIZE_8)) << "greyed";

      EXPECT_TRUE(Entry(lWindow, ID_QUEUE_MODE_REMOVE_FIRST).mChecked);
      EXPECT_TRUE(aSheet.MenuCommand(ID_QUEUE_MODE_DROP_NEW));
      // A true queue mode means that new frames are dropped when the queue is full.
      EXPECT_TRUE(lZero.GetQueueMode());
      EXPECT_TRUE(lOne.GetQueueMode());
      EXPECT_TRUE(Entry(lWindow, ID_QUEUE_MODE_DROP_NEW).mChecked);
      EXPECT_FALSE(Entry(lWindow, ID_QUEUE_MODE_REMOVE_FIRST).mChecked);

      EXPECT_TRUE(Entry(lWindow, ID_DISPLAY_BGR).mChecked);
      EXPECT_TRUE(aSheet.MenuCommand(ID_DISPLAY_RGB));
      EXPECT_EQ(lApp.GetDisplay().GetRGBMode(), 1u);
      EXPECT_TRUE(Entry(lWindow, ID_DISPLAY_RGB).mChecked);
      EXPECT_FALSE(Entry(lWindow, ID_DISPLAY_BGR).mChecked);

      EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_SAVE_ADAPTER_AS_INDEX));
      EXPECT_TRUE(Entry(lWindow, ID_FILE_SAVE_ADAPTER_AS_INDEX).mChecked);
      EXPECT_TRUE(lApp.mSettings.mSaveAdapterAsIndex);
    });
  }
  // Read after the inner block has destroyed the app, so values stored as late as its shutdown
  // count too. The 4 chosen in the menu has replaced the 16 written at the start.
  EXPECT_EQ(ReadSetting("Buffer Queue Size"), 4u);
  EXPECT_EQ(ReadSetting("Buffer Queue Mode"), 1u);
  EXPECT_EQ(ReadSetting("RGB Mode"), 1u);
  EXPECT_EQ(ReadSetting("SaveAdapterAsIndex"), 1u);
}

// Each handler is queued before the key that opens its dialog, because the dialog runs while the
// key is being handled.
TEST_F(MainWindowTest, AcceleratorsOpenTheFileDialogsAndTheirChecksChangeTheSettings) {
  TbTestApp lApp(mFolder);
  RunSheet(lApp, [&](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    // The keys go to a control inside the page, so the accelerators have to work while a child of
    // the sheet has the focus.
    const int lFocus = IDC_DEVICE_DETECT;
    // Ctrl+S with no file yet: Save As, whose check boxes the user ticks.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Save As");
      EXPECT_EQ(aDialog.Text(IDC_FILE_IGNORE_CONNECTIVITY), "Ignore connectivity information");
      EXPECT_EQ(aDialog.Text(IDC_FILE_SAVE_ADAPTER_AS_INDEX), "Save adapter as index");
      // The new row lies below the file type row.
      EXPECT_GT(aDialog.Item(IDC_FILE_IGNORE_CONNECTIVITY)->mRect.top, aDialog.Item(CFileDialog::kTypeLabel)->mRect.bottom);
      EXPECT_TRUE(aDialog.Click(IDC_FILE_IGNORE_CONNECTIVITY));
      EXPECT_TRUE(aDialog.Click(IDC_FILE_SAVE_ADAPTER_AS_INDEX));
      aDialog.Cancel();
    });
    EXPECT_TRUE(lPage.Key(lFocus, 'S', {VK_CONTROL}));
    EXPECT_FALSE(lApp.mSettings.mIgnoreConnectivity) << "cancelled: nothing taken";

    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      // One click must tick the box. Had the cancelled dialog's tick been kept, this click would
      // clear it and the check of the setting below would fail.
      EXPECT_TRUE(aDialog.Click(IDC_FILE_IGNORE_CONNECTIVITY));
      EXPECT_TRUE(aDialog.Type(CFileDialog::kNameEdit, mFolder + "named.xml"));
      aDialog.Ok();
    });
    // V is the menu's accelerator for Save As.
    EXPECT_TRUE(lPage.Key(lFocus, 'V', {VK_CONTROL}));
    EXPECT_TRUE(lApp.mSettings.mIgnoreConnectivity);
    EXPECT_TRUE(Entry(aSheet.Window(), ID_FILE_IGNORE_CONNECTIVITY).mChecked);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "named.xml"));

    // Ctrl+O: the open form has only the connectivity check.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Open");
      // The box starts ticked from the setting that the accepted Save As changed.
      EXPECT_TRUE(aDialog.IsChecked(IDC_FILE_IGNORE_CONNECTIVITY));
      EXPECT_FALSE(aDialog.Has(IDC_FILE_SAVE_ADAPTER_AS_INDEX));
      aDialog.Cancel();
    });
    EXPECT_TRUE(lPage.Key(lFocus, 'O', {VK_CONTROL}));
    // Checked while the sheet is still open, so all three file dialogs must have appeared by now.
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  });
}

}  // namespace

// The display control as a container has it: a window in the container's window, painted in
// design and run mode, driven by mouse, wheel and context menu, with its statistics and zoom
// dialogs, its property page and its saved state.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ComRuntime.h"
#include "Mfc.h"
#include "MfcDriver.h"
#include "MfcOleControl.h"
#include "MfcUserAction.h"
#include "TbDispCompInterfaces.h"
#include "TbDisplayEx.h"
#include "TbPerfMonitor.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

namespace {

using ServerFunction = HRESULT (*)();
using SetMaker = void (*)(TbDisplayEx* (*)());

// The same bit as MK_LBUTTON in the key state of a mouse message. A move sent without it tells the
// window that the button is no longer down.
constexpr UINT kLeftButton = 0x0001;
constexpr UINT ID_PROPERTIES = 40001, ID_ZOOM_USER = 40006, ID_ZOOM_IN = 40004, ID_BACKGROUND = 40011,
               ID_LOCK_CENTER = 40010, ID_CLOSE_PROPERTIES = 32769;

// Statistics the test sets.
class SetMonitor : public TbPerfMonitor {
 public:
  // The statistics dialog shows its numbers once on opening whatever this says. From its next
  // update on it shows them only while this is true.
  bool IsRunning() const override { return mRunning; }
  // The four figures all differ, so a value shown in the wrong field fails the comparison.
  double GetFrameRate() const override { return 29.97; }
  double GetAverageFrameRate() const override { return 25.0; }
  ULONG GetImageCount() const override { return 120; }
  ULONG GetBadImageCount() const override { return 3; }
  bool mRunning = false;
};

// A real display that notes the view calls the window makes.
class NotingDisplay : public TbDisplayEx {
 public:
  using TbDisplayEx::Move;
  // The display is made inside the control, through the maker set in SetUp, and no interface call
  // hands it out. The test reaches it through sLast.
  NotingDisplay() { sLast = this; }
  ~NotingDisplay() override {
    // If a newer display was made before this one went, sLast already points to that one and must
    // stay.
    if (sLast == this) sLast = nullptr;
  }
  // Notes a call made from outside (not one that a noted call makes on the way).
  template <class F>
  ULONG Note(const std::string& aCall, F aRun) {
    // Only the outermost call finds the depth at 0. If the base's ZoomIn called the virtual
    // ZoomRatio, that inner call would run at depth 1 and leave no note, so the list holds just
    // what the window asked for.
    const bool lOuter = mDepth++ == 0;
    ULONG lResult = aRun();
    --mDepth;
    // The note is added after the call has run, so an OnSize that happens during it stands before
    // it in the list.
    if (lOuter) mCalls.push_back(aCall);
    return lResult;
  }
  // The base is named explicitly here and in the other overrides. An unqualified call would come
  // back to this override without end.
  ULONG ZoomFit(ULONG aIndex) override { return Note("ZoomFit " + std::to_string(aIndex), [&] { return TbDisplayEx::ZoomFit(aIndex); }); }
  ULONG ZoomFullRes(ULONG aIndex) override {
    return Note("ZoomFullRes " + std::to_string(aIndex), [&] { return TbDisplayEx::ZoomFullRes(aIndex); });
  }
  ULONG ZoomIn(ULONG aIndex) override { return Note("ZoomIn " + std::to_string(aIndex), [&] { return TbDisplayEx::ZoomIn(aIndex); }); }
  ULONG ZoomOut(ULONG aIndex) override { return Note("ZoomOut " + std::to_string(aIndex), [&] { return TbDisplayEx::ZoomOut(aIndex); }); }
  // std::to_string writes a double with six decimals, so 3.5 is noted as "3.500000" and the
  // expected strings must be spelled that way.
  ULONG ZoomRatio(ULONG aIndex, double aRatio) override {
    return Note("ZoomRatio " + std::to_string(aIndex) + " " + std::to_string(aRatio), [&] { return TbDisplayEx::ZoomRatio(aIndex, aRatio); });
  }
  // With mNoRatio set the caller gets 18, a result other than 0, and aRatio is left as it was.
  // Reads are not noted.
  ULONG GetZoomRatio(ULONG aIndex, double& aRatio) const override {
    if (mNoRatio) return 18;
    return TbDisplayEx::GetZoomRatio(aIndex, aRatio);
  }
  // Noted as "Pan", with the distance to move by and not a position. This override would hide the
  // base's other Move overloads, hence the using declaration at the top of the class.
  ULONG Move(ULONG aIndex, LONG aX, LONG aY) override {
    return Note("Pan " + std::to_string(aIndex) + " " + std::to_string(aX) + " " + std::to_string(aY),
                [&] { return TbDisplayEx::Move(aIndex, aX, aY); });
  }
  ULONG FocusOnSubDisplay(ULONG aIndex, bool aFocus) override {
    return Note("Focus " + std::to_string(aIndex) + (aFocus ? " on" : " off"), [&] { return TbDisplayEx::FocusOnSubDisplay(aIndex, aFocus); });
  }
  ULONG CenterLock(ULONG aIndex, bool aLocked) override {
    return Note("CenterLock " + std::to_string(aIndex) + (aLocked ? " on" : " off"), [&] { return TbDisplayEx::CenterLock(aIndex, aLocked); });
  }
  // The bytes are promoted to int, so each is noted as a decimal number: 0x40 becomes "64".
  ULONG SetBackgroundColor(BYTE aRed, BYTE aGreen, BYTE aBlue) override {
    return Note("Background " + std::to_string(aRed) + " " + std::to_string(aGreen) + " " + std::to_string(aBlue),
                [&] { return TbDisplayEx::SetBackgroundColor(aRed, aGreen, aBlue); });
  }
  // Does not go through Note, so it is listed even when another noted call causes it, and before
  // the base does its work.
  void OnSize(int aWidth, int aHeight) override {
    mCalls.push_back("OnSize " + std::to_string(aWidth) + " " + std::to_string(aHeight));
    TbDisplayEx::OnSize(aWidth, aHeight);
  }
  void OnMinMaxInfo(LONG& aMinWidth, LONG& aMinHeight, LONG& aMaxWidth, LONG& aMaxHeight) override {
    TbDisplayEx::OnMinMaxInfo(aMinWidth, aMinHeight, aMaxWidth, aMaxHeight);
    // Set after the base has run, so the test's limit has the last word. 0 leaves the base's
    // height alone.
    if (mMaxHeight != 0) aMaxHeight = mMaxHeight;
  }
  TbDisplayInfo& GetSubDisplayInfo(ULONG aIndex) override {
    TbDisplayInfo& lInfo = TbDisplayEx::GetSubDisplayInfo(aIndex);
    // The base returns a reference, so the monitor is written into the record itself. Doing it at
    // each look-up also covers records made after a new open.
    if (mMonitor != nullptr) lInfo.mMonitor = mMonitor;
    return lInfo;
  }
  // The calls noted since the last look.
  std::vector<std::string> Take() { return std::exchange(mCalls, {}); }

  // How many noted calls are running inside one another; 0 between calls.
  int mDepth = 0;
  bool mNoRatio = false;
  LONG mMaxHeight = 0;
  // Not owned. It must outlive the display, whose records keep the pointer.
  TbPerfMonitor* mMonitor = nullptr;
  std::vector<std::string> mCalls;
  static inline NotingDisplay* sLast = nullptr;
};

class DisplayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side from sharing one
    // registry file.
    mRegistry = ::testing::TempDir() + "display-window-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    // Must come before DllRegisterServer, so that the class is registered in this test's own file,
    // where CoCreateInstance then finds it.
    tbplatform::Registry::SetLocation(mRegistry);
    TbUi::SetBackend(&mBackend);
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so its functions are fetched
    // with dlsym. The handle is held until TearDown because those pointers are good only while the
    // library is loaded.
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))(), S_OK);
    mSetMaker = reinterpret_cast<SetMaker>(::dlsym(mServer, "Display_SetMaker"));
    ASSERT_NE(mSetMaker, nullptr);
    // Set before the control exists, so each display it makes is a NotingDisplay. The lambda
    // captures nothing and therefore converts to the plain function pointer the setter takes.
    mSetMaker([]() -> TbDisplayEx* { return new NotingDisplay(); });
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TbDisplay, nullptr, CLSCTX_ALL, DTbDisplay::Iid(), &lObject), S_OK);
    mControl = static_cast<DTbDisplay*>(lObject);
    // A second reference to the same control; ReleaseControl gives back both.
    ASSERT_EQ(mControl->QueryInterface(ITbOleControl::Iid(), &lObject), S_OK);
    mOle = static_cast<ITbOleControl*>(lObject);
    ASSERT_TRUE(mFrame.CreateEx(0, "TbTestContainer", "Container", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 600, 500),
                                nullptr, 0));
    mFrame.ShowWindow(SW_SHOW);
    // The rectangle runs from 10 to 210 both ways, so the control's client area is 200 x 200. A
    // mouse point such as (500, 500) or (-50, -50) lies outside it.
    ASSERT_EQ(mOle->CreateControlWindow(mFrame.m_hWnd, CRect(10, 10, 210, 210), &mWindow), S_OK);
  }
  void TearDown() override {
    // The control goes first, while its window's parent, the backend and the library holding its
    // code are all still there. The library is closed only after everything that uses it has
    // ended.
    ReleaseControl();
    mSetMaker(nullptr);
    CoFreeUnusedLibraries();
    mFrame.DestroyWindow();
    TbUi::Reset();
    // mBackend is a member of the fixture and is destroyed soon after this, so TbUi must not keep
    // a pointer to it.
    TbUi::SetBackend(nullptr);
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  void ReleaseControl() {
    // The pointers are set to null afterwards, so a test may release the control itself and
    // TearDown's second call does nothing.
    if (mOle != nullptr) mOle->Release();
    if (mControl != nullptr) mControl->Release();
    mOle = nullptr;
    mControl = nullptr;
  }
  // Initialize, then the display inside the control's window with aColumns x aRows.
  NotingDisplay& Opened(LONG aColumns, LONG aRows) {
    // Initialize comes first, since before it the control has no display to open. A test that
    // calls this again should use the newly returned reference and not the earlier one.
    EXPECT_EQ(mControl->Initialize(nullptr), S_OK);
    EXPECT_EQ(mControl->OpenEx2(aColumns, aRows, VARIANT_FALSE), S_OK);
    // Drops the calls made while opening, so a test's first Take holds only what the test itself
    // caused.
    NotingDisplay::sLast->Take();
    return *NotingDisplay::sLast;
  }
  // The centre of sub-display aIndex in the control's client area.
  CPoint CentreOf(ULONG aIndex) {
    LONG lX = 0, lY = 0, lWidth = 0, lHeight = 0;
    EXPECT_EQ(mControl->GetSubDisplay(static_cast<LONG>(aIndex), &lX, &lY, &lWidth, &lHeight), S_OK);
    // For example, a sub-display at x 100 with a width of 100 has its centre at 150.
    return CPoint(lX + lWidth / 2, lY + lHeight / 2);
  }
  // The last menu shown since the last look.
  std::vector<TbMenuEntry> ShownMenu() {
    std::vector<TbMenuEntry> lMenu;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      // A later menu replaces an earlier one, so a test that showed two gets the second. Prompts
      // of other kinds are taken along and dropped.
      if (lPrompt.mKind == TbPromptKind::Menu) lMenu = lPrompt.mMenu;
    }
    return lMenu;
  }
  static const TbMenuEntry* Entry(const std::vector<TbMenuEntry>& aMenu, UINT aId) {
    for (const TbMenuEntry& lEntry : aMenu) {
      // The pointer leads into aMenu, so it is good only as long as that vector lives.
      if (lEntry.mId == aId) return &lEntry;
    }
    return nullptr;
  }
  // The headless backend, noting the statistics dialogs made.
  struct NotingBackend : TbUiBackend {
    void WindowCreated(HWND aWindow) override {
      // 123 is the template id of the statistics dialog. The template is checked for null first
      // because a window need not come from one.
      if (aWindow->mTemplate != nullptr && aWindow->mTemplate->mId == 123) mStatistics = aWindow;
    }
    // Not cleared when the dialog ends; OpenStatistics resets it before each attempt.
    HWND mStatistics = nullptr;
  };

  // Puts the tests on virtual time, so they step the dialog's updates with TbUi::AdvanceTime
  // instead of waiting.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  NotingBackend mBackend;
  std::string mRegistry;
  void* mServer = nullptr;
  SetMaker mSetMaker = nullptr;
  DTbDisplay* mControl = nullptr;
  ITbOleControl* mOle = nullptr;
  CWnd mFrame;
  HWND mWindow = nullptr;
};

TEST_F(DisplayWindowTest, DraggingPansThePressedSubDisplayUntilTheButtonIsUp) {
  NotingDisplay& lDisplay = Opened(1, 1);
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDOWN, CPoint(100, 100), kLeftButton));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CPoint(110, 95), kLeftButton));
  // The distance from the press: 110 - 100 = 10 and 95 - 100 = -5.
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"Pan 0 10 -5"});

  // Released outside every sub-display: still dragging while the button stays down...
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONUP, CPoint(-50, -50)));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CPoint(112, 95), kLeftButton));
  // Measured from the last move and not from the press: 112 - 110 = 2. The release at (-50, -50)
  // did not count as a move, or the distance would be 162 and 145.
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"Pan 0 2 0"});
  // ...and the first move without it ends the drag without panning.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CPoint(120, 95)));
  // The button is down again but nothing was pressed in the window, so no new drag begins.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CPoint(130, 95), kLeftButton));
  EXPECT_TRUE(lDisplay.Take().empty());

  // A release over the sub-display ends it at once.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDOWN, CPoint(100, 100), kLeftButton));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONUP, CPoint(100, 100)));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CPoint(105, 100), kLeftButton));
  EXPECT_TRUE(lDisplay.Take().empty());
}

TEST_F(DisplayWindowTest, TheWheelZoomsTheSubDisplayUnderThePointer) {
  NotingDisplay& lDisplay = Opened(2, 1);
  // 120 is one notch of the wheel. A positive value zooms in and a negative one zooms out.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CentreOf(1), 0, 120));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CentreOf(0), 0, -120));
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CPoint(500, 500), 0, 120));  // outside: nothing
  EXPECT_EQ(lDisplay.Take(), (std::vector<std::string>{"ZoomIn 1", "ZoomOut 0"}));
}

TEST_F(DisplayWindowTest, DoubleClickTogglesZoomOnOneAndFocusOnMany) {
  {
    NotingDisplay& lDisplay = Opened(1, 1);
    ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDBLCLK, CentreOf(0)));
    ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDBLCLK, CentreOf(0)));
    EXPECT_EQ(lDisplay.Take(), (std::vector<std::string>{"ZoomFullRes 0", "ZoomFit 0"}));
  }
  NotingDisplay& lDisplay = Opened(2, 2);
  // Taken before the focus changes, while index 3 still has its place in the grid. Indices count
  // from 0, so 3 is the last of four.
  const CPoint lThird = CentreOf(3);
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDBLCLK, lThird));
  // While sub-display 3 has the focus, the middle of the control belongs to it, so this double
  // click takes the focus off 3 again.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDBLCLK, CPoint(100, 100)));
  EXPECT_EQ(lDisplay.Take(), (std::vector<std::string>{"Focus 3 on", "Focus 3 off"}));
}

TEST_F(DisplayWindowTest, TheContextMenuFollowsTheDisplaysStateAndActsOnTheClickedSubDisplay) {
  NotingDisplay& lDisplay = Opened(1, 1);
  // Empties the queue first, so the counts below include only what the menu itself posts.
  TbUi::PumpMessages();
  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(500, 500)));
  EXPECT_TRUE(ShownMenu().empty()) << "outside every sub-display";
  EXPECT_EQ(TbUi::PumpMessages(), 0);

  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(50, 50)));
  EXPECT_EQ(TbUi::PumpMessages(), 1) << "an empty message after the menu";
  std::vector<TbMenuEntry> lMenu = ShownMenu();
  ASSERT_EQ(lMenu.size(), 14u);
  ASSERT_NE(Entry(lMenu, 40007), nullptr);
  EXPECT_EQ(Entry(lMenu, 40007)->mText, "Focus");
  EXPECT_FALSE(Entry(lMenu, 40007)->mEnabled) << "one sub-display";
  EXPECT_TRUE(Entry(lMenu, ID_PROPERTIES)->mEnabled);
  EXPECT_FALSE(Entry(lMenu, ID_LOCK_CENTER)->mChecked) << "the resource's check mark follows the display";

  // The answer is scripted before the menu opens, because the menu is answered while ContextMenu
  // is still running.
  TbUi::Script().AnswerMenu(ID_LOCK_CENTER);
  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(50, 50)));
  TbUi::PumpMessages();
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"CenterLock 0 on"});
  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(50, 50)));
  // The menu is a temporary, but it lives until the end of this statement, so the pointer from
  // Entry is still good here.
  EXPECT_TRUE(Entry(ShownMenu(), ID_LOCK_CENTER)->mChecked);

  // Four sub-displays, focused on the clicked one: "Return", and commands go to that one.
  NotingDisplay& lFour = Opened(2, 2);
  ASSERT_EQ(mControl->FocusOnSubDisplay(2, VARIANT_TRUE), S_OK);
  lFour.Take();
  TbUi::Script().AnswerMenu(ID_ZOOM_IN);
  // (20, 20) lies near the corner, yet the command reaches sub-display 2, because the focused one
  // takes the clicks.
  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(20, 20)));
  lMenu = ShownMenu();
  ASSERT_NE(Entry(lMenu, 40007), nullptr);
  EXPECT_EQ(Entry(lMenu, 40007)->mText, "Return");
  EXPECT_TRUE(Entry(lMenu, 40007)->mEnabled);
  TbUi::PumpMessages();
  EXPECT_EQ(lFour.Take(), std::vector<std::string>{"ZoomIn 2"});
}

TEST_F(DisplayWindowTest, ZoomUserAsksForARatioOnlyWhenOneCanBeRead) {
  NotingDisplay& lDisplay = Opened(1, 1);
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_LBUTTONDOWN, CPoint(50, 50), kLeftButton));
  lDisplay.mNoRatio = true;
  ::SendMessage(mWindow, WM_COMMAND, ID_ZOOM_USER);
  EXPECT_TRUE(TbUi::TakePrompts().empty());

  lDisplay.mNoRatio = false;
  std::string lShown;
  // The handler must be in place before the command is sent, as the dialog runs and ends inside
  // that SendMessage. The text is read before typing, so lShown holds the current ratio.
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    lShown = aDialog.Text(1097);
    aDialog.Type(1097, "3.5");
    aDialog.Ok();
  });
  ::SendMessage(mWindow, WM_COMMAND, ID_ZOOM_USER);
  // Only the first character is compared, which leaves the number of decimals open.
  EXPECT_EQ(lShown.substr(0, 1), "1");
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"ZoomRatio 0 3.500000"});
}

TEST_F(DisplayWindowTest, TheZoomRatioDialogTakesOnlyNumbersFromAThousandthToAThousand) {
  NotingDisplay& lDisplay = Opened(1, 1);
  struct Case {
    const char* mText;
    bool mAccepted;
  };
  // Two values just beyond the limits, one that is no number, then the limits themselves, which
  // are accepted.
  for (const Case& lCase : {Case{"0.0005", false}, Case{"1000.5", false}, Case{"abc", false}, Case{"0.001", true},
                            Case{"1000", true}}) {
    bool lEnded = false;
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      aDialog.Type(1097, lCase.mText);
      aDialog.Ok();
      // A refused value leaves the dialog open after Ok. That is read before Cancel, which is then
      // needed to end the dialog and let SendMessage return.
      lEnded = aDialog.HasEnded();
      if (!lEnded) aDialog.Cancel();
    });
    ::SendMessage(mWindow, WM_COMMAND, ID_ZOOM_USER);
    EXPECT_EQ(lEnded, lCase.mAccepted) << lCase.mText;
    EXPECT_EQ(lDisplay.Take().size(), lCase.mAccepted ? 1u : 0u) << lCase.mText;
  }
}

TEST_F(DisplayWindowTest, BackgroundTakesTheColourChosen) {
  NotingDisplay& lDisplay = Opened(1, 1);
  ASSERT_EQ(mControl->put_BackgroundColor(0x102030), S_OK);
  // Drops the note of the colour set just above, so only the chosen one is compared.
  lDisplay.Take();
  TbUi::Script().AnswerColor(RGB(0x40, 0x80, 0xFF));
  ::SendMessage(mWindow, WM_COMMAND, ID_BACKGROUND);
  // 0x40, 0x80 and 0xFF in decimal. RGB keeps red in the lowest byte, so bytes taken in the wrong
  // order would give 255 128 64.
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"Background 64 128 255"});
  bool lColourAsked = false;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind != TbPromptKind::Color) continue;
    lColourAsked = true;
    // 0x2 is CC_FULLOPEN, which opens the colour dialog with its custom colours showing.
    EXPECT_EQ(lPrompt.mType & 0x2u, 0x2u) << "fully open";
  }
  EXPECT_TRUE(lColourAsked);
}

TEST_F(DisplayWindowTest, SizesReachTheDisplayAndMovesDoNot) {
  EXPECT_EQ(::SendMessage(mWindow, WM_SIZE, 0, MAKELONG(150, 90)), 0);  // no display object yet
  NotingDisplay& lDisplay = Opened(1, 1);
  ::SendMessage(mWindow, WM_SIZE, 0, MAKELONG(150, 90));
  ::SendMessage(mWindow, WM_MOVE, 0, MAKELONG(30, 40));
  // MAKELONG puts the width in the low word and the height in the high word. The WM_MOVE sent
  // after it adds no call.
  EXPECT_EQ(lDisplay.Take(), std::vector<std::string>{"OnSize 150 90"});

  MINMAXINFO lInfo{};
  lInfo.ptMaxTrackSize = {800, 600};
  // Replaces only the greatest height: 600 becomes 333, while the width stays at the 800 passed
  // in.
  lDisplay.mMaxHeight = 333;
  ::SendMessage(mWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&lInfo));
  EXPECT_EQ(lInfo.ptMinTrackSize.x, 4);
  EXPECT_EQ(lInfo.ptMinTrackSize.y, 1);
  EXPECT_EQ(lInfo.ptMaxTrackSize.x, 800);
  EXPECT_EQ(lInfo.ptMaxTrackSize.y, 333);

  // Settings and mode changes note themselves only where sub-display records exist.
  ASSERT_EQ(mControl->Initialize(nullptr), S_OK);
  ::SendMessage(mWindow, 0x001A);
  ::SendMessage(mWindow, 0x007E);
}

TEST_F(DisplayWindowTest, DesignModeShowsThePlaceholderAndRunModeHidesADialogBasedControl) {
  ASSERT_EQ(mOle->SetAmbientUserMode(TRUE), S_OK);
  CRect lRect;
  ::GetClientRect(mWindow, &lRect);
  EXPECT_EQ(lRect.Width(), 200);
  ASSERT_NE(mWindow->mImage, nullptr);
  // The first pixel lies in a corner, away from the centred text, so it shows the background
  // alone.
  EXPECT_EQ(mWindow->mImage->mPixels[0], 0) << "run mode without a display: black";

  ASSERT_EQ(mOle->SetAmbientUserMode(FALSE), S_OK);
  ASSERT_NE(mWindow->mImage, nullptr);
  EXPECT_EQ(mWindow->mImage->mPixels[0], 255) << "design mode: white";
  auto* lControl = dynamic_cast<COleControl*>(CWnd::FromHandlePermanent(mWindow));
  ASSERT_NE(lControl, nullptr);
  // The text is the second drawing step, on top of the first.
  ASSERT_EQ(lControl->Drawing().size(), 2u);
  EXPECT_EQ(lControl->Drawing()[1].mText, "TbDispComp");
  EXPECT_EQ(lControl->Drawing()[1].mFormat, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(lControl->Drawing()[1].mRect, CRect(0, 0, 200, 200));

  ASSERT_EQ(mControl->put_DialogBased(VARIANT_TRUE), S_OK);
  ASSERT_EQ(mOle->SetAmbientUserMode(TRUE), S_OK);
  // Start values that GetExtent must overwrite, so the zeros below are really its answer.
  LONG lWidth = -1, lHeight = -1;
  ASSERT_EQ(mOle->GetExtent(&lWidth, &lHeight), S_OK);
  EXPECT_EQ(lWidth, 0);
  EXPECT_EQ(lHeight, 0);
  ::GetClientRect(mWindow, &lRect);
  EXPECT_EQ(lRect.Width(), 0);
  ASSERT_EQ(mOle->SetAmbientUserMode(FALSE), S_OK);
  ASSERT_EQ(mOle->GetExtent(&lWidth, &lHeight), S_OK);
  // Back in design mode the old size returns, so hiding the control does not lose it.
  EXPECT_EQ(lWidth, 200);
  EXPECT_EQ(lHeight, 200);
}

TEST_F(DisplayWindowTest, OnlyDialogBasedIsSavedAndItKeepsItsValueWithoutOne) {
  ASSERT_EQ(mControl->put_DialogBased(VARIANT_TRUE), S_OK);
  EXPECT_EQ(mOle->IsDirty(), S_OK);
  TbOleState lState;
  ASSERT_EQ(mOle->SaveState(&lState), S_OK);
  // Saving clears the modified mark; S_FALSE means there is nothing to save.
  EXPECT_EQ(mOle->IsDirty(), S_FALSE);
  EXPECT_EQ(lState["DialogBased"], 1);
  EXPECT_EQ(lState["_Version"], 0x10000);
  // Changed away from the saved value, so the TRUE read below can only come from LoadState.
  ASSERT_EQ(mControl->put_DialogBased(VARIANT_FALSE), S_OK);
  ASSERT_EQ(mOle->LoadState(&lState), S_OK);
  VARIANT_BOOL lValue = VARIANT_FALSE;
  ASSERT_EQ(mControl->get_DialogBased(&lValue), S_OK);
  EXPECT_EQ(lValue, VARIANT_TRUE);
  // Neither a reset nor a state without the value changes it.
  ASSERT_EQ(mOle->ResetState(), S_OK);
  TbOleState lWithout{{"_Version", 0x10000}};
  ASSERT_EQ(mOle->LoadState(&lWithout), S_OK);
  ASSERT_EQ(mControl->get_DialogBased(&lValue), S_OK);
  EXPECT_EQ(lValue, VARIANT_TRUE);
  // OpenEx changes the state without marking the control modified.
  ASSERT_EQ(mControl->Initialize(nullptr), S_OK);
  mControl->OpenEx2(1, 1, VARIANT_FALSE);
  // The mark set by put_DialogBased(VARIANT_FALSE) was cleared by loading, so one seen here would
  // come from Initialize or OpenEx2.
  EXPECT_EQ(mOle->IsDirty(), S_FALSE);
}

TEST_F(DisplayWindowTest, ThePropertiesVerbShowsThePageGeneral) {
  std::vector<std::string> lTitles;
  std::string lText;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lTitles = aSheet.PageTitles();
    // DoVerb returns only once the sheet has ended, so the handler must close it.
    aSheet.Cancel();
  });
  ASSERT_EQ(mOle->DoVerb(OLEIVERB_PROPERTIES, mFrame.m_hWnd), S_OK);
  EXPECT_EQ(lTitles, std::vector<std::string>{"General"});
}

// ---- statistics dialog ----------------------------------------------------------------------

class StatisticsTest : public DisplayWindowTest {
 protected:
  HWND OpenStatistics() {
    // Cleared first, so the result is null when the command makes no new dialog, even if an older
    // one is still open.
    mBackend.mStatistics = nullptr;
    ::SendMessage(mWindow, WM_COMMAND, ID_PROPERTIES);
    return mBackend.mStatistics;
  }
  static std::vector<std::string> Values(HWND aDialog) {
    TbDialogDriver lDialog(aDialog);
    // In order: frame rate, average frame rate, images, bad images and zoom ratio.
    return {lDialog.Text(1096), lDialog.Text(1097), lDialog.Text(1098), lDialog.Text(1099), lDialog.Text(1101)};
  }
  static std::string Title(HWND aDialog) { return TbDialogDriver(aDialog).Caption(); }
  // Destroyed after TearDown has released the control, so it outlives the records that point to
  // it.
  SetMonitor mMonitor;
};

TEST_F(StatisticsTest, ShowsNumbersAtOnceThenOnlyWhileTheMonitorRuns) {
  NotingDisplay& lDisplay = Opened(1, 1);
  lDisplay.mMonitor = &mMonitor;
  HWND lDialog = OpenStatistics();
  ASSERT_NE(lDialog, nullptr);
  EXPECT_EQ(Title(lDialog), "Sub-Display 0 Properties");
  EXPECT_EQ(Values(lDialog), (std::vector<std::string>{"29.970", "25.000", "120", "3", "1.000"}));
  TbUi::AdvanceTime(500);
  // The monitor is not running, so the first update replaces all five values, the zoom ratio
  // included.
  EXPECT_EQ(Values(lDialog), std::vector<std::string>(5, "-----"));
  mMonitor.mRunning = true;
  ASSERT_EQ(mControl->ZoomRatio(0, 2.0), S_OK);
  TbUi::AdvanceTime(500);
  EXPECT_EQ(Values(lDialog), (std::vector<std::string>{"29.970", "25.000", "120", "3", "2.000"}));
}

TEST_F(StatisticsTest, FollowsTheSubDisplayUnderThePointerAndShowsNothingForOneTheGridLacks) {
  NotingDisplay& lDisplay = Opened(2, 2);
  lDisplay.mMonitor = &mMonitor;
  mMonitor.mRunning = true;
  HWND lDialog = OpenStatistics();
  ASSERT_NE(lDialog, nullptr);
  // A plain move with no button down is enough to choose the sub-display; the dialog follows at
  // its next update.
  ASSERT_TRUE(tbuser::Mouse(mWindow, WM_MOUSEMOVE, CentreOf(2)));
  TbUi::AdvanceTime(500);
  EXPECT_EQ(Title(lDialog), "Sub-Display 2 Properties");
  EXPECT_EQ(Values(lDialog)[3], "3");
  // The same display opened again with one sub-display has no record for index 2.
  ASSERT_EQ(mControl->Close(), S_OK);
  ASSERT_EQ(mControl->OpenEx2(1, 1, VARIANT_FALSE), S_OK);
  TbUi::AdvanceTime(500);
  // "N/A" stands for a sub-display without a record, unlike the dashes for a monitor that is not
  // running.
  EXPECT_EQ(Values(lDialog), std::vector<std::string>(5, "N/A"));
}

TEST_F(StatisticsTest, EscapeClosesItOnceAndPropertiesOpensANewOne) {
  Opened(1, 1);
  HWND lDialog = OpenStatistics();
  ASSERT_NE(lDialog, nullptr);
  // While it is open "Properties..." is disabled and does nothing.
  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(50, 50)));
  EXPECT_FALSE(Entry(ShownMenu(), ID_PROPERTIES)->mEnabled);
  // Null means that no second dialog was made; the check below shows that the first one is still
  // there.
  EXPECT_EQ(OpenStatistics(), nullptr);
  EXPECT_TRUE(IsWindow(lDialog));

  ASSERT_TRUE(tbuser::Key(lDialog, VK_ESCAPE));
  // The dialog is gone only after the queue has been pumped, so the check must not come before
  // this.
  TbUi::PumpMessages();
  EXPECT_FALSE(IsWindow(lDialog)) << "the control deleted it";
  ::SendMessage(mWindow, WM_COMMAND, ID_CLOSE_PROPERTIES);  // a late one changes nothing

  ASSERT_TRUE(tbuser::ContextMenu(mWindow, CPoint(50, 50)));
  EXPECT_TRUE(Entry(ShownMenu(), ID_PROPERTIES)->mEnabled);
  HWND lSecond = OpenStatistics();
  ASSERT_NE(lSecond, nullptr);
  // Its close box ends it as well.
  ASSERT_TRUE(tbuser::Close(lSecond));
  TbUi::PumpMessages();
  EXPECT_FALSE(IsWindow(lSecond));
}

TEST_F(StatisticsTest, InitializeAndTheControlsEndCloseItFirst) {
  Opened(1, 1);
  HWND lDialog = OpenStatistics();
  ASSERT_NE(lDialog, nullptr);
  ASSERT_EQ(mControl->Initialize(nullptr), S_OK);
  EXPECT_FALSE(IsWindow(lDialog));
  // Covers two update periods of 500, so a timer left behind by the closed dialog would show
  // itself here.
  TbUi::AdvanceTime(1000);
  TbUi::PumpMessages();

  ASSERT_EQ(mControl->OpenEx2(1, 1, VARIANT_FALSE), S_OK);
  lDialog = OpenStatistics();
  ASSERT_NE(lDialog, nullptr);
  // Ends the control with the dialog still open. The dialog must go with it, as nothing else would
  // close it.
  ReleaseControl();
  EXPECT_FALSE(IsWindow(lDialog));
  TbUi::AdvanceTime(1000);
  TbUi::PumpMessages();
}

}  // namespace

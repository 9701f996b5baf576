// What a user sees: the Acquisition page and the display window drawn by the Qt backend while
// Capture Bench grabs the device's test pattern. The pictures go to the build's screenshots/
// folder for a person to look at.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTabBar>

#include <set>

#include "TbBuildPath.h"
#include "TbQtBackend.h"
#include "TbQtLayoutCheck.h"
#include "TbQtTestSupport.h"
#include "TrabonRoadSupport.h"

namespace {

// The Qt backend, with each modal loop first running the test's next dialog script.
class TbScriptedQtBackend : public TbQtBackend {
 public:
  void RunModal(HWND aWindow) override {
    if (auto lScript = TbUi::Script().TakeDialog()) {
      TbDialogDriver lDriver(aWindow);
      (*lScript)(lDriver);
    }
    if (IsWindow(aWindow) && !aWindow->mModalEnded) TbQtBackend::RunModal(aWindow);
  }
};

// Distinct colours of the picture, counted up to aEnough.
size_t Colours(const QImage& aImage, size_t aEnough) {
  std::set<QRgb> lSeen;
  for (int y = 0; y < aImage.height() && lSeen.size() < aEnough; y += 2) {
    for (int x = 0; x < aImage.width() && lSeen.size() < aEnough; x += 2) lSeen.insert(aImage.pixel(x, y));
  }
  return lSeen.size();
}

class ScreenshotTest : public tbroad::TrabonRoadTest {};

TEST_F(ScreenshotTest, TheAcquisitionPageAndTheTestPatternInTheDisplayWindow) {
  const std::string lFolder = std::string(TB_BUILD_ROOT) + "/screenshots/";
  std::filesystem::create_directories(lFolder);
  TbScriptedQtBackend lBackend;
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Single"));
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAME_COUNT, "2"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    ASSERT_TRUE(lApp.GetDisplay().IsOpened());

    const QImage lDisplay = lBackend.Grab(lApp.GetDisplay().GetWindow());
    ASSERT_FALSE(lDisplay.isNull());
    EXPECT_TRUE(lDisplay.save(QString::fromStdString(lFolder + "display-window.png")));
    // The test pattern: many grey levels across the picture, not one colour.
    EXPECT_GE(Colours(lDisplay, 64), 64u);
    const QImage lSheet = lBackend.Grab(aSheet.Window());
    ASSERT_FALSE(lSheet.isNull());
    EXPECT_TRUE(lSheet.save(QString::fromStdString(lFolder + "acquisition-page.png")));
    EXPECT_GE(Colours(lSheet, 8), 8u);
    ASSERT_TRUE(aSheet.SelectPage(0));
    EXPECT_TRUE(lBackend.Grab(aSheet.Window()).save(QString::fromStdString(lFolder + "device-page.png")));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

// The main window as a user meets it on the screen the test runs on (CTest runs this at
// 1366x768 as well): whole on the screen, the page tabs' captions visible under the menu bar,
// and every text the road fills in shown whole, status lines at their longest included.
TEST_F(ScreenshotTest, TheMainWindowShowsWholeWithItsTabsAndEveryTextItIsFilledWith) {
  const std::string lFolder = std::string(TB_BUILD_ROOT) + "/screenshots/";
  std::filesystem::create_directories(lFolder);
  TbScriptedQtBackend lBackend;
  TbTestApp lApp(mFolder);
  const CRect lScreen = lBackend.GetWorkArea(0);
  const std::string lSize = std::to_string(lScreen.Width()) + "x" + std::to_string(lScreen.Height());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Connect(aSheet);
    QWidget* lWindow = lBackend.WidgetOf(aSheet.Window());
    ASSERT_NE(lWindow, nullptr);
    auto* lTabs = lWindow->findChild<QTabBar*>();
    ASSERT_NE(lTabs, nullptr);
    ASSERT_EQ(lTabs->count(), 3);
    for (int lTab = 0; lTab < lTabs->count(); ++lTab) {
      EXPECT_EQ(lWindow->childAt(lTabs->mapTo(lWindow, lTabs->tabRect(lTab).center())), lTabs)
          << "the caption of tab " << lTab << " is covered";
    }
    for (const std::string& lProblem : TbCheckLayout(lBackend, aSheet.Window())) ADD_FAILURE() << "device page: " << lProblem;
    EXPECT_TRUE(lBackend.Grab(aSheet.Window()).save(QString::fromStdString(lFolder + "main-window-" + lSize + ".png")));

    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Select(IDC_ACQ_MODE, "Grab - Single"));
    ASSERT_TRUE(lPage.Type(IDC_ACQ_FRAME_COUNT, "2"));
    ASSERT_TRUE(lPage.Click(IDC_ACQ_START));
    TbUi::FireTimer(lPage.Window(), TbAcquisitionPage::TIMER_STATUS);
    for (const std::string& lProblem : TbCheckLayout(lBackend, aSheet.Window())) ADD_FAILURE() << "after a grab: " << lProblem;
    // The status lines in their longest forms.
    const std::pair<int, const char*> kLongest[] = {
        {IDC_ACQ_DISPLAY_RATE, "9999.99 fps, average 9999.99 fps (Last Image ID = FFFFFFFF, timestamp = 4294967295)"},
        {IDC_ACQ_GRABBING_RATE, "9999.99 fps, average 9999.99 fps"},
        {IDC_ACQ_STATUS, "Image: 4294967295  (Bad: 99999)"},
        {IDC_ACQ_LAST_ERROR, "No errors.  Host PC Interrupt: Count = 4294967295, Int = 0xFF. Mask = 0xFF, Time = 4294967295"},
    };
    for (const auto& [lId, lText] : kLongest) ::SetWindowText(lPage.Item(lId), lText);
    for (const std::string& lProblem : TbCheckLayout(lBackend, aSheet.Window())) ADD_FAILURE() << "longest status: " << lProblem;
    EXPECT_TRUE(lBackend.Grab(aSheet.Window()).save(QString::fromStdString(lFolder + "main-window-acquisition-" + lSize + ".png")));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

}  // namespace

// Both dialogs drawn by the Qt backend (offscreen), as a user sees them, written as PNG files
// into the test folder for a person to look at.
#include <QImage>

#include "DialogTestSupport.h"
#include "TbQtBackend.h"
#include "TbQtTestSupport.h"
#include "TbSetIPDialog.h"

namespace {

// The Qt backend, also telling the test when another thread posts.
class WatchedQtBackend : public TbQtBackend {
 public:
  void MessagePosted() override {
    TbQtBackend::MessagePosted();
    mWatch.MessagePosted();
  }
  PostWatch mWatch;
};

class DialogScreenshotTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (IsSkipped()) return;
    mQt = std::make_unique<WatchedQtBackend>();
    const UCHAR lMAC[6] = {0x00, 0x1B, 0x21, 0x00, 0x00, 0x01};
    std::memcpy(mDriver[0].mMAC, lMAC, 6);
    std::memcpy(mFilter[0].mMAC, lMAC, 6);
    const UCHAR lCam[4] = {192, 168, 7, 20};
    const UCHAR lOther[4] = {192, 168, 7, 21};
    const UCHAR lNone[4] = {};
    mDriver[0].mAnswers = {DeviceAnswer(5, 4, lCam, "Line camera"), DeviceAnswer(7, 9, lNone)};
    mFilter[0].mAnswers = {DeviceAnswer(5, 4, lCam, "Line camera"), DeviceAnswer(6, 9, lOther, "", 1)};
  }
  void TearDown() override {
    TbUi::Reset();
    mQt.reset();
    DialogTest::TearDown();
  }
  // Draws aWindow into <test folder>/aName and checks that something was drawn.
  void Shoot(HWND aWindow, const std::string& aName) {
    const std::string lPath = ::testing::TempDir() + aName;
    ASSERT_TRUE(mQt->Render(aWindow, lPath)) << lPath;
    QImage lImage(QString::fromStdString(lPath));
    EXPECT_GT(lImage.width(), 200);
    EXPECT_GT(lImage.height(), 100);
    std::printf("screenshot: %s\n", lPath.c_str());
  }

  std::unique_ptr<WatchedQtBackend> mQt;
  ScriptedDriver mDriver{false, 1};
  ScriptedDriver mFilter{true, 1};
};

}  // namespace

TEST_F(DialogScreenshotTest, FinderAndSetIPDialogs) {
  TbDeviceFinderDlg lFinder;
  ASSERT_TRUE(lFinder.Create(IDD_DEVICE_FINDER));
  lFinder.ShowWindow(SW_SHOW);
  ASSERT_TRUE(mQt->mWatch.PumpUntil([&] { return !lFinder.IsSearching(); }));
  ASSERT_EQ(lFinder.GetFound().size(), 4u);
  tbuser::Mouse(lFinder.mTree.m_hWnd, WM_MOUSEMOVE, LabelCentre(lFinder, lFinder.mTree.GetChildItem(Root(lFinder, 0))));
  Shoot(lFinder.m_hWnd, "device-finder.png");
  lFinder.DestroyWindow();

  TbSetIPDialog lSetIP;
  lSetIP.mMAC = "00-0C-8D-00-00-07";
  lSetIP.mIP = "[192.168.7.254]";
  ASSERT_TRUE(lSetIP.Create(IDD_SET_IP));
  lSetIP.ShowWindow(SW_SHOW);
  Shoot(lSetIP.m_hWnd, "set-ip.png");
  lSetIP.DestroyWindow();
}

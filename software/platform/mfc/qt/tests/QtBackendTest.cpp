// The Qt backend on the offscreen platform: real windows, a real event loop and real timers,
// and pictures of a sample dialog and a sample property sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTimer>
#include <cstdlib>
#include <set>
#include <thread>

#include "Mfc.h"
#include "MfcUserAction.h"
#include "TbQtBackend.h"
#include "TbQtTestSupport.h"

namespace {

// Runs MFC-style dialogs and a property sheet through the Qt backend on a live event loop, and
// loads the pictures it renders. The three templates are registered by namespace-scope objects, so
// they are in place before a dialog or page asks for them by id. DoModal blocks, so each test
// first queues its steps on a zero-delay QTimer; they run inside the modal loop, when the windows
// exist. Those steps, or a timer they start, have to close the window, and the results are checked
// once DoModal has returned.
enum : int { IDD_SAMPLE = 7501, IDD_PAGE_ONE = 7502, IDD_PAGE_TWO = 7503 };

// Spin 1053 loses UDS_SETBUDDYINT, so it does not write its own position into the edit before it,
// and the text "1500" put there later is left alone. The doubled ampersand in the first group's
// caption stands for one shown ampersand; a single one would mark a mnemonic. WS_GROUP on the
// combo box ends the group of radio buttons before it.
const TbResourceRegistration sSample(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_SAMPLE,
                     "Application Options",
                     CSize(260, 0),
                     {tbmfc::GroupBox("Default Timeouts && Packet size"), tbmfc::Label("Answer Timeout (ms)"),
                      tbmfc::Edit(1149, ES_NUMBER), tbmfc::Spin(1150), tbmfc::Label("Packet Size (bytes)"),
                      tbmfc::Edit(1052, ES_NUMBER), tbmfc::Without(tbmfc::Spin(1053), UDS_SETBUDDYINT), tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Application Control"),
                      tbmfc::CheckBox(1151, "Show device detection dialog on startup"),
                      tbmfc::CheckBox(1175, "Display this dialog at application startup."), tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Memory Manager (*)"), tbmfc::RadioButton(1169, "Siimple Memory Manager", true),
                      tbmfc::RadioButton(1161, "High Memory Manager"), tbmfc::Label("Adapter"),
                      tbmfc::With(tbmfc::ComboBox(1024, {"Adapter 0", "Adapter 1"}), WS_GROUP), tbmfc::Progress(1300),
                      tbmfc::EndGroupBox(), tbmfc::Label("(*) Requires a restart of the application"),
                      tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")}});
const TbResourceRegistration sPageOne(AfxGetAppModuleState(),
                                      TbDialogTemplate{IDD_PAGE_ONE,
                                                       "Device",
                                                       CSize(240, 120),
                                                       {tbmfc::Label("Not connected...", 1107), tbmfc::Label("Device Name"),
                                                        tbmfc::Edit(1166), tbmfc::Label("IP address"), tbmfc::IPAddress(1168),
                                                        tbmfc::ListView(1000)}});
const TbResourceRegistration sPageTwo(AfxGetAppModuleState(),
                                      TbDialogTemplate{IDD_PAGE_TWO,
                                                       "Acquisition",
                                                       CSize(240, 120),
                                                       {tbmfc::GroupBox("Display"), tbmfc::RadioButton(1057, "Normal", true),
                                                        tbmfc::RadioButton(1059, "None"), tbmfc::EndGroupBox(),
                                                        tbmfc::Slider(1042)}});

class TbSampleDialog : public CDialog {
 public:
  TbSampleDialog() : CDialog(IDD_SAMPLE) {}
  UINT mAnswer = 5000;
  int mTicks = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override {
    // The check follows the exchange of the same control, because it tests the value the exchange
    // has just stored. When the user's "750" is saved, mAnswer goes from 5000 to 750 and lies
    // within 1 to 600000000.
    DDX_Text(aExchange, 1149, mAnswer);
    DDV_MinMaxUInt(aExchange, mAnswer, 1, 600000000);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CheckDlgButton(1175, 1);
    // First and last of the range are both 1169, so this checks that button and leaves 1161, which
    // is outside the range, as it is.
    CheckRadioButton(1169, 1169, 1169);
    // The index counts from zero, so 1 picks "Adapter 1".
    static_cast<CComboBox*>(GetDlgItem(1024))->SetCurSel(1);
    static_cast<CProgressCtrl*>(GetDlgItem(1300))->SetPos(60);
    SetDlgItemText(1052, "1500");
    return TRUE;
  }
  void OnTimer(UINT_PTR aId) {
    // The increment comes first, so the fifth tick sees 5. Stopping the timer before asking for OK
    // keeps the count at exactly 5, which the timer test compares. The command is posted, not
    // sent, so this handler returns before the dialog starts to close.
    if (++mTicks == 5) {
      KillTimer(aId);
      PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbSampleDialog, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// Not blank: several colours and a fair share of pixels unlike the background.
void ExpectDrawn(const QImage& aImage) {
  // A file that is absent or cannot be read gives a null image. A failed ASSERT leaves only this
  // helper, before the pixel reads below; the calling test goes on.
  ASSERT_FALSE(aImage.isNull());
  ASSERT_GT(aImage.width(), 100);
  ASSERT_GT(aImage.height(), 100);
  QRgb lBackground = aImage.pixel(1, 1);
  std::set<QRgb> lColours;
  long lDifferent = 0;
  // Steps of two in both directions read about a quarter of the pixels, enough to tell a drawn
  // window from an empty one.
  for (int lY = 0; lY < aImage.height(); lY += 2) {
    for (int lX = 0; lX < aImage.width(); lX += 2) {
      QRgb lPixel = aImage.pixel(lX, lY);
      lColours.insert(lPixel);
      if (lPixel != lBackground) ++lDifferent;
    }
  }
  EXPECT_GT(lColours.size(), 4u);
  // The product is roughly the number of pixels sampled, and a fiftieth of it is 2 percent. For a
  // picture of 400 by 300 that is 200 * 150 / 50 = 600, so at least 601 samples must differ from
  // the background.
  EXPECT_GT(lDifferent, (aImage.width() / 2) * (aImage.height() / 2) / 50);
}

class QtBackendTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so the reset happens while mBackend
  // still exists.
  void TearDown() override { TbUi::Reset(); }
  TbQtBackend mBackend;
};

TEST_F(QtBackendTest, SampleDialogRendersAndTheUserClosesIt) {
  TbSampleDialog lDialog;
  std::string lPath = ::testing::TempDir() + "sample_dialog.png";
  // Removes the picture of an earlier run, so the image loaded at the end can only be one that
  // this run wrote.
  std::remove(lPath.c_str());
  QTimer::singleShot(0, [&] {
    // The picture is taken before the click, because the click on OK ends the dialog and its
    // window.
    ASSERT_TRUE(mBackend.Render(lDialog.m_hWnd, lPath));
    // The user types and clicks OK on the real widgets.
    auto* lOk = dynamic_cast<QAbstractButton*>(mBackend.WidgetOf(::GetDlgItem(lDialog.m_hWnd, IDOK)));
    ASSERT_NE(lOk, nullptr);
    EXPECT_TRUE(tbuser::Type(::GetDlgItem(lDialog.m_hWnd, 1149), "750"));
    lOk->click();
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  // The typed text reaches mAnswer through DoDataExchange when OK is handled; had the exchange not
  // run, the value would still be 5000.
  EXPECT_EQ(lDialog.mAnswer, 750u);
  QImage lImage(QString::fromStdString(lPath));
  ExpectDrawn(lImage);
}

TEST_F(QtBackendTest, SamplePropertySheetRendersEachPage) {
  CPropertySheet lSheet("Trabon");
  CPropertyPage lOne(IDD_PAGE_ONE);
  CPropertyPage lTwo(IDD_PAGE_TWO);
  lSheet.AddPage(&lOne);
  lSheet.AddPage(&lTwo);
  std::string lFirst = ::testing::TempDir() + "sample_sheet_device.png";
  std::string lSecond = ::testing::TempDir() + "sample_sheet_acquisition.png";
  QTimer::singleShot(0, [&] {
    auto* lList = static_cast<CListCtrl*>(lOne.GetDlgItem(1000));
    // The column and row go in before the first picture, so that it shows a filled list.
    lList->InsertColumn(0, "Service", LVCFMT_LEFT, 120);
    lList->InsertItem(0, "GrabNic");
    ASSERT_TRUE(mBackend.Render(lSheet.m_hWnd, lFirst));
    auto* lTabs = dynamic_cast<QTabBar*>(mBackend.WidgetOf(::GetDlgItem(lSheet.m_hWnd, AFX_IDC_TAB_CONTROL)));
    ASSERT_NE(lTabs, nullptr);
    EXPECT_EQ(lTabs->count(), 2);
    // Emitting the signal stands in for a mouse click on the second tab, as tabs count from zero.
    // The active page is compared on the next line with no event processing between, so the switch
    // has to happen within the emit.
    emit lTabs->tabBarClicked(1);
    EXPECT_EQ(lSheet.GetActiveIndex(), 1);
    ASSERT_TRUE(mBackend.Render(lSheet.m_hWnd, lSecond));
    lSheet.PressButton(PSBTN_OK);
  });
  EXPECT_EQ(lSheet.DoModal(), IDOK);
  QImage lDevice(QString::fromStdString(lFirst));
  QImage lAcquisition(QString::fromStdString(lSecond));
  ExpectDrawn(lDevice);
  ExpectDrawn(lAcquisition);
  // Both pictures could pass ExpectDrawn while showing the same page; that they differ shows the
  // tab change reached the screen.
  EXPECT_NE(lDevice, lAcquisition);
}

TEST_F(QtBackendTest, RealTimersAndMessagesPostedFromAnotherThread) {
  TbSampleDialog lDialog;
  // Declared outside the lambda, so it outlives it and can be joined below. A std::thread
  // destroyed while still joinable ends the whole program.
  std::thread lWorker;
  QTimer::singleShot(0, [&] {
    // Ticks every 10 ms, and OnTimer asks for OK on the fifth, so the dialog closes itself after
    // about 50 ms.
    lDialog.SetTimer(1, 10);
    HWND lWindow = lDialog.m_hWnd;
    // The handle is read on the user interface thread and captured by value, so the worker touches
    // neither lDialog nor a local of this lambda that may be gone. WM_NULL asks for nothing; the
    // point is the posting from another thread while the loop runs.
    lWorker = std::thread([lWindow] { PostMessage(lWindow, WM_NULL, 0, 0); });
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  lWorker.join();
  EXPECT_EQ(lDialog.mTicks, 5);
}

}  // namespace

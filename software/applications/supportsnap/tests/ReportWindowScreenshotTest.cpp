// The report window drawn by the Qt backend (offscreen) once the report is shown, written as a
// PNG file into the test folder for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

#include "InjectedFacts.h"
#include "ReportDialog.h"
#include "TbQtBackend.h"
#include "TbQtTestSupport.h"

namespace {

// Answers the configuration question with No.
class AnsweringQtBackend : public TbQtBackend {
 public:
  int MessageBox(HWND, const std::string&, const std::string&, UINT, bool& aScripted) override {
    aScripted = true;
    return IDNO;
  }
};

}  // namespace

TEST(ReportWindowScreenshotTest, TheFinishedReport) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  AnsweringQtBackend lBackend;
  {
    ReportDialog lDialog(lFacts);
    ASSERT_TRUE(lDialog.Create(IDD_REPORT));
    lDialog.ShowWindow(SW_SHOW);
    const ULONG lWait = lDialog.mThread->WaitUntilSignaled();
    ASSERT_TRUE((lWait == 0 || lWait == 8) && lDialog.IsDone());
    TbUi::FireTimer(lDialog.m_hWnd, kReportTimer);
    EXPECT_TRUE(lDialog.mOk.IsWindowEnabled());
    const std::string lPath = ::testing::TempDir() + "supportsnap-report.png";
    ASSERT_TRUE(lBackend.Render(lDialog.m_hWnd, lPath));
    QImage lImage(QString::fromStdString(lPath));
    EXPECT_GT(lImage.width(), 300);
    EXPECT_GT(lImage.height(), 200);
    std::printf("screenshot: %s\n", lPath.c_str());
    lDialog.DestroyWindow();
  }
  TbUi::Reset();
}

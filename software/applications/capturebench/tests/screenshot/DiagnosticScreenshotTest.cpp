// The Diagnostic page and its list dialog drawn by the Qt backend (offscreen), written as PNG
// files into the build's screenshots/ folder for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>

#include "TbBuildPath.h"
#include "TbDiagnosticInfoDlg.h"
#include "TbDiagnosticPage.h"
#include "TbQtBackend.h"
#include "TrabonDiagnosticResources.h"

namespace {

// Renders the window to a PNG and reads that file back, so the size checks cover what was really
// written. A failed render ends only this helper, since ASSERT_TRUE returns from the function it
// stands in; the calling test goes on.
void ExpectDrawn(TbQtBackend& aBackend, HWND aWindow, const std::string& aName, int aMinimumWidth) {
  const std::string lFolder = std::string(TB_BUILD_ROOT) + "/screenshots/";
  std::filesystem::create_directories(lFolder);
  const std::string lPath = lFolder + aName;
  ASSERT_TRUE(aBackend.Render(aWindow, lPath));
  QImage lImage(QString::fromStdString(lPath));
  // Both bounds are exclusive: with a minimum of 400, a picture 400 wide fails and 401 passes. An
  // unreadable PNG gives a null image of width 0 and fails too.
  EXPECT_GT(lImage.width(), aMinimumWidth);
  EXPECT_GT(lImage.height(), 200);
  std::printf("screenshot: %s\n", lPath.c_str());
}

TEST(DiagnosticScreenshotTest, ThePageWithCountersAndTheListOfMissedIds) {
  TbQtBackend lBackend;
  {
    TbDiagnosticPage lPage;
    ASSERT_TRUE(lPage.Create(IDD_DIAGNOSTIC));
    lPage.ShowWindow(SW_SHOW);
    // Position ties a count to its field: index 8 puts 44 in the ninth good field and 58 in the
    // ninth bad one.
    const ULONG kGood[DiagnosticCounters::COUNT] = {1523, 0, 0, 2, 0, 0, 41, 3, 44, 0, 0, 1};
    const ULONG kBad[DiagnosticCounters::COUNT] = {7, 0, 0, 0, 1, 0, 2, 0, 58, 0, 0, 0};
    for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
      lPage.SetDlgItemText(kDiagnosticGoodFields[i], std::to_string(kGood[i]).c_str());
      lPage.SetDlgItemText(kDiagnosticBadFields[i], std::to_string(kBad[i]).c_str());
    }
    lPage.SetDlgItemText(IDC_DIAG_ERROR_TYPES, "2");
    lPage.SetDlgItemText(IDC_DIAG_MISSED_IDS, "3");
    lPage.SetDlgItemText(IDC_DIAG_START, "Stop");
    ExpectDrawn(lBackend, lPage.m_hWnd, "trabon-diagnostic-page.png", 400);
    lPage.DestroyWindow();
  }
  {
    TbDiagnosticInfoDlg lList;
    // Cells pair up by position across the columns: "Missing packets" goes with "6".
    lList.mColumns = {{"Error type", 250, {"Image error", "Missing packets"}}, {"Count", 75, {"1", "6"}}};
    ASSERT_TRUE(lList.Create(IDD_DIAGNOSTIC_INFO));
    lList.ShowWindow(SW_SHOW);
    ExpectDrawn(lBackend, lList.m_hWnd, "trabon-diagnostic-list.png", 300);
    lList.DestroyWindow();
  }
  // A plain TEST has no fixture to do this in its TearDown.
  TbUi::Reset();
}

}  // namespace

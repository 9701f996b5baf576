// The render check of a camera's pages: the camera's sheet shown through the Qt backend on the
// offscreen platform, each page drawn into a PNG that is not blank. Include from exactly one
// source of a test program that links TbPlatformMfcQt.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QTimer>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Mfc.h"
#include "TbQtBackend.h"
#include "TbQtTestSupport.h"

// Not blank: several colours and a fair share of pixels unlike the background.
inline void ExpectDrawn(const QImage& aImage, const std::string& aName) {
  ASSERT_FALSE(aImage.isNull()) << aName;
  ASSERT_GT(aImage.width(), 100) << aName;
  ASSERT_GT(aImage.height(), 100) << aName;
  const QRgb lBackground = aImage.pixel(1, 1);
  std::set<QRgb> lColours;
  long lDifferent = 0;
  for (int lY = 0; lY < aImage.height(); lY += 2) {
    for (int lX = 0; lX < aImage.width(); lX += 2) {
      const QRgb lPixel = aImage.pixel(lX, lY);
      lColours.insert(lPixel);
      if (lPixel != lBackground) ++lDifferent;
    }
  }
  EXPECT_GT(lColours.size(), 4u) << aName;
  EXPECT_GT(lDifferent, (aImage.width() / 2) * (aImage.height() / 2) / 50) << aName;
}

// Every control of the page lies inside the area the sheet gives the page.
inline void ExpectInside(CPropertyPage& aPage, const std::string& aName) {
  CRect lArea;
  aPage.GetWindowRect(&lArea);
  int lControls = 0;
  for (CWnd* lChild = aPage.GetWindow(GW_CHILD); lChild != nullptr; lChild = lChild->GetWindow(GW_HWNDNEXT)) {
    CRect lRect;
    lChild->GetWindowRect(&lRect);
    EXPECT_LE(lRect.bottom, lArea.bottom) << aName << " control " << lChild->GetDlgCtrlID();
    EXPECT_LE(lRect.right, lArea.right) << aName << " control " << lChild->GetDlgCtrlID();
    ++lControls;
  }
  EXPECT_GT(lControls, 0) << aName;
}

// Shows aSheet (its pages added by the camera), renders every page into aPrefix-<pid>-<n>.png
// under the test folder (the process number keeps another run of the same test, in this
// worktree or another, off these files), checks each is drawn, fits its area and differs from
// the others, then cancels the sheet and deletes the pages, as the camera's host does. The
// pictures are removed once read: every run would otherwise leave its own behind (the gallery
// is where pages are looked at).
inline void RenderSheet(CPropertySheet& aSheet, const std::string& aPrefix) {
  TbQtBackend lBackend;
  std::vector<QImage> lImages;
  QTimer::singleShot(0, [&] {
    for (int lPage = 0; lPage < aSheet.GetPageCount(); ++lPage) {
      aSheet.SetActivePage(lPage);
      ExpectInside(*aSheet.GetPage(lPage), aPrefix + " page " + std::to_string(lPage));
      const std::string lPath =
          ::testing::TempDir() + aPrefix + "-" + std::to_string(getpid()) + "-" + std::to_string(lPage) + ".png";
      EXPECT_TRUE(lBackend.Render(aSheet.m_hWnd, lPath)) << lPath;
      lImages.emplace_back(QString::fromStdString(lPath));
      std::remove(lPath.c_str());
    }
    aSheet.PressButton(PSBTN_CANCEL);
  });
  aSheet.DoModal();
  ASSERT_EQ(static_cast<int>(lImages.size()), aSheet.GetPageCount());
  for (size_t lAt = 0; lAt < lImages.size(); ++lAt) {
    ExpectDrawn(lImages[lAt], aPrefix + " page " + std::to_string(lAt));
    if (lAt > 0) {
      EXPECT_NE(lImages[lAt], lImages[lAt - 1]) << aPrefix;
    }
  }
  for (int lPage = aSheet.GetPageCount() - 1; lPage >= 0; --lPage) delete aSheet.GetPage(lPage);
}

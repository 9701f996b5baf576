/*
 * Exercises an open display through its public calls: the default placement, zoom and centring per
 * sub-display, point lookup, the sub-display record, and life inside a parent window. The tests
 * compare raw result numbers, where 0 is success, and use ASSERT on the steps whose outcome the
 * later lines depend on. State builds up within a test, so the order of the calls inside a body
 * matters. Sub-displays are numbered from 0 across the grid given to Open.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Mfc.h"
#include "MfcUi.h"
#include "MfcUserAction.h"
#include "TbDisplayEx.h"

namespace {

class DisplayViewTest : public ::testing::Test {
 protected:
  // GoogleTest runs this after the test body has returned, so the displays and windows declared
  // there have already been destroyed when the reset happens.
  void TearDown() override { TbUi::Reset(); }
};

TEST_F(DisplayViewTest, DefaultsSurviveASixteenBitCut) {
  // The USHORT cast keeps the low 16 bits and the SHORT cast brings the sign back, so a position
  // passes when it lies in -32768..32767. The size on the next line is widened without a sign and
  // must lie in 0..65535.
  EXPECT_EQ(static_cast<SHORT>(static_cast<USHORT>(TbDisplayEx::DEFAULT_POSITION)), TbDisplayEx::DEFAULT_POSITION);
  EXPECT_EQ(static_cast<LONG>(static_cast<USHORT>(TbDisplayEx::DEFAULT_SIZE)), TbDisplayEx::DEFAULT_SIZE);
  TbDisplayEx lDisplay;
  ASSERT_EQ(lDisplay.Open(nullptr, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION,
                          TbDisplayEx::DEFAULT_SIZE, TbDisplayEx::DEFAULT_SIZE, 1, 1, false),
            0u);
  LONG lWidth = 0, lHeight = 0;
  ASSERT_EQ(lDisplay.GetSize(lWidth, lHeight), 0u);
  EXPECT_EQ(lWidth, 640);
  EXPECT_EQ(lHeight, 480);
}

TEST_F(DisplayViewTest, ZoomPanAndCentringPerSubDisplay) {
  TbDisplayEx lDisplay;
  EXPECT_EQ(lDisplay.ZoomRatio(0, 2.0), 28u) << "closed";
  ASSERT_EQ(lDisplay.Open(nullptr, 0, 0, 400, 200, 2, 1, false), 0u);
  struct Case {
    double mRatio;
    ULONG mResult;
  };
  // Both ends of the range 0.001 to 1000 are accepted. The order matters: 1000.0 comes last, and
  // the checks below expect to read that ratio back.
  for (Case lCase : {Case{0.0005, 18}, Case{1000.5, 18}, Case{0.001, 0}, Case{1000.0, 0}}) {
    EXPECT_EQ(lDisplay.ZoomRatio(1, lCase.mRatio), lCase.mResult) << lCase.mRatio;
  }
  double lRatio = 0;
  ASSERT_EQ(lDisplay.GetZoomRatio(1, lRatio), 0u);
  EXPECT_EQ(lRatio, 1000.0);
  // Zooming in at the upper limit still reports success; it is the ratio read back that shows
  // nothing moved.
  EXPECT_EQ(lDisplay.ZoomIn(1), 0u);
  ASSERT_EQ(lDisplay.GetZoomRatio(1, lRatio), 0u);
  EXPECT_EQ(lRatio, 1000.0) << "no further than the largest ratio";
  EXPECT_EQ(lDisplay.ZoomRatio(2, 1.0), 18u) << "no such sub-display";
  // Starts as the opposite of the expected answer, so the check fails if the call never writes its
  // output.
  bool lLocked = true;
  ASSERT_EQ(lDisplay.IsCenterLocked(0, lLocked), 0u);
  EXPECT_FALSE(lLocked);
  EXPECT_EQ(lDisplay.CenterLock(0, true), 0u);
  ASSERT_EQ(lDisplay.IsCenterLocked(0, lLocked), 0u);
  EXPECT_TRUE(lLocked);
  BYTE lRed = 1, lGreen = 1, lBlue = 1;
  ASSERT_EQ(lDisplay.SetBackgroundColor(0x40, 0x80, 0xFF), 0u);
  ASSERT_EQ(lDisplay.GetBackgroundColor(lRed, lGreen, lBlue), 0u);
  EXPECT_EQ(lRed, 0x40);
  EXPECT_EQ(lGreen, 0x80);
  EXPECT_EQ(lBlue, 0xFF);
}

TEST_F(DisplayViewTest, SubDisplayIndexOfAPointLeavesTheOutputOnAMiss) {
  TbDisplayEx lDisplay;
  // 77 is an index that this grid cannot yield, so finding it again proves that a failed lookup
  // wrote nothing.
  ULONG lIndex = 77;
  EXPECT_EQ(lDisplay.GetSubDisplayIndex(10, 10, lIndex), 28u);
  EXPECT_EQ(lIndex, 77u);
  ASSERT_EQ(lDisplay.Open(nullptr, 0, 0, 400, 200, 2, 1, false), 0u);
  LONG lX = 0, lY = 0, lWidth = 0, lHeight = 0;
  ASSERT_EQ(lDisplay.GetSubDisplay(1, lX, lY, lWidth, lHeight), 0u);
  ASSERT_GT(lWidth, 0);
  // One pixel in from the corner reported by GetSubDisplay, so the lookup has to agree with the
  // rectangle the display itself gives.
  ASSERT_EQ(lDisplay.GetSubDisplayIndex(lX + 1, lY + 1, lIndex), 0u);
  EXPECT_EQ(lIndex, 1u);
  lIndex = 77;
  EXPECT_EQ(lDisplay.GetSubDisplayIndex(-5000, -5000, lIndex), 25u);
  EXPECT_EQ(lIndex, 77u);
  EXPECT_EQ(lDisplay.GetSubDisplay(2, lX, lY, lWidth, lHeight), 18u);
}

TEST_F(DisplayViewTest, TheSubDisplayRecordFollowsItsZoomAndLimitsFollowTheGrid) {
  TbDisplayEx lDisplay;
  ASSERT_EQ(lDisplay.Open(nullptr, 0, 0, 400, 200, 4, 1, false), 0u);
  TbDisplayInfo& lInfo = lDisplay.GetSubDisplayInfo(3);
  EXPECT_EQ(lInfo.mZoomMode, 0u);
  EXPECT_EQ(lInfo.mMonitor, lDisplay.GetPerformanceMonitor(3));
  ASSERT_EQ(lDisplay.ZoomRatio(3, 2.5), 0u);
  EXPECT_EQ(lDisplay.GetSubDisplayInfo(3).mZoomMode, 1u);
  EXPECT_EQ(lDisplay.GetSubDisplayInfo(3).mZoomRatio, 2.5);
  // Written through the reference taken before the zoom and read through a fresh call, which shows
  // that both refer to one record.
  lInfo.mSettingsChanged = 1;
  EXPECT_EQ(lDisplay.GetSubDisplayInfo(3).mSettingsChanged, 1) << "the record is the display's own";

  // Four columns need four pixels; a larger minimum and the maximum stay.
  LONG lMinWidth = 1, lMinHeight = 1, lMaxWidth = 900, lMaxHeight = 700;
  lDisplay.OnMinMaxInfo(lMinWidth, lMinHeight, lMaxWidth, lMaxHeight);
  EXPECT_EQ(lMinWidth, 4);
  EXPECT_EQ(lMinHeight, 1);
  EXPECT_EQ(lMaxWidth, 900);
  EXPECT_EQ(lMaxHeight, 700);
  lMinWidth = 10;
  lDisplay.OnMinMaxInfo(lMinWidth, lMinHeight, lMaxWidth, lMaxHeight);
  EXPECT_EQ(lMinWidth, 10);
}

// A window that notes the mouse messages it gets.
class MouseNotes : public CWnd {
 public:
  std::vector<std::pair<UINT, CPoint>> mSeen;

 protected:
  // Does not call the base handler; it stores the point as received, for the test to compare.
  void OnLButtonDown(UINT, CPoint aPoint) { mSeen.emplace_back(WM_LBUTTONDOWN, aPoint); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MouseNotes, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(DisplayViewTest, OpenedInAParentItDrawsInsideItAndLeavesItTheMouse) {
  CWnd lFrame;
  ASSERT_TRUE(lFrame.CreateEx(0, "TbTestFrame", "", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 500, 400),
                              nullptr, 0));
  MouseNotes lControl;
  ASSERT_TRUE(lControl.Create("TbTestControl", "", WS_CHILD | WS_VISIBLE, CRect(20, 30, 320, 230), &lFrame, 1));
  TbDisplayEx lDisplay;
  ASSERT_EQ(lDisplay.Open(lControl.m_hWnd, 2, 1, false), 0u);
  HWND lWindow = lDisplay.GetWindow();
  ASSERT_NE(lWindow, nullptr);
  EXPECT_EQ(lWindow->mParent, lControl.m_hWnd);
  EXPECT_TRUE(lWindow->IsChild());
  // The control spans 20..320 by 30..230, which is 300 by 200, and a child's rectangle starts at
  // its parent's own origin.
  EXPECT_EQ(lWindow->mRect, CRect(0, 0, 300, 200));
  lControl.MoveWindow(20, 30, 200, 100);
  // The test passes on the new size by hand after moving the control, and the size must match the
  // one given to MoveWindow.
  lDisplay.OnSize(200, 100);
  EXPECT_EQ(lWindow->mRect, CRect(0, 0, 200, 100)) << "it follows the parent, not the screen";

  // A press on the second cell reaches the parent at the parent's point.
  HWND lCell = lDisplay.GetSubDisplayWindow(1);
  ASSERT_TRUE(tbuser::Mouse(lCell, WM_LBUTTONDOWN, CPoint(5, 6)));
  ASSERT_EQ(lControl.mSeen.size(), 1u);
  // The press was given relative to the cell, so the parent's point is the cell's corner plus (5,
  // 6).
  EXPECT_EQ(lControl.mSeen[0].second, CPoint(lCell->mRect.left + 5, lCell->mRect.top + 6));

  // Owned by the desktop it is a window of its own.
  TbDisplayEx lOwn;
  ASSERT_EQ(lOwn.Open(CWnd::GetDesktopWindow()->m_hWnd, 10, 10, 300, 200, 1, 1, false), 0u);
  EXPECT_FALSE(lOwn.GetWindow()->IsChild());
  // Torn down from the inside out: the display first, then the control that hosts it, then the
  // frame.
  lDisplay.Close();
  lControl.DestroyWindow();
  lFrame.DestroyWindow();
}

}  // namespace

/*
 * Moves and resizes the controls of a dialog when its client area changes. Init records the client
 * rectangle and each control's rectangle as the reference layout; Apply has Compute derive new
 * rectangles from that reference and the present client size, then moves the controls. Each pass
 * starts from the recorded layout and not from the previous result, so rounding does not build up
 * over repeated resizes. Row order matters, because a rule can refer only to the dialog or to an
 * earlier row, and earlier rows win when controls overlap.
 */
#include "DialogLayout.h"

#include <algorithm>

namespace {

constexpr DWORD kClipSiblings = 0x04000000;  // WS_CLIPSIBLINGS: such controls may overlap

int SideOf(const CRect& aRect, int aSide) {
  switch (aSide) {
    case DialogLayout::LEFT: return aRect.left;
    case DialogLayout::TOP: return aRect.top;
    case DialogLayout::RIGHT: return aRect.right;
    case DialogLayout::BOTTOM: return aRect.bottom;
    case DialogLayout::HCENTER: return (aRect.left + aRect.right) / 2;
    case DialogLayout::VCENTER: return (aRect.top + aRect.bottom) / 2;
  }
  return 0;
}

// The comparisons are strict, so rectangles that only touch do not intersect. An empty rectangle
// intersects nothing, which Compute relies on for controls it has collapsed.
bool Intersects(const CRect& aFirst, const CRect& aSecond) {
  if (aFirst.IsRectEmpty() || aSecond.IsRectEmpty()) return false;
  return std::max(aFirst.left, aSecond.left) < std::min(aFirst.right, aSecond.right) &&
         std::max(aFirst.top, aSecond.top) < std::min(aFirst.bottom, aSecond.bottom);
}

// One edge; aHorizontal for left and right edges (the extent is then the width).
int Edge(const DialogLayout::Rule& aRule, int aInitialEdge, bool aHorizontal, const CRect& aInitialRef,
         const CRect& aCurrentRef, int aNewStart, int aInitialSize) {
  const int lInitialSide = SideOf(aInitialRef, aRule.mSide);
  const int lCurrentSide = SideOf(aCurrentRef, aRule.mSide);
  switch (aRule.mKind) {
    case DialogLayout::OFFSET:
      // Keeps the distance to the reference side: an edge at 190 with its side at 200 goes to 290
      // when the side moves to 300.
      return lCurrentSide + (aInitialEdge - lInitialSide);
    case DialogLayout::PROPORTIONAL: {
      int lInitialExtent = aHorizontal ? aInitialRef.Width() : aInitialRef.Height();
      // An empty reference rectangle would otherwise cause a division by zero below.
      if (lInitialExtent <= 0) lInitialExtent = 1;
      const int lCurrentExtent = aHorizontal ? aCurrentRef.Width() : aCurrentRef.Height();
      // Multiplies before dividing, as integer division first would lose the fraction: edge 50 in
      // a reference from 0 to 200 that grows to 300 gives 300 * 50 / 200 = 75.
      return lCurrentSide + lCurrentExtent * (aInitialEdge - lInitialSide) / lInitialExtent;
    }
    case DialogLayout::KEEP_WIDTH:
    case DialogLayout::KEEP_HEIGHT:
      return aNewStart + aInitialSize;
  }
  return aInitialEdge;
}

}  // namespace

std::vector<CRect> DialogLayout::Compute(const std::vector<Row>& aRows, const CRect& aInitialClient,
                                         const std::vector<CRect>& aInitial, const CRect& aClient,
                                         const std::vector<bool>& aTakesPart) {
  std::vector<CRect> lNew(aRows.size());
  // A rule names the dialog (0) or the control of an earlier row.
  auto lReference = [&](size_t aRow, int aId, bool aInitialRect) -> CRect {
    // An id that matches no earlier row, including the row's own id or a later one, falls back to
    // the dialog's client rectangle.
    if (aId != 0) {
      for (size_t lRow = 0; lRow < aRow; ++lRow) {
        if (aRows[lRow].mId == aId) return aInitialRect ? aInitial[lRow] : lNew[lRow];
      }
    }
    return aInitialRect ? aInitialClient : aClient;
  };
  for (size_t lRow = 0; lRow < aRows.size(); ++lRow) {
    const Row& lThis = aRows[lRow];
    const CRect& lStart = aInitial[lRow];
    CRect& lOut = lNew[lRow];
    // Left must be computed before right and top before bottom, since the KEEP rules add the
    // initial size to the new start edge.
    lOut.left = Edge(lThis.mLeft, lStart.left, true, lReference(lRow, lThis.mLeft.mReference, true),
                     lReference(lRow, lThis.mLeft.mReference, false), 0, 0);
    lOut.top = Edge(lThis.mTop, lStart.top, false, lReference(lRow, lThis.mTop.mReference, true),
                    lReference(lRow, lThis.mTop.mReference, false), 0, 0);
    lOut.right = Edge(lThis.mRight, lStart.right, true, lReference(lRow, lThis.mRight.mReference, true),
                      lReference(lRow, lThis.mRight.mReference, false), lOut.left, lStart.Width());
    lOut.bottom = Edge(lThis.mBottom, lStart.bottom, false, lReference(lRow, lThis.mBottom.mReference, true),
                       lReference(lRow, lThis.mBottom.mReference, false), lOut.top, lStart.Height());
  }
  // A second pass, so that rules refer to the full rectangles. A control that overlaps an earlier
  // one shrinks to nothing at its top left corner and, being empty, no longer displaces later
  // rows.
  for (size_t lRow = 0; lRow < aRows.size(); ++lRow) {
    if (!aTakesPart[lRow]) continue;
    for (size_t lEarlier = 0; lEarlier < lRow; ++lEarlier) {
      if (aTakesPart[lEarlier] && Intersects(lNew[lRow], lNew[lEarlier])) {
        lNew[lRow] = CRect(lNew[lRow].left, lNew[lRow].top, lNew[lRow].left, lNew[lRow].top);
        break;
      }
    }
  }
  return lNew;
}

void DialogLayout::Init(CWnd& aDialog, std::vector<Row> aRows) {
  mRows = std::move(aRows);
  mInitial.clear();
  aDialog.GetClientRect(&mInitialClient);
  for (const Row& lRow : mRows) {
    CRect lRect;
    if (CWnd* lControl = aDialog.GetDlgItem(lRow.mId)) {
      lControl->GetWindowRect(&lRect);
      // GetWindowRect gives screen coordinates, while the rules compare with client coordinates.
      aDialog.ScreenToClient(&lRect);
    }
    // Also pushed for a missing control, so that mInitial keeps the same indexes as mRows.
    mInitial.push_back(lRect);
  }
}

void DialogLayout::Apply(CWnd& aDialog) const {
  if (mRows.empty()) return;
  CRect lClient;
  aDialog.GetClientRect(&lClient);
  std::vector<bool> lTakesPart;
  for (const Row& lRow : mRows) {
    CWnd* lControl = aDialog.GetDlgItem(lRow.mId);
    // A control left out here is still moved; it just neither collapses nor makes others collapse.
    lTakesPart.push_back(lControl != nullptr && lControl->IsWindowVisible() &&
                         (lControl->GetStyle() & kClipSiblings) == 0);
  }
  const std::vector<CRect> lNew = Compute(mRows, mInitialClient, mInitial, lClient, lTakesPart);
  for (size_t lRow = 0; lRow < mRows.size(); ++lRow) {
    // FALSE suppresses the repaint, and Apply does not invalidate the dialog itself.
    if (CWnd* lControl = aDialog.GetDlgItem(mRows[lRow].mId)) lControl->MoveWindow(&lNew[lRow], FALSE);
  }
}

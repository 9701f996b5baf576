// Lays a dialog template out from its content. Controls come in tab order; the layout measures
// each one in the dialog font (TbUiBackend::MeasureControl) and places them in rows:
// - a label followed by its field shares a row with it; labels of a group form one column as
//   wide as the widest, fields start after it and reach the group's right edge;
// - a field is followed on its row by its spin button;
// - consecutive push buttons share a row, all as wide as the widest caption needs;
// - lists, trees, multi-line edits and custom windows take the whole width;
// - a group box holds the rows up to the next group box or tbmfc::EndGroupBox();
// - a stacked control takes the place of the control before it.
// Group boxes and the runs of rows between them are blocks; when the page grows tall the blocks
// flow into columns. Push buttons that end the template sit in the lower-right corner, a status
// bar along the lower edge, the size grip in the corner. Controls with coordinates of their own
// keep them (dialog units); the rest flows below them.
#include <algorithm>
#include <cstdlib>

#include "MfcControls.h"
#include "MfcRuntime.h"

namespace {

// Spacing in pixels, from the dialog font's units as dialog units scale.
struct Spacing {
  int mMargin;     // around the dialog
  int mRowGap;     // between rows
  int mLabelGap;   // between a label and its field
  int mColumnGap;  // between columns of blocks
  int mGroupTop;   // from a group box's top to its first row (the title)
  int mGroupSide;  // inside a group box, left and right
  int mGroupBottom;
  int mButtonGap;
};

Spacing SpacingOf(CSize aUnits) {
  const int lX = std::max<int>(aUnits.cx, 1);
  const int lY = std::max<int>(aUnits.cy, 1);
  return Spacing{7 * lX / 4 + 1, 4 * lY / 8, 3 * lX / 4 + 2, 7 * lX / 4 + 1, lY + 4 * lY / 8, 6 * lX / 4, 6 * lY / 8, lX};
}

// Flowing into columns starts past this many lines of text.
constexpr int kTallLines = 32;
constexpr int kMaxColumns = 3;

bool IsField(const TbControlTemplate& aControl) {
  switch (aControl.mKind) {
    case TbControlKind::Edit:
      return (aControl.mStyle & ES_MULTILINE) == 0;
    case TbControlKind::ComboBox:
    case TbControlKind::IPAddress:
    case TbControlKind::Slider:
    case TbControlKind::Progress:
      return true;
    default:
      return false;
  }
}

bool TakesWholeWidth(const TbControlTemplate& aControl) {
  switch (aControl.mKind) {
    case TbControlKind::Edit:
      return (aControl.mStyle & ES_MULTILINE) != 0;
    case TbControlKind::ListBox:
    case TbControlKind::ListView:
    case TbControlKind::TreeView:
    case TbControlKind::Custom:
    case TbControlKind::Tab:
      return true;
    default:
      return false;
  }
}

bool Flows(const TbControlTemplate& aControl) { return aControl.mRect.IsRectEmpty() && !aControl.mStacked; }

TbWindowKind WindowKindOf(const TbControlTemplate& aControl) {
  switch (aControl.mKind) {
    case TbControlKind::Static:
      return TbWindowKind::Static;
    case TbControlKind::GroupBox:
      return TbWindowKind::GroupBox;
    case TbControlKind::Edit:
      return TbWindowKind::Edit;
    case TbControlKind::PushButton:
      return TbWindowKind::PushButton;
    case TbControlKind::CheckBox:
      return TbWindowKind::CheckBox;
    case TbControlKind::RadioButton:
      return TbWindowKind::RadioButton;
    case TbControlKind::ComboBox:
      return TbWindowKind::ComboBox;
    case TbControlKind::ListBox:
      return TbWindowKind::ListBox;
    case TbControlKind::ListView:
      return TbWindowKind::ListView;
    case TbControlKind::TreeView:
      return TbWindowKind::TreeView;
    case TbControlKind::Spin:
      return TbWindowKind::Spin;
    case TbControlKind::Slider:
      return TbWindowKind::Slider;
    case TbControlKind::Progress:
      return TbWindowKind::Progress;
    case TbControlKind::IPAddress:
      return TbWindowKind::IPAddress;
    case TbControlKind::SizeGrip:
      return TbWindowKind::SizeGrip;
    case TbControlKind::Tab:
      return TbWindowKind::Tab;
    case TbControlKind::StatusBar:
      return TbWindowKind::StatusBar;
    default:
      return TbWindowKind::Custom;
  }
}

enum class RowKind {
  Pair,     // [label] field [spin]: the label in the block's label column
  Single,   // one control (and its spin) from the left edge to the right
  Whole,    // one control over the whole width at its own height
  Buttons,  // push buttons side by side
};

struct Row {
  RowKind mKind = RowKind::Single;
  int mLabel = -1;  // Pair
  int mSpin = -1;   // Pair, Single
  std::vector<int> mControls;  // Pair and Single: the field or control; Buttons: the buttons
  int mHeight = 0;
};

struct Block {
  int mGroup = -1;  // the group box, -1 for rows outside any
  std::vector<Row> mRows;
  int mLabelColumn = 0;
  int mWidth = 0;
  int mHeight = 0;
};

class Layouter {
 public:
  explicit Layouter(const TbDialogTemplate& aTemplate)
      : mControls(aTemplate.mControls),
        mUnits(TbUi::Backend().GetFontUnits()),
        mSpace(SpacingOf(mUnits)),
        mSizes(mControls.size()),
        mRects(mControls.size()) {
    for (size_t lIndex = 0; lIndex < mControls.size(); ++lIndex) {
      if (mControls[lIndex].mKind != TbControlKind::GroupBoxEnd) mSizes[lIndex] = TbUi::Backend().MeasureControl(mControls[lIndex]);
    }
  }

  tbmfcrt::TemplateLayout Run(const TbDialogTemplate& aTemplate, int aMaxWidth, int aMinWidth) {
    // Controls placed by hand come first; the rest flows below them.
    int lTop = 0;
    for (const TbControlTemplate& lControl : mControls) {
      if (lControl.mKind != TbControlKind::GroupBoxEnd && !lControl.mRect.IsRectEmpty()) {
        lTop = std::max<int>(lTop, TbDialogUnitsToPixels(lControl.mRect).bottom);
      }
    }
    const int lFlowTop = lTop > 0 ? lTop + mSpace.mRowGap : mSpace.mMargin;
    Collect();
    for (Block& lBlock : mBlocks) Measure(lBlock);
    Row* lButtons = TrailingButtons();
    const int lButtonRowWidth = lButtons != nullptr ? RowWidth(*lButtons, 0) : 0;
    std::vector<size_t> lEnds = Columns(aMaxWidth);
    // Place the columns.
    int lX = mSpace.mMargin;
    int lBottom = lFlowTop;
    size_t lFirst = 0;
    for (size_t lEnd : lEnds) {
      int lWidth = 0;
      for (size_t lAt = lFirst; lAt < lEnd; ++lAt) lWidth = std::max(lWidth, mBlocks[lAt].mWidth);
      // One column fills a dialog made wider than its controls (for its caption).
      if (lEnds.size() == 1) lWidth = std::max(lWidth, aMinWidth - 2 * mSpace.mMargin);
      int lY = lFlowTop;
      for (size_t lAt = lFirst; lAt < lEnd; ++lAt) {
        Place(mBlocks[lAt], lX, lY, lWidth);
        lY += mBlocks[lAt].mHeight + mSpace.mRowGap;
      }
      lBottom = std::max(lBottom, lY - mSpace.mRowGap);
      lX += lWidth + mSpace.mColumnGap;
      lFirst = lEnd;
    }
    int lRight = lEnds.empty() ? mSpace.mMargin : lX - mSpace.mColumnGap;
    int lWidth = std::max({lRight + mSpace.mMargin, lButtonRowWidth + 2 * mSpace.mMargin, aMinWidth});
    if (lButtons != nullptr) {
      const int lButtonTop = lEnds.empty() ? lFlowTop : lBottom + 2 * mSpace.mRowGap;
      PlaceButtons(*lButtons, lWidth - mSpace.mMargin - lButtonRowWidth, lButtonTop);
      lBottom = lButtonTop + lButtons->mHeight;
    }
    int lHeight = lBottom + mSpace.mMargin;
    // Controls with coordinates of their own, and a declared size when nothing flows.
    bool lAnyFlows = false;
    for (size_t lIndex = 0; lIndex < mControls.size(); ++lIndex) {
      const TbControlTemplate& lControl = mControls[lIndex];
      if (lControl.mKind == TbControlKind::GroupBoxEnd) continue;
      if (!lControl.mRect.IsRectEmpty()) {
        mRects[lIndex] = TbDialogUnitsToPixels(lControl.mRect);
        lWidth = std::max<int>(lWidth, mRects[lIndex].right + mSpace.mMargin);
        lHeight = std::max<int>(lHeight, mRects[lIndex].bottom + mSpace.mMargin);
      } else if (lControl.mKind != TbControlKind::SizeGrip && lControl.mKind != TbControlKind::StatusBar) {
        lAnyFlows = true;
      }
    }
    if (!lAnyFlows) {
      CRect lDeclared = TbDialogUnitsToPixels(CRect(0, 0, aTemplate.mSize.cx, aTemplate.mSize.cy));
      lWidth = std::max<int>(lWidth, lDeclared.Width());
      lHeight = std::max<int>(lHeight, lDeclared.Height());
    }
    // Along the lower edge: the status bar, the size grip in the corner.
    for (size_t lIndex = 0; lIndex < mControls.size(); ++lIndex) {
      if (mControls[lIndex].mKind == TbControlKind::StatusBar && Flows(mControls[lIndex])) {
        mRects[lIndex] = CRect(0, lHeight, lWidth, lHeight + mSizes[lIndex].cy);
        lHeight += mSizes[lIndex].cy;
      }
    }
    for (size_t lIndex = 0; lIndex < mControls.size(); ++lIndex) {
      if (mControls[lIndex].mKind == TbControlKind::SizeGrip && Flows(mControls[lIndex])) {
        mRects[lIndex] = CRect(lWidth - mSizes[lIndex].cx, lHeight - mSizes[lIndex].cy, lWidth, lHeight);
      }
    }
    // Stacked controls share the place of the control before them.
    for (size_t lIndex = 1; lIndex < mControls.size(); ++lIndex) {
      if (!mControls[lIndex].mStacked || !mControls[lIndex].mRect.IsRectEmpty()) continue;
      for (size_t lBefore = lIndex; lBefore-- > 0;) {
        if (mControls[lBefore].mKind == TbControlKind::GroupBoxEnd) continue;
        mRects[lIndex] = mRects[lBefore];
        break;
      }
    }
    return tbmfcrt::TemplateLayout{std::move(mRects), CSize(lWidth, lHeight)};
  }

 private:
  // Rows and blocks in template order.
  void Collect() {
    Block* lOpen = nullptr;
    auto lLoose = [&]() -> Block& {
      if (lOpen == nullptr) {
        mBlocks.emplace_back();
        lOpen = &mBlocks.back();
      }
      return *lOpen;
    };
    const int lCount = static_cast<int>(mControls.size());
    for (int lIndex = 0; lIndex < lCount; ++lIndex) {
      const TbControlTemplate& lControl = mControls[static_cast<size_t>(lIndex)];
      if (lControl.mKind == TbControlKind::GroupBoxEnd) {
        lOpen = nullptr;
        continue;
      }
      if (!Flows(lControl) || lControl.mKind == TbControlKind::SizeGrip || lControl.mKind == TbControlKind::StatusBar) continue;
      if (lControl.mKind == TbControlKind::GroupBox) {
        mBlocks.emplace_back();
        lOpen = &mBlocks.back();
        lOpen->mGroup = lIndex;
        continue;
      }
      Row lRow;
      if (lControl.mKind == TbControlKind::PushButton) {
        lRow.mKind = RowKind::Buttons;
        lRow.mControls.push_back(lIndex);
        while (lIndex + 1 < lCount && mControls[static_cast<size_t>(lIndex + 1)].mKind == TbControlKind::PushButton &&
               Flows(mControls[static_cast<size_t>(lIndex + 1)]) &&
               (mControls[static_cast<size_t>(lIndex + 1)].mStyle & WS_GROUP) == 0) {
          lRow.mControls.push_back(++lIndex);
        }
      } else if (lControl.mKind == TbControlKind::Static && lIndex + 1 < lCount &&
                 IsField(mControls[static_cast<size_t>(lIndex + 1)]) && Flows(mControls[static_cast<size_t>(lIndex + 1)])) {
        lRow.mKind = RowKind::Pair;
        lRow.mLabel = lIndex;
        lRow.mControls.push_back(++lIndex);
      } else if (IsField(lControl)) {
        lRow.mKind = RowKind::Pair;
        lRow.mControls.push_back(lIndex);
      } else if (TakesWholeWidth(lControl)) {
        lRow.mKind = RowKind::Whole;
        lRow.mControls.push_back(lIndex);
      } else {
        lRow.mKind = RowKind::Single;
        lRow.mControls.push_back(lIndex);
      }
      if (lRow.mKind == RowKind::Pair) {
        while (lIndex + 1 < lCount && mControls[static_cast<size_t>(lIndex + 1)].mSameRow &&
               IsField(mControls[static_cast<size_t>(lIndex + 1)]) && Flows(mControls[static_cast<size_t>(lIndex + 1)])) {
          lRow.mControls.push_back(++lIndex);
        }
      }
      if (lRow.mKind != RowKind::Buttons && lRow.mKind != RowKind::Whole && lIndex + 1 < lCount &&
          mControls[static_cast<size_t>(lIndex + 1)].mKind == TbControlKind::Spin &&
          Flows(mControls[static_cast<size_t>(lIndex + 1)])) {
        lRow.mSpin = ++lIndex;
      }
      lLoose().mRows.push_back(std::move(lRow));
    }
    // Groups keep their place even when empty; runs of nothing go.
    mBlocks.erase(std::remove_if(mBlocks.begin(), mBlocks.end(),
                                 [](const Block& aBlock) { return aBlock.mGroup < 0 && aBlock.mRows.empty(); }),
                  mBlocks.end());
  }

  CSize SizeOf(int aIndex) const { return mSizes[static_cast<size_t>(aIndex)]; }

  int ButtonWidth(const Row& aRow) const {
    int lWidth = 0;
    for (int lButton : aRow.mControls) lWidth = std::max<int>(lWidth, SizeOf(lButton).cx);
    return lWidth;
  }

  // Natural width of a row; aLabelColumn is the block's label column.
  int RowWidth(const Row& aRow, int aLabelColumn) const {
    const int lSpin = aRow.mSpin >= 0 ? SizeOf(aRow.mSpin).cx : 0;
    switch (aRow.mKind) {
      case RowKind::Pair: {
        // Fields sharing a row hold short values: together they need what the widest one would.
        int lFields = 0;
        for (int lField : aRow.mControls) lFields = std::max<int>(lFields, SizeOf(lField).cx);
        return (aLabelColumn > 0 ? aLabelColumn + mSpace.mLabelGap : 0) + lFields + lSpin;
      }
      case RowKind::Buttons: {
        const int lCount = static_cast<int>(aRow.mControls.size());
        return lCount * ButtonWidth(aRow) + (lCount - 1) * mSpace.mButtonGap;
      }
      default:
        return SizeOf(aRow.mControls.front()).cx + lSpin;
    }
  }

  void Measure(Block& aBlock) {
    for (Row& lRow : aBlock.mRows) {
      if (lRow.mLabel >= 0) aBlock.mLabelColumn = std::max<int>(aBlock.mLabelColumn, SizeOf(lRow.mLabel).cx);
      int lHeight = 0;
      for (int lControl : lRow.mControls) lHeight = std::max<int>(lHeight, SizeOf(lControl).cy);
      if (lRow.mLabel >= 0) lHeight = std::max<int>(lHeight, SizeOf(lRow.mLabel).cy);
      if (lRow.mSpin >= 0) lHeight = std::max<int>(lHeight, SizeOf(lRow.mSpin).cy);
      lRow.mHeight = lHeight;
    }
    int lWidth = 0;
    int lHeight = 0;
    for (const Row& lRow : aBlock.mRows) {
      lWidth = std::max(lWidth, RowWidth(lRow, aBlock.mLabelColumn));
      lHeight += lRow.mHeight + mSpace.mRowGap;
    }
    if (!aBlock.mRows.empty()) lHeight -= mSpace.mRowGap;
    if (aBlock.mGroup >= 0) {
      lWidth = std::max<int>(lWidth + 2 * mSpace.mGroupSide, SizeOf(aBlock.mGroup).cx + 2 * mSpace.mGroupSide);
      lHeight += mSpace.mGroupTop + mSpace.mGroupBottom;
    }
    aBlock.mWidth = lWidth;
    aBlock.mHeight = lHeight;
  }

  // The push buttons that end the template outside any group: the dialog's own buttons.
  Row* TrailingButtons() {
    if (mBlocks.empty() || mBlocks.back().mGroup >= 0 || mBlocks.back().mRows.back().mKind != RowKind::Buttons) return nullptr;
    mTrailing = mBlocks.back().mRows.back();
    mBlocks.back().mRows.pop_back();
    if (mBlocks.back().mRows.empty()) {
      mBlocks.pop_back();
    } else {
      Measure(mBlocks.back());
    }
    return &mTrailing;
  }

  // The ends of the columns: one column, or more when it would be taller than kTallLines and
  // the columns still fit aMaxWidth. Blocks keep their order, top to bottom, left to right.
  std::vector<size_t> Columns(int aMaxWidth) const {
    const size_t lCount = mBlocks.size();
    if (lCount == 0) return {};
    std::vector<size_t> lBest{lCount};
    const int lTall = kTallLines * mUnits.cy;
    if (ColumnHeight(0, lCount) <= lTall) return lBest;
    for (size_t lColumns = 2; lColumns <= std::min<size_t>(kMaxColumns, lCount); ++lColumns) {
      std::vector<size_t> lEnds = Balanced(lColumns);
      if (TotalWidth(lEnds) > aMaxWidth) break;
      if (TallestColumn(lEnds) >= TallestColumn(lBest)) continue;  // another column gains nothing
      lBest = lEnds;
      if (TallestColumn(lEnds) <= lTall) break;
    }
    return lBest;
  }

  int ColumnHeight(size_t aFirst, size_t aEnd) const {
    int lHeight = 0;
    for (size_t lAt = aFirst; lAt < aEnd; ++lAt) lHeight += mBlocks[lAt].mHeight + mSpace.mRowGap;
    return lHeight;
  }

  int TallestColumn(const std::vector<size_t>& aEnds) const {
    int lTallest = 0;
    size_t lFirst = 0;
    for (size_t lEnd : aEnds) {
      lTallest = std::max(lTallest, ColumnHeight(lFirst, lEnd));
      lFirst = lEnd;
    }
    return lTallest;
  }

  int TotalWidth(const std::vector<size_t>& aEnds) const {
    int lWidth = 2 * mSpace.mMargin;
    size_t lFirst = 0;
    for (size_t lEnd : aEnds) {
      int lColumn = 0;
      for (size_t lAt = lFirst; lAt < lEnd; ++lAt) lColumn = std::max(lColumn, mBlocks[lAt].mWidth);
      lWidth += lColumn + mSpace.mColumnGap;
      lFirst = lEnd;
    }
    return lWidth - mSpace.mColumnGap;
  }

  // aColumns contiguous runs of blocks with the lowest tallest column (few blocks: tried all).
  std::vector<size_t> Balanced(size_t aColumns) const {
    const size_t lCount = mBlocks.size();
    std::vector<size_t> lBest;
    int lBestHeight = 0;
    std::vector<size_t> lEnds(aColumns);
    auto lTry = [&](auto& aSelf, size_t aColumn, size_t aFirst) -> void {
      if (aColumn + 1 == aColumns) {
        lEnds[aColumn] = lCount;
        int lHeight = TallestColumn(lEnds);
        if (lBest.empty() || lHeight < lBestHeight) {
          lBest = lEnds;
          lBestHeight = lHeight;
        }
        return;
      }
      for (size_t lEnd = aFirst + 1; lEnd + (aColumns - aColumn - 1) <= lCount; ++lEnd) {
        lEnds[aColumn] = lEnd;
        aSelf(aSelf, aColumn + 1, lEnd);
      }
    };
    lTry(lTry, 0, 0);
    return lBest;
  }

  void Place(Block& aBlock, int aX, int aY, int aWidth) {
    int lLeft = aX;
    int lRight = aX + aWidth;
    int lY = aY;
    if (aBlock.mGroup >= 0) {
      mRects[static_cast<size_t>(aBlock.mGroup)] = CRect(aX, aY, aX + aWidth, aY + aBlock.mHeight);
      lLeft += mSpace.mGroupSide;
      lRight -= mSpace.mGroupSide;
      lY += mSpace.mGroupTop;
    }
    for (const Row& lRow : aBlock.mRows) {
      PlaceRow(lRow, lLeft, lRight, lY, aBlock.mLabelColumn);
      lY += lRow.mHeight + mSpace.mRowGap;
    }
  }

  CRect Centred(int aIndex, int aLeft, int aRight, int aTop, int aRowHeight) const {
    const int lHeight = SizeOf(aIndex).cy;
    const int lTop = aTop + (aRowHeight - lHeight) / 2;
    return CRect(aLeft, lTop, aRight, lTop + lHeight);
  }

  void PlaceRow(const Row& aRow, int aLeft, int aRight, int aTop, int aLabelColumn) {
    const int lSpin = aRow.mSpin >= 0 ? SizeOf(aRow.mSpin).cx : 0;
    const int lControl = aRow.mControls.front();
    switch (aRow.mKind) {
      case RowKind::Pair: {
        int lFieldLeft = aLeft + (aLabelColumn > 0 ? aLabelColumn + mSpace.mLabelGap : 0);
        if (aRow.mLabel >= 0) mRects[static_cast<size_t>(aRow.mLabel)] = Centred(aRow.mLabel, aLeft, lFieldLeft - mSpace.mLabelGap, aTop, aRow.mHeight);
        // Fields of one row share its width equally; the last reaches the edge.
        const int lCount = static_cast<int>(aRow.mControls.size());
        const int lEach = (aRight - lSpin - lFieldLeft - (lCount - 1) * mSpace.mLabelGap) / lCount;
        for (int lAt = 0; lAt < lCount; ++lAt) {
          const int lLeft = lFieldLeft + lAt * (lEach + mSpace.mLabelGap);
          const int lField = aRow.mControls[static_cast<size_t>(lAt)];
          mRects[static_cast<size_t>(lField)] =
              Centred(lField, lLeft, lAt + 1 == lCount ? aRight - lSpin : lLeft + lEach, aTop, aRow.mHeight);
        }
        break;
      }
      case RowKind::Single: {
        // Spin buttons alone keep their width; texts get the whole row, as code may lengthen them.
        int lEnd = mControls[static_cast<size_t>(lControl)].mKind == TbControlKind::Spin ? aLeft + SizeOf(lControl).cx : aRight - lSpin;
        mRects[static_cast<size_t>(lControl)] = Centred(lControl, aLeft, lEnd, aTop, aRow.mHeight);
        break;
      }
      case RowKind::Whole:
        mRects[static_cast<size_t>(lControl)] = CRect(aLeft, aTop, aRight, aTop + aRow.mHeight);
        break;
      case RowKind::Buttons:
        PlaceButtons(aRow, aLeft, aTop);
        return;
    }
    if (aRow.mSpin >= 0) {
      const CRect& lBuddy = mRects[static_cast<size_t>(aRow.mControls.back())];
      mRects[static_cast<size_t>(aRow.mSpin)] = CRect(lBuddy.right, lBuddy.top, lBuddy.right + lSpin, lBuddy.bottom);
    }
  }

  void PlaceButtons(const Row& aRow, int aLeft, int aTop) {
    const int lWidth = ButtonWidth(aRow);
    int lX = aLeft;
    for (int lButton : aRow.mControls) {
      mRects[static_cast<size_t>(lButton)] = CRect(lX, aTop, lX + lWidth, aTop + aRow.mHeight);
      lX += lWidth + mSpace.mButtonGap;
    }
  }

  const std::vector<TbControlTemplate>& mControls;
  CSize mUnits;
  Spacing mSpace;
  std::vector<CSize> mSizes;
  std::vector<CRect> mRects;
  std::vector<Block> mBlocks;
  Row mTrailing;
};

}  // namespace

namespace tbmfcrt {

TemplateLayout LayOut(const TbDialogTemplate& aTemplate, int aMaxWidth, int aMinWidth) {
  return Layouter(aTemplate).Run(aTemplate, aMaxWidth, aMinWidth);
}

void CreateControls(TbWindow& aDialog, const TbDialogTemplate& aTemplate, int aMaxWidth) {
  const bool lTopLevel = aDialog.mParent == nullptr;
  CRect lArea = lTopLevel ? WorkAreaNear(aDialog.mOwner) : CRect(0, 0, aMaxWidth > 0 ? aMaxWidth : 1 << 20, 1 << 20);
  int lCaptionWidth = 0;
  if (lTopLevel && (aTemplate.mStyle & WS_CAPTION) == WS_CAPTION && !aTemplate.mCaption.empty()) {
    // Wide enough for its caption beside the title bar's icon and buttons.
    const CSize lUnits = TbUi::Backend().GetFontUnits();
    lCaptionWidth = std::min<int>(TbUi::Backend().MeasureControl(tbmfc::Label(aTemplate.mCaption)).cx + 20 * lUnits.cx,
                                  lArea.Width() - FrameAllowance().cx);
  }
  TemplateLayout lLayout = LayOut(aTemplate, lArea.Width(), lCaptionWidth);
  CSize lSize = lLayout.mSize;
  // A dialog never grows past the screen it opens on (its frame included); the rest scrolls.
  if (lTopLevel) {
    const CSize lFrame = FrameAllowance();
    const LONG lTallest = std::max<LONG>(lArea.Height() - lFrame.cy, 1);
    // Cut in height: room for the scroll bar beside the controls, so they need no other.
    if (lSize.cy > lTallest) lSize.cx += ScrollBarAllowance();
    lSize.cx = std::min<LONG>(lSize.cx, std::max<LONG>(lArea.Width() - lFrame.cx, 1));
    lSize.cy = std::min<LONG>(lSize.cy, lTallest);
  }
  aDialog.mRect = CRect(aDialog.mRect.TopLeft(), lSize);
  aDialog.mContentSize = lLayout.mSize;
  TbWindow* lPrevious = nullptr;
  for (size_t lIndex = 0; lIndex < aTemplate.mControls.size(); ++lIndex) {
    const TbControlTemplate& lControl = aTemplate.mControls[lIndex];
    if (lControl.mKind == TbControlKind::GroupBoxEnd) continue;
    TbWindow* lWindow = CreateWindowState(WindowKindOf(lControl), &aDialog, nullptr, lControl.mId, lControl.mText,
                                          lControl.mStyle | WS_CHILD, lControl.mExStyle, lLayout.mRects[lIndex]);
    for (const std::string& lItem : lControl.mItems) lWindow->mItems.push_back(TbListEntry{lItem, 0});
    if (lWindow->mKind == TbWindowKind::IPAddress) lWindow->mText = "0.0.0.0";
    lWindow->mWordWrap = lWindow->mKind == TbWindowKind::Static && lControl.mWrapWidth > 0;
    if (lWindow->mKind == TbWindowKind::Static && (lControl.mStyle & SS_TYPEMASK) == SS_ICON) {
      // The text names the icon resource; the control shows the icon.
      lWindow->mIcon = AfxLoadIcon(static_cast<UINT>(std::strtoul(lControl.mText.c_str(), nullptr, 10)));
      lWindow->mText.clear();
    }
    if (lWindow->mKind == TbWindowKind::ComboBox) lWindow->mText.clear();
    if (lWindow->mKind == TbWindowKind::Spin && (lControl.mStyle & UDS_AUTOBUDDY) != 0) lWindow->mBuddy = lPrevious;
    if (lControl.mStacked) lWindow->mStackedOn = lPrevious;
    lWindow->mToolTip = lControl.mToolTip;
    lPrevious = lWindow;
  }
}

}  // namespace tbmfcrt

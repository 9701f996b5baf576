// Lays a dialog template out when it gives no coordinates: controls in their order, top to
// bottom, inside their group boxes. A label followed by a field shares its row with it (the
// label takes the left part), a field is followed on its row by its spin button, consecutive
// push buttons share a row, and the size grip sits in the lower-right corner.
#include <algorithm>

#include "MfcRuntime.h"

namespace {

// Dialog units.
constexpr int kMargin = 7;
constexpr int kRow = 14;
constexpr int kGap = 4;
constexpr int kGroupTop = 11;
constexpr int kGroupInset = 6;
constexpr int kSpinWidth = 11;
constexpr int kButtonWidth = 50;
constexpr int kDefaultWidth = 250;

bool IsField(TbControlKind aKind) {
  switch (aKind) {
    case TbControlKind::Edit:
    case TbControlKind::ComboBox:
    case TbControlKind::IPAddress:
    case TbControlKind::Slider:
    case TbControlKind::Progress:
      return true;
    default:
      return false;
  }
}

int HeightOf(const TbControlTemplate& aControl) {
  switch (aControl.mKind) {
    case TbControlKind::Static:
      return 10;
    case TbControlKind::ListBox:
    case TbControlKind::ListView:
    case TbControlKind::TreeView:
      return 80;
    case TbControlKind::Custom:
      return 100;
    case TbControlKind::Progress:
      return 10;
    case TbControlKind::Edit:
      return (aControl.mStyle & ES_MULTILINE) != 0 ? 40 : kRow;
    default:
      return kRow;
  }
}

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
    default:
      return TbWindowKind::Custom;
  }
}

// Rectangles in dialog units for every control of aTemplate (GroupBoxEnd markers get an
// empty one); aSize receives the dialog's size.
std::vector<CRect> Layout(const TbDialogTemplate& aTemplate, CSize& aSize) {
  const auto& lControls = aTemplate.mControls;
  std::vector<CRect> lRects(lControls.size());
  int lWidth = aTemplate.mSize.cx > 0 ? aTemplate.mSize.cx : kDefaultWidth;
  int lLeft = kMargin;
  int lRight = lWidth - kMargin;
  int lY = kMargin;
  int lOpenGroup = -1;
  auto lCloseGroup = [&]() {
    if (lOpenGroup < 0) return;
    lRects[static_cast<size_t>(lOpenGroup)].bottom = lY;
    lY += kGap + 2;
    lLeft -= kGroupInset;
    lRight += kGroupInset;
    lOpenGroup = -1;
  };
  for (size_t lIndex = 0; lIndex < lControls.size(); ++lIndex) {
    const TbControlTemplate& lControl = lControls[lIndex];
    if (!lControl.mRect.IsRectEmpty()) {
      lRects[lIndex] = lControl.mRect;
      continue;
    }
    switch (lControl.mKind) {
      case TbControlKind::GroupBoxEnd:
        lCloseGroup();
        continue;
      case TbControlKind::GroupBox:
        lCloseGroup();
        lRects[lIndex] = CRect(lLeft, lY, lRight, lY + kGroupTop);
        lOpenGroup = static_cast<int>(lIndex);
        lY += kGroupTop;
        lLeft += kGroupInset;
        lRight -= kGroupInset;
        continue;
      case TbControlKind::SizeGrip:
        continue;  // placed at the end
      case TbControlKind::PushButton: {
        int lX = lLeft;
        size_t lLast = lIndex;
        while (lLast + 1 < lControls.size() && lControls[lLast + 1].mKind == TbControlKind::PushButton &&
               lControls[lLast + 1].mRect.IsRectEmpty()) {
          ++lLast;
        }
        for (size_t lButton = lIndex; lButton <= lLast; ++lButton) {
          lRects[lButton] = CRect(lX, lY, lX + kButtonWidth, lY + kRow);
          lX += kButtonWidth + kGap;
        }
        lIndex = lLast;
        lY += kRow + kGap;
        continue;
      }
      default:
        break;
    }
    int lHeight = HeightOf(lControl);
    int lFieldLeft = lLeft;
    // A label followed by its field: one row.
    if (lControl.mKind == TbControlKind::Static && lIndex + 1 < lControls.size() &&
        IsField(lControls[lIndex + 1].mKind) && lControls[lIndex + 1].mRect.IsRectEmpty()) {
      int lSplit = lLeft + (lRight - lLeft) * 2 / 5;
      lRects[lIndex] = CRect(lLeft, lY + 2, lSplit - kGap, lY + 12);
      ++lIndex;
      lFieldLeft = lSplit;
      lHeight = std::max(lHeight, HeightOf(lControls[lIndex]));
    }
    bool lWithSpin = lIndex + 1 < lControls.size() && lControls[lIndex + 1].mKind == TbControlKind::Spin &&
                     lControls[lIndex + 1].mRect.IsRectEmpty();
    int lFieldRight = lWithSpin ? lRight - kSpinWidth : lRight;
    lRects[lIndex] = CRect(lFieldLeft, lY, lFieldRight, lY + HeightOf(lControls[lIndex]));
    if (lWithSpin) {
      ++lIndex;
      lRects[lIndex] = CRect(lFieldRight, lY, lRight, lY + kRow);
    }
    lY += lHeight + kGap;
  }
  lCloseGroup();
  int lHeight = std::max<int>(aTemplate.mSize.cy, lY + kMargin - kGap);
  for (size_t lIndex = 0; lIndex < lControls.size(); ++lIndex) {
    if (lControls[lIndex].mKind == TbControlKind::SizeGrip && lControls[lIndex].mRect.IsRectEmpty()) {
      lRects[lIndex] = CRect(lWidth - 10, lHeight - 10, lWidth, lHeight);
    }
    lWidth = std::max<int>(lWidth, lRects[lIndex].right + kMargin);
  }
  aSize = CSize(lWidth, lHeight);
  return lRects;
}

}  // namespace

namespace tbmfcrt {

void CreateControls(TbWindow& aDialog, const TbDialogTemplate& aTemplate) {
  CSize lSize;
  std::vector<CRect> lRects = Layout(aTemplate, lSize);
  CRect lDialog = TbDialogUnitsToPixels(CRect(0, 0, lSize.cx, lSize.cy));
  aDialog.mRect = CRect(aDialog.mRect.TopLeft(), lDialog.Size());
  TbWindow* lPrevious = nullptr;
  for (size_t lIndex = 0; lIndex < aTemplate.mControls.size(); ++lIndex) {
    const TbControlTemplate& lControl = aTemplate.mControls[lIndex];
    if (lControl.mKind == TbControlKind::GroupBoxEnd) continue;
    TbWindow* lWindow = CreateWindowState(WindowKindOf(lControl), &aDialog, nullptr, lControl.mId, lControl.mText,
                                          lControl.mStyle | WS_CHILD, lControl.mExStyle,
                                          TbDialogUnitsToPixels(lRects[lIndex]));
    for (const std::string& lItem : lControl.mItems) lWindow->mItems.push_back(TbListEntry{lItem, 0});
    if (lWindow->mKind == TbWindowKind::IPAddress) lWindow->mText = "0.0.0.0";
    if (lWindow->mKind == TbWindowKind::ComboBox) lWindow->mText.clear();
    if (lWindow->mKind == TbWindowKind::Spin && (lControl.mStyle & UDS_AUTOBUDDY) != 0) lWindow->mBuddy = lPrevious;
    lPrevious = lWindow;
  }
}

}  // namespace tbmfcrt

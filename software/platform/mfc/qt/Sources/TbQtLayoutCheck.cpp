/*
 * Walks a window's tree of controls and collects one line of text per layout problem: a child
 * outside the reachable area, a text or icon too large for its control, siblings that overlap, or
 * a top-level frame that fits no screen. TbCheckLayout tests the frame, then Checker descends
 * through the visible children. Positions come from the model's rectangles, while the room a text
 * needs is asked of the Qt widget that the backend returns for it. An empty result means none of
 * these tests found a problem.
 */
#include "TbQtLayoutCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "MfcUi.h"
#include "MfcWindow.h"
#include "TbQtBackend.h"
#include "TbQtText.h"

namespace {

// A control without text is named by its id alone, as #7; with text it reads #1 "OK".
std::string Name(const TbWindow& aWindow) {
  char lId[24];
  std::snprintf(lId, sizeof(lId), "#%d", aWindow.mId);
  std::string lName = lId;
  if (!aWindow.mText.empty()) lName += " \"" + aWindow.mText + "\"";
  return lName;
}

// Gives left and top, then the size rather than the far corner: a rectangle from 10,20 to 60,34
// reads (10,20 50x14).
std::string Figures(const CRect& aRect) {
  char lText[64];
  std::snprintf(lText, sizeof(lText), "(%ld,%ld %ldx%ld)", static_cast<long>(aRect.left), static_cast<long>(aRect.top),
                static_cast<long>(aRect.Width()), static_cast<long>(aRect.Height()));
  return lText;
}

// The strict comparisons keep touching edges from counting: spans 0 to 50 and 50 to 80 give 50 <
// 50, which is false. A rectangle without width or height overlaps nothing for the same reason.
bool Overlap(const CRect& aOne, const CRect& aOther) {
  return std::max(aOne.left, aOther.left) < std::min(aOne.right, aOther.right) &&
         std::max(aOne.top, aOther.top) < std::min(aOne.bottom, aOther.bottom);
}

// Shared edges count as inside, so a child that fills its parent exactly passes.
bool Contains(const CRect& aOuter, const CRect& aInner) {
  return aInner.left >= aOuter.left && aInner.top >= aOuter.top && aInner.right <= aOuter.right && aInner.bottom <= aOuter.bottom;
}

// Two controls match when their chains end at the same control, so both of two controls stacked on
// a third match it and each other. A control that is not stacked is its own root. The chain must
// have no cycle, or the walk would not end.
bool StackedTogether(const TbWindow* aOne, const TbWindow* aOther) {
  // Stacked controls form a chain back to the one whose place they share.
  auto lRoot = [](const TbWindow* aWindow) {
    while (aWindow->mStackedOn != nullptr) aWindow = aWindow->mStackedOn;
    return aWindow;
  };
  return lRoot(aOne) == lRoot(aOther);
}

// The width a control's text needs in the widget that shows it; 0 when it has none to fit.
int NeededWidth(const TbWindow& aWindow, QWidget* aWidget) {
  switch (aWindow.mKind) {
    case TbWindowKind::Static: {
      auto* lLabel = dynamic_cast<QLabel*>(aWidget);
      if (lLabel == nullptr || aWindow.mText.empty() || aWindow.mImage) return 0;
      if (aWindow.mWordWrap) return 0;  // its lines take the control's width; the height is checked
      int lWidest = 0;
      // The widest line decides, so the text is split at its line breaks before measuring.
      for (const QString& lLine : lLabel->text().split('\n')) lWidest = std::max(lWidest, lLabel->fontMetrics().horizontalAdvance(lLine));
      return lWidest;
    }
    case TbWindowKind::PushButton: {
      // The caption inside the button's frame; Qt's own hint adds a minimum width of the style
      // that a standard 50-unit button does not reach though its caption fits.
      auto* lButton = dynamic_cast<QPushButton*>(aWidget);
      if (lButton == nullptr || aWindow.mText.empty()) return 0;
      // The pattern drops an ampersand that no other follows: "&Open" is measured as "Open", and
      // "A && B" as "A & B".
      const QString lCaption = lButton->text().remove(QRegularExpression("&(?!&)"));
      const int lMargin = lButton->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, lButton);
      // The smaller figure wins: with a hint of 80, a caption of 30 and a margin of 4, the button
      // needs 38.
      return std::min(lButton->sizeHint().width(),
                      lButton->fontMetrics().horizontalAdvance(lCaption) + 2 * lMargin);
    }
    case TbWindowKind::CheckBox:
    case TbWindowKind::RadioButton: {
      // The caption with the button's frame or indicator, as the style lays it out.
      auto* lButton = dynamic_cast<QAbstractButton*>(aWidget);
      return lButton != nullptr && !aWindow.mText.empty() ? lButton->sizeHint().width() : 0;
    }
    case TbWindowKind::GroupBox: {
      auto* lBox = dynamic_cast<QGroupBox*>(aWidget);
      if (lBox == nullptr || aWindow.mText.empty()) return 0;
      return lBox->fontMetrics().horizontalAdvance(lBox->title().remove(QRegularExpression("&(?!&)"))) + lBox->fontMetrics().averageCharWidth();
    }
    case TbWindowKind::Edit: {
      // A one-line field's text as the program filled it, with the field's frame and margins.
      auto* lLine = dynamic_cast<QLineEdit*>(aWidget);
      // With another echo mode the field does not show its text as it is, so that text's width
      // says nothing.
      if (lLine == nullptr || lLine->text().isEmpty() || lLine->echoMode() != QLineEdit::Normal) return 0;
      const QFontMetrics lMetrics = lLine->fontMetrics();
      // Taking 17 widths of "x" from the hint leaves the part that is not text: a hint of 142 with
      // an "x" of 7 leaves 23.
      const int lFrame = lLine->sizeHint().width() - lMetrics.horizontalAdvance(QLatin1Char('x')) * 17;
      return lMetrics.horizontalAdvance(lLine->text()) + std::max(lFrame, 4);
    }
    case TbWindowKind::ComboBox: {
      // The longest item with the frame and the arrow.
      auto* lCombo = dynamic_cast<QComboBox*>(aWidget);
      if (lCombo == nullptr || lCombo->count() == 0) return 0;
      // A scratch copy takes on the items, font and editable state, so the size policy can be
      // changed without touching the combo on screen.
      QComboBox lSame;
      for (int lIndex = 0; lIndex < lCombo->count(); ++lIndex) lSame.addItem(lCombo->itemText(lIndex));
      lSame.setEditable(lCombo->isEditable());
      lSame.setFont(lCombo->font());
      lSame.setSizeAdjustPolicy(QComboBox::AdjustToContents);
      return lSame.sizeHint().width();
    }
    default:
      return 0;
  }
}

// Holds references only: the backend and the problem list must outlive it.
class Checker {
 public:
  Checker(TbQtBackend& aBackend, std::vector<std::string>& aProblems) : mBackend(aBackend), mProblems(aProblems) {}

  // Checks the visible children of aWindow, then each pair of them, then goes down a level;
  // controls with different parents are not compared. aWhere is the path of names so far. An
  // invisible window is skipped with all it holds.
  void Window(const TbWindow& aWindow, const std::string& aWhere) {
    if (!aWindow.IsVisible()) return;
    const std::string lWhere = aWhere.empty() ? Name(aWindow) : aWhere + " / " + Name(aWindow);
    const bool lHolds = !aWindow.mChildren.empty();
    if (!lHolds) return;
    // The area a user reaches: the window, or what it scrolls over.
    const CRect lReach(0, 0, std::max<LONG>(aWindow.mRect.Width(), aWindow.mContentSize.cx),
                       std::max<LONG>(aWindow.mRect.Height(), aWindow.mContentSize.cy));
    std::vector<const TbWindow*> lShown;
    for (const auto& lChild : aWindow.mChildren) {
      if (lChild->IsVisible()) lShown.push_back(lChild.get());
    }
    for (const TbWindow* lChild : lShown) {
      // Skips the size and text tests only; the children of a tab, if it has some, are still
      // visited below.
      if (lChild->mKind == TbWindowKind::Tab) continue;  // the strip only; the pages lie on it
      if (!Contains(lReach, lChild->mRect)) {
        Report(lWhere, *lChild, "lies outside the area a user reaches " + Figures(lReach) + ": " + Figures(lChild->mRect));
      }
      QWidget* lWidget = mBackend.WidgetOf(const_cast<TbWindow*>(lChild));
      if (lChild->mKind == TbWindowKind::Static && lChild->mIcon != nullptr) {
        // An icon placed is an icon drawn, whole.
        auto* lLabel = dynamic_cast<QLabel*>(lWidget);
        const QPixmap lPicture = lLabel != nullptr ? lLabel->pixmap() : QPixmap();
        if (lPicture.isNull()) {
          Report(lWhere, *lChild, "shows no icon");
        } else if (lPicture.width() > lChild->mRect.Width() || lPicture.height() > lChild->mRect.Height()) {
          Report(lWhere, *lChild, "icon of " + std::to_string(lPicture.width()) + "x" + std::to_string(lPicture.height()) +
                                      " px cut to " + Figures(lChild->mRect));
        }
      }
      // Without a widget there is nothing to measure, and 0 never exceeds the control's width
      // unless that is negative.
      const int lNeeded = lWidget != nullptr ? NeededWidth(*lChild, lWidget) : 0;
      if (lNeeded > lChild->mRect.Width()) {
        Report(lWhere, *lChild, "text needs " + std::to_string(lNeeded) + " px, has " + std::to_string(lChild->mRect.Width()));
      }
      if (auto* lLabel = dynamic_cast<QLabel*>(lWidget); lLabel != nullptr && lChild->mWordWrap) {
        // Asks for the height at the model's width, since that width decides where the lines
        // break.
        const int lHeight = lLabel->heightForWidth(lChild->mRect.Width());
        if (lHeight > lChild->mRect.Height()) {
          Report(lWhere, *lChild, "wrapped text needs " + std::to_string(lHeight) + " px of height, has " +
                                      std::to_string(lChild->mRect.Height()));
        }
      }
    }
    for (size_t lOne = 0; lOne < lShown.size(); ++lOne) {
      // Starting after lOne takes each pair once and no control with itself: four controls make
      // six pairs.
      for (size_t lOther = lOne + 1; lOther < lShown.size(); ++lOther) Pair(lWhere, *lShown[lOne], *lShown[lOther]);
    }
    for (const TbWindow* lChild : lShown) {
      if (!lChild->mChildren.empty()) Window(*lChild, lWhere);
    }
  }

 private:
  void Pair(const std::string& aWhere, const TbWindow& aOne, const TbWindow& aOther) {
    auto lExempt = [](const TbWindow& aWindow) {
      return aWindow.mKind == TbWindowKind::Tab || aWindow.mKind == TbWindowKind::SizeGrip;
    };
    if (lExempt(aOne) || lExempt(aOther) || !Overlap(aOne.mRect, aOther.mRect) || StackedTogether(&aOne, &aOther)) return;
    // A group box holds what lies wholly inside it; cutting across its frame is an overlap.
    const bool lGroup = aOne.mKind == TbWindowKind::GroupBox || aOther.mKind == TbWindowKind::GroupBox;
    // A control of another kind wholly inside a group box is fine. Two group boxes share a kind,
    // so one inside the other still goes on to the report.
    if (lGroup && (Contains(aOne.mRect, aOther.mRect) || Contains(aOther.mRect, aOne.mRect))) {
      if (aOne.mKind != aOther.mKind) return;
    }
    Report(aWhere, aOne, "overlaps " + Name(aOther) + ": " + Figures(aOne.mRect) + " and " + Figures(aOther.mRect));
  }

  // A finished line reads like: #100 "Setup": #1 "OK" text needs 60 px, has 50.
  void Report(const std::string& aWhere, const TbWindow& aControl, const std::string& aWhat) {
    mProblems.push_back(aWhere + ": " + Name(aControl) + " " + aWhat);
  }

  TbQtBackend& mBackend;
  std::vector<std::string>& mProblems;
};

}  // namespace

std::vector<std::string> TbCheckLayout(TbQtBackend& aBackend, HWND aWindow) {
  std::vector<std::string> lProblems;
  if (!IsWindow(aWindow)) return {"no such window"};
  // Pending events, such as posted layout requests, are handled first so that the widgets are
  // measured in their settled state.
  QApplication::processEvents();
  // The window on its screen, frame and caption included.
  QWidget* lWidget = aBackend.WidgetOf(aWindow);
  if (lWidget != nullptr && aWindow->mParent == nullptr) {
    const QRect lFrame = lWidget->frameGeometry();
    const CRect lWork = aBackend.GetWorkArea(0);
    bool lOnSome = false;
    for (int lScreen = 0; lScreen < aBackend.GetScreenCount(); ++lScreen) {
      const CRect lArea = aBackend.GetWorkArea(lScreen);
      // One work area must hold the whole frame, so a frame that straddles two screens is
      // reported. The far corner is built from left plus width because QRect::right() is one less
      // than that.
      lOnSome = lOnSome || Contains(lArea, CRect(lFrame.left(), lFrame.top(), lFrame.left() + lFrame.width(), lFrame.top() + lFrame.height()));
    }
    if (!lOnSome) {
      lProblems.push_back(Name(*aWindow) + " does not fit its screen " + Figures(lWork) + ": " +
                          Figures(CRect(lFrame.left(), lFrame.top(), lFrame.left() + lFrame.width(), lFrame.top() + lFrame.height())));
    }
  }
  Checker(aBackend, lProblems).Window(*aWindow, {});
  return lProblems;
}

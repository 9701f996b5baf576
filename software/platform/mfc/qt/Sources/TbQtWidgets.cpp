/*
 * Turns a tree of model windows into Qt widgets and carries traffic both ways between them.
 * Building a window makes its widget, records the pair in two maps, connects its signals, does the
 * same for the children inside its content widget, and then copies the model state in. After that,
 * model changes come through Refresh, and user input leaves through the connected signals as
 * tbuser calls. The model holds the truth: signals are blocked and a shared flag is raised while a
 * refresh writes to a widget, so that its own writes do not come back as user input. The concrete
 * Qt class chosen for a window kind is relied on by the casts in the refresh and wiring switches,
 * so the three must change together.
 */
#include "TbQtWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSlider>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "MfcControls.h"
#include "MfcRuntime.h"
#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtCanvas.h"
#include "TbQtLists.h"
#include "TbQtTopLevel.h"

namespace tbqt {
namespace {

// The spin button: two arrows. The buddy edit keeps the keyboard (one tab stop, arrow keys).
class SpinArrows : public QWidget {
 public:
  // Keeps no value of its own: each click asks the model to step the spin window by 1 or -1, and
  // the new number comes back through the model. The arrows share the height equally, whatever
  // rectangle the model gives.
  SpinArrows(TbWindow& aWindow, QWidget* aParent) : QWidget(aParent) {
    auto* lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(0, 0, 0, 0);
    lLayout->setSpacing(0);
    auto* lUp = new QToolButton(this);
    auto* lDown = new QToolButton(this);
    lUp->setArrowType(Qt::UpArrow);
    lDown->setArrowType(Qt::DownArrow);
    for (QToolButton* lButton : {lUp, lDown}) {
      // A held button repeats its clicked signal, so holding an arrow keeps stepping.
      lButton->setAutoRepeat(true);
      lButton->setFocusPolicy(Qt::NoFocus);
      lButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      lLayout->addWidget(lButton);
    }
    setFocusPolicy(Qt::NoFocus);
    // The lambdas copy this pointer. Capturing aWindow itself by value would copy the whole window
    // object, and the steps would go to the copy.
    TbWindow* lWindow = &aWindow;
    QObject::connect(lUp, &QToolButton::clicked, [lWindow] { tbuser::Spin(lWindow, 1); });
    QObject::connect(lDown, &QToolButton::clicked, [lWindow] { tbuser::Spin(lWindow, -1); });
  }
};

// Picks the Qt class from the kind and from style bits that are read here and not again on a
// refresh: multi-line, drop-down type, slider direction and word wrap. Changing one of those later
// needs a new widget. A widget made with a parent is owned by that parent; one made without is
// deleted by the map.
QWidget* Make(TbWindow& aWindow, QWidget* aParent) {
  switch (aWindow.mKind) {
    case TbWindowKind::Static: {
      auto* lLabel = new QLabel(aParent);
      // Without this, Qt guesses the format, and a text such as "<b>" would be taken as markup
      // instead of being shown.
      lLabel->setTextFormat(Qt::PlainText);
      lLabel->setWordWrap(aWindow.mWordWrap);
      return lLabel;
    }
    case TbWindowKind::GroupBox:
      return new QGroupBox(aParent);
    case TbWindowKind::Edit:
      if ((aWindow.mStyle & ES_MULTILINE) != 0) return new QPlainTextEdit(aParent);
      return new QLineEdit(aParent);
    case TbWindowKind::PushButton:
      return new QPushButton(aParent);
    case TbWindowKind::CheckBox:
      return new QCheckBox(aParent);
    case TbWindowKind::RadioButton: {
      // The model keeps each group's checks; Qt would join every radio button of a parent.
      auto* lButton = new QRadioButton(aParent);
      lButton->setAutoExclusive(false);
      return lButton;
    }
    case TbWindowKind::ComboBox: {
      auto* lCombo = new QComboBox(aParent);
      // The drop-down types share two bits, so the mask comes first: CBS_DROPDOWN is 2 and
      // CBS_DROPDOWNLIST is 3. A style of 3 gives 3, not 2, and the combo stays a pure list;
      // testing the CBS_DROPDOWN bit alone would make it editable.
      lCombo->setEditable((aWindow.mStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
      return lCombo;
    }
    case TbWindowKind::ListBox:
    case TbWindowKind::ListView:
    case TbWindowKind::TreeView:
      return MakeList(aWindow, aParent);
    case TbWindowKind::Spin:
      return new SpinArrows(aWindow, aParent);
    case TbWindowKind::Slider:
      return new QSlider((aWindow.mStyle & TBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal, aParent);
    case TbWindowKind::Progress:
      return new QProgressBar(aParent);
    case TbWindowKind::IPAddress:
      return new QLineEdit(aParent);
    case TbWindowKind::SizeGrip:
      return new QSizeGrip(aParent);
    case TbWindowKind::Tab: {
      // Tabs as wide as their titles, from the left, as a property sheet shows them.
      auto* lBar = new QTabBar(aParent);
      lBar->setExpanding(false);
      lBar->setDrawBase(true);
      return lBar;
    }
    case TbWindowKind::StatusBar: {
      auto* lBar = new QStatusBar(aParent);
      lBar->setSizeGripEnabled(false);
      return lBar;
    }
    case TbWindowKind::Custom:
      return new Canvas(aWindow, aParent);
    case TbWindowKind::Dialog:
      // A property page: its controls scroll inside the page area when they need more room.
      if (aParent != nullptr) return new ClientArea(aParent);
      // Without a parent a dialog is a window of its own and gets the frame that can carry a menu
      // bar.
      return new TopLevel(aWindow);
    default:
      if (aParent == nullptr) return new TopLevel(aWindow);
      return new QWidget(aParent);
  }
}

// StrongFocus means Tab and click, ClickFocus means click only. Containers and passive controls
// take neither. A radio button is a tab stop only while it is the one its group offers, so the
// answer for one button depends on the state of its siblings.
Qt::FocusPolicy FocusPolicyOf(TbWindow& aWindow) {
  switch (aWindow.mKind) {
    case TbWindowKind::Static:
    case TbWindowKind::GroupBox:
    case TbWindowKind::Progress:
    case TbWindowKind::Spin:
    case TbWindowKind::SizeGrip:
    case TbWindowKind::StatusBar:
    case TbWindowKind::Dialog:
    case TbWindowKind::PropertySheet:
    case TbWindowKind::Frame:
      return Qt::NoFocus;
    case TbWindowKind::RadioButton:
      return RadioTabStop(&aWindow) == &aWindow ? Qt::StrongFocus : Qt::ClickFocus;
    default:
      return (aWindow.mStyle & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
  }
}

// The system's icons from the style; the program's own as the application's icon.
QIcon IconOf(HICON aIcon, QStyle* aStyle) {
  // The handle is not dereferenced: a system icon's handle is its resource number, so the number
  // is compared directly.
  switch (static_cast<UINT>(reinterpret_cast<std::uintptr_t>(aIcon))) {
    case IDI_ERROR:
      return aStyle->standardIcon(QStyle::SP_MessageBoxCritical);
    case IDI_QUESTION:
      return aStyle->standardIcon(QStyle::SP_MessageBoxQuestion);
    case IDI_WARNING:
      return aStyle->standardIcon(QStyle::SP_MessageBoxWarning);
    case IDI_INFORMATION:
      return aStyle->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
      return QApplication::windowIcon().isNull() ? aStyle->standardIcon(QStyle::SP_DesktopIcon) : QApplication::windowIcon();
  }
}

}  // namespace

// Looks for a checked button that is visible and enabled, then for the first one that is, and at
// last falls back to the first of the group. With Slow, Medium and Fast where Medium is checked,
// the result is Medium; if Medium is disabled, it is Slow. A button with no group is its own stop.
TbWindow* RadioTabStop(TbWindow* aButton) {
  std::vector<TbWindow*> lGroup = tbmfcrt::RadioGroupOf(aButton);
  if (lGroup.empty()) return aButton;
  for (TbWindow* lButton : lGroup) {
    if (lButton->mCheck != 0 && lButton->IsVisible() && lButton->IsEnabled()) return lButton;
  }
  for (TbWindow* lButton : lGroup) {
    if (lButton->IsVisible() && lButton->IsEnabled()) return lButton;
  }
  return lGroup.front();
}

QWidget* WidgetMap::Find(const TbWindow* aWindow) const {
  auto lAt = mWidgets.find(aWindow);
  return lAt == mWidgets.end() ? nullptr : lAt->second;
}

// Top-level windows and pages keep their controls in an inner widget that scrolls, so children
// must be parented there and not to the outer widget. For other kinds both are the same widget;
// the result is null when the window has none.
QWidget* WidgetMap::ContentOf(const TbWindow* aWindow) const {
  QWidget* lWidget = Find(aWindow);
  if (auto* lTop = dynamic_cast<TopLevel*>(lWidget)) return lTop->Content();
  if (auto* lArea = dynamic_cast<ClientArea*>(lWidget)) return lArea->Content();
  return lWidget;
}

// Climbs from an inner part of a control, such as the viewport of a list, to the first widget in
// the map. The lookup comes before the isWindow test, so a mapped top-level window is still found,
// while a combo's pop-up list ends the climb with null.
TbWindow* WidgetMap::WindowOf(const QWidget* aWidget) const {
  for (const QWidget* lWidget = aWidget; lWidget != nullptr; lWidget = lWidget->parentWidget()) {
    auto lAt = mWindows.find(lWidget);
    if (lAt != mWindows.end()) return lAt->second;
    if (lWidget->isWindow()) break;  // a pop-up or a dialog of Qt's own
  }
  return nullptr;
}

QWidget* WidgetMap::Build(TbWindow& aWindow, QWidget* aParent) {
  // Building twice is harmless: the existing widget is returned and aParent is ignored.
  if (QWidget* lExisting = Find(&aWindow)) return lExisting;
  QWidget* lWidget = Make(aWindow, aParent);
  // Both maps are filled before the children are built, because ContentOf and the children's
  // Refresh look widgets up through them.
  mWidgets[&aWindow] = lWidget;
  mWindows[lWidget] = &aWindow;
  if (auto* lTop = dynamic_cast<TopLevel*>(lWidget)) {
    // The lambda keeps a pointer to this map, so the map has to stay alive and in place while the
    // window can still ask.
    lTop->mWindowOf = [this](QWidget* aChild) { return WindowOf(aChild); };
  }
  Wire(aWindow, lWidget);
  QWidget* lContent = ContentOf(&aWindow);
  for (auto& lChild : aWindow.mChildren) Build(*lChild, lContent);
  // Group boxes go below the controls they hold.
  for (auto& lChild : aWindow.mChildren) {
    // Siblings made later lie on top in Qt, so a group box listed after its controls would cover
    // them and take their clicks.
    if (lChild->mKind == TbWindowKind::GroupBox) Find(lChild.get())->lower();
  }
  Refresh(aWindow);
  // Each child was refreshed once while it was built, before this window had its own size and
  // state; this pass brings the direct children up to date afterwards.
  for (auto& lChild : aWindow.mChildren) Refresh(*lChild);
  return lWidget;
}

// Descendants are only dropped from the maps, since Qt deletes child widgets together with their
// parent. The walk follows the model's child lists, so call this while they are still filled.
void WidgetMap::Remove(TbWindow& aWindow) {
  std::vector<TbWindow*> lStack;
  for (auto& lChild : aWindow.mChildren) lStack.push_back(lChild.get());
  while (!lStack.empty()) {
    TbWindow* lWindow = lStack.back();
    lStack.pop_back();
    auto lAt = mWidgets.find(lWindow);
    if (lAt != mWidgets.end()) {
      mWindows.erase(lAt->second);
      mWidgets.erase(lAt);
    }
    for (auto& lGrandChild : lWindow->mChildren) lStack.push_back(lGrandChild.get());
  }
  auto lAt = mWidgets.find(&aWindow);
  if (lAt == mWidgets.end()) return;
  QWidget* lWidget = lAt->second;
  mWidgets.erase(lAt);
  mWindows.erase(lWidget);
  // The flag is raised before the widget is hidden and detached, so the window's own event
  // handlers can already see that it is going away.
  if (auto* lTop = dynamic_cast<TopLevel*>(lWidget)) lTop->mClosing = true;
  lWidget->hide();
  // Deletion waits for the event loop because this can run inside a signal of the very widget
  // being removed, such as a click that closes its dialog.
  lWidget->deleteLater();
  // Detaching at once takes the widget out of its parent's child list, where it would otherwise
  // stay until the deferred deletion.
  lWidget->setParent(nullptr);
}

void WidgetMap::Clear() {
  for (auto& [lWindow, lWidget] : mWidgets) {
    // Widgets with a parent are deleted by it; deleting them here as well is not needed.
    // deleteLater leaves the pointers valid for the rest of this loop.
    if (lWidget->parent() == nullptr) lWidget->deleteLater();
  }
  mWidgets.clear();
  mWindows.clear();
}

// Copies the model's state into one widget: place and size first, then the properties shared by
// the kinds, then those of the kind, and visibility last, so that a window first appears with its
// contents set. Does nothing for a window without a widget.
void WidgetMap::Refresh(TbWindow& aWindow) {
  QWidget* lWidget = Find(&aWindow);
  if (lWidget == nullptr) return;
  // The old value is restored at the end instead of false, so a refresh nested in another does not
  // lower the flag while the outer one is still writing.
  const bool lWasRefreshing = mRefreshing;
  mRefreshing = true;
  QSignalBlocker lBlock(lWidget);
  // The content is at least as large as the client area: a content of 300 x 500 in a client of 400
  // x 300 gives 400 x 500, which fills the width and scrolls vertically.
  const QSize lContent(std::max<int>(aWindow.mContentSize.cx, aWindow.mRect.Width()),
                       std::max<int>(aWindow.mContentSize.cy, aWindow.mRect.Height()));
  if (aWindow.mParent == nullptr) {
    auto* lTop = dynamic_cast<TopLevel*>(lWidget);
    if (lTop != nullptr) {
      // Raised across the menu, size and place changes, which cause resize and move events that do
      // not come from the user.
      lTop->mRefreshing = true;
      // The menu goes first because the size set next includes the height of the menu bar.
      lTop->SetMenu(aWindow.mMenu);
      lTop->SetClientSize(QSize(aWindow.mRect.Width(), aWindow.mRect.Height()), lContent, (aWindow.mStyle & WS_THICKFRAME) == 0);
    } else {
      lWidget->resize(aWindow.mRect.Width(), aWindow.mRect.Height());
    }
    lWidget->setWindowTitle(FromModel(aWindow.mText));
    // Placed only when the program places it: a window the user moved stays where it is when
    // its caption or contents change.
    const QPoint lPlace(aWindow.mRect.left, aWindow.mRect.top);
    const QVariant lPlaced = lWidget->property(kPlacedProperty);
    if (!lPlaced.isValid() || lPlaced.toPoint() != lPlace) {
      lWidget->move(lTop != nullptr ? lTop->OnScreen(lPlace) : lPlace);
      // Stores the place asked for, not the one OnScreen corrected. If (2000, 100) were shown at
      // (1500, 100) and that were stored, the comparison would fail on every refresh and pull the
      // window back each time.
      lWidget->setProperty(kPlacedProperty, lPlace);
    }
    if (lTop != nullptr) lTop->mRefreshing = false;
  } else {
    lWidget->setGeometry(aWindow.mRect.left, aWindow.mRect.top, aWindow.mRect.Width(), aWindow.mRect.Height());
    if (auto* lArea = dynamic_cast<ClientArea*>(lWidget)) lArea->SetSizes(lWidget->size(), lContent);
  }
  lWidget->setEnabled(aWindow.IsEnabled());
  if (aWindow.mParent != nullptr) {
    lWidget->setFocusPolicy(FocusPolicyOf(aWindow));
    lWidget->setToolTip(FromModel(aWindow.mToolTip));
    if (aWindow.mFixedPitch) lWidget->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  switch (aWindow.mKind) {
    case TbWindowKind::Static: {
      auto* lLabel = static_cast<QLabel*>(lWidget);
      // An image wins over an icon, and an icon over the text; a QLabel shows one of them at a
      // time.
      if (aWindow.mImage) {
        lLabel->setPixmap(QPixmap::fromImage(ViewOf(*aWindow.mImage)));
      } else if (aWindow.mIcon != nullptr) {
        const int lSize = lLabel->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        lLabel->setPixmap(IconOf(aWindow.mIcon, lLabel->style()).pixmap(lSize, lSize));
      } else {
        lLabel->setText(LabelText(aWindow.mText));
      }
      // The low two bits hold the alignment: 1 is centred, 2 is right, and 0 or 3 end up on the
      // left.
      const DWORD lAlign = aWindow.mStyle & 0x3;
      lLabel->setAlignment((lAlign == SS_CENTER ? Qt::AlignHCenter : lAlign == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      break;
    }
    case TbWindowKind::GroupBox:
      // Qt reads "&" and "&&" in titles as Windows does.
      static_cast<QGroupBox*>(lWidget)->setTitle(FromModel(aWindow.mText));
      break;
    case TbWindowKind::Edit:
      if (auto* lLine = dynamic_cast<QLineEdit*>(lWidget)) {
        // Set only when different, since setText moves the cursor to the end and clears the undo
        // history. While the user types, the model already has the same text, and the caret and
        // Ctrl+Z survive.
        if (lLine->text() != FromModel(aWindow.mText)) lLine->setText(FromModel(aWindow.mText));
        lLine->setReadOnly((aWindow.mStyle & ES_READONLY) != 0);
        lLine->setEchoMode((aWindow.mStyle & ES_PASSWORD) != 0 ? QLineEdit::Password : QLineEdit::Normal);
      } else if (auto* lText = dynamic_cast<QPlainTextEdit*>(lWidget)) {
        if (lText->toPlainText() != FromModel(aWindow.mText)) lText->setPlainText(FromModel(aWindow.mText));
        lText->setReadOnly((aWindow.mStyle & ES_READONLY) != 0);
      }
      break;
    case TbWindowKind::PushButton:
      static_cast<QPushButton*>(lWidget)->setText(FromModel(aWindow.mText));
      static_cast<QPushButton*>(lWidget)->setDefault((aWindow.mStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      // Enter goes to the model, which presses the focused or the default button.
      static_cast<QPushButton*>(lWidget)->setAutoDefault(false);
      break;
    case TbWindowKind::CheckBox: {
      auto* lCheck = static_cast<QCheckBox*>(lWidget);
      lCheck->setText(FromModel(aWindow.mText));
      lCheck->setTristate(aWindow.ButtonType() == BS_3STATE || aWindow.ButtonType() == BS_AUTO3STATE);
      // 1 is checked, 2 is the third, undetermined state, and other values count as unchecked.
      lCheck->setCheckState(aWindow.mCheck == 1 ? Qt::Checked : aWindow.mCheck == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    }
    case TbWindowKind::RadioButton:
      static_cast<QRadioButton*>(lWidget)->setText(FromModel(aWindow.mText));
      static_cast<QRadioButton*>(lWidget)->setChecked(aWindow.mCheck != 0);
      // The group's tab stop follows the check.
      for (TbWindow* lOther : tbmfcrt::RadioGroupOf(&aWindow)) {
        if (QWidget* lButton = Find(lOther)) lButton->setFocusPolicy(FocusPolicyOf(*lOther));
      }
      break;
    case TbWindowKind::ComboBox: {
      auto* lCombo = static_cast<QComboBox*>(lWidget);
      const int lCount = static_cast<int>(aWindow.mItems.size());
      // One inserted or removed row is applied in place. With 3 rows shown, 4 in the model and row
      // 1 marked as inserted, only row 1 is added. If the same mark is still there on a later
      // refresh, the counts no longer fit and the full comparison below runs instead.
      if (aWindow.mRowChange == TbRowChange::Inserted && lCombo->count() + 1 == lCount && aWindow.mRowChanged >= 0) {
        lCombo->insertItem(aWindow.mRowChanged, FromModel(aWindow.mItems[static_cast<size_t>(aWindow.mRowChanged)].mText));
      } else if (aWindow.mRowChange == TbRowChange::Removed && lCombo->count() == lCount + 1 && aWindow.mRowChanged >= 0) {
        lCombo->removeItem(aWindow.mRowChanged);
      } else {
        QStringList lItems;
        for (const TbListEntry& lEntry : aWindow.mItems) lItems << FromModel(lEntry.mText);
        QStringList lShown;
        for (int lIndex = 0; lIndex < lCombo->count(); ++lIndex) lShown << lCombo->itemText(lIndex);
        if (lShown != lItems) {
          lCombo->clear();
          lCombo->addItems(lItems);
        }
      }
      // The selection comes before the edit text because choosing an index overwrites the text of
      // an editable combo; the model's text has to have the last word.
      if (lCombo->currentIndex() != aWindow.mSelection) lCombo->setCurrentIndex(aWindow.mSelection);
      if (lCombo->isEditable() && lCombo->currentText() != FromModel(aWindow.mText)) lCombo->setEditText(FromModel(aWindow.mText));
      break;
    }
    case TbWindowKind::ListBox:
    case TbWindowKind::ListView:
    case TbWindowKind::TreeView:
      RefreshList(aWindow, lWidget);
      break;
    case TbWindowKind::Slider: {
      auto* lSlider = static_cast<QSlider*>(lWidget);
      // Qt needs the smaller bound first, so a model range of 100 to 0 becomes 0 to 100. The range
      // precedes the value, which Qt would otherwise clamp to the old range.
      lSlider->setRange(std::min(aWindow.mRangeMin, aWindow.mRangeMax), std::max(aWindow.mRangeMin, aWindow.mRangeMax));
      lSlider->setValue(aWindow.mPosition);
      lSlider->setSingleStep(std::max(aWindow.mLineSize, 1));
      lSlider->setPageStep(std::max(aWindow.mPageSize, 1));
      const bool lTicks = (aWindow.mStyle & TBS_AUTOTICKS) != 0 && aWindow.mTickFrequency > 0;
      lSlider->setTickPosition(lTicks ? QSlider::TicksBelow : QSlider::NoTicks);
      lSlider->setTickInterval(std::max(aWindow.mTickFrequency, 1));
      break;
    }
    case TbWindowKind::Progress: {
      auto* lBar = static_cast<QProgressBar*>(lWidget);
      lBar->setRange(std::min(aWindow.mRangeMin, aWindow.mRangeMax), std::max(aWindow.mRangeMin, aWindow.mRangeMax));
      lBar->setValue(aWindow.mPosition);
      lBar->setTextVisible(false);
      break;
    }
    case TbWindowKind::IPAddress:
      static_cast<QLineEdit*>(lWidget)->setText(FromModel(aWindow.mText));
      break;
    case TbWindowKind::StatusBar:
      static_cast<QStatusBar*>(lWidget)->showMessage(FromModel(aWindow.mText));
      break;
    case TbWindowKind::Tab: {
      auto* lBar = static_cast<QTabBar*>(lWidget);
      while (lBar->count() > static_cast<int>(aWindow.mTabs.size())) lBar->removeTab(lBar->count() - 1);
      for (size_t lIndex = 0; lIndex < aWindow.mTabs.size(); ++lIndex) {
        // Existing tabs are renamed and missing ones appended, after surplus ones were cut from
        // the end: 3 shown tabs and 2 in the model drop the last and rename the first two.
        if (static_cast<int>(lIndex) < lBar->count()) {
          lBar->setTabText(static_cast<int>(lIndex), LabelText(aWindow.mTabs[lIndex]));
        } else {
          lBar->addTab(LabelText(aWindow.mTabs[lIndex]));
        }
      }
      lBar->setCurrentIndex(aWindow.mSelection);
      // Only the strip: the pages below are windows of their own.
      lBar->setGeometry(aWindow.mRect.left, aWindow.mRect.top, aWindow.mRect.Width(), lBar->sizeHint().height());
      break;
    }
    case TbWindowKind::Custom:
      lWidget->update();
      break;
    default:
      break;
  }
  lWidget->setVisible(aWindow.IsVisible());
  mRefreshing = lWasRefreshing;
}

// Connects the signals that stand for user input to the model's actions; runs once for each
// widget. The lambdas hold bare pointers to the model window, which must outlive the signals its
// widget can send.
void WidgetMap::Wire(TbWindow& aWindow, QWidget* aWidget) {
  TbWindow* lWindow = &aWindow;
  // A pointer and not a copy, so that each lambda reads the flag as it is when the signal arrives.
  bool* lRefreshing = &mRefreshing;
  switch (aWindow.mKind) {
    case TbWindowKind::Edit:
      if (auto* lLine = dynamic_cast<QLineEdit*>(aWidget)) {
        // textEdited is sent for the user's edits and not for setText, so no flag is needed here.
        QObject::connect(lLine, &QLineEdit::textEdited, [lWindow](const QString& aText) { tbuser::Type(lWindow, ToModel(aText)); });
      } else if (auto* lText = dynamic_cast<QPlainTextEdit*>(aWidget)) {
        // textChanged also fires for setPlainText, so the flag tells a refresh from typing.
        QObject::connect(lText, &QPlainTextEdit::textChanged, [lWindow, lText, lRefreshing] {
          if (!*lRefreshing) tbuser::Type(lWindow, ToModel(lText->toPlainText()));
        });
      }
      break;
    case TbWindowKind::PushButton:
    case TbWindowKind::CheckBox:
    case TbWindowKind::RadioButton:
      QObject::connect(static_cast<QAbstractButton*>(aWidget), &QAbstractButton::clicked, [lWindow] {
        tbuser::Click(lWindow);
      });
      break;
    case TbWindowKind::ComboBox: {
      auto* lCombo = static_cast<QComboBox*>(aWidget);
      // activated reports a choice by the user; setCurrentIndex in a refresh does not raise it.
      QObject::connect(lCombo, qOverload<int>(&QComboBox::activated), [lWindow](int aIndex) { tbuser::Select(lWindow, aIndex); });
      if (lCombo->isEditable()) {
        QObject::connect(lCombo, &QComboBox::editTextChanged, [lWindow, lRefreshing](const QString& aText) {
          if (!*lRefreshing) tbuser::Type(lWindow, ToModel(aText));
        });
      }
      break;
    }
    case TbWindowKind::ListBox:
    case TbWindowKind::ListView:
    case TbWindowKind::TreeView:
      WireList(aWindow, aWidget, lRefreshing);
      break;
    case TbWindowKind::Slider: {
      auto* lSlider = static_cast<QSlider*>(aWidget);
      QObject::connect(lSlider, &QSlider::sliderReleased, [lWindow, lSlider] { tbuser::Slide(lWindow, lSlider->value()); });
      QObject::connect(lSlider, &QSlider::valueChanged, [lWindow, lSlider](int aValue) {
        // A drag is reported once, on release: pulling from 10 to 40 sends a single 40. Keys,
        // wheel and clicks in the groove move the value with the handle up and are reported at
        // once.
        if (!lSlider->isSliderDown()) tbuser::Slide(lWindow, aValue);
      });
      break;
    }
    case TbWindowKind::IPAddress: {
      auto* lEdit = static_cast<QLineEdit*>(aWidget);
      QObject::connect(lEdit, &QLineEdit::editingFinished, [lWindow, lEdit] {
        QStringList lParts = lEdit->text().split('.');
        // An address without exactly four parts is not passed on, so the model keeps its old one.
        // Otherwise parts are forced into a byte: "300.1.x.4" becomes 255, 1, 0, 4, because toInt
        // gives 0 for text that is no number.
        if (lParts.size() != 4) return;
        BYTE lFields[4];
        for (int lIndex = 0; lIndex < 4; ++lIndex) lFields[lIndex] = static_cast<BYTE>(std::clamp(lParts[lIndex].toInt(), 0, 255));
        tbuser::SetAddress(lWindow, lFields[0], lFields[1], lFields[2], lFields[3]);
      });
      break;
    }
    case TbWindowKind::Tab:
      QObject::connect(static_cast<QTabBar*>(aWidget), &QTabBar::tabBarClicked, [lWindow](int aIndex) {
        // The strip only reports the click; the parent window is the one that turns its pages.
        if (lWindow->mParent != nullptr) tbuser::SelectTab(lWindow->mParent, aIndex);
      });
      break;
    default:
      break;
  }
}

}  // namespace tbqt

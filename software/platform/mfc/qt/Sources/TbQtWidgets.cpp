#include "TbQtWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "MfcControls.h"
#include "MfcWindow.h"
#include "MfcUserAction.h"

namespace tbqt {
namespace {

QString FromModel(const std::string& aText) { return QString::fromLocal8Bit(aText.data(), static_cast<qsizetype>(aText.size())); }
std::string ToModel(const QString& aText) { return aText.toLocal8Bit().toStdString(); }

// A top-level window: closing it asks the model.
class TopLevel : public QWidget {
 public:
  explicit TopLevel(TbWindow& aWindow) : mWindow(&aWindow) {}
  bool mClosing = false;
  bool mRefreshing = false;

 protected:
  // A window the user may resize tells the model, which lays it out (WM_SIZE).
  void resizeEvent(QResizeEvent* aEvent) override {
    QWidget::resizeEvent(aEvent);
    if (mRefreshing || !IsWindow(mWindow)) return;
    if (aEvent->size().width() != mWindow->mRect.Width() || aEvent->size().height() != mWindow->mRect.Height()) {
      tbuser::Resize(mWindow, aEvent->size().width(), aEvent->size().height());
    }
  }
  void closeEvent(QCloseEvent* aEvent) override {
    if (mClosing) return QWidget::closeEvent(aEvent);
    aEvent->ignore();
    tbuser::Close(mWindow);
  }

 private:
  TbWindow* mWindow;
};

// A custom window: draws the model's picture scaled into it and reports the mouse.
class Canvas : public QWidget {
 public:
  explicit Canvas(TbWindow& aWindow, QWidget* aParent) : QWidget(aParent), mWindow(&aWindow) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter lPainter(this);
    lPainter.fillRect(rect(), Qt::black);
    auto lImage = mWindow->mImage;
    if (!lImage || lImage->mWidth <= 0 || lImage->mHeight <= 0) return;
    QImage lView(lImage->mPixels.data(), lImage->mWidth, lImage->mHeight, lImage->mWidth * 4, QImage::Format_RGB32);
    lPainter.drawImage(rect(), lView);
  }
  void mousePressEvent(QMouseEvent* aEvent) override { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN); }
  void mouseReleaseEvent(QMouseEvent* aEvent) override { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP); }
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override { Send(aEvent, WM_LBUTTONDBLCLK); }
  void mouseMoveEvent(QMouseEvent* aEvent) override { Send(aEvent, WM_MOUSEMOVE); }
  void wheelEvent(QWheelEvent* aEvent) override {
    QPoint lAt = aEvent->position().toPoint();
    tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CPoint(lAt.x(), lAt.y()), 0, static_cast<short>(aEvent->angleDelta().y()));
  }
  void contextMenuEvent(QContextMenuEvent* aEvent) override {
    tbuser::ContextMenu(mWindow, CPoint(aEvent->pos().x(), aEvent->pos().y()));
  }

 private:
  void Send(QMouseEvent* aEvent, UINT aMessage) {
    UINT lFlags = (aEvent->buttons() & Qt::LeftButton ? 0x1 : 0) | (aEvent->buttons() & Qt::RightButton ? 0x2 : 0);
    QPoint lAt = aEvent->position().toPoint();
    tbuser::Mouse(mWindow, aMessage, CPoint(lAt.x(), lAt.y()), lFlags);
  }
  TbWindow* mWindow;
};

// The spin button: two arrows.
class SpinArrows : public QWidget {
 public:
  SpinArrows(TbWindow& aWindow, QWidget* aParent) : QWidget(aParent) {
    auto* lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(0, 0, 0, 0);
    lLayout->setSpacing(0);
    auto* lUp = new QToolButton(this);
    auto* lDown = new QToolButton(this);
    lUp->setArrowType(Qt::UpArrow);
    lDown->setArrowType(Qt::DownArrow);
    for (QToolButton* lButton : {lUp, lDown}) {
      lButton->setAutoRepeat(true);
      lButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      lLayout->addWidget(lButton);
    }
    TbWindow* lWindow = &aWindow;
    QObject::connect(lUp, &QToolButton::clicked, [lWindow] { tbuser::Spin(lWindow, 1); });
    QObject::connect(lDown, &QToolButton::clicked, [lWindow] { tbuser::Spin(lWindow, -1); });
  }
};

QWidget* Make(TbWindow& aWindow, QWidget* aParent) {
  switch (aWindow.mKind) {
    case TbWindowKind::Static: {
      auto* lLabel = new QLabel(aParent);
      lLabel->setTextFormat(Qt::PlainText);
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
      auto* lRadio = new QRadioButton(aParent);
      lRadio->setAutoExclusive(false);  // the model keeps the groups
      return lRadio;
    }
    case TbWindowKind::ComboBox: {
      auto* lCombo = new QComboBox(aParent);
      lCombo->setEditable((aWindow.mStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
      return lCombo;
    }
    case TbWindowKind::ListBox:
      return new QListWidget(aParent);
    case TbWindowKind::ListView: {
      auto* lList = new QTreeWidget(aParent);
      lList->setRootIsDecorated(false);
      lList->setContextMenuPolicy(Qt::CustomContextMenu);
      return lList;
    }
    case TbWindowKind::TreeView: {
      auto* lTree = new QTreeWidget(aParent);
      lTree->setHeaderHidden(true);
      lTree->setContextMenuPolicy(Qt::CustomContextMenu);
      return lTree;
    }
    case TbWindowKind::Spin:
      return new SpinArrows(aWindow, aParent);
    case TbWindowKind::Slider:
      return new QSlider((aWindow.mStyle & TBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal, aParent);
    case TbWindowKind::Progress:
      return new QProgressBar(aParent);
    case TbWindowKind::IPAddress: {
      return new QLineEdit(aParent);
    }
    case TbWindowKind::SizeGrip:
      return new QSizeGrip(aParent);
    case TbWindowKind::Tab:
      return new QTabBar(aParent);
    case TbWindowKind::Custom:
      return new Canvas(aWindow, aParent);
    default:
      if (aParent == nullptr) return new TopLevel(aWindow);
      return new QWidget(aParent);
  }
}

void FillTree(QTreeWidgetItem* aParent, QTreeWidget* aTree, const TbTreeNode& aNode, const TbTreeNode* aSelection) {
  for (const auto& lChild : aNode.mChildren) {
    auto* lItem = aParent != nullptr ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(aTree);
    lItem->setText(0, FromModel(lChild->mText));
    lItem->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(lChild.get())));
    QFont lFont = lItem->font(0);
    lFont.setBold((lChild->mState & TVIS_BOLD) != 0);
    lItem->setFont(0, lFont);
    FillTree(lItem, aTree, *lChild, aSelection);
    lItem->setExpanded((lChild->mState & TVIS_EXPANDED) != 0);
    if (lChild.get() == aSelection) aTree->setCurrentItem(lItem);
  }
}

}  // namespace

QString LabelText(const std::string& aText) {
  QString lText;
  for (size_t lAt = 0; lAt < aText.size(); ++lAt) {
    if (aText[lAt] == '&') {
      if (lAt + 1 < aText.size() && aText[lAt + 1] == '&') {
        lText += '&';
        ++lAt;
      }
      continue;
    }
    lText += QChar::fromLatin1(aText[lAt]);
  }
  return lText;
}

QWidget* WidgetMap::Find(const TbWindow* aWindow) const {
  auto lAt = mWidgets.find(aWindow);
  return lAt == mWidgets.end() ? nullptr : lAt->second;
}

QWidget* WidgetMap::Build(TbWindow& aWindow, QWidget* aParent) {
  if (QWidget* lExisting = Find(&aWindow)) return lExisting;
  QWidget* lWidget = Make(aWindow, aParent);
  mWidgets[&aWindow] = lWidget;
  Wire(aWindow, lWidget);
  for (auto& lChild : aWindow.mChildren) Build(*lChild, lWidget);
  // Group boxes go below the controls they hold.
  for (auto& lChild : aWindow.mChildren) {
    if (lChild->mKind == TbWindowKind::GroupBox) Find(lChild.get())->lower();
  }
  Refresh(aWindow);
  for (auto& lChild : aWindow.mChildren) Refresh(*lChild);
  return lWidget;
}

void WidgetMap::Remove(TbWindow& aWindow) {
  for (auto& lChild : aWindow.mChildren) {
    std::vector<TbWindow*> lStack{lChild.get()};
    while (!lStack.empty()) {
      TbWindow* lWindow = lStack.back();
      lStack.pop_back();
      mWidgets.erase(lWindow);
      for (auto& lGrandChild : lWindow->mChildren) lStack.push_back(lGrandChild.get());
    }
  }
  auto lAt = mWidgets.find(&aWindow);
  if (lAt == mWidgets.end()) return;
  QWidget* lWidget = lAt->second;
  mWidgets.erase(lAt);
  if (auto* lTop = dynamic_cast<TopLevel*>(lWidget)) lTop->mClosing = true;
  lWidget->hide();
  lWidget->deleteLater();
  lWidget->setParent(nullptr);
}

void WidgetMap::Clear() {
  for (auto& [lWindow, lWidget] : mWidgets) {
    if (lWidget->parent() == nullptr) lWidget->deleteLater();
  }
  mWidgets.clear();
}

void WidgetMap::Refresh(TbWindow& aWindow) {
  QWidget* lWidget = Find(&aWindow);
  if (lWidget == nullptr) return;
  mRefreshing = true;
  QSignalBlocker lBlock(lWidget);
  if (aWindow.mParent == nullptr) {
    auto* lTop = dynamic_cast<TopLevel*>(lWidget);
    if (lTop != nullptr) lTop->mRefreshing = true;
    lWidget->setWindowTitle(FromModel(aWindow.mText));
    if ((aWindow.mStyle & WS_THICKFRAME) != 0) {
      lWidget->resize(aWindow.mRect.Width(), aWindow.mRect.Height());
    } else {
      lWidget->setFixedSize(aWindow.mRect.Width(), aWindow.mRect.Height());
    }
    lWidget->move(aWindow.mRect.left, aWindow.mRect.top);
    if (lTop != nullptr) lTop->mRefreshing = false;
  } else {
    lWidget->setGeometry(aWindow.mRect.left, aWindow.mRect.top, aWindow.mRect.Width(), aWindow.mRect.Height());
  }
  lWidget->setEnabled(aWindow.IsEnabled());
  switch (aWindow.mKind) {
    case TbWindowKind::Static:
      static_cast<QLabel*>(lWidget)->setText(LabelText(aWindow.mText));
      static_cast<QLabel*>(lWidget)->setAlignment((aWindow.mStyle & SS_CENTER) != 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
      break;
    case TbWindowKind::GroupBox:
      // Qt reads "&" and "&&" in titles as Windows does.
      static_cast<QGroupBox*>(lWidget)->setTitle(FromModel(aWindow.mText));
      break;
    case TbWindowKind::Edit:
      if (auto* lLine = dynamic_cast<QLineEdit*>(lWidget)) {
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
      break;
    case TbWindowKind::CheckBox: {
      auto* lCheck = static_cast<QCheckBox*>(lWidget);
      lCheck->setText(FromModel(aWindow.mText));
      lCheck->setTristate(aWindow.ButtonType() == BS_3STATE || aWindow.ButtonType() == BS_AUTO3STATE);
      lCheck->setCheckState(aWindow.mCheck == 1 ? Qt::Checked : aWindow.mCheck == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    }
    case TbWindowKind::RadioButton:
      static_cast<QRadioButton*>(lWidget)->setText(FromModel(aWindow.mText));
      static_cast<QRadioButton*>(lWidget)->setChecked(aWindow.mCheck != 0);
      break;
    case TbWindowKind::ComboBox: {
      auto* lCombo = static_cast<QComboBox*>(lWidget);
      QStringList lItems;
      for (const TbListEntry& lEntry : aWindow.mItems) lItems << FromModel(lEntry.mText);
      QStringList lShown;
      for (int lIndex = 0; lIndex < lCombo->count(); ++lIndex) lShown << lCombo->itemText(lIndex);
      if (lShown != lItems) {
        lCombo->clear();
        lCombo->addItems(lItems);
      }
      lCombo->setCurrentIndex(aWindow.mSelection);
      if (lCombo->isEditable()) lCombo->setEditText(FromModel(aWindow.mText));
      break;
    }
    case TbWindowKind::ListBox: {
      auto* lList = static_cast<QListWidget*>(lWidget);
      lList->clear();
      for (const TbListEntry& lEntry : aWindow.mItems) lList->addItem(FromModel(lEntry.mText));
      lList->setCurrentRow(aWindow.mSelection);
      break;
    }
    case TbWindowKind::ListView: {
      auto* lList = static_cast<QTreeWidget*>(lWidget);
      QStringList lHeadings;
      for (const TbListColumn& lColumn : aWindow.mColumns) lHeadings << FromModel(lColumn.mText);
      lList->setColumnCount(std::max<int>(1, static_cast<int>(aWindow.mColumns.size())));
      lList->setHeaderLabels(lHeadings);
      for (size_t lIndex = 0; lIndex < aWindow.mColumns.size(); ++lIndex) {
        lList->setColumnWidth(static_cast<int>(lIndex), aWindow.mColumns[lIndex].mWidth);
      }
      lList->clear();
      for (const TbListRow& lRow : aWindow.mRows) {
        auto* lItem = new QTreeWidgetItem(lList);
        for (size_t lColumn = 0; lColumn < lRow.mTexts.size(); ++lColumn) {
          lItem->setText(static_cast<int>(lColumn), FromModel(lRow.mTexts[lColumn]));
        }
        lItem->setSelected((lRow.mState & LVIS_SELECTED) != 0);
      }
      break;
    }
    case TbWindowKind::TreeView: {
      auto* lTree = static_cast<QTreeWidget*>(lWidget);
      lTree->clear();
      if (aWindow.mTreeRoot) FillTree(nullptr, lTree, *aWindow.mTreeRoot, aWindow.mTreeSelection);
      break;
    }
    case TbWindowKind::Slider: {
      auto* lSlider = static_cast<QSlider*>(lWidget);
      lSlider->setRange(std::min(aWindow.mRangeMin, aWindow.mRangeMax), std::max(aWindow.mRangeMin, aWindow.mRangeMax));
      lSlider->setValue(aWindow.mPosition);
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
    case TbWindowKind::Tab: {
      auto* lBar = static_cast<QTabBar*>(lWidget);
      while (lBar->count() > static_cast<int>(aWindow.mTabs.size())) lBar->removeTab(lBar->count() - 1);
      for (size_t lIndex = 0; lIndex < aWindow.mTabs.size(); ++lIndex) {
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
  lWidget->setVisible(aWindow.IsVisible() || (aWindow.mParent == nullptr && aWindow.mModal && !aWindow.mModalEnded && aWindow.IsVisible()));
  mRefreshing = false;
}

void WidgetMap::Wire(TbWindow& aWindow, QWidget* aWidget) {
  TbWindow* lWindow = &aWindow;
  bool* lRefreshing = &mRefreshing;
  switch (aWindow.mKind) {
    case TbWindowKind::Edit:
      if (auto* lLine = dynamic_cast<QLineEdit*>(aWidget)) {
        QObject::connect(lLine, &QLineEdit::textEdited, [lWindow](const QString& aText) { tbuser::Type(lWindow, ToModel(aText)); });
      } else if (auto* lText = dynamic_cast<QPlainTextEdit*>(aWidget)) {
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
      QObject::connect(lCombo, qOverload<int>(&QComboBox::activated), [lWindow](int aIndex) { tbuser::Select(lWindow, aIndex); });
      if (lCombo->isEditable()) {
        QObject::connect(lCombo, &QComboBox::editTextChanged, [lWindow, lRefreshing](const QString& aText) {
          if (!*lRefreshing) tbuser::Type(lWindow, ToModel(aText));
        });
      }
      break;
    }
    case TbWindowKind::ListBox:
      QObject::connect(static_cast<QListWidget*>(aWidget), &QListWidget::currentRowChanged,
                       [lWindow](int aRow) { tbuser::Select(lWindow, aRow); });
      break;
    case TbWindowKind::ListView: {
      auto* lList = static_cast<QTreeWidget*>(aWidget);
      QObject::connect(lList, &QTreeWidget::itemClicked, [lWindow, lList](QTreeWidgetItem* aItem) {
        tbuser::SelectRow(lWindow, lList->indexOfTopLevelItem(aItem));
      });
      QObject::connect(lList, &QTreeWidget::customContextMenuRequested, [lWindow, lList](const QPoint& aPoint) {
        // The model's own row geometry: the middle of the row under the pointer.
        QTreeWidgetItem* lItem = lList->itemAt(aPoint);
        int lRow = lItem != nullptr ? lList->indexOfTopLevelItem(lItem) : static_cast<int>(lWindow->mRows.size()) + 1;
        tbuser::ContextMenu(lWindow, CPoint(aPoint.x(), CListCtrl::kHeaderHeight + lRow * CListCtrl::kRowHeight + CListCtrl::kRowHeight / 2));
      });
      break;
    }
    case TbWindowKind::TreeView: {
      auto* lTree = static_cast<QTreeWidget*>(aWidget);
      auto lNodeOf = [](QTreeWidgetItem* aItem) {
        return aItem == nullptr ? nullptr : reinterpret_cast<TbTreeNode*>(aItem->data(0, Qt::UserRole).value<quintptr>());
      };
      QObject::connect(lTree, &QTreeWidget::itemClicked, [lWindow, lNodeOf](QTreeWidgetItem* aItem) {
        tbuser::SelectTreeItem(lWindow, lNodeOf(aItem));
      });
      QObject::connect(lTree, &QTreeWidget::customContextMenuRequested, [lWindow, lTree, lNodeOf](const QPoint& aPoint) {
        TbTreeNode* lNode = lNodeOf(lTree->itemAt(aPoint));
        CRect lRect;
        if (lNode != nullptr && static_cast<CTreeCtrl*>(CWnd::FromHandle(lWindow))->GetItemRect(lNode, &lRect, TRUE)) {
          tbuser::ContextMenu(lWindow, lRect.CenterPoint());
        } else {
          tbuser::ContextMenu(lWindow, CPoint(aPoint.x(), 100000));
        }
      });
      break;
    }
    case TbWindowKind::Slider: {
      auto* lSlider = static_cast<QSlider*>(aWidget);
      QObject::connect(lSlider, &QSlider::sliderReleased, [lWindow, lSlider] { tbuser::Slide(lWindow, lSlider->value()); });
      QObject::connect(lSlider, &QSlider::valueChanged, [lWindow, lSlider](int aValue) {
        if (!lSlider->isSliderDown()) tbuser::Slide(lWindow, aValue);
      });
      break;
    }
    case TbWindowKind::IPAddress: {
      auto* lEdit = static_cast<QLineEdit*>(aWidget);
      QObject::connect(lEdit, &QLineEdit::editingFinished, [lWindow, lEdit] {
        QStringList lParts = lEdit->text().split('.');
        if (lParts.size() != 4) return;
        BYTE lFields[4];
        for (int lIndex = 0; lIndex < 4; ++lIndex) lFields[lIndex] = static_cast<BYTE>(std::min(255, lParts[lIndex].toInt()));
        tbuser::SetAddress(lWindow, lFields[0], lFields[1], lFields[2], lFields[3]);
      });
      break;
    }
    case TbWindowKind::Tab:
      QObject::connect(static_cast<QTabBar*>(aWidget), &QTabBar::tabBarClicked, [lWindow](int aIndex) {
        if (lWindow->mParent != nullptr) tbuser::SelectTab(lWindow->mParent, aIndex);
      });
      break;
    default:
      break;
  }
}

}  // namespace tbqt

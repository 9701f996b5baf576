/*
 * Shows a top-level window of the model as a Qt widget with an optional menu bar above a scrolling
 * client area. SetMenu and SetClientSize carry the model's state in; resizing, moving, closing,
 * menu choices and dropped files go back out. While mRefreshing is set, resize and move events are
 * not passed to the model. The menu must be in place before SetClientSize, which adds the bar's
 * height to the window.
 */
#include "TbQtTopLevel.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "MfcMenu.h"
#include "MfcRuntime.h"
#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtText.h"

namespace tbqt {
namespace {

// Declared ahead because AddItem and FillMenu call each other for nested popups.
void FillMenu(QMenu* aInto, HMENU aMenu, TbWindow* aWindow, QObject* aContext);

// Adds one menu item; its command reaches the window after the menu has closed.
void AddItem(QWidget* aInto, const TbMenuItemState& aItem, TbWindow* aWindow, QObject* aContext) {
  if ((aItem.mFlags & MF_SEPARATOR) != 0) {
    if (auto* lMenu = dynamic_cast<QMenu*>(aInto)) lMenu->addSeparator();
    return;
  }
  // Qt reads "&" as Windows does, and shows what follows a tab as the shortcut.
  const QString lText = FromModel(aItem.mText);
  const bool lEnabled = (aItem.mFlags & (MF_GRAYED | MF_DISABLED)) == 0;
  // An item flagged as a popup but without a menu falls through and becomes a plain action.
  if ((aItem.mFlags & MF_POPUP) != 0 && aItem.mPopup != nullptr) {
    auto* lPopup = new QMenu(lText, aInto);
    lPopup->setEnabled(lEnabled);
    FillMenu(lPopup, aItem.mPopup, aWindow, aContext);
    if (auto* lBar = dynamic_cast<QMenuBar*>(aInto)) {
      lBar->addMenu(lPopup);
    } else {
      static_cast<QMenu*>(aInto)->addMenu(lPopup);
    }
    return;
  }
  auto* lAction = new QAction(lText, aInto);
  lAction->setEnabled(lEnabled);
  // Only a checked item is checkable, so the others show no empty box. This must come before
  // setChecked, which has no effect on an action that is not checkable.
  lAction->setCheckable((aItem.mFlags & MF_CHECKED) != 0);
  lAction->setChecked((aItem.mFlags & MF_CHECKED) != 0);
  const UINT lId = aItem.mId;
  // The id is copied because the menu item may be gone when the queued call runs. The connection
  // ends with aContext, and the window is tested again at that time.
  QObject::connect(
      lAction, &QAction::triggered, aContext, [aWindow, lId] { if (IsWindow(aWindow)) tbuser::MenuCommand(aWindow, lId); },
      Qt::QueuedConnection);
  aInto->addAction(lAction);
}

void FillMenu(QMenu* aInto, HMENU aMenu, TbWindow* aWindow, QObject* aContext) {
  if (!IsMenu(aMenu)) return;
  for (const TbMenuItemState& lItem : aMenu->mItems) AddItem(aInto, lItem, aWindow, aContext);
}

void Sign(HMENU aMenu, std::string& aInto) {
  if (!IsMenu(aMenu)) return;
  for (const TbMenuItemState& lItem : aMenu->mItems) {
    // An item "Open" with id 5 and flags 0 adds its three fields, parted by a control character,
    // and then {}. A popup's items go between the braces, so moving an item to another level
    // changes the result.
    aInto += lItem.mText + '\x1f' + std::to_string(lItem.mId) + '\x1f' + std::to_string(lItem.mFlags) + '{';
    if (lItem.mPopup != nullptr) Sign(lItem.mPopup, aInto);
    aInto += '}';
  }
}

}  // namespace

// Covers texts, ids and flags, so greying or checking an item changes it as well.
std::string MenuSignature(HMENU aMenu) {
  std::string lSignature;
  Sign(aMenu, lSignature);
  return lSignature;
}

ClientArea::ClientArea(QWidget* aParent) : QScrollArea(aParent), mContent(new QWidget()) {
  setFrameShape(QFrame::NoFrame);
  // The area itself is no tab stop: only the controls in it are.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(false);
  // The scroll area takes ownership of mContent. As it is not resizable, only SetSizes sets its
  // size.
  setWidget(mContent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ClientArea::SetSizes(QSize aClient, QSize aContent) {
  // Takes the larger figure on each axis: a client of 300x200 with contents of 250x400 gives
  // 300x400, which scrolls downwards only.
  mContent->resize(aContent.expandedTo(aClient));
}

TopLevel::TopLevel(TbWindow& aWindow) : mWindow(&aWindow), mLayout(new QVBoxLayout(this)), mClient(new ClientArea(this)) {
  mLayout->setContentsMargins(0, 0, 0, 0);
  mLayout->setSpacing(0);
  mLayout->addWidget(mClient, 1);
  setAcceptDrops(true);
}

void TopLevel::SetMenu(HMENU aMenu) {
  std::string lSignature = MenuSignature(aMenu);
  // An existing menu without items has the same empty signature as no menu, so the presence of a
  // bar is compared too.
  if (lSignature == mMenuShown && (mMenuBar != nullptr) == IsMenu(aMenu)) return;
  mMenuShown = lSignature;
  if (mMenuBar != nullptr) {
    mLayout->setMenuBar(nullptr);
    mMenuBar->hide();
    mMenuBar->setParent(nullptr);
    // Deleted later, not at once, as the bar may still be handling the event that led here.
    mMenuBar->deleteLater();
    mMenuBar = nullptr;
  }
  if (!IsMenu(aMenu)) return;
  mMenuBar = new QMenuBar(this);
  // Keeps the bar inside the window on every platform, so that its height counts in the sizes
  // below.
  mMenuBar->setNativeMenuBar(false);
  for (const TbMenuItemState& lItem : aMenu->mItems) AddItem(mMenuBar, lItem, mWindow, this);
  mLayout->setMenuBar(mMenuBar);
}

QSize TopLevel::FrameExtra() const {
  // The window manager's frame once it is known, else the room the model keeps for it.
  if (isVisible() && frameGeometry().size() != size()) return frameGeometry().size() - size();
  const CSize lFrame = tbmfcrt::FrameAllowance();
  return QSize(static_cast<int>(lFrame.cx), static_cast<int>(lFrame.cy));
}

QRect TopLevel::Available() const {
  QScreen* lScreen = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  return lScreen != nullptr ? lScreen->availableGeometry() : QRect();
}

// Moves aPlace so that window and frame lie in the available area: with an area from 0 to 1920 and
// a frame 400 wide, x 1800 becomes 1520 and -50 becomes 0. If the window is larger than the area,
// left and top win, which keeps the caption in reach. Without a screen the place is returned as it
// came.
QPoint TopLevel::OnScreen(QPoint aPlace) const {
  const QRect lArea = Available();
  if (lArea.isEmpty()) return aPlace;
  const QSize lFrame = size() + FrameExtra();
  const int lX = std::max(lArea.left(), std::min(aPlace.x(), lArea.left() + lArea.width() - lFrame.width()));
  const int lY = std::max(lArea.top(), std::min(aPlace.y(), lArea.top() + lArea.height() - lFrame.height()));
  return QPoint(lX, lY);
}

void TopLevel::SetClientSize(QSize aClient, QSize aContent, bool aFixed) {
  // The contents get the full client size before the window is cut down, so the rest can be
  // scrolled to.
  mClient->SetSizes(aClient, aContent);
  QSize lWindow = aClient;
  if (mMenuBar != nullptr) lWindow.rheight() += mMenuBar->sizeHint().height();
  // Never taller or wider than the screen leaves, frame included (the model keeps room for a
  // caption, not for a menu bar): the client area scrolls instead.
  const QRect lArea = Available();
  if (!lArea.isEmpty()) {
    const QSize lRoom = lArea.size() - FrameExtra();
    // A window of 800x900 in a room of 1000x700 becomes 800x700. The room counts as at least
    // 100x100, even if the frame leaves less.
    lWindow = lWindow.boundedTo(lRoom.expandedTo(QSize(100, 100)));
  }
  if (aFixed) {
    setFixedSize(lWindow);
  } else {
    resize(lWindow);
  }
}

void TopLevel::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  if (mRefreshing || !IsWindow(mWindow) || (mWindow->mStyle & WS_THICKFRAME) == 0) return;
  // A window the user may resize tells the model, which lays it out (WM_SIZE).
  QSize lClient = aEvent->size();
  if (mMenuBar != nullptr) lClient.rheight() -= mMenuBar->sizeHint().height();
  // A size the model already has is not sent, which keeps its own layout from coming back as a
  // resize by the user.
  if (lClient.width() != mWindow->mRect.Width() || lClient.height() != mWindow->mRect.Height()) {
    tbuser::Resize(mWindow, lClient.width(), lClient.height());
  }
}

void TopLevel::moveEvent(QMoveEvent* aEvent) {
  QWidget::moveEvent(aEvent);
  if (mRefreshing || !IsWindow(mWindow) || !isVisible()) return;
  // Moved by the user (or the window manager): the model learns the place, so dialogs centre
  // over it and a later refresh keeps it.
  const QPoint lAt = pos();
  // Shifts the rectangle by the difference, so that its size stays as it is.
  mWindow->mRect.OffsetRect(lAt.x() - mWindow->mRect.left, lAt.y() - mWindow->mRect.top);
  setProperty(kPlacedProperty, lAt);
}

void TopLevel::closeEvent(QCloseEvent* aEvent) {
  // Only a close with mClosing set goes through. Otherwise the event is refused and the model is
  // asked to close, so that the program can decline.
  if (mClosing) return QWidget::closeEvent(aEvent);
  aEvent->ignore();
  tbuser::Close(mWindow);
}

// Starts at the control under the point, or at this window if none is found, and climbs the
// parents to the first one that accepts files; null if there is none.
TbWindow* TopLevel::DropTarget(QPoint aPoint) {
  QWidget* lUnder = childAt(aPoint);
  TbWindow* lWindow = lUnder != nullptr && mWindowOf ? mWindowOf(lUnder) : mWindow;
  for (; lWindow != nullptr; lWindow = lWindow->mParent) {
    if (IsWindow(lWindow) && (lWindow->mExStyle & WS_EX_ACCEPTFILES) != 0) return lWindow;
  }
  return nullptr;
}

void TopLevel::dragEnterEvent(QDragEnterEvent* aEvent) {
  // Left unaccepted, the drag brings no drop event to this widget.
  if (aEvent->mimeData()->hasUrls() && DropTarget(aEvent->position().toPoint()) != nullptr) aEvent->acceptProposedAction();
}

void TopLevel::dropEvent(QDropEvent* aEvent) {
  std::vector<std::string> lPaths;
  for (const QUrl& lUrl : aEvent->mimeData()->urls()) {
    if (lUrl.isLocalFile()) lPaths.push_back(ToModel(lUrl.toLocalFile()));
  }
  // Looked up again, as the pointer may have moved to another control since the drag came in.
  // Links that are not local files were left out above.
  TbWindow* lTarget = DropTarget(aEvent->position().toPoint());
  if (!lPaths.empty() && lTarget != nullptr && tbuser::DropFiles(lTarget, lPaths)) aEvent->acceptProposedAction();
}

}  // namespace tbqt

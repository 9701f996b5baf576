// Windows that hold controls: a top-level window (its menu bar, and its client area scrolling
// when the controls need more room than the screen gave it) and a property page (scrolling
// inside the page area).
#pragma once

#include <QScrollArea>
#include <functional>
#include <QWidget>

#include "MfcWindowState.h"

class QMenuBar;
class QVBoxLayout;

namespace tbqt {

// The place the program last gave a top-level window (a QPoint property of its widget).
inline constexpr const char* kPlacedProperty = "tbPlaced";

// A scroll area whose inner widget holds the controls of a dialog.
class ClientArea : public QScrollArea {
 public:
  explicit ClientArea(QWidget* aParent);
  QWidget* Content() const { return mContent; }
  // The visible size and the size of the laid-out controls (empty: the same).
  void SetSizes(QSize aClient, QSize aContent);

 private:
  QWidget* mContent;
};

class TopLevel : public QWidget {
 public:
  explicit TopLevel(TbWindow& aWindow);
  bool mClosing = false;
  bool mRefreshing = false;
  // The model window of a widget inside this one (drops go to the window under the pointer).
  std::function<TbWindow*(QWidget*)> mWindowOf;

  QWidget* Content() const { return mClient->Content(); }
  ClientArea* Client() const { return mClient; }
  // Shows the model's window menu as the menu bar (rebuilt only when it changed).
  void SetMenu(HMENU aMenu);
  QMenuBar* MenuBar() const { return mMenuBar; }
  // Sizes the window for a client area of aClient pixels (plus the menu bar).
  void SetClientSize(QSize aClient, QSize aContent, bool aFixed);
  // aPlace moved as little as needed to keep the whole window, frame included, on its screen.
  QPoint OnScreen(QPoint aPlace) const;

 protected:
  void resizeEvent(QResizeEvent* aEvent) override;
  void moveEvent(QMoveEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

 private:
  // The window under aPoint that takes dropped files, else null.
  TbWindow* DropTarget(QPoint aPoint);
  QSize FrameExtra() const;
  QRect Available() const;
  TbWindow* mWindow;
  QVBoxLayout* mLayout;
  QMenuBar* mMenuBar = nullptr;
  ClientArea* mClient;
  std::string mMenuShown;  // what the menu bar shows, to rebuild it only on change
};

// The menu as one text: items, states and nesting.
std::string MenuSignature(HMENU aMenu);

}  // namespace tbqt

// A custom window (the display control): draws the model's picture as large as fits with its
// aspect ratio kept, its text as a label in the corner (a sub-display's channel), and reports
// the mouse.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "MfcWindowState.h"

namespace tbqt {

// aImage as Qt sees it, sharing its pixels (null when its pixels do not match its size).
QImage ViewOf(const TbWindowImage& aImage);

class Canvas : public QWidget {
 public:
  Canvas(TbWindow& aWindow, QWidget* aParent);

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void wheelEvent(QWheelEvent* aEvent) override;
  void contextMenuEvent(QContextMenuEvent* aEvent) override;

 private:
  void Send(QMouseEvent* aEvent, UINT aMessage);
  TbWindow* mWindow;
  // The last picture scaled to the window, kept while neither changes.
  std::shared_ptr<const TbWindowImage> mScaledFrom;
  QImage mScaled;
};

}  // namespace tbqt

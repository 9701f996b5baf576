#include "TbQtCanvas.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "MfcUserAction.h"

namespace tbqt {

Canvas::Canvas(TbWindow& aWindow, QWidget* aParent) : QWidget(aParent), mWindow(&aWindow) { setMouseTracking(true); }

QRect Canvas::PictureRect(QSize aArea, int aWidth, int aHeight) {
  if (aWidth <= 0 || aHeight <= 0 || aArea.isEmpty()) return QRect();
  QSize lSize = QSize(aWidth, aHeight).scaled(aArea, Qt::KeepAspectRatio);
  return QRect(QPoint((aArea.width() - lSize.width()) / 2, (aArea.height() - lSize.height()) / 2), lSize);
}

void Canvas::paintEvent(QPaintEvent*) {
  QPainter lPainter(this);
  lPainter.fillRect(rect(), Qt::black);
  auto lImage = mWindow->mImage;
  if (!lImage || lImage->mWidth <= 0 || lImage->mHeight <= 0 ||
      lImage->mPixels.size() < static_cast<size_t>(lImage->mWidth) * static_cast<size_t>(lImage->mHeight) * 4) {
    return;
  }
  const QRect lTarget = PictureRect(size(), lImage->mWidth, lImage->mHeight);
  QImage lView(lImage->mPixels.data(), lImage->mWidth, lImage->mHeight, lImage->mWidth * 4, QImage::Format_RGB32);
  if (lTarget.size() == lView.size()) {
    lPainter.drawImage(lTarget.topLeft(), lView);
    return;
  }
  // Made smaller, pixels are averaged over their area, so thin lines that a plain sample
  // would drop stay; made larger, each pixel becomes a block, as a person inspecting an image
  // wants to see it.
  if (mScaledFrom != lImage || mScaled.size() != lTarget.size()) {
    const bool lSmaller = lTarget.width() < lView.width() || lTarget.height() < lView.height();
    mScaled = lView.scaled(lTarget.size(), Qt::IgnoreAspectRatio, lSmaller ? Qt::SmoothTransformation : Qt::FastTransformation);
    mScaledFrom = lImage;
  }
  lPainter.drawImage(lTarget.topLeft(), mScaled);
}

void Canvas::mousePressEvent(QMouseEvent* aEvent) { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN); }
void Canvas::mouseReleaseEvent(QMouseEvent* aEvent) { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP); }
void Canvas::mouseDoubleClickEvent(QMouseEvent* aEvent) { Send(aEvent, WM_LBUTTONDBLCLK); }
void Canvas::mouseMoveEvent(QMouseEvent* aEvent) { Send(aEvent, WM_MOUSEMOVE); }

void Canvas::wheelEvent(QWheelEvent* aEvent) {
  QPoint lAt = aEvent->position().toPoint();
  tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CPoint(lAt.x(), lAt.y()), 0, static_cast<short>(aEvent->angleDelta().y()));
}

void Canvas::contextMenuEvent(QContextMenuEvent* aEvent) {
  tbuser::ContextMenu(mWindow, CPoint(aEvent->pos().x(), aEvent->pos().y()));
}

void Canvas::Send(QMouseEvent* aEvent, UINT aMessage) {
  UINT lFlags = (aEvent->buttons() & Qt::LeftButton ? 0x1 : 0) | (aEvent->buttons() & Qt::RightButton ? 0x2 : 0);
  QPoint lAt = aEvent->position().toPoint();
  tbuser::Mouse(mWindow, aMessage, CPoint(lAt.x(), lAt.y()), lFlags);
}

}  // namespace tbqt

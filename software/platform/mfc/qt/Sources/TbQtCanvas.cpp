/*
 * Paints a model window's picture and label and passes mouse input back to the model. Each paint
 * reads the window afresh and takes the cheapest picture that fits: the original, the model's
 * fitted one, or a scaled copy cached in the canvas. Mouse buttons and moves go through Send,
 * while the wheel and context menu call tbuser directly. The window must outlive the canvas, which
 * keeps a plain pointer to it.
 */
#include "TbQtCanvas.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "MfcUserAction.h"
#include "TbQtText.h"

namespace tbqt {

// Without tracking, Qt reports moves just while a button is held.
Canvas::Canvas(TbWindow& aWindow, QWidget* aParent) : QWidget(aParent), mWindow(&aWindow) { setMouseTracking(true); }

QImage ViewOf(const TbWindowImage& aImage) {
  // Four bytes per pixel: 320 by 200 needs 256000. The casts come before the multiplication so
  // that it can't overflow an int.
  if (aImage.mWidth <= 0 || aImage.mHeight <= 0 ||
      aImage.mPixels.size() < static_cast<size_t>(aImage.mWidth) * static_cast<size_t>(aImage.mHeight) * 4) {
    return QImage();
  }
  // Nothing is copied, so aImage must live as long as the returned image is used.
  return QImage(aImage.mPixels.data(), aImage.mWidth, aImage.mHeight, aImage.mWidth * 4, QImage::Format_RGB32);
}

void Canvas::paintEvent(QPaintEvent*) {
  QPainter lPainter(this);
  lPainter.fillRect(rect(), Qt::black);
  // Holding a shared pointer keeps the pixels alive for the whole paint.
  auto lImage = mWindow->mImage;
  const QImage lView = lImage ? ViewOf(*lImage) : QImage();
  if (!lView.isNull()) {
    const CRect lFit = TbFitPicture(CSize(width(), height()), lView.width(), lView.height());
    const QRect lTarget(lFit.left, lFit.top, lFit.Width(), lFit.Height());
    auto lFitted = mWindow->mImageFitted;
    const QImage lReady = lFitted ? ViewOf(*lFitted) : QImage();
    if (lTarget.size() == lView.size()) {
      lPainter.drawImage(lTarget.topLeft(), lView);
    } else if (!lReady.isNull() && lReady.size() == lTarget.size()) {
      lPainter.drawImage(lTarget.topLeft(), lReady);  // made to fit off this thread
    } else {
      // Made smaller, pixels are averaged over their area, so thin lines that a plain sample
      // would drop stay; made larger, each pixel becomes a block, as a person inspecting an
      // image wants to see it.
      if (mScaledFrom != lImage || mScaled.size() != lTarget.size()) {
        const bool lSmaller = lTarget.width() < lView.width() || lTarget.height() < lView.height();
        mScaled = lView.scaled(lTarget.size(), Qt::IgnoreAspectRatio, lSmaller ? Qt::SmoothTransformation : Qt::FastTransformation);
        mScaledFrom = lImage;
      }
      lPainter.drawImage(lTarget.topLeft(), mScaled);
    }
  }
  if (!mWindow->mText.empty()) {
    const QString lLabel = FromModel(mWindow->mText);
    // Only the size is used below: text of 50 by 14 gets a box of 58 by 18.
    const QRect lText = lPainter.fontMetrics().boundingRect(lLabel).adjusted(-4, -2, 4, 2);
    const QRect lBox(QPoint(4, 4), lText.size());
    lPainter.fillRect(lBox, QColor(0, 0, 0, 160));
    lPainter.setPen(Qt::white);
    lPainter.drawText(lBox, Qt::AlignCenter, lLabel);
  }
}

void Canvas::mousePressEvent(QMouseEvent* aEvent) { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN); }
void Canvas::mouseReleaseEvent(QMouseEvent* aEvent) { Send(aEvent, aEvent->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP); }
void Canvas::mouseDoubleClickEvent(QMouseEvent* aEvent) { Send(aEvent, WM_LBUTTONDBLCLK); }
void Canvas::mouseMoveEvent(QMouseEvent* aEvent) { Send(aEvent, WM_MOUSEMOVE); }

void Canvas::wheelEvent(QWheelEvent* aEvent) {
  QPoint lAt = aEvent->position().toPoint();
  // One wheel notch is 120 in Qt as in Windows, so the value needs no conversion.
  tbuser::Mouse(mWindow, WM_MOUSEWHEEL, CPoint(lAt.x(), lAt.y()), 0, static_cast<short>(aEvent->angleDelta().y()));
}

void Canvas::contextMenuEvent(QContextMenuEvent* aEvent) {
  tbuser::ContextMenu(mWindow, CPoint(aEvent->pos().x(), aEvent->pos().y()));
}

void Canvas::Send(QMouseEvent* aEvent, UINT aMessage) {
  // buttons() is the state after the event: a left press has 0x1 set, its release does not.
  UINT lFlags = (aEvent->buttons() & Qt::LeftButton ? 0x1 : 0) | (aEvent->buttons() & Qt::RightButton ? 0x2 : 0);
  QPoint lAt = aEvent->position().toPoint();
  tbuser::Mouse(mWindow, aMessage, CPoint(lAt.x(), lAt.y()), lFlags);
}

}  // namespace tbqt

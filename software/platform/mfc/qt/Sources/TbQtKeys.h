// The keyboard between Qt and the model. The model's focus and Qt's follow each other; keys a
// dialog answers itself (Enter, Escape, function keys, accelerators) go to the model, which
// presses the focused or the default button; arrow keys step a spin button from its buddy and
// move within a radio group. Everything else is Qt's (Tab walks the tab stops).
#pragma once

#include <QObject>

#include "MfcWindowState.h"

namespace tbqt {

class WidgetMap;

class KeyBridge : public QObject {
 public:
  explicit KeyBridge(WidgetMap& aWidgets);
  ~KeyBridge() override;
  // The model's focus moved: Qt's follows.
  void ModelFocusChanged(HWND aWindow);

 protected:
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;

 private:
  void QtFocusChanged(QWidget* aNow);
  bool Arrow(HWND aFocus, int aKey);
  WidgetMap& mWidgets;
  bool mFollowing = false;  // one side is following the other: no echo
  QMetaObject::Connection mFocusConnection;
};

}  // namespace tbqt

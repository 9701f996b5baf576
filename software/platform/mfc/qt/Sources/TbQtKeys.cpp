#include "TbQtKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "MfcRuntime.h"
#include "MfcUserAction.h"
#include "MfcWindow.h"
#include "TbQtWidgets.h"
#include "Win32Keyboard.h"

namespace tbqt {
namespace {

int VirtualKeyOf(const QKeyEvent& aEvent) {
  int lKey = aEvent.key();
  if (lKey == Qt::Key_Return || lKey == Qt::Key_Enter) return VK_RETURN;
  if (lKey == Qt::Key_Escape) return VK_ESCAPE;
  if (lKey >= Qt::Key_F1 && lKey <= Qt::Key_F12) return VK_F1 + (lKey - Qt::Key_F1);
  if ((aEvent.modifiers() & Qt::ControlModifier) != 0 && lKey >= Qt::Key_A && lKey <= Qt::Key_Z) return 'A' + (lKey - Qt::Key_A);
  if (lKey == Qt::Key_Delete) return VK_DELETE;
  // Ctrl+Tab and Ctrl+Shift+Tab turn a property sheet's pages.
  if ((lKey == Qt::Key_Tab || lKey == Qt::Key_Backtab) && (aEvent.modifiers() & Qt::ControlModifier) != 0) return VK_TAB;
  return 0;
}

TbWindow* TopLevelOf(TbWindow* aWindow) {
  while (aWindow != nullptr && aWindow->IsChild() && aWindow->mParent != nullptr) aWindow = aWindow->mParent;
  return aWindow;
}

// The spin button whose buddy is aEdit and that takes the arrow keys, else null.
TbWindow* SpinOfBuddy(TbWindow* aEdit) {
  if (aEdit == nullptr || aEdit->mParent == nullptr) return nullptr;
  for (auto& lSibling : aEdit->mParent->mChildren) {
    if (lSibling->mKind == TbWindowKind::Spin && lSibling->mBuddy == aEdit && (lSibling->mStyle & UDS_ARROWKEYS) != 0) {
      return lSibling.get();
    }
  }
  return nullptr;
}

// The desktop's editing keys (copy, cut, paste, select all, undo, redo) pressed in a text
// field: the field takes them before any accelerator of its window, as on the desktop.
bool IsEditingKeyFor(const QKeyEvent& aEvent, QObject* aTarget) {
  if (qobject_cast<QLineEdit*>(aTarget) == nullptr && qobject_cast<QPlainTextEdit*>(aTarget) == nullptr) return false;
  for (QKeySequence::StandardKey lKey : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
                                         QKeySequence::Undo, QKeySequence::Redo}) {
    if (aEvent.matches(lKey)) return true;
  }
  return false;
}

}  // namespace

KeyBridge::KeyBridge(WidgetMap& aWidgets) : mWidgets(aWidgets) {
  mFocusConnection = QObject::connect(qApp, &QApplication::focusChanged, [this](QWidget*, QWidget* aNow) { QtFocusChanged(aNow); });
}

KeyBridge::~KeyBridge() { QObject::disconnect(mFocusConnection); }

void KeyBridge::ModelFocusChanged(HWND aWindow) {
  if (mFollowing || !IsWindow(aWindow)) return;
  QWidget* lWidget = mWidgets.Find(aWindow);
  if (lWidget == nullptr || lWidget->hasFocus()) return;
  mFollowing = true;
  lWidget->setFocus(Qt::OtherFocusReason);
  mFollowing = false;
}

void KeyBridge::QtFocusChanged(QWidget* aNow) {
  if (mFollowing || aNow == nullptr) return;
  TbWindow* lWindow = mWidgets.WindowOf(aNow);
  if (lWindow == nullptr || !lWindow->IsChild() || GetFocus() == lWindow) return;
  mFollowing = true;
  ::SetFocus(lWindow);
  mFollowing = false;
  // The dialog may have sent the focus elsewhere meanwhile (a field it refuses to leave).
  if (GetFocus() != lWindow) ModelFocusChanged(GetFocus());
}

bool KeyBridge::Arrow(HWND aFocus, int aKey) {
  const bool lForward = aKey == Qt::Key_Down || aKey == Qt::Key_Right;
  if (aFocus->mKind == TbWindowKind::Edit && (aKey == Qt::Key_Up || aKey == Qt::Key_Down)) {
    TbWindow* lSpin = SpinOfBuddy(aFocus);
    if (lSpin == nullptr) return false;
    tbuser::Spin(lSpin, aKey == Qt::Key_Up ? 1 : -1);
    return true;
  }
  if (aFocus->mKind == TbWindowKind::RadioButton) {
    std::vector<TbWindow*> lGroup = tbmfcrt::RadioGroupOf(aFocus);
    auto lAt = std::find(lGroup.begin(), lGroup.end(), aFocus);
    if (lAt == lGroup.end()) return false;
    const size_t lCount = lGroup.size();
    size_t lIndex = static_cast<size_t>(lAt - lGroup.begin());
    // The next button a user can reach, round the group.
    for (size_t lStep = 1; lStep < lCount; ++lStep) {
      TbWindow* lNext = lGroup[(lIndex + (lForward ? lStep : lCount - lStep)) % lCount];
      if (lNext->IsReachable()) {
        tbuser::Click(lNext);
        return true;
      }
    }
    return true;
  }
  return false;
}

bool KeyBridge::eventFilter(QObject* aObject, QEvent* aEvent) {
  if (aEvent->type() != QEvent::KeyPress) return QObject::eventFilter(aObject, aEvent);
  auto* lKey = static_cast<QKeyEvent*>(aEvent);
  // Only keys for our windows: Qt's own (message boxes, menus, file dialogs) keep theirs.
  TbWindow* lOwner = mWidgets.WindowOf(dynamic_cast<QWidget*>(aObject));
  if (lOwner == nullptr || IsEditingKeyFor(*lKey, aObject)) return QObject::eventFilter(aObject, aEvent);
  HWND lFocus = GetFocus();
  // Nothing focused in the model, or the focus in another window than the one the key was
  // pressed in (a display window takes no focus of its own): the window takes the key.
  if (!IsWindow(lFocus) || mWidgets.Find(lFocus) == nullptr || TopLevelOf(lFocus) != TopLevelOf(lOwner)) lFocus = lOwner;
  const int lQtKey = lKey->key();
  if ((lQtKey == Qt::Key_Up || lQtKey == Qt::Key_Down || lQtKey == Qt::Key_Left || lQtKey == Qt::Key_Right) &&
      lKey->modifiers() == Qt::NoModifier && Arrow(lFocus, lQtKey)) {
    return true;
  }
  const int lVirtualKey = VirtualKeyOf(*lKey);
  if (lVirtualKey == 0) return QObject::eventFilter(aObject, aEvent);
  // An edit that wants Enter keeps it: a new line.
  const DWORD lWantsReturn = ES_MULTILINE | ES_WANTRETURN;
  if (lVirtualKey == VK_RETURN && lFocus->mKind == TbWindowKind::Edit && (lFocus->mStyle & lWantsReturn) == lWantsReturn) {
    return QObject::eventFilter(aObject, aEvent);
  }
  std::vector<int> lHeld;
  if ((lKey->modifiers() & Qt::ControlModifier) != 0) lHeld.push_back(VK_CONTROL);
  if ((lKey->modifiers() & Qt::ShiftModifier) != 0 || lQtKey == Qt::Key_Backtab) lHeld.push_back(VK_SHIFT);
  if ((lKey->modifiers() & Qt::AltModifier) != 0) lHeld.push_back(VK_MENU);
  tbuser::Key(lFocus, lVirtualKey, lHeld);
  return true;
}

}  // namespace tbqt

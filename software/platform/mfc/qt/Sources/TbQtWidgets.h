// The widgets that show the model's windows: one per window, made and brought up to date from
// the model, wired to the model's user actions.
#pragma once

#include <QWidget>
#include <unordered_map>

#include "MfcWindowState.h"
#include "TbQtText.h"

namespace tbqt {

class WidgetMap {
 public:
  // Makes the widgets of aWindow and its children (under aParent, null for a top-level window).
  QWidget* Build(TbWindow& aWindow, QWidget* aParent);
  // Brings the widget of aWindow up to date (not its children).
  void Refresh(TbWindow& aWindow);
  // Forgets aWindow and its children and deletes their widgets.
  void Remove(TbWindow& aWindow);
  // The widget that shows aWindow (for a dialog: its frame or scroll area).
  QWidget* Find(const TbWindow* aWindow) const;
  // Where the widgets of aWindow's children go.
  QWidget* ContentOf(const TbWindow* aWindow) const;
  // The window that aWidget, or the nearest widget holding it, shows; null when none.
  TbWindow* WindowOf(const QWidget* aWidget) const;
  bool IsRefreshing() const { return mRefreshing; }
  void Clear();

 private:
  void Wire(TbWindow& aWindow, QWidget* aWidget);
  std::unordered_map<const TbWindow*, QWidget*> mWidgets;
  std::unordered_map<const QWidget*, TbWindow*> mWindows;
  bool mRefreshing = false;
};

// The radio button that Tab reaches in aButton's group: the checked one, else the first.
TbWindow* RadioTabStop(TbWindow* aButton);

}  // namespace tbqt

// The widgets that show the model's windows: one per window, made and brought up to date from
// the model, wired to the model's user actions.
#pragma once

#include <QWidget>
#include <unordered_map>

#include "MfcWindowState.h"

namespace tbqt {

class WidgetMap {
 public:
  // Makes the widgets of aWindow and its children (under aParent, null for a top-level window).
  QWidget* Build(TbWindow& aWindow, QWidget* aParent);
  // Brings the widget of aWindow up to date (not its children).
  void Refresh(TbWindow& aWindow);
  // Forgets aWindow and its children and deletes their widgets.
  void Remove(TbWindow& aWindow);
  QWidget* Find(const TbWindow* aWindow) const;
  void Clear();

 private:
  void Wire(TbWindow& aWindow, QWidget* aWidget);
  std::unordered_map<const TbWindow*, QWidget*> mWidgets;
  bool mRefreshing = false;
};

// Windows text with "&&" for an ampersand, as a label shows it.
QString LabelText(const std::string& aText);

}  // namespace tbqt
